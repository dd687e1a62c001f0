#include "resources/main_strings.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace calimor {
namespace {

struct Entry {
    int number;
    const char* text;
};

// Sorted by number; main_strings.inc lists one {number, "text"} per line.
constexpr Entry kTable[] = {
#include "resources/main_strings.inc"
};

constexpr bool sortedUnique() {
    for (std::size_t i = 1; i < std::size(kTable); ++i)
        if (kTable[i - 1].number >= kTable[i].number) return false;
    return true;
}
static_assert(sortedUnique(), "main_strings.inc must be sorted by number without repeats");

const Entry* lookup(int number) {
    auto it = std::lower_bound(std::begin(kTable), std::end(kTable), number,
                               [](const Entry& e, int n) { return e.number < n; });
    return it != std::end(kTable) && it->number == number ? it : nullptr;
}

}  // namespace

const std::string& mainString(int number) {
    // Strings are built once per number on first use and live for the whole run.
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> v;
        v.reserve(std::size(kTable));
        for (const Entry& e : kTable) v.emplace_back(e.text);
        return v;
    }();
    static const std::string empty;
    const Entry* e = lookup(number);
    return e ? texts[static_cast<std::size_t>(e - std::begin(kTable))] : empty;
}

bool hasMainString(int number) { return lookup(number) != nullptr; }

}  // namespace calimor
