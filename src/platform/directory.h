#pragma once

// Directory search, in the shape of ADsOpenObject and IDirectorySearch: open "LDAP://SERVER",
// set the scope and page size, execute a search for some attributes, read rows one by one.
// Errors are Win32 codes: 53 or 8250 when the directory server cannot be reached, 87 for a
// filter or preference the service does not support, 259 after the last row.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace calimor::platform {

struct DirectoryColumn {
    enum class Kind { Text, Integer };
    std::string name;  // the attribute name as asked
    Kind kind = Kind::Text;
    std::string text;
    std::int64_t integer = 0;
};
using DirectoryRow = std::vector<DirectoryColumn>;

enum class SearchScope { Base = 0, OneLevel = 1, Subtree = 2 };

class DirectorySearchSession {
public:
    virtual ~DirectorySearchSession() = default;
    virtual int setSearchPreference(SearchScope scope, std::uint32_t pageSize) = 0;
    // Supported filters: "(objectClass=computer)", also inside "(&...)".
    virtual int executeSearch(std::string_view filter, const std::vector<std::string>& attributes) = 0;
    // The next row; columns are given for the attributes the object has, in the order asked.
    virtual int getNextRow(DirectoryRow* row) = 0;
};

class DirectorySearch {
public:
    virtual ~DirectorySearch() = default;
    // ADsOpenObject with the current credentials and secure authentication.
    virtual int open(std::string_view path, std::unique_ptr<DirectorySearchSession>* session) = 0;
};

}  // namespace calimor::platform
