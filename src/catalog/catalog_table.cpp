#include "catalog/catalog_table.h"

#include <iterator>

namespace calimor::catalog {
namespace {

// One definition per line: id, systems, scope, theme, type, key, value name, value type,
// enable data, disable data.
constexpr CatalogRow kRows[] = {
#include "catalog/catalog_table.inc"
};

struct Counts {
    int rows = 0;
    int byType[5] = {};
    int byScope[4] = {};
    int dwords = 0;
    int strings = 0;
    int allVersions = 0;
};

constexpr bool same(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

constexpr Counts countRows() {
    Counts c;
    for (const CatalogRow& r : kRows) {
        ++c.rows;
        if (r.actionType >= 1 && r.actionType <= 4) ++c.byType[r.actionType];
        if (r.scope >= 1 && r.scope <= 3) ++c.byScope[r.scope];
        if (r.valueType == ValueDword) ++c.dwords;
        if (r.valueType == ValueString) ++c.strings;
        if (same(r.osList, "All")) ++c.allVersions;
    }
    return c;
}

constexpr Counts kCounts = countRows();
static_assert(kCounts.rows == 294);
static_assert(kCounts.byType[EnableDisable] == 272 && kCounts.byType[ControlledNumber] == 12 &&
              kCounts.byType[FreeData] == 5 && kCounts.byType[ListSelection] == 5);
static_assert(kCounts.byScope[AllUsers] == 71 && kCounts.byScope[LoggedUsers] == 87 &&
              kCounts.byScope[AllAndLoggedUsers] == 136);
static_assert(kCounts.dwords == 267 && kCounts.strings == 27);
static_assert(kCounts.allVersions == 118);

}  // namespace

std::span<const CatalogRow> catalogRows() { return {std::begin(kRows), std::end(kRows)}; }

}  // namespace calimor::catalog
