// A small catalog library in two editions (CATALOG_EDITION 1 or 2) that differ in an action's
// key and in one action more, for the update's replacement and reload.
#include <string>

#include "actions/action_list.h"
#include "catalog/catalog_exports.h"

using calimor::CListeOption;

namespace {

#if CATALOG_EDITION == 1
const int kIds[] = {100, 105};
const char* const kKey = "HKEY_LOCAL_MACHINE\\Software\\Edition1";
const char* const kTitle = "First action, edition 1";
#else
const int kIds[] = {100, 105, 110};
const char* const kKey = "HKEY_LOCAL_MACHINE\\Software\\Edition2";
const char* const kTitle = "First action, edition 2";
// The update compares sizes: the new edition is bigger.
__attribute__((used)) const char kPadding[8192] = {2};
#endif

}  // namespace

extern "C" __attribute__((visibility("default"))) int DCalmain(const char* configFolder, CListeOption* list,
                                                               int flag) {
    CListeOption states;
    if (flag == 0) states.readStates(std::string(configFolder) + "/View/Sta_Act.ini");
    for (int id : kIds) {
        if (calimor::ActionRecord* record = flag != 0 ? list->find(id) : nullptr) {
            record->keyPath = kKey;
            continue;
        }
        const calimor::ActionRecord* stored = states.find(id);
        list->addCatalogRecord(id, stored ? stored->state.load() : 63, id + 1000, id + 2000, "All versions", 1,
                               30, 53, 1, kKey, "V", 4, "1", "0");
    }
    return 0;
}

extern "C" __attribute__((visibility("default"))) const char* TomeqString(int number) {
    return number == 1100 ? kTitle : "";
}
