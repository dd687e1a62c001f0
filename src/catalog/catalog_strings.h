#pragma once

namespace calimor::catalog {

// Text `number` of the library's string table, or null when the table has none.
const char* findCatalogString(int number);

// Numbers of the texts the library's code names directly.
inline constexpr int kAllVersionsString = 221;  // "All versions"

}  // namespace calimor::catalog
