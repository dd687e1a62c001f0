// Commands routed by mode, the Apply/Restore question, the Delete key, the double click and the
// target of selection tabs.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <vector>

#include "grid_fixture.h"
#include "gui_harness.h"
#include "workspace/messages.h"

namespace calimor::test {
namespace {

// What a command did: "ask" when the question came, then the operation called, if any.
QString outcome(const RecordingOwner& owner, qsizetype questionsBefore) {
    QStringList parts;
    if (Messages::asked().size() > questionsBefore) parts << QStringLiteral("ask");
    for (const QString& call : owner.calls) parts << call.section(QLatin1Char(' '), 0, 0);
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QLatin1Char(' '));
}

struct RoutingCase {
    std::vector<int> commands;
    const char* byMode[5];  // application, selection tab, log, browser, editor
};

const RoutingCase kRouting[] = {
    {{5017, 5046, 5051, 5059}, {"ask apply", "ask apply", "ask apply", "ask apply", "ask"}},
    {{5023, 5056}, {"ask restore", "ask", "ask restore", "ask", "ask"}},
    {{5047, 5060}, {"-", "check", "-", "check", "-"}},
    {{5040, 5061}, {"-", "-", "-", "addToCurrentSelection", "-"}},
    {{5039, 5062}, {"-", "addToNewSelection", "-", "addToNewSelection", "-"}},
    {{5078}, {"-", "editComputers", "-", "editComputers", "-"}},
    {{5079}, {"-", "loadComputers", "-", "loadComputers", "-"}},
    {{5080}, {"-", "replaceComputers", "-", "replaceComputers", "-"}},
    {{5018, 5043, 5052, 5063}, {"-", "save", "-", "-", "save"}},
    {{5019, 5044, 5068, 5070}, {"-", "load", "-", "-", "load"}},
    {{5020, 5030, 5041, 5050, 5064, 5066},
     {"deleteSelected", "deleteSelected", "deleteSelected", "-", "deleteSelected"}},
    {{5022, 5029, 5042, 5055, 5065, 5067}, {"clear", "clear", "clear", "-", "-"}},
    {{5034, 5057}, {"-", "-", "startSearch", "-", "-"}},
    {{5036, 5058}, {"-", "-", "eraseAll", "-", "-"}},
    {{5091, 5095}, {"-", "-", "-", "-", "createAction"}},
    {{5092, 5096}, {"-", "-", "-", "-", "editAction"}},
    {{5000, 5045, 57665, 0}, {"-", "-", "-", "-", "-"}},
};

TEST(GridRouting, EveryCommandReachesTheOperationItsModeGives) {
    for (int mode = 0; mode < 5; ++mode) {
        GridFixture f(mode, 3);
        f.select({0, 2});
        for (const RoutingCase& c : kRouting) {
            for (int command : c.commands) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << ", command " << command);
                f.owner.calls.clear();
                Messages::reset();
                Messages::setNextAnswer(QMessageBox::Yes);
                f.grid->runCommand(command);
                EXPECT_EQ(outcome(f.owner, 0).toStdString(), c.byMode[mode]);
            }
        }
    }
}

TEST(GridRouting, TheQuestionDecidesAndApplyGetsTheSelectedRowsInDisplayOrder) {
    struct Case {
        int mode;
        int command;
        QMessageBox::StandardButton answer;
        const char* expected;
    };
    // Rows 3, 0 and 1 are selected in that order; ids are 10 * row + 7.
    const Case cases[] = {
        {gridmode::Browser, 5059, QMessageBox::No, ""},
        {gridmode::Browser, 5059, QMessageBox::Yes, "apply 7,17,37"},
        {gridmode::Application, 5051, QMessageBox::No, ""},
        {gridmode::Application, 5056, QMessageBox::Yes, "restore 7,17,37"},
        {gridmode::Log, 5056, QMessageBox::No, ""},
        {gridmode::SelectionTab, 5046, QMessageBox::Yes, "apply 7,17,37"},
        {gridmode::Editor, 5046, QMessageBox::Yes, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", command " << c.command
                                        << ", answer " << c.answer);
        GridFixture f(c.mode, 5);
        f.select({3, 0, 1});
        Messages::setNextAnswer(c.answer);
        f.grid->runCommand(c.command);
        EXPECT_EQ(f.owner.calls.join(QLatin1Char('|')).toStdString(), c.expected);
        ASSERT_EQ(Messages::asked().size(), 1);
        const Messages::Asked& asked = Messages::asked().constFirst();
        EXPECT_EQ(asked.text,
                  QStringLiteral("Do you really want apply these changes to all the selected actions?\n"));
        EXPECT_EQ(asked.caption, QStringLiteral("Warning"));
        EXPECT_EQ(asked.icon, QMessageBox::Warning);
        EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::No);
    }
}

TEST(GridRouting, TheRealQuestionBoxIsAnsweredByItsButtons) {
    for (auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        GridFixture f(gridmode::Log, 3);
        f.select({1});
        harness::answerNextModal(answer);
        f.grid->runCommand(5051);
        EXPECT_EQ(f.owner.calls.join(QLatin1Char('|')),
                  answer == QMessageBox::Yes ? QStringLiteral("apply 17") : QString());
        ASSERT_EQ(Messages::asked().size(), 1);
        EXPECT_EQ(Messages::asked().constFirst().answer, answer);
    }
}

TEST(GridRouting, SelectionTabCommandsGoToTheCurrentTabOrNowhere) {
    GridFixture f(gridmode::SelectionTab, 3);
    f.select({1});
    RecordingOwner currentTab;
    currentTab.grid = f.grid.get();
    GridOwner* current = nullptr;
    f.grid->setTargetResolver([&current] { return current; });

    // No current tab: nothing is called and nothing is asked, Apply included.
    for (int command : {5059, 5056, 5060, 5062, 5078, 5079, 5080, 5063, 5070, 5064, 5065}) {
        SCOPED_TRACE(command);
        Messages::setNextAnswer(QMessageBox::Yes);
        EXPECT_FALSE(f.grid->runCommand(command));
        Messages::reset();
    }
    QTest::keyClick(f.grid.get(), Qt::Key_Delete);
    EXPECT_TRUE(f.owner.calls.isEmpty());
    EXPECT_TRUE(currentTab.calls.isEmpty());

    current = &currentTab;
    Messages::setNextAnswer(QMessageBox::Yes);
    EXPECT_TRUE(f.grid->runCommand(5059));
    EXPECT_TRUE(f.grid->runCommand(5060));
    QTest::keyClick(f.grid.get(), Qt::Key_Delete);
    EXPECT_EQ(currentTab.calls, QStringList({"apply 17", "check 17", "deleteSelected 17"}));
    EXPECT_TRUE(f.owner.calls.isEmpty());
}

TEST(GridKeys, DeleteRunsTheModesDeleteCommandUnlessACellEditorHasTheKey) {
    const char* expected[5] = {"deleteSelected 17", "deleteSelected 17", "deleteSelected 17", "",
                               "deleteSelected 17"};
    for (int mode = 0; mode < 5; ++mode) {
        SCOPED_TRACE(mode);
        GridFixture f(mode, 3);
        f.grid->setEditableText(1, 7, QStringLiteral("12"));
        f.select({1});
        f.grid->setFocus();
        QTest::keyClick(f.grid.get(), Qt::Key_Delete);
        EXPECT_EQ(f.owner.calls.join(QLatin1Char('|')).toStdString(), expected[mode]);
        EXPECT_TRUE(Messages::asked().isEmpty());

        // With the cell editor open the key edits the text.
        f.owner.calls.clear();
        f.grid->setCurrentIndex(f.grid->cells()->index(1, 7));
        f.grid->edit(f.grid->cells()->index(1, 7));
        auto* editor = f.grid->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        editor->setCursorPosition(0);
        QTest::keyClick(editor, Qt::Key_Delete);
        EXPECT_TRUE(f.owner.calls.isEmpty());
        EXPECT_EQ(editor->text(), QStringLiteral("2"));
    }
}

TEST(GridMouse, DoubleClickRunsTheDefaultOperationOfBrowserAndEditorOnly) {
    const char* expected[5] = {"", "", "", "addToCurrentSelection 27", "editAction 27"};
    for (int mode = 0; mode < 5; ++mode) {
        SCOPED_TRACE(mode);
        GridFixture f(mode, 4);
        harness::doubleClickCell(f.grid.get(), 2, 1);
        EXPECT_EQ(f.owner.calls.join(QLatin1Char('|')).toStdString(), expected[mode]);
        EXPECT_EQ(f.grid->selectedRows(), QList<int>({2}));
    }
}

TEST(GridRows, RowAndSelectionTestsFollowTheGrid) {
    GridFixture f(gridmode::Browser, 0);
    // Column 0 holds the row's identity and is never shown; headers are bold.
    EXPECT_TRUE(f.grid->isColumnHidden(0));
    EXPECT_FALSE(f.grid->isColumnHidden(1));
    EXPECT_TRUE(f.grid->cells()->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(f.grid->hasRows());
    EXPECT_FALSE(f.grid->hasSelectedRow());
    f.grid->appendRow(4);
    f.grid->appendRow(9);
    f.grid->appendRow(12);
    f.grid->cells()->setData(f.grid->cells()->index(2, 0), QStringLiteral(" 31x"));  // read as 31
    EXPECT_TRUE(f.grid->hasRows());
    EXPECT_FALSE(f.grid->hasSelectedRow());
    f.select({1});
    EXPECT_TRUE(f.grid->hasSelectedRow());
    EXPECT_EQ(f.grid->selectedIds(), QList<int>({9}));
    EXPECT_EQ(f.grid->rowOfId(9), 1);
    f.select({2, 0});
    EXPECT_EQ(f.grid->selectedIds(), QList<int>({4, 31}));
    EXPECT_EQ(f.grid->rowOfId(12), -1);
    f.grid->clearRows();
    EXPECT_FALSE(f.grid->hasRows());
    EXPECT_FALSE(f.grid->hasSelectedRow());
    EXPECT_TRUE(f.grid->selectedIds().isEmpty());
}

TEST(GridEvents, CellEventsReachTheOwnerOnlyInTheirModes) {
    for (int mode = 0; mode < 5; ++mode) {
        SCOPED_TRACE(mode);
        GridFixture f(mode, 3);
        f.grid->setCheck(1, 3, true);
        f.grid->setHintText(2, 7, QStringLiteral("[Enter a value]"));

        // The user unticks the box of row 1.
        harness::clickCell(f.grid.get(), 1, 3);
        EXPECT_FALSE(f.grid->isChecked(1, 3));
        // The user types into the Status cell of row 2.
        f.select({2});
        ASSERT_TRUE(harness::typeIntoCell(f.grid.get(), 2, 7, QStringLiteral("42")));
        EXPECT_EQ(f.grid->text(2, 7), QStringLiteral("42"));
        EXPECT_FALSE(f.grid->isHintShown(2, 7));
        // The engine reports on line 17.
        f.grid->deliverEngineMessage(1126, 17);
        f.grid->deliverEngineMessage(1132, 17);  // not a progress message

        QStringList expected;
        if (mode == gridmode::Browser || mode == gridmode::Editor) expected << "checkToggled 1 3 0";
        if (mode == gridmode::Browser || mode == gridmode::SelectionTab) {
            ASSERT_TRUE(harness::waitFor([&] { return f.owner.calls.size() == expected.size() + 1; }));
            expected << "statusCellEdited 2";
        }
        if (mode == gridmode::Application) expected << "engineMessage 1126 17";
        QCoreApplication::processEvents();
        EXPECT_EQ(f.owner.calls, expected);
    }
}

}  // namespace
}  // namespace calimor::test
