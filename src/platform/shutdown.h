#pragma once

// Remote shutdown, in the shape of InitiateSystemShutdown and AbortSystemShutdown.

#include <cstdint>
#include <string_view>

namespace calimor::platform {

class RemoteShutdown {
public:
    virtual ~RemoteShutdown() = default;

    // `machine` with or without its two leading backslashes. 1115 when a shutdown is already
    // under way on the computer.
    virtual int initiateSystemShutdown(std::string_view machine, std::string_view message,
                                       std::uint32_t timeoutSeconds, bool forceAppsClosed,
                                       bool rebootAfterShutdown) = 0;

    // 1116 when no shutdown is under way.
    virtual int abortSystemShutdown(std::string_view machine) = 0;
};

}  // namespace calimor::platform
