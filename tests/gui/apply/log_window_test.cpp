#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <chrono>
#include <filesystem>

#include "apply_fixture.h"
#include "workspace/log_window.h"

namespace calimor::applytest {
namespace {

using Col = CDialogHistoOption::Column;
constexpr int kApply = 5017;
constexpr int kRestore = 5023;
constexpr int kDeleteLines = 5030;
constexpr int kDeleteArchive = 5029;

class LogWindowTest : public ApplyFixture {
protected:
    std::string logFolder() const { return values.configFolder + "/Log"; }
    // Writes an archive with the given lines, last written `ageHours` ago.
    void writeArchive(const std::string& name, const std::string& content, int ageHours = 0) {
        const std::string path = logFolder() + "/" + name + ".csv";
        writeBytes(path, content);
        std::filesystem::last_write_time(
            path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(ageHours));
    }
    static std::string line(int actionId, const std::string& computer, const std::string& user,
                            const std::string& oldValue, const std::string& wanted, const std::string& result,
                            int succeeded) {
        return "12/12/2026 09:00:00;" + std::to_string(actionId) + ";1501;2501;" + computer + ";" + user + ";" +
               oldValue + ";" + wanted + ";" + result + ";" + std::to_string(succeeded) + "\r\n";
    }
    CDialogHistoOption* log() { return tools->logWindow(); }
    // Types the text a key at a time; a character beyond ASCII comes as a key that has no code
    // of its own, as from a keyboard layout that has it.
    static void typeText(QWidget* widget, const QString& text) {
        for (const QChar c : text) {
            if (c.unicode() < 0x80) QTest::keyClick(widget, c.toLatin1());
            else QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    QPushButton* button(const char* name) { return log()->findChild<QPushButton*>(name); }
    QCheckBox* box(const char* name) { return log()->findChild<QCheckBox*>(name); }
    std::vector<int> shownNumbers() {
        std::vector<int> numbers;
        for (int row = 0; row < log()->grid()->rowCount(); ++row) numbers.push_back(log()->grid()->idOfRow(row));
        return numbers;
    }
    QStringList archiveNames() {
        QStringList names;
        for (int i = 0; i < log()->archiveBox()->count(); ++i) names << log()->archiveBox()->itemText(i);
        return names;
    }
    void select(std::initializer_list<int> rows) {
        WorkspaceGrid* grid = log()->grid();
        grid->clearSelection();
        for (int row : rows)
            grid->selectionModel()->select(grid->cells()->index(row, 1),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

TEST_F(LogWindowTest, WithoutArchivesTheControlsAreDisabled) {
    writeBytes(values.configFolder + "/key_tmp.ini", "; a comment\r\nclock\r\n\r\nPC1\r\n");
    CDialogHistoOption* w = log();
    EXPECT_EQ(w->windowTitle(), "Log of changes");
    EXPECT_EQ(w->archiveBox()->count(), 0);
    for (const char* name : {"viewAll6023", "searchButton6053", "clear6054"})
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    EXPECT_FALSE(w->searchBox()->isEnabled());
    // The history is read all the same: the latest search is the field's text.
    EXPECT_EQ(w->searchBox()->currentText(), "PC1");
    EXPECT_EQ(w->searchBox()->count(), 2);
    for (const char* name : {"title6046", "description6047", "computer6048", "user6049"})
        EXPECT_TRUE(box(name)->isChecked()) << name;
    EXPECT_FALSE(box("success6050")->isChecked());
    EXPECT_FALSE(box("failure6051")->isChecked());
    EXPECT_TRUE(harness::findCommand(w, 5048)->isEnabled());
    EXPECT_FALSE(harness::findCommand(w, kDeleteArchive)->isEnabled());
}

TEST_F(LogWindowTest, ArchivesNewestFirstAndOddNames) {
    writeArchive("01-12-2026", line(kToggle, "PC1", "203", "A:0", "A:1", "Successful", 1), 72);
    writeArchive("05-12-2026", line(kToggle, "PC1", "203", "A:0", "A:1", "Successful", 1), 1);
    writeArchive("03-12-2026", line(kToggle, "PC1", "203", "A:0", "A:1", "Successful", 1), 24);
    writeArchive("05-12-2026.old", line(kToggle, "PC2", "203", "A:0", "A:1", "Successful", 1), 48);
    std::filesystem::create_directory(logFolder() + "/folder.csv");
    writeBytes(logFolder() + "/notes.txt", "x");
    writeBytes(logFolder() + "/upper.CSV", "x");
    CDialogHistoOption* w = log();
    EXPECT_EQ(archiveNames(), QStringList({"05-12-2026", "03-12-2026", "05-12-2026.old", "01-12-2026"}));
    EXPECT_EQ(w->archiveBox()->currentText(), "05-12-2026");
    EXPECT_TRUE(button("viewAll6023")->isEnabled());
    ASSERT_TRUE(harness::clickButton(w, "viewAll6023"));
    EXPECT_EQ(w->grid()->rowCount(), 1);
    EXPECT_EQ(w->grid()->text(0, Col::ColOldValue), "Disable");
    EXPECT_EQ(w->grid()->text(0, Col::ColWanted), "Enable");
    EXPECT_EQ(w->grid()->text(0, Col::ColUser), "All users");
    EXPECT_EQ(w->grid()->dateTime(0, Col::ColDate).value, QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
    // A name that is no file, or that leaves the log folder, is no archive.
    for (const char* name : {"07-12-2026", "../Log/05-12-2026", ".."}) {
        w->archiveBox()->setEditText(name);
        ASSERT_TRUE(harness::clickButton(w, "viewAll6023"));
        EXPECT_EQ(w->grid()->rowCount(), 0) << name;
        EXPECT_TRUE(w->logLines().empty()) << name;
    }
    // A name with a further "." is its own archive: read, and deleted, without touching the
    // archive named by its first part.
    w->archiveBox()->setCurrentIndex(2);
    ASSERT_TRUE(harness::clickButton(w, "viewAll6023"));
    ASSERT_EQ(w->grid()->rowCount(), 1);
    EXPECT_EQ(w->grid()->text(0, Col::ColComputers), "PC2");
    Messages::setNextAnswer(QMessageBox::Yes);
    ASSERT_TRUE(harness::triggerCommand(w, kDeleteArchive));
    EXPECT_FALSE(fileExistsForTest(logFolder() + "/05-12-2026.old.csv"));
    EXPECT_TRUE(fileExistsForTest(logFolder() + "/05-12-2026.csv"));
    EXPECT_EQ(archiveNames(), QStringList({"05-12-2026", "03-12-2026", "01-12-2026"}));
}

TEST_F(LogWindowTest, TodaysArchiveIsReadAgainAnOlderOneIsNot) {
    writeArchive(values.todayText, line(kToggle, "PC1", "203", "A:0", "A:1", "Successful", 1));
    writeArchive("01-01-2026", line(kToggle, "PC1", "203", "A:0", "A:1", "Successful", 1), 24);
    CDialogHistoOption* w = log();
    for (const std::string& name : {values.todayText, std::string("01-01-2026")}) {
        SCOPED_TRACE(name);
        w->archiveBox()->setCurrentIndex(w->archiveBox()->findText(QString::fromStdString(name)));
        w->showAll();
        ASSERT_EQ(w->grid()->rowCount(), 1);
        const std::string path = logFolder() + "/" + name + ".csv";
        writeBytes(path, readBytes(path) + line(kList, "PC2", "203", "A", "B", "Successful", 1));
        w->showAll();
        EXPECT_EQ(w->grid()->rowCount(), name == values.todayText ? 2 : 1);
    }
}

// Today's archive is not read again while its file is unchanged, but a file rewritten to the
// same size is; each row shows its own line's date, also when many lines share one.
TEST_F(LogWindowTest, TodaysArchiveRewrittenToTheSameSizeIsReadAgain) {
    auto dated = [](const std::string& date, const std::string& computer) {
        return date + ";" + std::to_string(kToggle) + ";1501;2501;" + computer + ";203;A:0;A:1;Successful;1\r\n";
    };
    const std::string path = logFolder() + "/" + values.todayText + ".csv";
    writeArchive(values.todayText, dated("12/12/2026 09:00:00", "PC1") + dated("12/12/2026 09:00:00", "PC2") +
                                       dated("12/12/2026 09:00:07", "PC3"));
    CDialogHistoOption* w = log();
    w->showAll();
    ASSERT_EQ(w->grid()->rowCount(), 3);
    const QStringList dates = {w->grid()->text(0, Col::ColDate), w->grid()->text(1, Col::ColDate),
                               w->grid()->text(2, Col::ColDate)};
    EXPECT_EQ(dates, QStringList({"12/12/2026 09:00:00", "12/12/2026 09:00:00", "12/12/2026 09:00:07"}));

    const auto written = std::filesystem::last_write_time(path);
    writeBytes(path, dated("12/12/2026 09:00:00", "PC7") + dated("12/12/2026 09:00:00", "PC8") +
                         dated("12/12/2026 09:00:09", "PC9"));
    std::filesystem::last_write_time(path, written + std::chrono::seconds(1));
    w->showAll();
    ASSERT_EQ(w->grid()->rowCount(), 3);
    EXPECT_EQ(w->grid()->text(0, Col::ColComputers), "PC7");
    EXPECT_EQ(w->grid()->text(2, Col::ColDate), "12/12/2026 09:00:09");
}

TEST_F(LogWindowTest, SearchCases) {
    writeArchive("01-12-2026", line(kClock, "PC1", "203", "A:0", "A:1", "Successful", 1) +
                                   line(kClock, "PC12", "DOM\\bob", "A:0", "A:1", "Failed", 0) +
                                   line(kToggle, "pc1", "203", "A:1", "A:0", "Successful", 1) +
                                   line(9999, "PC1", "203", "A:1", "A:0", "Successful", 1) +
                                   line(kToggle, "PC9", "Jürgen", "A:1", "A:0", "Successful", 1));
    struct Case {
        const char* expression;
        bool matchCase, wholeWord;
        const char* fields;  // T, D, C, U
        bool success, failure;
        std::vector<int> shown;
    };
    const Case cases[] = {
        {"pc1", false, false, "C", false, false, {0, 1, 2}},
        {"pc1", true, false, "C", false, false, {2}},
        {" PC1 ", false, true, "C", false, false, {0, 2}},
        {"203", false, false, "U", false, false, {0, 2}},
        {"All users", false, false, "U", false, false, {}},
        {"clock", false, false, "T", false, false, {0, 1}},
        {"task bar", false, false, "D", false, false, {0, 1}},
        {"pc1", false, false, "C", true, false, {0, 2}},
        {"pc1", false, false, "C", false, true, {1}},
        {"pc1", false, false, "C", true, true, {0, 1, 2}},
        {"JÜRGEN", false, false, "U", false, false, {4}},
        {"ürg", true, false, "U", false, false, {4}},
        {"ÜRG", true, false, "U", false, false, {}},
        {"bob", false, true, "U", false, false, {}},
        {"dom\\bob", false, true, "U", false, false, {1}},
        {"pc1", false, false, "", false, false, {}},
    };
    CDialogHistoOption* w = log();
    const char* fieldBoxes[] = {"title6046", "description6047", "computer6048", "user6049"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " / " + c.fields);
        w->searchBox()->lineEdit()->clear();
        typeText(w->searchBox()->lineEdit(), QString::fromUtf8(c.expression));
        box("matchCase6043")->setChecked(c.matchCase);
        box("wholeWord6044")->setChecked(c.wholeWord);
        for (int i = 0; i < 4; ++i) {
            const bool wanted = std::string(c.fields).find("TDCU"[i]) != std::string::npos;
            if (box(fieldBoxes[i])->isChecked() != wanted) box(fieldBoxes[i])->click();
        }
        box("success6050")->setChecked(c.success);
        box("failure6051")->setChecked(c.failure);
        // With no field box the button is off; the search itself finds nothing.
        EXPECT_EQ(button("searchButton6053")->isEnabled(), *c.fields != 0);
        EXPECT_EQ(box("success6050")->isEnabled(), *c.fields != 0);
        if (*c.fields) ASSERT_TRUE(harness::clickButton(w, "searchButton6053"));
        else w->searchLog();
        std::vector<int> shown = shownNumbers();
        EXPECT_EQ(shown, c.shown);
    }
    // The history: each expression once, the latest last; the list stays sorted.
    const std::string history = readBytes(values.configFolder + "/key_tmp.ini");
    EXPECT_TRUE(history.ends_with("\r\npc1\r\n")) << history;
    EXPECT_EQ(history.find("pc1\r\n"), history.rfind("pc1\r\n"));
    EXPECT_NE(history.find(" PC1 \r\n"), std::string::npos);
    EXPECT_EQ(w->searchBox()->itemText(0), " PC1 ");
    // Typing empties the button's state, choosing an entry does not change it.
    w->searchBox()->lineEdit()->clear();
    QTest::keyClicks(w->searchBox()->lineEdit(), "x");
    EXPECT_TRUE(button("searchButton6053")->isEnabled());
    QTest::keyClick(w->searchBox()->lineEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(button("searchButton6053")->isEnabled());
}

TEST_F(LogWindowTest, DeletingLinesRewritesTheArchiveAndTheLastOneDeletesIt) {
    const std::string unknown = line(9999, "PC1", "203", "A:1", "A:0", "Successful", 1);
    writeArchive("02-12-2026", line(kToggle, "PC1", "203", "A:0", "A:1", "Successful", 1) + unknown +
                                   line(kToggle, "PC2", "203", "A:0", "A:1", "a;b", 1), 2);
    writeArchive("01-12-2026", line(kToggle, "PC3", "203", "A:0", "A:1", "Successful", 1), 5);
    writeArchive("30-11-2026", line(kToggle, "PC4", "203", "A:0", "A:1", "Successful", 1), 9);
    CDialogHistoOption* w = log();
    w->showAll();
    ASSERT_EQ(shownNumbers(), (std::vector<int>{0, 2}));
    // A result with ";" was written as it stands by hand here: it reads back split, the
    // succeeded field then holding "b".
    EXPECT_EQ(w->grid()->text(1, Col::ColResult), "a");

    // No: nothing changes. Yes: the row goes, the file keeps the line of the unknown action.
    select({0});
    Messages::setNextAnswer(QMessageBox::No);
    ASSERT_TRUE(harness::triggerCommand(w, kDeleteLines));
    EXPECT_EQ(w->grid()->rowCount(), 2);
    Messages::setNextAnswer(QMessageBox::Yes);
    ASSERT_TRUE(harness::triggerCommand(w, kDeleteLines));
    EXPECT_EQ(Messages::asked().back().text, "Do you really want to delete your selected actions?\n");
    EXPECT_EQ(Messages::asked().back().caption, "Warning");
    EXPECT_EQ(shownNumbers(), (std::vector<int>{2}));
    const std::string path = logFolder() + "/02-12-2026.csv";
    EXPECT_EQ(readBytes(path), unknown + "12/12/2026 09:00:00;501;1501;2501;PC2;203;A:0;A:1;a;0\r\n");

    // The archive's last shown line goes: one line of an unknown action is left, the file stays.
    select({0});
    Messages::setNextAnswer(QMessageBox::Yes);
    ASSERT_TRUE(harness::triggerCommand(w, kDeleteLines));
    EXPECT_EQ(readBytes(path), unknown);

    // An archive whose every line goes is deleted with its entry; the next entry is selected.
    w->archiveBox()->setCurrentIndex(1);
    w->showAll();
    ASSERT_EQ(w->loadedArchive(), "01-12-2026");
    select({0});
    Messages::setNextAnswer(QMessageBox::Yes);
    ASSERT_TRUE(harness::triggerCommand(w, kDeleteLines));
    EXPECT_FALSE(fileExistsForTest(logFolder() + "/01-12-2026.csv"));
    EXPECT_EQ(archiveNames(), QStringList({"02-12-2026", "30-11-2026"}));
    EXPECT_EQ(w->archiveBox()->currentText(), "30-11-2026");

    // Deleting the archive asks first when lines are loaded.
    w->showAll();
    Messages::setNextAnswer(QMessageBox::Yes);
    ASSERT_TRUE(harness::triggerCommand(w, kDeleteArchive));
    EXPECT_EQ(Messages::asked().back().text, "Do you really want to delete your log of changes?\n");
    EXPECT_FALSE(fileExistsForTest(logFolder() + "/30-11-2026.csv"));
    EXPECT_EQ(archiveNames(), QStringList({"02-12-2026"}));
    EXPECT_EQ(w->grid()->rowCount(), 0);
}

// Lines that ended after today's archive was loaded survive a deletion of other lines.
TEST_F(LogWindowTest, DeletingFromTodaysArchiveKeepsLinesEndedSinceItsLoad) {
    writeArchive(values.todayText, line(kToggle, "PC1", "203", "A:0", "A:1", "Successful", 1));
    CDialogHistoOption* w = log();
    w->showAll();
    ASSERT_EQ(w->grid()->rowCount(), 1);
    addLine(kList, "PC1", "203", "C");
    tools->showAndStartPending();
    ASSERT_TRUE(waitForLines());
    ASSERT_EQ(logLines().size(), 2u);
    select({0});
    Messages::setNextAnswer(QMessageBox::Yes);
    ASSERT_TRUE(harness::triggerCommand(w, kDeleteLines));
    const std::vector<std::string> left = logLines();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].substr(19), ";505;1505;2505;PC1;203;Not configured;C;Successful;1");
    EXPECT_TRUE(fileExistsForTest(logPath()));
}

TEST_F(LogWindowTest, ApplyAgainAndRestoreFromTheLog) {
    writeArchive("01-12-2026", line(kToggle, "PC1", "203", "Not configured", "A:1", "Successful", 1) +
                                   line(kToggle, "OFFPC", "203", "Unaccessible", "A:1", "Failed", 0) +
                                   line(kList, "PC1", "203", "A", "B", "Successful", 1));
    setLabValue("PC1", kMachineKey, "Toggle", 4, "1");
    CDialogHistoOption* w = log();
    w->showAll();
    ASSERT_EQ(w->grid()->text(2, Col::ColOldValue), "First");
    ASSERT_EQ(w->grid()->text(2, Col::ColWanted), "Second");

    // Restore: the failed line is refused, the others make restore lines.
    select({0, 1, 2});
    Messages::setNextAnswer(QMessageBox::Yes);
    Messages::setNextAnswer(QMessageBox::Ok);
    ASSERT_TRUE(harness::triggerCommand(w, kRestore));
    EXPECT_EQ(Messages::asked()[1].text,
              "The return to the old value applies only to actions having returned a success.");
    LineList& lines = tools->applicationLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.find(0)->wantedValue, "Not configured");
    EXPECT_EQ(lines.find(0)->restore, 1);
    EXPECT_EQ(lines.find(1)->wantedValue, "A");
    ASSERT_TRUE(waitForLines());
    int rc = 0;
    labValue("PC1", kMachineKey, "Toggle", &rc);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(labValue("PC1", kMachineKey, "Choice"), "A");

    // Apply again: the wanted values, with no refusal (a failed line goes too).
    Messages::reset();
    select({0, 1});
    Messages::setNextAnswer(QMessageBox::Yes);
    ASSERT_TRUE(harness::triggerCommand(w, kApply));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.find(2)->wantedValue, "A:1");
    EXPECT_EQ(lines.find(2)->restore, 0);
    EXPECT_EQ(lines.find(3)->computers, "OFFPC");
    ASSERT_TRUE(waitForLines());
    EXPECT_EQ(labValue("PC1", kMachineKey, "Toggle"), "1");
}

// A large archive is read and shown while the window goes on turning: a timer on its thread
// fires between the first row and the last, with the progress bar showing. In the end every
// line has its row, in order. A Search clicked while rows still come shows the matches only,
// and deleting while an archive is read deletes from the whole of it.
TEST_F(LogWindowTest, LargeArchiveComesInWhileTheWindowTurns) {
    constexpr int kLines = 20000;
    std::string content;
    for (int i = 0; i < kLines; ++i)
        content += line(i % 4 ? kToggle : kList, "WS" + std::to_string(i), i % 2 ? "203" : "USER" + std::to_string(i),
                        "A", "B", "Successful", 1);
    writeArchive("01-12-2026", content, 24);
    CDialogHistoOption* w = log();
    auto* bar = w->findChild<QWidget*>("progress6036");
    ASSERT_TRUE(bar);
    int ticksWhileRowsCame = 0;
    bool barShownWhileRowsCame = true;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const int rows = w->grid()->rowCount();
        if (rows > 0 && rows < kLines && w->isShowing()) {
            ++ticksWhileRowsCame;
            barShownWhileRowsCame = barShownWhileRowsCame && bar->isVisible();
        }
    });
    timer.start(0);

    ASSERT_TRUE(harness::clickButton(w, "viewAll6023"));
    EXPECT_TRUE(w->isShowing());
    ASSERT_TRUE(harness::waitFor([w] { return !w->isShowing(); }, 120000));
    EXPECT_GT(ticksWhileRowsCame, 0) << "the window did not turn while its rows came";
    EXPECT_TRUE(barShownWhileRowsCame);
    EXPECT_FALSE(bar->isVisible());
    ASSERT_EQ(w->grid()->rowCount(), kLines);
    for (int row : {0, 1, 4711, kLines - 1}) {
        EXPECT_EQ(w->grid()->idOfRow(row), row);
        EXPECT_EQ(w->grid()->text(row, Col::ColComputers), QString("WS%1").arg(row));
    }
    EXPECT_EQ(w->grid()->text(0, Col::ColWanted), "Second");

    // A search while the rows of View all still come: only its matches, once each.
    ASSERT_TRUE(harness::clickButton(w, "viewAll6023"));
    ASSERT_TRUE(harness::waitFor([w] { return w->grid()->rowCount() > 0 || !w->isShowing(); }, 120000));
    QLineEdit* typed = w->searchBox()->lineEdit();
    typed->selectAll();
    QTest::keyClick(typed, Qt::Key_Delete);
    QTest::keyClicks(typed, "user1");
    ASSERT_TRUE(harness::clickButton(w, "searchButton6053"));
    ASSERT_TRUE(harness::waitFor([w] { return !w->isShowing(); }, 120000));
    int expected = 0;
    for (int i = 0; i < kLines; i += 2) expected += std::to_string(i).starts_with("1");
    ASSERT_EQ(w->grid()->rowCount(), expected);
    EXPECT_EQ(w->grid()->text(0, Col::ColUser), "USER10");

    // Deleting the archive's only shown row while it is read again: the rewritten file keeps
    // every other line. (Today's archive is read again at each load; an older one is not, so
    // another archive is shown first to make the next View all read this one again.)
    writeArchive("30-11-2026", line(kToggle, "PC1", "203", "A:0", "A:1", "Successful", 1), 48);
    w->refreshArchives();
    w->archiveBox()->setCurrentIndex(1);
    ASSERT_TRUE(harness::clickButton(w, "viewAll6023"));
    ASSERT_EQ(w->archiveBox()->currentText(), "30-11-2026");
    w->archiveBox()->setCurrentIndex(0);
    ASSERT_TRUE(harness::clickButton(w, "viewAll6023"));
    ASSERT_TRUE(harness::waitFor([w] { return w->grid()->rowCount() > 0 || !w->isShowing(); }, 120000));
    select({0});
    Messages::setNextAnswer(QMessageBox::Yes);
    ASSERT_TRUE(harness::triggerCommand(w, kDeleteLines));
    EXPECT_FALSE(w->isShowing());
    EXPECT_EQ(w->logLines().size(), kLines - 1);
    LineList reread;
    readLogFile(logFolder() + "/01-12-2026.csv", reread);
    ASSERT_EQ(reread.size(), kLines - 1);
    EXPECT_EQ((*reread.begin())->computers, "WS1");
}

}  // namespace
}  // namespace calimor::applytest
