#include "app/action_store.h"

#include "actions/action_list.h"

namespace calimor {

void fillActionList(const ProgramValues& values, CatalogBinding& catalog, CListeOption& list) {
    if (!values.configFolder.empty())
        catalog.load(values.catalogPath(), values.configFolder, list, 0);
    list.readPersonal(values.personalFilePath(), values.stateFilePath());
}

}  // namespace calimor
