/*
 * Defines the working copy of a personal action that the three definition pages fill in, and the
 * helpers around it. definitionOf loads an existing action into the copy, and copyDefinition
 * writes the finished copy back into an ActionData. checkKeyPage runs the Finish checks of the
 * last page in a fixed order, stopping at the first refusal. The text helpers strip line breaks,
 * tabs and edge spaces from the texts before they are stored.
 */
#include "editor/action_definition.h"

#include <algorithm>

#include "actions/text_file.h"
#include "resources/main_strings.h"

namespace calimor {
namespace {

// Message numbers of the checks of the last page.
constexpr int kNoKey = 293;
constexpr int kNoValueName = 294;
constexpr int kNoEnablingValue = 299;
constexpr int kNoDisablingValue = 300;
constexpr int kSameValues = 317;
constexpr int kNoMinimum = 303;
constexpr int kNoMaximum = 304;
constexpr int kMinimumNotBelow = 307;
constexpr int kIncompleteState = 312;

// Puts kListSeparator between the items, never before the first one. No items give an empty
// string, and one item comes back unchanged.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += kListSeparator;
        out += items[i];
    }
    return out;
}

}  // namespace

// Sets editing so that each page shows these values instead of its defaults. The theme id comes
// from the action's parentId and the theme picture from its image.
ActionDefinition definitionOf(const ActionData& action) {
    ActionDefinition d;
    d.editing = true;
    d.title = action.title;
    d.description = action.description;
    d.themeId = action.parentId;
    d.themeImage = action.image;
    d.osText = action.osText;
    d.scope = action.scope;
    d.actionType = action.type;
    d.keyPath = action.keyPath;
    d.valueName = action.valueName;
    d.valueType = action.valueType;
    d.enableValue = action.enableValue;
    d.disableValue = action.disableValue;
    return d;
}

void copyDefinition(const ActionDefinition& d, ActionData* action) {
    action->title = d.title;
    action->description = d.description;
    action->parentId = d.themeId;
    action->image = d.themeImage;
    // A copy that still holds the page's "All" is stored under the text of str::AllVersions. Any
    // other list of systems is kept as it is.
    action->osText = d.osText == "All" ? mainString(str::AllVersions) : d.osText;
    action->scope = d.scope;
    action->type = d.actionType;
    action->keyPath = d.keyPath;
    action->valueName = d.valueName;
    action->valueType = d.valueType;
    action->enableValue = d.enableValue;
    action->disableValue = d.disableValue;
    // Clearing both text ids and setting personal marks the record as a personal action with its
    // own texts rather than catalog ones.
    action->titleId = 0;
    action->descriptionId = 0;
    action->personal = 1;
}

// Scans the whole table without stopping, so with two rows sharing a picture the later row's id is
// returned. A picture no row carries yields 1.
int themeIdOfImage(int image) {
    int id = 1;
    bool found = false;
    for (const ThemeRow& row : kThemeTable) {
        if (row.picture != image) continue;
        id = row.id;  // the last matching row wins
        found = true;
    }
    return found ? id : 1;
}

// Removes the characters in place with erase-remove, so the text's length shrinks by the number of
// tabs, CRs and LFs it held.
std::string withoutControls(std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char c) { return c == '\t' || c == '\r' || c == '\n'; }),
               text.end());
    return text;
}

// Only the ' ' character counts, so tabs at the ends stay. For "  ab " the first kept index is 2
// and the last is 3, giving substr(2, 2) = "ab". A text of spaces only gives an empty string.
std::string trimmedSpaces(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// A type number that no item carries falls back to item 0, the first name in kValueTypeNames.
int valueTypeItem(int valueType) {
    for (int i = 0; i < 4; ++i)
        if (kValueTypeNumbers[i] == valueType) return i;
    return 0;
}

// Each emptiness test looks at the raw input before withoutControls runs, so a field holding only
// tabs or line breaks passes and is stored empty. Fields written before a refusal stay written in
// the definition.
int checkKeyPage(const KeyPageInput& in, ActionDefinition* d) {
    if (in.keyPath.empty()) return kNoKey;
    d->keyPath = withoutControls(in.keyPath);
    if (in.valueName.empty()) return kNoValueName;
    d->valueName = withoutControls(in.valueName);
    // An out-of-range drop-down item is clamped into 0..3, so item 7 maps to the fourth type
    // number and -1 to the first.
    d->valueType = kValueTypeNumbers[std::clamp(in.valueTypeItem, 0, 3)];

    switch (d->actionType) {
    case EnableDisable:
        if (in.enableValue.empty()) return kNoEnablingValue;
        if (in.disableValue.empty()) return kNoDisablingValue;
        d->enableValue = withoutControls(in.enableValue);
        d->disableValue = withoutControls(in.disableValue);
        // The two values are compared after stripping, so values that differ only by tabs or line
        // breaks count as the same.
        if (d->enableValue == d->disableValue) return kSameValues;
        break;
    case ControlledNumber:
        if (in.minimum.empty()) return kNoMinimum;
        if (in.maximum.empty()) return kNoMaximum;
        d->enableValue = withoutControls(in.minimum);
        d->disableValue = withoutControls(in.maximum);
        // The bounds are compared through plainDecimal, so equal bounds refuse as well as reversed
        // ones.
        if (plainDecimal(d->enableValue) >= plainDecimal(d->disableValue)) return kMinimumNotBelow;
        break;
    case ListSelection: {
        // This refusal uses the number declared in the header, not one of the file's own message
        // constants.
        if (in.states.empty()) return kNoStatesMessage;
        std::vector<std::string> data, descriptions;
        for (const auto& [value, description] : in.states) {
            if (value.empty() || description.empty()) return kIncompleteState;
            data.push_back(withoutControls(value));
            descriptions.push_back(withoutControls(description));
        }
        // Both lists are joined in row order, so the i-th data item pairs with the i-th
        // description when the page later splits them again.
        d->enableValue = joined(data);
        d->disableValue = joined(descriptions);
        break;
    }
    default:  // free data: nothing more
        // The free-data type keeps no values, so any values left from another type are dropped
        // here.
        d->enableValue.clear();
        d->disableValue.clear();
        break;
    }
    return 0;
}

}  // namespace calimor
