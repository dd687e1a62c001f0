// A catalog library with two actions, for start-up tests.
#include "actions/action_list.h"
#include "catalog/catalog_exports.h"

using calimor::CListeOption;

extern "C" __attribute__((visibility("default"))) int DCalmain(const char* configFolder,
                                                               CListeOption* list, int flag) {
    CListeOption states;
    states.readStates(std::string(configFolder) + "/View/Sta_Act.ini");
    for (int id : {100, 105}) {
        if (flag != 0 && list->find(id)) continue;
        const calimor::ActionRecord* stored = flag == 0 ? states.find(id) : nullptr;
        list->addCatalogRecord(id, stored ? stored->state.load() : 63, id + 1000, id + 2000,
                               "All versions", 1, 30, 53, 1, "HKEY_LOCAL_MACHINE\\Software\\T",
                               "V", 4, "1", "0");
    }
    return 0;
}

extern "C" __attribute__((visibility("default"))) const char* TomeqString(int number) {
    return number == 1100 ? "First action" : "";
}
