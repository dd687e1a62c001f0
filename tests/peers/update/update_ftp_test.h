#pragma once

// What the update tests share: one vsftpd per test process (and a slow one on request), a
// key pair made for the run, and catalogs signed with it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "temp_folder.h"
#include "update/catalog_signature.h"
#include "update/update_check.h"
#include "vsftpd_server.h"

namespace calimor::test {

// The server of this process; null (the reason in *error) when it cannot run here.
const VsftpdServer* sharedFtp(std::string* error);
// A server that sends at most 2,000 bytes a second: after its first block of a file it stays
// silent for half a minute.
const VsftpdServer* slowFtp(std::string* error);

struct TestKeys {
    std::string publicKey;
    std::string secretKey;
};
const TestKeys& testKeys();
const TestKeys& otherKeys();

std::string signatureOf(const std::string& data, const TestKeys& keys = testKeys());
// `size` bytes that differ with `seed`.
std::string catalogBytes(std::size_t size, char seed);

// The files of a folder, by name.
std::vector<std::string> folderNames(const std::string& folder);

// A check of `server` for the catalog of `config`, with the keys of the run.
UpdateCheckConfig checkConfig(const VsftpdServer& server, const std::string& configFolder);

}  // namespace calimor::test

// Without root vsftpd cannot run its anonymous sessions: the test is skipped; any other
// failure to start the server fails it.
#define CALIMOR_FTP_OR_STOP(server, getter)                                              \
    std::string ftpError_;                                                               \
    const auto* server = getter(&ftpError_);                                             \
    if (!server && ::geteuid() != 0) GTEST_SKIP() << ftpError_;                          \
    if (!server) FAIL() << ftpError_

#define CALIMOR_NEED_FTP(server) CALIMOR_FTP_OR_STOP(server, calimor::test::sharedFtp)
#define CALIMOR_NEED_SLOW_FTP(server) CALIMOR_FTP_OR_STOP(server, calimor::test::slowFtp)
