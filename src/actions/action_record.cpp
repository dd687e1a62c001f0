#include "actions/action_record.h"

namespace calimor {

bool isFavourite(int state) {
    return state == FavouriteNotApplied || state == FavouriteAppliedOk ||
           state == FavouriteAppliedFailed;
}

int storedState(int state) {
    return state >= NotApplied && state <= FavouriteAppliedFailed ? state : NotApplied;
}

const ThemeRow* findTheme(int id) {
    for (const ThemeRow& row : kThemeTable)
        if (row.id == id) return &row;
    return nullptr;
}

const char* userScopeText(int scope) {
    switch (scope) {
        case AllUsers: return "All users";
        case LoggedUsers: return "Logged users";
        case AllAndLoggedUsers: return "All users + Logged users";
        default: return "";
    }
}

const char* actionTypeText(int type) {
    switch (type) {
        case EnableDisable: return "Enable/Disable";
        case ControlledNumber: return "Allocation of controlled numerical data";
        case FreeData: return "Allocation of free data";
        case ListSelection: return "Selection of a state from a list of data ";
        default: return "";
    }
}

}  // namespace calimor
