#pragma once

// The catalog library's exports, as the main program and the review tool look them up by name.
// Plain C linkage and no Qt, so any loader can use them.

namespace calimor {
class CListeOption;
}

extern "C" {
// DCalmain(configFolder, list, flag): flag 0 = start-up (states from configFolder +
// "/View/Sta_Act.ini"), flag 1 = refresh after an update. Result has no meaning.
typedef int (*DCalmainFunction)(const char* configFolder, calimor::CListeOption* list, int flag);
// Text number `number` of the catalog's own string table; "" when none. Valid while the
// library is loaded.
typedef const char* (*CatalogStringFunction)(int number);
}

inline constexpr const char* kCatalogEntrySymbol = "DCalmain";
inline constexpr const char* kCatalogStringSymbol = "TomeqString";
