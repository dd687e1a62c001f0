#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>

namespace calimor {

// The state of an action in this installation's records (not on any computer).
enum ActionState : int {
    NotApplied = 63,
    AppliedOk = 64,
    AppliedFailed = 65,
    FavouriteNotApplied = 66,
    FavouriteAppliedOk = 67,
    FavouriteAppliedFailed = 68,
};

// Whose registry an action belongs to.
enum UserScope : int {
    AllUsers = 1,
    LoggedUsers = 2,
    AllAndLoggedUsers = 3,
};

enum ActionType : int {
    EnableDisable = 1,       // enableValue / disableValue are the data of each state
    ControlledNumber = 2,    // enableValue / disableValue are the smallest / largest number
    FreeData = 3,            // both empty
    ListSelection = 4,       // data items / item descriptions, separated by kListSeparator
};

// Registry value types used by actions.
enum ActionValueType : int {
    ValueString = 1,
    ValueExpandString = 2,
    ValueBinary = 3,
    ValueDword = 4,
};

// Separates the items of a list inside a record.
inline constexpr char kListSeparator = '\x01';

inline constexpr int kFirstPersonalId = 8001;

// True for the favourite states 66 to 68.
bool isFavourite(int state);
// A state read from a file: one of 63 to 68, anything else reads as 63.
int storedState(int state);

// The copyable content of a record: every field except the state and the tree links.
struct ActionData {
    int id = 0;
    int parentId = 0;
    int image = 0;
    int titleId = 0;
    int descriptionId = 0;
    std::string title;
    std::string description;
    int display = 0;
    int personal = 0;
    std::string osText;
    int scope = 0;
    int type = 0;
    std::string keyPath;
    std::string valueName;
    int valueType = 0;
    std::string enableValue;
    std::string disableValue;
};

// One action or one theme node. Records are owned by one CListeOption. The state is atomic:
// engine threads record results while the user interface reads it.
struct ActionRecord : ActionData {
    ActionRecord() = default;
    explicit ActionRecord(const ActionData& data, int initialState)
        : ActionData(data), state(initialState) {}
    ActionRecord(const ActionRecord&) = delete;
    ActionRecord& operator=(const ActionRecord&) = delete;

    // Action: its ActionState. Theme node of a tree: the index of its picture.
    std::atomic<int> state{NotApplied};

    std::shared_ptr<ActionRecord> firstChild;
    std::shared_ptr<ActionRecord> next;
};

// One row of the fixed theme table.
struct ThemeRow {
    int id;
    int parentId;
    int titleNumber;  // description number is titleNumber + 1000
    int picture;
};

inline constexpr std::array<ThemeRow, 46> kThemeTable = {{
    {1, 0, 1001, 24},   {2, 0, 1002, 25},   {3, 0, 1003, 26},   {5, 0, 1005, 28},
    {7, 1, 1007, 30},   {8, 1, 1008, 31},   {9, 1, 1009, 32},   {10, 1, 1010, 33},
    {11, 1, 1011, 34},  {12, 1, 1012, 35},  {13, 1, 1013, 36},  {14, 3, 1014, 37},
    {22, 1, 1022, 45},  {17, 5, 1017, 40},  {18, 5, 1018, 41},  {19, 5, 1019, 42},
    {20, 5, 1020, 43},  {21, 5, 1021, 44},  {26, 2, 1026, 49},  {27, 2, 1027, 50},
    {28, 2, 1028, 51},  {29, 2, 1029, 52},  {30, 2, 1030, 53},  {31, 2, 1031, 54},
    {32, 2, 1032, 55},  {33, 2, 1033, 56},  {34, 3, 1034, 57},  {35, 3, 1035, 58},
    {36, 3, 1036, 59},  {37, 3, 1037, 60},  {38, 3, 1038, 61},  {39, 3, 1039, 62},
    {45, 5, 1023, 46},  {24, 5, 1024, 47},  {25, 5, 1025, 48},  {40, 36, 1040, 89},
    {41, 36, 1041, 90}, {42, 45, 1042, 91}, {43, 45, 1043, 92}, {44, 45, 1044, 93},
    {48, 8, 1045, 94},  {49, 8, 1046, 95},  {50, 8, 1047, 96},  {51, 9, 1048, 97},
    {52, 9, 1049, 98},  {53, 1, 1050, 99},
}};

inline constexpr int kThemeDescriptionOffset = 1000;

// The theme row with this id, or null.
const ThemeRow* findTheme(int id);

// Theme ids are 1 to 53; actions start at 100.
inline bool isThemeId(int id) { return id >= 1 && id <= 53; }

// Texts shown for the codes (the texts the windows show).
const char* userScopeText(int scope);  // "All users", "Logged users", "All users + Logged users"
const char* actionTypeText(int type);  // "Enable/Disable", ...

}  // namespace calimor
