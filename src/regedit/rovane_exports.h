#pragma once

// The registry editor library's entry points, looked up by name by the program that loads it.

class QWidget;

namespace calimor::platform {
class Platform;
}

// Runs the editor modally over `parent` for `computer` (empty: the local computer), opened at
// `keyPath` (empty: the roots); files go below `appFolder`. The integer is not read.
using ERegistryFunction = void (*)(const char* computer, const char* keyPath, const char* appFolder, int,
                                   QWidget* parent);
// Hands the library the network the program works on, before ERegistry is called. The
// platform must outlive every later call of ERegistry.
using ERegistryPlatformFunction = void (*)(calimor::platform::Platform* platform);

inline constexpr const char* kRegistryEditorSymbol = "ERegistry";
inline constexpr const char* kRegistryPlatformSymbol = "ERegistryPlatform";
inline constexpr const char* kRegistryEditorFileName = "rovane.so";
