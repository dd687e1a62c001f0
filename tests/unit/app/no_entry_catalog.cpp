// A library without the catalog's entry point.
extern "C" __attribute__((visibility("default"))) int SomethingElse() { return 1; }
