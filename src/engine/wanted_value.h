#pragma once

// The wanted value of an action given as a text, as the browser's wanted-value cell takes it,
// for callers without the cell (scripts).

#include <string>
#include <string_view>

#include "actions/action_record.h"

namespace calimor::engine {

// The wanted-value form of `text` for `action`:
//   Enable/Disable: "Enable", "Disable" or "Not configured" in any letter case ("A:1", "A:0",
//     "Not configured");
//   controlled number: digits within the action's smallest and largest number;
//   free data: the text as it stands;
//   list: the data item of the description equal to the text (blanks at either end and the
//     letter case ignored), or a data item itself given the same way.
// False, with `error` saying what is wrong, when the text is not a value of the action.
bool wantedValueFromText(const ActionData& action, std::string_view text, std::string* wanted, std::string* error);

// The wanted value the browser offers first: "A:1" (Enable), a list's first data item. False
// with `error` for a number or free data, which have no first value.
bool firstWantedValue(const ActionData& action, std::string* wanted, std::string* error);

// The value choices of an action as a person reads them ("Enable, Disable or Not configured",
// "between 0 and 30", "any text", or the list's descriptions joined by ", ").
std::string valueChoicesText(const ActionData& action);

}  // namespace calimor::engine
