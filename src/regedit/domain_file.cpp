/*
 * Checks a network domain name before it can become part of a file name, builds the path of that
 * domain's file from it, and reads the server the file names. domainFileServer goes through
 * domainFilePath, so a refused name gives an empty path and the lookup stops before any file is
 * touched.
 */
#include "regedit/domain_file.h"

#include "platform/computer_list.h"
#include "platform/text_file.h"

namespace calimor::regedit {

namespace {
constexpr std::size_t kLineLength = 259;
constexpr std::size_t kLongestDomain = 240;
}  // namespace

bool isSafeDomainName(std::string_view domain) {
    if (domain.empty() || domain.size() > kLongestDomain) return false;
    if (domain.find("..") != std::string_view::npos) return false;
    for (char c : domain) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '/' || c == '\\') return false;
    }
    return true;
}

std::string domainFilePath(const std::string& appFolder, std::string_view domain) {
    if (!isSafeDomainName(domain)) return {};
    return appFolder + "/Config/domain_" + std::string(domain) + ".cfg";
}

std::string domainFileServer(const std::string& appFolder, std::string_view domain) {
    const std::string path = domainFilePath(appFolder, domain);
    if (path.empty() || !fileExists(path)) return {};
    std::string server;
    forEachLine(path, [&](std::string_view line) {
        std::string upper(trimBlanks(line));
        // Only ASCII letters are raised to capitals; every other byte keeps its value.
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = char(c - 32);
        if (upper.empty() || upper.front() == ';') return;
        // A bare name gets the prefix before the computer-name check, so the line srv01 is tested
        // and kept as \\SRV01.
        if (upper.find("\\\\") == std::string::npos) upper.insert(0, "\\\\");
        if (!canBeComputerName(upper)) return;
        server = std::move(upper);
    }, kLineLength);
    return server;
}

}  // namespace calimor::regedit
