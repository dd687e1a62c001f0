#pragma once

#include <string>
#include <utility>
#include <vector>

#include "actions/action_record.h"

namespace calimor {

// The working copy of one personal action while the three definition pages run: the pages
// read it when they start and write it when they are left.
struct ActionDefinition {
    bool editing = false;  // an existing action is changed: the pages show its values
    std::string title;
    std::string description;
    int themeId = 1;
    int themeImage = 24;
    std::string osText = "All";  // "All", else the checked system names joined by ","
    int scope = AllUsers;
    int actionType = EnableDisable;
    std::string keyPath;
    std::string valueName;
    int valueType = ValueBinary;
    std::string enableValue;
    std::string disableValue;
};

// The working copy of an existing action (`editing` set).
ActionDefinition definitionOf(const ActionData& action);
// Writes the working copy into the fields of a personal action; an OS text "All" becomes
// "All versions". The id, the state and the display flag are the caller's.
void copyDefinition(const ActionDefinition& definition, ActionData* action);

// The theme id of a theme picture: the last row of the theme table with that picture; 1 when
// no row has it.
int themeIdOfImage(int image);

// Texts as the pages store them.
std::string withoutControls(std::string text);  // every tab, CR and LF removed
std::string trimmedSpaces(const std::string& text);  // spaces at both ends removed

// The value types of the "Value type:" drop-down, in its order, and their registry numbers.
inline constexpr const char* kValueTypeNames[] = {"REG_BINARY", "REG_DWORD", "REG_EXPAND_SZ", "REG_SZ"};
inline constexpr int kValueTypeNumbers[] = {ValueBinary, ValueDword, ValueExpandString, ValueString};
int valueTypeItem(int valueType);  // the drop-down item of a type number (0 when unknown)

// What the last page holds when Finish is pressed.
struct KeyPageInput {
    std::string keyPath;
    std::string valueName;
    int valueTypeItem = 0;
    std::string enableValue;   // type 1
    std::string disableValue;  // type 1
    std::string minimum;       // type 2
    std::string maximum;       // type 2
    std::vector<std::pair<std::string, std::string>> states;  // type 4: data, description
};

// The checks of Finish, in their order. Returns 0 and completes `definition` (whose
// actionType decides) when everything passes, else the number of the message that refuses.
int checkKeyPage(const KeyPageInput& input, ActionDefinition* definition);

// The message that refuses an empty list of states.
inline constexpr int kNoStatesMessage = 9502;

}  // namespace calimor
