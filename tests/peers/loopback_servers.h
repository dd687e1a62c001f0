#pragma once

// What the tests that start their own servers on loopback share (slapd, vsftpd).

#include <filesystem>
#include <string>

namespace calimor::test {

// A port of 127.0.0.1 nobody listens on at the moment.
int freeLoopbackPort();

// Writes (replaces) a file; false when it could not be written.
bool writeTextFile(const std::string& path, const std::string& text);

// Removes the folders "run-<pid>-..." below `parent` whose process is gone.
void removeStaleRuns(const std::filesystem::path& parent);

}  // namespace calimor::test
