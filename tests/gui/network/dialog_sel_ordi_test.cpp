// The "Computers" tab: its default list, the check-list rule, Edit and Load.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "actions/action_list.h"
#include "app/main_frame.h"
#include "app/program_values.h"
#include "gui_harness.h"
#include "network/dialog_sel_ordi.h"
#include "network/sel_ordi.h"
#include "network_fixture.h"
#include "resources/main_strings.h"
#include "platform/computer_list.h"
#include "workspace/file_dialogs.h"
#include "workspace/messages.h"
#include "workspace/browser_window.h"
#include "workspace/grid_delegate.h"
#include "workspace/workspace_grid.h"

namespace calimor::test {
namespace {

// Builds one Computers tab on the fixture's platform, job queue and config folder, with "CONSOLE"
// as the fourth argument, which is the list the tab falls back to when no default file gives
// names, and shows it so clicks and drop-downs land on a laid-out widget.
struct Tab {
    explicit Tab(WorkerFixture& f) : tab(*f.platform, f.jobs, f.configFolder, "CONSOLE") {
        tab.resize(500, 200);
        tab.show();
        // A tab that never gets exposed is reported as a failure, but construction goes on, so the
        // later expectations still show what went wrong.
        if (!QTest::qWaitForWindowExposed(&tab)) ADD_FAILURE() << "the tab was not shown";
    }
    // Reads the check-list cell at row 0 and appends "(-)" to each unchecked entry, so a checked
    // PC1 followed by an unchecked PC2 reads as {"PC1", "PC2(-)"}.
    QStringList items() const {
        QStringList texts;
        for (const auto& item : tab.grid()->checkList(0, CDialogSelOrdi::kCheckListColumn).items())
            texts << item.text + (item.checked ? QString() : QStringLiteral("(-)"));
        return texts;
    }
    // An ASSERT here returns only from this helper, not from the test; the button's name is
    // streamed so a failed click says which one it was.
    void click(const char* name) { ASSERT_TRUE(harness::clickButton(&tab, QLatin1String(name))) << name; }

    CDialogSelOrdi tab;
};

// Each case writes its default file into a fresh fixture before the tab exists, because the tab
// reads that file when it is constructed.
TEST(ComputersTab, StartsFromTheDefaultFileOrTheLocalComputer) {
    const struct {
        const char* what;
        const char* content;  // nullptr: no file
        const char* list;
    } cases[] = {
        {"no file", nullptr, "CONSOLE"},
        {"an empty file", "", "CONSOLE"},
        {"blank lines only", "\r\n\r\n", "CONSOLE"},
        {"two names", "PC1\r\nPC2\r\n", "PC1,PC2"},
        {"the tab's reader: padded names kept, no name that cannot be one", ";x\r\n\r\n  PC1  \r\nWS01,DC01\r\n",
         "  PC1  "},
    };
    // The expected list is comma-joined and every entry starts checked, so splitting it on ','
    // gives the item texts; "PC1,PC2" gives the items {"PC1", "PC2"} and the same default and
    // checked lists.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WorkerFixture f;
        // The file is written only for non-null content, so "no file" and "an empty file" stay
        // distinct cases, and both fall back to CONSOLE.
        if (c.content) f.writeFile(f.defaultFile(), c.content);
        Tab t(f);
        EXPECT_EQ(t.tab.defaultComputers(), QLatin1String(c.list));
        EXPECT_EQ(t.items(), QString::fromLatin1(c.list).split(QLatin1Char(',')));
        EXPECT_EQ(t.tab.checkedComputers(), QLatin1String(c.list));
    }
    // A fresh tab built with no default file, used only to check the two buttons' tooltips against
    // the main string table.
    WorkerFixture f;
    Tab t(f);
    EXPECT_EQ(t.tab.findChild<QAbstractButton*>(QStringLiteral("button6058"))->toolTip().toStdString(),
              mainString(237));
    EXPECT_EQ(t.tab.findChild<QAbstractButton*>(QStringLiteral("button6057"))->toolTip().toStdString(),
              mainString(302));
}

TEST(ComputersTab, TheOnlyCheckedNameStaysAndATwiceListedNameIsHandedOnOnce) {
    WorkerFixture f;
    Tab t(f);
    // The duplicate is kept as a third item, but the checked list hands PC1 on only once, at its
    // first place.
    t.tab.setComputers(QStringLiteral("PC1,PC2,PC1"));
    EXPECT_EQ(t.tab.checkedComputers(), QStringLiteral("PC1,PC2"));

    WorkspaceGrid* grid = t.tab.grid();
    // The check-list editor is created only when its drop button is clicked, inside the grid's
    // viewport, so the wait polls both for the editor and for its popup view being visible.
    harness::clickCell(grid, 0, CDialogSelOrdi::kCheckListColumn, harness::CellSpot::DropButton);
    CheckListComboEditor* editor = nullptr;
    ASSERT_TRUE(harness::waitFor([&] {
        editor = grid->viewport()->findChild<CheckListComboEditor*>();
        return editor && editor->view()->isVisible();
    }));
    QAbstractItemView* view = editor->view();
    // Each click at the centre of an item's rectangle in the popup toggles that entry.
    auto clickItem = [view](int item) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(view->model()->index(item, 0)).center());
    };
    // Trace from all three checked: item 0 off leaves PC2 and the second PC1, giving "PC2,PC1";
    // item 1 off leaves "PC1"; item 2 is then the only check and stays; item 0 back on checks both
    // PC1 entries, still "PC1"; item 2 can now go off.
    const struct {
        int item;
        const char* checked;
    } clicks[] = {
        {0, "PC2,PC1"},
        {1, "PC1"},
        {2, "PC1"},  // the only checked name cannot be unchecked
        {0, "PC1"},  // checked again: the same name, handed on once
        {2, "PC1"},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.item);
        clickItem(c.item);
        EXPECT_EQ(t.tab.checkedComputers(), QLatin1String(c.checked));
    }
    // The final state of the clicks above: only the first PC1 is checked.
    EXPECT_EQ(t.items(), QStringList({QStringLiteral("PC1"), QStringLiteral("PC2(-)"), QStringLiteral("PC1(-)")}));
}

TEST(ComputersTab, EditRewritesTheDefaultFileOnOkOnly) {
    WorkerFixture f;
    Tab t(f);
    // The first Edit is dismissed by rejecting its modal, so the default list stays CONSOLE and no
    // default file is written.
    harness::rejectNextModal();
    t.click("button6058");
    EXPECT_EQ(t.tab.defaultComputers(), QStringLiteral("CONSOLE"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(f.defaultFile())));

    QString information;
    QStringList available;
    // The second Edit records the information text and the computer list the workers fill in,
    // types "pc5", clicks button1009 and accepts.
    harness::onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<CSelOrdi*>(modal);
        // Any other modal is closed so an unexpected box cannot hang the test; the comma operator
        // makes the return void.
        if (!dialog) return modal->close(), void();
        information = dialog->findChild<QWidget*>(QStringLiteral("text6042"))->property("text").toString();
        // The domain's computers come from workers while the dialog is up.
        if (harness::waitFor([dialog] { return dialog->pendingCalls() == 0; }, 10000))
            available = dialog->availableComputers();
        harness::typeInto(dialog, QStringLiteral("edit6023"), QStringLiteral("pc5"));
        harness::clickButton(dialog, QStringLiteral("button1009"));
        dialog->accept();
    });
    t.click("button6058");
    EXPECT_EQ(information.toStdString(), mainString(50));
    // The list stays empty if the wait for pending calls timed out, so a hung enumeration fails
    // here rather than in the handler.
    EXPECT_EQ(available, QString("DC1,NT4WS,SRV2K,VISTA1,XP1,HIDDEN,LAPTOP1").split(','));
    // The typed "pc5" comes back as "PC5" after CONSOLE, and the file is written with CRLF after
    // each name.
    EXPECT_EQ(t.tab.defaultComputers(), QStringLiteral("CONSOLE,PC5"));
    EXPECT_EQ(t.items(), QStringList({QStringLiteral("CONSOLE"), QStringLiteral("PC5")}));
    EXPECT_EQ(f.readFile(f.defaultFile()), "CONSOLE\r\nPC5\r\n");

    // The next tab starts from the file Edit wrote.
    Tab next(f);
    EXPECT_EQ(next.tab.checkedComputers(), QStringLiteral("CONSOLE,PC5"));
}

TEST(ComputersTab, LoadTakesAFileWithTheTabsReaderAndLeavesTheDefaultFile) {
    WorkerFixture f;
    // The default file holds PC1, so the end of the test can show that Load left it untouched.
    f.writeFile(f.defaultFile(), "PC1\r\n");
    Tab t(f);
    const std::string list = f.file("other.sta");
    const std::string empty = f.file("empty.sta");
    // A comment line, a blank line, a padded name and a duplicate; the reader keeps "  PC7  " and
    // both PC8 entries and drops the rest.
    f.writeFile(list, ";x\r\n\r\n  PC7  \r\nPC8\r\nPC8\r\n");
    f.writeFile(empty, "\r\n");
    const struct {
        std::string answer;  // the file dialog's answer; empty: Cancel
        const char* list;
    } cases[] = {
        {"  " + list + "  ", "  PC7  ,PC8,PC8"},
        {"", "  PC7  ,PC8,PC8"},
        {f.file("missing.sta"), "  PC7  ,PC8,PC8"},  // cannot be opened: kept
        {empty, "  PC7  ,PC8,PC8"},                  // no computer in it: kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case queues the file dialog's answer; Cancel, a missing file and a file with no
        // names all keep the list from the first load.
        FileDialogs::setNextFileName(QString::fromStdString(c.answer));
        t.click("button6057");
        EXPECT_EQ(t.tab.defaultComputers(), QLatin1String(c.list));
        // No answer is left queued, so every click asked the file dialog once.
        EXPECT_EQ(FileDialogs::pendingFileNames(), 0);
    }
    // The checked list drops the second PC8.
    EXPECT_EQ(t.tab.checkedComputers(), QStringLiteral("  PC7  ,PC8"));
    EXPECT_EQ(f.readFile(f.defaultFile()), "PC1\r\n");
    ASSERT_FALSE(FileDialogs::asked().isEmpty());
    // The first request was an Open dialog with STA as its default suffix.
    EXPECT_EQ(FileDialogs::asked()[0].kind, FileDialogs::Kind::Open);
    EXPECT_EQ(FileDialogs::asked()[0].request.defaultSuffix, QStringLiteral("STA"));
}

// A default list longer than what is read: the main window says so once it shows, the tab
// offers the names read, and Edit's OK writes them back with the names past the bound after
// them, as they were.
TEST(ComputersTab, ADefaultListPastTheBoundIsNamedAndKeptWhole) {
    WorkerFixture f;
    std::string names;
    // Exactly kMaxStaNames names, WS0 onwards, fill the bound; PAST1 and a comment line come after
    // it.
    for (std::size_t i = 0; i < kMaxStaNames; ++i) names += "WS" + std::to_string(i) + "\r\n";
    f.writeFile(f.defaultFile(), names + "PAST1\r\n;kept as it is\r\n");
    const ProgramValues values = establishProgramValues(f.file("program"), "CONSOLE");
    CListeOption actions;
    Messages::reset();
    // One Ok is queued for the message the main window shows about the long list.
    Messages::setNextAnswer(QMessageBox::Ok);
    {
        CMainFrame frame(values, actions, f.platform.get());
        frame.show();
        // Waits until the queued answer has been used, which shows the message came after the
        // window showed.
        QTRY_COMPARE(Messages::pendingAnswers(), 0);
        EXPECT_EQ(splitComputerList(frame.browser()->defaultComputers().toStdString()).size(), kMaxStaNames);
        frame.close();
    }
    // Exactly one message, naming the Sel_sta.sta file and containing the text "20000".
    ASSERT_EQ(askedMessages().size(), 1);
    EXPECT_TRUE(askedMessages()[0].contains("Sel_sta.sta")) << askedMessages()[0].toStdString();
    EXPECT_TRUE(askedMessages()[0].contains("20000")) << askedMessages()[0].toStdString();

    Tab t(f);
    harness::onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<CSelOrdi*>(modal);
        if (!dialog) return modal->close(), void();
        harness::typeInto(dialog, QStringLiteral("edit6023"), QStringLiteral("pc5"));
        harness::clickButton(dialog, QStringLiteral("button1009"));
        dialog->accept();
    });
    t.click("button6058");
    // The written file holds the names read, then the new PC5, then the lines past the bound
    // exactly as they were, comment line included.
    EXPECT_EQ(f.readFile(f.defaultFile()), names + "PC5\r\nPAST1\r\n;kept as it is\r\n");
    // Clears the message log and any queued answers so they do not reach later tests.
    Messages::reset();
}

}  // namespace
}  // namespace calimor::test

namespace calimor::test {
namespace {

TEST(ComputersTab, IsTheMainWindowsDefaultComputerList) {
    NetworkFixture f;
    f.writeFile(f.defaultFile(), "PC1\r\nPC2\r\n");
    const ProgramValues values = establishProgramValues(f.file("program"), "CONSOLE");
    CListeOption actions;
    CMainFrame frame(values, actions, f.platform.get());
    frame.show();
    CDialogPrincip* browser = frame.browser();
    ASSERT_NE(browser, nullptr);
    // The tab at the ComputersTab index of the browser's tab widget must be a CDialogSelOrdi
    // titled "Computers".
    auto* tab = qobject_cast<CDialogSelOrdi*>(browser->tabs()->widget(CDialogPrincip::ComputersTab));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(browser->tabs()->tabText(CDialogPrincip::ComputersTab), QStringLiteral("Computers"));
    EXPECT_EQ(browser->defaultComputers(), QStringLiteral("PC1,PC2"));
    // Setting the tab's list changes the browser's default list at once, with the duplicate
    // dropped.
    tab->setComputers(QStringLiteral("PC3,PC4,PC3"));
    EXPECT_EQ(browser->defaultComputers(), QStringLiteral("PC3,PC4"));
}

}  // namespace
}  // namespace calimor::test
