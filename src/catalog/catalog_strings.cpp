#include "catalog/catalog_strings.h"

#include <algorithm>
#include <iterator>

namespace calimor::catalog {
namespace {

struct NumberedText {
    int number;
    const char* text;
};

// Sorted by number: the lists, "All versions", theme titles and descriptions, then the
// action titles (id + 1000) and descriptions (id + 2000).
constexpr NumberedText kTexts[] = {
#include "catalog/catalog_strings.inc"
};

constexpr bool sortedAndUnique() {
    for (std::size_t i = 1; i < std::size(kTexts); ++i)
        if (kTexts[i - 1].number >= kTexts[i].number) return false;
    return true;
}
static_assert(sortedAndUnique(), "the string table must be sorted by number, without repeats");

}  // namespace

const char* findCatalogString(int number) {
    const auto* end = std::end(kTexts);
    const auto* it = std::lower_bound(std::begin(kTexts), end, number,
                                      [](const NumberedText& t, int n) { return t.number < n; });
    return it != end && it->number == number ? it->text : nullptr;
}

}  // namespace calimor::catalog
