/*
 * Lists a domain's computer accounts from a directory search as ServerInfo101 records.
 * listDirectoryComputers opens a session through DirectorySearch, asks for a subtree search in
 * pages of 500, and runs a computer-object filter with the attributes from
 * directoryComputerAttributes. Each row then goes through serverInfoFromRow and the serverType
 * filter, and the survivors are sorted by name. Rows read and elapsed time are bounded by
 * DirectoryBounds; reaching either bound returns what was found so far with MoreData.
 */
#include "platform/smb/directory_computers.h"

#include <algorithm>
#include <charconv>

#include "platform/names.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {

namespace {

constexpr std::uint32_t PageSize = 500;
constexpr std::uint32_t ServerTrustAccount = 0x2000;  // userAccountControl of a domain controller

// Finds a column by case-insensitive name; the first match wins, and null means the row lacks it.
const DirectoryColumn* column(const DirectoryRow& row, std::string_view name) {
    for (const auto& c : row)
        if (equalsNoCase(c.name, name)) return &c;
    return nullptr;
}

// Empty when the column is missing or holds an integer.
std::string textOf(const DirectoryRow& row, std::string_view name) {
    const DirectoryColumn* c = column(row, name);
    return c && c->kind == DirectoryColumn::Kind::Text ? c->text : std::string();
}

// Slides a window of part's length over text; an empty part matches at position 0.
bool containsNoCase(std::string_view text, std::string_view part) {
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at)
        if (equalsNoCase(text.substr(at, part.size()), part)) return true;
    return false;
}

// Changes only ASCII a–z; other bytes, including UTF-8 sequences, stay as they are.
std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return s;
}

// "10.0 (19045)" -> 10, 0. The major number has four bits in SERVER_INFO_101.
void parseVersion(std::string_view text, std::uint32_t* major, std::uint32_t* minor) {
    // Writes the outputs only when the text parses. For "10.0 (19045)", a=10 stops at '.', b=0
    // stops at ' ', and both are accepted. "16.0" is refused because 16 exceeds four bits, and
    // "10.x" is refused for lacking minor digits.
    std::uint32_t a = 0, b = 0;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    auto r1 = std::from_chars(p, end, a);
    if (r1.ec != std::errc() || r1.ptr == end || *r1.ptr != '.' || a > 0x0F) return;
    auto r2 = std::from_chars(r1.ptr + 1, end, b);
    if (r2.ec != std::errc() || r2.ptr == r1.ptr + 1) return;
    if (r2.ptr != end && *r2.ptr != ' ' && *r2.ptr != '.') return;
    *major = a;
    *minor = b;
}

}  // namespace

const std::vector<std::string>& directoryComputerAttributes() {
    // A function-local static, built once; callers get a reference to the same list each time.
    static const std::vector<std::string> attributes = {"cn", "dNSHostName", "description", "operatingSystem",
                                                        "operatingSystemVersion", "userAccountControl"};
    return attributes;
}

bool serverInfoFromRow(const DirectoryRow& row, ServerInfo101* info) {
    std::string name = textOf(row, "cn");
    if (name.empty()) {
        const std::string host = textOf(row, "dNSHostName");
        // Without a cn, the first DNS label is used: "pc1.corp.example" gives "pc1", and a name
        // without a dot is taken whole.
        name = host.substr(0, host.find('.'));
    }
    if (name.size() > 255 || !isComputerName(name)) return false;
    ServerInfo101 out;
    out.platformId = PlatformIdNt;
    out.name = upperAscii(std::move(name));
    out.type = sv::Workstation | sv::Server | sv::Nt | sv::ServerNt;
    const DirectoryColumn* control = column(row, "userAccountControl");
    // Only an integer column counts; a text userAccountControl leaves the computer a
    // non-controller.
    const bool controller = control && control->kind == DirectoryColumn::Kind::Integer &&
                            (std::uint64_t(control->integer) & ServerTrustAccount);
    if (controller) out.type |= sv::DomainCtrl;
    const std::string system = textOf(row, "operatingSystem");
    const bool windows = system.size() >= 7 && equalsNoCase(std::string_view(system).substr(0, 7), "Windows");
    // "Windows 10 Pro" on a non-controller loses ServerNt, while "Windows Server 2019" keeps it.
    if (windows && !controller && !containsNoCase(system, "Server")) out.type &= ~sv::ServerNt;
    out.comment = textOf(row, "description");
    if (windows || system.empty())
        parseVersion(textOf(row, "operatingSystemVersion"), &out.versionMajor, &out.versionMinor);
    *info = std::move(out);
    return true;
}

int listDirectoryComputers(DirectorySearch& directory, std::string_view path, std::uint32_t serverType,
                           std::vector<ServerInfo101>* entries, const DirectoryBounds& bounds) {
    // sv::All itself may hold the DomainEnum bit, so only a narrower type that asks for domains is
    // refused.
    if (!entries || (serverType != sv::All && (serverType & sv::DomainEnum))) return err::InvalidParameter;
    entries->clear();
    std::unique_ptr<DirectorySearchSession> session;
    if (int rc = directory.open(path, &session); rc != 0) return rc;
    if (int rc = session->setSearchPreference(SearchScope::Subtree, PageSize); rc != 0) return rc;
    if (int rc = session->executeSearch("(objectClass=computer)", directoryComputerAttributes()); rc != 0)
        return rc;
    std::vector<ServerInfo101> found;
    DirectoryRow row;
    int rc = 0;
    std::size_t rows = 0;
    const auto deadline = std::chrono::steady_clock::now() + bounds.time;
    while ((rc = session->getNextRow(&row)) == 0) {
        ServerInfo101 info;
        if (serverInfoFromRow(row, &info) && (info.type & serverType) != 0) found.push_back(std::move(info));
        // rows counts every row read, not only kept ones, and is checked after the row is used:
        // with bounds.rows = 1, exactly one row is processed before MoreData.
        if (++rows >= bounds.rows || std::chrono::steady_clock::now() >= deadline) {
            rc = err::MoreData;  // the session ends the search when it goes
            break;
        }
    }
    // NoMoreItems is the normal end of the search; any other code from the session is returned as
    // it stands, with entries left empty.
    if (rc != err::NoMoreItems && rc != err::MoreData) return rc;
    std::sort(found.begin(), found.end(),
              [](const ServerInfo101& a, const ServerInfo101& b) { return a.name < b.name; });
    *entries = std::move(found);
    // MoreData goes back with the sorted partial list already in entries.
    return rc == err::MoreData ? rc : 0;
}

}  // namespace calimor::platform::smb
