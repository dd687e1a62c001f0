#pragma once

#include <string>

namespace calimor {

// Text number `number` of the main program's string table; empty when the table has none.
const std::string& mainString(int number);

// True when the table holds a text under `number`.
bool hasMainString(int number);

// Numbers of the texts the program code names directly.
namespace str {
inline constexpr int ProductName = 220;     // "Calimor"
inline constexpr int AllVersions = 221;     // "All versions"
inline constexpr int CatalogFileName = 341; // "Tomeq_EN.so"
}  // namespace str

}  // namespace calimor
