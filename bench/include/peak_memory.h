#pragma once

#include <fstream>
#include <string>

namespace calimor::bench {

// The peak resident memory of this process as /proc gives it (VmHWM), e.g. "   55332 kB".
inline std::string peakMemory() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return line.substr(6);
    return " unknown";
}

}  // namespace calimor::bench
