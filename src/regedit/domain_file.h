#pragma once

// The domain files of the editor's Config folder: "domain_<DOMAIN>.cfg" names one server of a
// domain whose computers cannot be browsed. Plain C++; read on a worker.

#include <string>
#include <string_view>

namespace calimor::regedit {

// Whether a domain name (as the network gives it) may become part of a file name: not empty,
// at most 240 characters, no path separator, no "..", no control character. A name that
// fails is never looked up.
bool isSafeDomainName(std::string_view domain);

// The path of the domain file of `domain` in the Config folder of `appFolder`; empty when the
// name is refused.
std::string domainFilePath(const std::string& appFolder, std::string_view domain);

// The server the domain file names, as written there (with two leading backslashes), or empty
// when the file is missing or names none. Each line is turned into capitals and trimmed of
// blanks; empty lines, lines beginning with ";", lines longer than 259 characters and lines
// that cannot name a computer are skipped; two backslashes are put in front of a line that
// holds none; the last line left wins.
std::string domainFileServer(const std::string& appFolder, std::string_view domain);

}  // namespace calimor::regedit
