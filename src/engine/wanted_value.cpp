/*
 * Turns a text given for an action into the wanted-value string the engine writes, by action type,
 * comparing with blanks trimmed and letters upper-cased. When the text fits none of the choices,
 * the error names it together with the choices from `valueChoicesText`. `firstWantedValue` gives
 * the starting value for the types that have one.
 */
#include "engine/wanted_value.h"

#include <cctype>

#include "actions/action_line.h"
#include "engine/engine.h"
#include "engine/engine_texts.h"
#include "resources/main_strings.h"

namespace calimor::engine {
namespace {

// " enable " and "Enable" both give "ENABLE", so comparisons ignore blanks at either end and
// letter case.
std::string upperTrimmed(std::string_view text) {
    std::string t = trimBlanks(std::string(text));
    for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

// Fills `error` only when the caller passed one, and always returns false so callers can return
// its result directly.
bool refuse(const ActionData& action, std::string_view given, std::string* error) {
    if (error) *error = text::format(mainString(str::NotAValueOfAction), given, valueChoicesText(action));
    return false;
}

}  // namespace

std::string valueChoicesText(const ActionData& action) {
    switch (action.type) {
        case EnableDisable: return mainString(str::EnableDisableChoices);
        case ControlledNumber:
            return text::format(mainString(str::NumberChoices), trimBlanks(action.enableValue),
                                trimBlanks(action.disableValue));
        // For a list, `disableValue` holds the descriptions a person reads and `enableValue` holds
        // the data items at the same positions.
        case ListSelection: {
            std::string joined;
            for (const std::string& d : text::splitItems(action.disableValue, kListSeparator))
                joined += (joined.empty() ? "" : ", ") + d;
            return joined;
        }
        default: return mainString(str::FreeTextChoice);
    }
}

bool wantedValueFromText(const ActionData& action, std::string_view given, std::string* wanted, std::string* error) {
    const std::string key = upperTrimmed(given);
    switch (action.type) {
        case EnableDisable:
            if (key == upperTrimmed(mainString(str::EnableItem))) *wanted = "A:1";
            else if (key == upperTrimmed(mainString(str::DisableItem))) *wanted = "A:0";
            else if (key == upperTrimmed(mainString(str::NotConfigured))) *wanted = mainString(str::NotConfigured);
            else return refuse(action, given, error);
            return true;
        case ControlledNumber:
            // The bounds are the action's `enableValue` and `disableValue`; the text is stored as
            // given, without trimming.
            if (!numberInRange(given, action.enableValue, action.disableValue)) return refuse(action, given, error);
            *wanted = std::string(given);
            return true;
        case ListSelection: {
            const auto descriptions = text::splitItems(action.disableValue, kListSeparator);
            const auto data = text::splitItems(action.enableValue, kListSeparator);
            // Descriptions are paired with data items by position, up to the shorter list. A
            // description match wins over a data item with the same text.
            for (std::size_t i = 0; i < descriptions.size() && i < data.size(); ++i)
                if (upperTrimmed(descriptions[i]) == key) {
                    *wanted = data[i];
                    return true;
                }
            // Only when no description matches is the text taken as a data item, given back as the
            // list spells it.
            for (const std::string& item : data)
                if (upperTrimmed(item) == key) {
                    *wanted = item;
                    return true;
                }
            return refuse(action, given, error);
        }
        // Free data: any text, kept exactly as given.
        default:
            *wanted = std::string(given);
            return true;
    }
}

bool firstWantedValue(const ActionData& action, std::string* wanted, std::string* error) {
    if (action.type == EnableDisable) {
        *wanted = "A:1";
        return true;
    }
    // A list needs at least one data item; otherwise it falls through to the error.
    if (action.type == ListSelection && !action.enableValue.empty()) {
        *wanted = text::splitItems(action.enableValue, kListSeparator).front();
        return true;
    }
    if (error) *error = mainString(str::NoFirstValue);
    return false;
}

}  // namespace calimor::engine
