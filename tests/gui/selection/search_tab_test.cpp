// The "Search" tab of the action browser: listing every action, searching with its options,
// the buttons' enabling and the history file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <mutex>

#include "gui_harness.h"
#include "selection_fixture.h"
#include "engine/job_queue.h"
#include "engine/messages.h"
#include "workspace/dialog_sel_find.h"

namespace calimor {
namespace {

namespace act = test::act;
using Ids = std::vector<int>;

class SearchTab : public ::testing::Test {
protected:
    void open() {
        tab = std::make_unique<CDialogSelFind>(profile.context);
        tab->setRowSink(&sink);
        tab->show();
    }
    void type(const QString& text) {
        tab->searchField()->lineEdit()->clear();
        QTest::keyClicks(tab->searchField()->lineEdit(), text);
    }
    void setBox(QCheckBox* box, bool on) {
        if (box->isChecked() != on) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    }
    // Clicks a button and lets the request come back.
    void click(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(harness::waitFor([&] { return tab->viewAllButton()->isEnabled(); }));
    }
    Ids search(const QString& expression, bool matchCase, bool wholeWord, bool title,
               bool description) {
        setBox(tab->matchCaseBox(), matchCase);
        setBox(tab->wholeWordBox(), wholeWord);
        setBox(tab->titleBox(), title);
        setBox(tab->descriptionBox(), description);
        type(expression);
        sink.rows.clear();
        tab->searchActions();
        harness::waitFor([&] { return tab->viewAllButton()->isEnabled(); });
        return sink.rows;
    }

    test::Profile profile;
    test::RecordingSink sink{profile.actions};
    std::unique_ptr<CDialogSelFind> tab;
};

TEST_F(SearchTab, ViewAllListsEveryShownActionInListOrderAfterTheRequestComesBack) {
    std::vector<int> jobs;
    open();
    tab->setListingRequester([&](int job, QObject*) { jobs.push_back(job); });
    sink.rows = {1, 2};
    QTest::mouseClick(tab->viewAllButton(), Qt::LeftButton);
    EXPECT_EQ(jobs, std::vector<int>{10});
    EXPECT_TRUE(sink.rows.empty()) << "emptied at the request";
    EXPECT_FALSE(tab->viewAllButton()->isEnabled());
    EXPECT_FALSE(tab->searchButton()->isEnabled());

    QEvent listed(QEvent::Type(1133));
    QCoreApplication::sendEvent(tab.get(), &listed);
    EXPECT_EQ(sink.rows, (Ids{act::Run, act::Schedule, act::Delay, act::Wallpaper, act::MyUsb}));
    EXPECT_EQ(std::count(sink.offered.begin(), sink.offered.end(), act::Hidden), 0)
        << "a hidden personal action is never handed to the browser";
    EXPECT_TRUE(tab->viewAllButton()->isEnabled());
    EXPECT_FALSE(tab->progressBar()->isVisible());
    EXPECT_EQ(tab->progressBar()->value(), profile.actions.count());
    EXPECT_EQ(sink.refreshes, 1);
}

TEST_F(SearchTab, ListingsGoFirstThroughTheJobQueueAndComeBackAsItsMessages) {
    // A queue whose jobs of types 10 and 11 only post their message, as the engine's do.
    std::vector<int> types;
    std::mutex seen;
    engine::JobQueue queue([&](const engine::JobPtr& job) {
        {
            std::lock_guard lock(seen);
            types.push_back(job->type);
        }
        engine::EngineMessage message;
        message.number = job->type == 10 ? 1133 : 1134;
        message.job = job;
        if (job->window) job->window->post(message);
    });
    profile.context.jobs = &queue;
    open();
    click(tab->viewAllButton());
    EXPECT_EQ(sink.rows, (Ids{act::Run, act::Schedule, act::Delay, act::Wallpaper, act::MyUsb}));
    type("usb");
    click(tab->searchButton());
    EXPECT_EQ(sink.rows, (Ids{act::MyUsb}));
    queue.shutdown();
    EXPECT_EQ(types, (std::vector<int>{10, 11}));
    tab.reset();
}

TEST_F(SearchTab, SearchOptionsDecideWhatMatches) {
    open();
    const struct {
        const char* expression;
        bool matchCase, wholeWord, title, description;
        Ids expected;
    } cases[] = {
        // Title, any case, contained.
        {"run", false, false, true, false, {act::Run}},
        {"usb lock", false, false, true, false, {act::MyUsb}},
        // Case matters.
        {"run", true, false, true, false, {}},
        {"Run", true, false, true, false, {act::Run}},
        // Whole word: the whole trimmed text equals the expression.
        {"remove run from the start MENU", false, true, true, false, {act::Run}},
        {"remove run from the start MENU", true, true, true, false, {}},
        {"Remove Run", false, true, true, false, {}},
        // Descriptions as the catalog stores them, with their prefix.
        {"run", false, false, false, true, {act::Run, act::Schedule, act::Wallpaper}},
        {"description: minutes to wait", false, true, false, true, {act::Delay}},
        {"Minutes to wait", false, true, false, true, {}},
        {"locks the usb storage", false, true, false, true, {act::MyUsb}},
        // Both boxes: one matching text is enough, the list order is kept.
        {"desktop", false, false, true, true, {act::Wallpaper}},
        {"run", false, false, true, true, {act::Run, act::Schedule, act::Wallpaper}},
        // Blanks around the expression do not count.
        {"  schedule  ", false, false, true, false, {act::Schedule}},
        // A hidden personal action is never listed, even when it matches.
        {"hidden usb lock", false, true, true, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression + std::string(c.matchCase ? " case" : "") +
                     (c.wholeWord ? " whole" : "") + (c.title ? " title" : "") +
                     (c.description ? " description" : ""));
        EXPECT_EQ(search(QString::fromUtf8(c.expression), c.matchCase, c.wholeWord, c.title,
                         c.description),
                  c.expected);
    }
    EXPECT_EQ(std::count(sink.offered.begin(), sink.offered.end(), act::Hidden), 0);
}

TEST_F(SearchTab, SearchButtonFollowsTheFieldAndTheTwoBoxes) {
    open();
    EXPECT_TRUE(tab->titleBox()->isChecked());
    EXPECT_FALSE(tab->descriptionBox()->isChecked());
    EXPECT_TRUE(tab->searchField()->currentText().isEmpty());
    EXPECT_FALSE(tab->searchButton()->isEnabled()) << "empty field";
    EXPECT_TRUE(tab->viewAllButton()->isEnabled());

    // The command still arriving with an empty field does nothing.
    ASSERT_TRUE(harness::triggerCommand(tab.get(), 5034));
    EXPECT_EQ(sink.clears, 0);

    type("usb");
    EXPECT_TRUE(tab->searchButton()->isEnabled());
    setBox(tab->titleBox(), false);
    EXPECT_FALSE(tab->searchButton()->isEnabled()) << "neither box";
    setBox(tab->descriptionBox(), true);
    EXPECT_TRUE(tab->searchButton()->isEnabled());
    setBox(tab->descriptionBox(), false);
    EXPECT_FALSE(tab->searchButton()->isEnabled());
    // Typing enables it again; the search then lists nothing.
    type("usb lock");
    ASSERT_TRUE(tab->searchButton()->isEnabled());
    click(tab->searchButton());
    EXPECT_TRUE(sink.rows.empty());
    EXPECT_EQ(sink.clears, 1);

    // Erase empties the browser.
    sink.rows = {act::Run};
    ASSERT_TRUE(harness::triggerCommand(tab.get(), 5036));
    EXPECT_TRUE(sink.rows.empty());
}

TEST_F(SearchTab, AFieldEmptiedBeforeTheRequestComesBackListsNothing) {
    std::vector<int> jobs;
    open();
    tab->setListingRequester([&](int job, QObject*) { jobs.push_back(job); });
    type("run");
    QTest::mouseClick(tab->searchButton(), Qt::LeftButton);
    EXPECT_EQ(jobs, std::vector<int>{11});
    EXPECT_FALSE(tab->searchButton()->isEnabled());
    tab->searchField()->lineEdit()->clear();
    QEvent listed(QEvent::Type(1134));
    QCoreApplication::sendEvent(tab.get(), &listed);
    EXPECT_TRUE(sink.rows.empty());
    EXPECT_TRUE(tab->viewAllButton()->isEnabled());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(tab->historyPath())));
}

TEST_F(SearchTab, HistoryIsReadAtStartAndRewrittenAfterEverySearch) {
    const std::string path = profile.file("key_find_tmp.ini");
    test::Profile::write(path, ";comment\r\n\r\nusb\r\nDelay\r\nrun\r\n");
    open();
    EXPECT_EQ(tab->searchField()->currentText(), QStringLiteral("run"));
    EXPECT_TRUE(tab->searchButton()->isEnabled());
    QStringList items;
    for (int i = 0; i < tab->searchField()->count(); ++i) items << tab->searchField()->itemText(i);
    EXPECT_EQ(items, (QStringList{"Delay", "run", "usb"})) << "a sorted list";

    const struct {
        const char* expression;
        const char* file;
    } searches[] = {
        {"Schedule", "Delay\r\nrun\r\nusb\r\nSchedule\r\n"},
        {"usb", "Delay\r\nrun\r\nSchedule\r\nusb\r\n"},
        {"USB", "Delay\r\nrun\r\nSchedule\r\nusb\r\nUSB\r\n"},
    };
    for (const auto& s : searches) {
        SCOPED_TRACE(s.expression);
        search(QString::fromUtf8(s.expression), false, false, true, false);
        EXPECT_EQ(test::Profile::read(path), s.file);
    }

    // The next start shows the latest search.
    tab.reset();
    open();
    EXPECT_EQ(tab->searchField()->currentText(), QStringLiteral("USB"));
    EXPECT_EQ(tab->searchField()->count(), 5);
}

TEST_F(SearchTab, AHistoryThatCannotBeWrittenKeepsTheListAsItWas) {
    profile.context.configFolder = profile.dir.path().toStdString() + "/missing/Config";
    open();
    EXPECT_EQ(search(QStringLiteral("run"), false, false, true, false), (Ids{act::Run}));
    EXPECT_EQ(tab->searchField()->count(), 0);
    EXPECT_EQ(tab->searchField()->currentText(), QStringLiteral("run"));
}

}  // namespace
}  // namespace calimor
