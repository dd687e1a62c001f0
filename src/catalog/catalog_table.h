#pragma once

#include <span>

#include "actions/action_record.h"

namespace calimor::catalog {

// One built-in action definition. The title and description are texts of the library's own
// string table; the picture is that of the action's theme.
struct CatalogRow {
    int id;
    int titleNumber;        // id + 1000
    int descriptionNumber;  // id + 2000
    const char* osList;     // display text of the systems, or "All"
    int scope;              // UserScope
    int theme;              // theme id, the record's parentId
    int picture;            // the theme's picture index, the record's image
    int actionType;         // ActionType
    const char* key;
    const char* value;
    int valueType;          // 1 REG_SZ, 4 REG_DWORD
    const char* enableData;   // type 4: the data items, "#" between them
    const char* disableData;  // type 4: number of the string holding the item descriptions
};

inline constexpr int kTitleOffset = 1000;
inline constexpr int kDescriptionOffset = 2000;

// The picture of a theme of the fixed theme table. An unknown theme is not a constant
// expression, so a table row naming one does not compile.
constexpr int themePicture(int theme) {
    for (const ThemeRow& row : kThemeTable)
        if (row.id == theme) return row.picture;
    throw "unknown theme";
}

constexpr CatalogRow row(int id, const char* osList, int scope, int theme, int actionType,
                         const char* key, const char* value, int valueType,
                         const char* enableData, const char* disableData) {
    return CatalogRow{id,        id + kTitleOffset, id + kDescriptionOffset,
                      osList,    scope,             theme,
                      themePicture(theme),          actionType,
                      key,       value,             valueType,
                      enableData, disableData};
}

// The 294 definitions, in the order they are appended to the action list.
std::span<const CatalogRow> catalogRows();

}  // namespace calimor::catalog
