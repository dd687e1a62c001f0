#pragma once

// A domain's computers read from its directory, as server information records: what the
// network management service gives for a domain whose browse list is empty.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/directory.h"
#include "platform/netapi.h"

namespace calimor::platform::smb {

// The attributes a computer record is made of, in the order they are asked for.
const std::vector<std::string>& directoryComputerAttributes();

// One directory row (columns of directoryComputerAttributes()) as SERVER_INFO_101: the name is
// the cn (else the first label of dNSHostName) in upper case; type Workstation|Server|Nt|
// ServerNt, with DomainCtrl for a domain controller's account (userAccountControl 0x2000),
// and without ServerNt for a workstation: a computer whose operatingSystem is a Windows
// system not named "Server" ("Windows XP Professional", "Windows 10 Pro"), unless its account
// is a controller's. The comment is the description; platform 500; the version from
// operatingSystemVersion ("10.0 (19045)" is 10.0; none or unreadable is 0.0), read only for a
// Windows system or one the row does not name: other systems number their own releases there
// (Samba writes "4.17.12-Debian"). False for a row without a usable name.
bool serverInfoFromRow(const DirectoryRow& row, ServerInfo101* info);

// Bounds of one listing: a directory that keeps answering is not read for ever.
struct DirectoryBounds {
    std::size_t rows = 100000;                        // rows read
    std::chrono::steady_clock::duration time = std::chrono::seconds(120);
};

// Lists the computer accounts under `path` ("LDAP://DC[/base DN]"), in pages, keeping those
// whose type holds any flag of `serverType` (sv::All for every one), sorted by name. Win32
// codes of the directory seam; 87 for a type with sv::DomainEnum other than sv::All (domains
// are not computers); 234 (more data) with the computers read so far when a bound was reached.
int listDirectoryComputers(DirectorySearch& directory, std::string_view path, std::uint32_t serverType,
                           std::vector<ServerInfo101>* entries, const DirectoryBounds& bounds = {});

}  // namespace calimor::platform::smb
