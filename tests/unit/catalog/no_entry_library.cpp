// A shared library with a string table export but no catalog entry point.
extern "C" __attribute__((visibility("default"))) const char* TomeqString(int) { return ""; }
