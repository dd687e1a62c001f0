#pragma once

#include "app/catalog_binding.h"
#include "app/program_values.h"

namespace calimor {

class CListeOption;

// Fills the main action list at start-up: the catalog library's built-in actions with their
// stored states, then the personal actions. Without a catalog library the list holds the
// personal actions only, and nothing is reported.
void fillActionList(const ProgramValues& values, CatalogBinding& catalog, CListeOption& list);

}  // namespace calimor
