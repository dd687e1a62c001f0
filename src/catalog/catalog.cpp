// The catalog library's entry points: DCalmain appends the built-in actions to the program's
// action list (or refreshes them after an update), TomeqString hands out the library's texts.
#include <exception>
#include <type_traits>
#include <string>
#include <vector>

#include "actions/action_list.h"
#include "actions/text_file.h"
#include "catalog/catalog_exports.h"
#include "catalog/catalog_strings.h"
#include "catalog/catalog_table.h"

#define CALIMOR_CATALOG_EXPORT __attribute__((visibility("default")))

namespace calimor::catalog {
namespace {

// A list's item descriptions are read as through a 512-byte buffer: at most 511 bytes.
constexpr std::size_t kListTextBuffer = 512;

// The configuration folder of the last call.
std::string g_configFolder;

// A definition with the three texts that go into its record.
struct Definition {
    const CatalogRow* row;
    std::string osText;
    std::string enableText;
    std::string disableText;
};

void toListSeparators(std::string& text) {
    for (char& c : text)
        if (c == '#') c = kListSeparator;
}

std::string tableText(int number) {
    const char* text = findCatalogString(number);
    return text ? std::string(text) : std::string();
}

Definition prepare(const CatalogRow& row) {
    Definition d{&row, row.osList, row.enableData, row.disableData};
    if (d.osText == "All") d.osText = tableText(kAllVersionsString);
    if (row.actionType == ListSelection) {
        d.disableText = tableText(plainDecimal(row.disableData));
        if (d.disableText.size() >= kListTextBuffer) d.disableText.resize(kListTextBuffer - 1);
        toListSeparators(d.enableText);
        toListSeparators(d.disableText);
    }
    return d;
}

// The stored state of an action: that of its first entry in the state file, 63 without
// one. The file is not trusted: a number that is no action state gives 63 as well.
int storedState(const CListeOption& states, int id) {
    const ActionRecord* entry = states.find(id);
    if (!entry) return NotApplied;
    const int state = entry->state;
    return state >= NotApplied && state <= FavouriteAppliedFailed ? state : NotApplied;
}

void refresh(const Definition& d, CListeOption& list) {
    const CatalogRow& r = *d.row;
    ActionRecord* record = list.find(r.id);
    if (!record) {
        list.addCatalogRecord(r.id, NotApplied, r.titleNumber, r.descriptionNumber, d.osText,
                              r.scope, r.theme, r.picture, r.actionType, r.key, r.value,
                              r.valueType, d.enableText, d.disableText);
        return;
    }
    record->osText = d.osText;
    record->scope = r.scope;
    record->parentId = r.theme;
    record->image = r.picture;
    record->type = r.actionType;
    record->keyPath = r.key;
    record->valueName = r.value;
    record->valueType = r.valueType;
    record->enableValue = d.enableText;
    record->disableValue = d.disableText;
}

void fill(const std::vector<Definition>& definitions, CListeOption& list) {
    CListeOption states;
    // Without a configuration folder there is no state file to read.
    if (!g_configFolder.empty()) states.readStates(g_configFolder + "/View/Sta_Act.ini");
    for (const Definition& d : definitions) {
        const CatalogRow& r = *d.row;
        list.addCatalogRecord(r.id, storedState(states, r.id), r.titleNumber,
                              r.descriptionNumber, d.osText, r.scope, r.theme, r.picture,
                              r.actionType, r.key, r.value, r.valueType, d.enableText,
                              d.disableText);
    }
}

}  // namespace
}  // namespace calimor::catalog

extern "C" {

CALIMOR_CATALOG_EXPORT int DCalmain(const char* configFolder, calimor::CListeOption* list,
                                    int flag) {
    using namespace calimor::catalog;
    if (!list) return 0;
    try {
        g_configFolder = configFolder ? configFolder : "";
        std::vector<Definition> definitions;
        definitions.reserve(catalogRows().size());
        for (const CatalogRow& row : catalogRows()) definitions.push_back(prepare(row));
        if (flag != 0) {
            for (const Definition& d : definitions) refresh(d, *list);
        } else {
            fill(definitions, *list);
        }
    } catch (const std::exception&) {
        // Out of memory: the list keeps what was appended so far.
    }
    return 0;
}

CALIMOR_CATALOG_EXPORT const char* TomeqString(int number) {
    const char* text = calimor::catalog::findCatalogString(number);
    return text ? text : "";
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&DCalmain), DCalmainFunction>);
static_assert(std::is_same_v<decltype(&TomeqString), CatalogStringFunction>);
