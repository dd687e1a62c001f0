#include "resources/main_strings.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace calimor {
namespace {

struct Expected {
    int number;
    const char* text;
};

// Texts exactly as the program shows or formats them: format specifiers, line breaks,
// significant trailing blanks and the program's own spelling all matter to callers.
TEST(MainStrings, KnownNumbersGiveTheirExactText) {
    const Expected cases[] = {
        {1, "Microsoft Windows Network"},  // first entry of the table
        {35, "Select your servers and workstations which the action: \"%s\" applies. "
             "This action covers the OS: \"%s\""},
        {47, "The operating system of %s is not managed by Calimor."},
        {130, "No open session"},
        {134, "Enumeration of worksatations %s"},
        {140, "Date: %ls"},
        {198, "Warning"},
        {199, "Do you really want to delete your log of changes?\n"},
        {203, "All users"},
        {216, "Domain: %s\r\nComputer: %ls\r\nNetBios Description: %ls\r\nOS type: %s"},
        {220, "Calimor"},
        {221, "All versions"},
        {224, "Actions applied "},
        {258, "\"%s\" has been updated with success"},
        {260, "Would you update Calimor?\r\nYou can enable or disable this action from the menu Update."},
        {282, "Selection of a state from a list of data "},
        {292, "Registry on [%s]"},
        {341, "Tomeq_EN.so"},
        {5006, "Error"},
        {5091, "Creat a new action"},
        {57665, "Exit Calimor"},
        {59478, "Do you really want to stop thes computers?"},
        {59480, "Stop selected computers..."},  // last entry of the table
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_TRUE(hasMainString(c.number));
        EXPECT_EQ(mainString(c.number), std::string(c.text));
    }
}

TEST(MainStrings, AbsentNumbersGiveAnEmptyText) {
    // Below the first entry, gaps between entries, past the last entry and the extremes.
    for (int number : {INT_MIN, -1, 0, 4, 222, 345, 5007, 59481, INT_MAX}) {
        SCOPED_TRACE(number);
        EXPECT_FALSE(hasMainString(number));
        EXPECT_EQ(mainString(number), std::string());
    }
}

}  // namespace
}  // namespace calimor
