#include <gtest/gtest.h>

#include "actions/selection_file.h"

namespace calimor {
namespace {

TEST(SelectionFile, LineRoundTripAndReadingRules) {
    LineList list;
    ActionLine& line = list.append(353, 1353, 2353, "PC1,10.0.0.7", "203,164", "r", "o",
                                   "C:\\Downloads;D:\\More", "13/12/2026 09:00:00", 1, 1);
    const std::string text = formatSelectionLine(line);
    EXPECT_EQ(text.substr(0, 45), "13/12/2026 09:00:00;353;1353;2353;PC1,10.0.0.");
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");

    LineList read;
    ActionLine* back = appendSelectionLine(read, std::string_view(text).substr(0, text.size() - 2));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->date, line.date);
    EXPECT_EQ(back->actionId, 353);
    EXPECT_EQ(back->titleId, 1353);
    EXPECT_EQ(back->descriptionId, 2353);
    EXPECT_EQ(back->computers, "PC1,10.0.0.7");
    EXPECT_EQ(back->users, "203,164");
    EXPECT_EQ(back->wantedValue, "C:\\Downloads;D:\\More");
    EXPECT_EQ(back->result, "");
    EXPECT_EQ(back->oldValue, "");
    EXPECT_EQ(back->pending, 0);
    EXPECT_EQ(back->succeeded, 0);

    struct Case {
        const char* text;
        int actionId;
        const char* computers;
        const char* wanted;
    };
    const Case cases[] = {
        {"d;105;1105;2105;PC1;203;A:1;extra;fields", 105, "PC1", "A:1"},
        {"d;106", 106, "", ""},
        {";x;;;PC2", 0, "PC2", ""},
    };
    for (const Case& c : cases) {
        ActionLine* l = appendSelectionLine(read, c.text);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->actionId, c.actionId) << c.text;
        EXPECT_EQ(l->computers, c.computers) << c.text;
        EXPECT_EQ(l->wantedValue, c.wanted) << c.text;
    }
    EXPECT_EQ(appendSelectionLine(read, ""), nullptr);
}

}  // namespace
}  // namespace calimor
