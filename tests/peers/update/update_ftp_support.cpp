/*
 * Backs the shared update-test helpers declared in update_ftp_test.h. Two vsftpd servers, one
 * plain and one with a send-rate cap, are each started on first request and at most once per
 * process, and a failed start is remembered and reported on every later call. Two key pairs are
 * each made once per run. Signatures, generated bytes, sorted folder listings and a ready-made
 * check configuration all build on them.
 */
#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>

#include "update_ftp_test.h"

namespace calimor::test {

namespace {

const VsftpdServer* startOnce(std::unique_ptr<VsftpdServer>& slot, std::string& failure, std::once_flag& once,
                              VsftpdServer::Options options, std::string* error) {
    // call_once starts each server at most once; a failed start leaves the slot null and the same
    // reason is handed back on every later call, with no second attempt.
    std::call_once(once, [&] { slot = VsftpdServer::start(options, &failure); });
    if (!slot) *error = failure;
    return slot.get();
}

TestKeys makeKeys() {
    TestKeys keys;
    makeSigningKeys(&keys.publicKey, &keys.secretKey);
    return keys;
}

}  // namespace

const VsftpdServer* sharedFtp(std::string* error) {
    static std::unique_ptr<VsftpdServer> server;
    static std::string failure;
    static std::once_flag once;
    return startOnce(server, failure, once, {}, error);
}

const VsftpdServer* slowFtp(std::string* error) {
    static std::unique_ptr<VsftpdServer> server;
    static std::string failure;
    static std::once_flag once;
    VsftpdServer::Options options;
    // Becomes anon_max_rate in the server's configuration.
    options.maxRate = 2000;
    return startOnce(server, failure, once, options, error);
}

const TestKeys& testKeys() {
    // Each function has its own static, so testKeys and otherKeys each make a separate pair once
    // per run.
    static const TestKeys keys = makeKeys();
    return keys;
}

const TestKeys& otherKeys() {
    static const TestKeys keys = makeKeys();
    return keys;
}

std::string signatureOf(const std::string& data, const TestKeys& keys) {
    std::string signature;
    signData(data, keys.secretKey, &signature);
    return signature;
}

std::string catalogBytes(std::size_t size, char seed) {
    std::string bytes(size, '\0');
    // Byte i is (i*31 + seed) masked to 8 bits; with seed 'S' (83), byte 1 is (31 + 83) & 0xff =
    // 114.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = char((i * 31 + std::size_t(seed)) & 0xff);
    return bytes;
}

std::vector<std::string> folderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error code turns a missing folder into an empty list; sorting gives a fixed order, since
    // directory order is unspecified.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

UpdateCheckConfig checkConfig(const VsftpdServer& server, const std::string& configFolder) {
    UpdateCheckConfig config;
    config.server.server = "127.0.0.1";
    config.server.port = server.port();
    config.server.publicKey = testKeys().publicKey;
    config.server.connectTimeout = 5;
    config.server.stallTimeout = 5;
    config.versionText = "Calimor 2008 1.6.0";
    config.catalogFileName = "Tomeq_EN.so";
    config.configFolder = configFolder;
    config.pauseMs = 0;
    return config;
}

}  // namespace calimor::test
