#pragma once

#include <memory>
#include <string>

#include "app/program_values.h"

namespace calimor {
namespace platform {
class Platform;
}

// The network the program works on, chosen in "<configFolder>/network.ini":
//   <Backend> lab
//   <Lab> /path/to/lab.db
// Without the file (or without <Lab>), the lab "<appDataFolder>/Lab/lab.db" is used; it is
// created with the demo network on first use.
struct NetworkChoice {
    std::unique_ptr<platform::Platform> platform;
    std::string error;  // why the chosen network could not be opened; empty when it was
};

NetworkChoice openNetwork(const ProgramValues& values);

// The lab used when network.ini names none.
std::string defaultLabPath(const ProgramValues& values);

}  // namespace calimor
