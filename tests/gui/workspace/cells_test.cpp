// The cells: the click rules of check-list cells, their list under Fusion, combo, progress and
// date-time cells.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QTest>

#include "grid_fixture.h"
#include "gui_harness.h"
#include "workspace/grid_delegate.h"

namespace calimor::test {
namespace {

using Cell = CMyExtGridCellCheckListComboBox;

QString checks(const Cell& cell) {
    QString marks;
    for (const auto& item : cell.items()) marks += item.checked ? QLatin1Char('1') : QLatin1Char('0');
    return marks;
}

Cell makeCell(Cell::Rules rules, const QString& marks) {
    Cell cell(rules);
    for (int i = 0; i < marks.size(); ++i)
        cell.addItem(QStringLiteral("item %1").arg(i), marks[i] == QLatin1Char('1'));
    return cell;
}

// Users cells of 5 items: All users, Logged users, Administrator, User, Guest; of 4 items the
// same without All users.
TEST(CheckListRules, AClickDoesWhatTheRulesSay) {
    const struct {
        Cell::Rules rules;
        const char* before;
        int click;
        const char* after;
    } cases[] = {
        {Cell::Rules::Users, "10000", 0, "10000"},  // All users alone stays
        {Cell::Rules::Users, "10000", 3, "11010"},  // User brings Logged users
        {Cell::Rules::Users, "10000", 1, "11010"},  // Logged users brings User
        {Cell::Rules::Users, "11110", 1, "10000"},  // unchecking Logged users drops the groups
        {Cell::Rules::Users, "11100", 2, "11100"},  // the only group stays
        {Cell::Rules::Users, "11110", 2, "11010"},
        {Cell::Rules::Users, "11010", 0, "01010"},
        {Cell::Rules::Users, "01010", 1, "01010"},  // without All users, Logged users stays
        {Cell::Rules::Users, "01010", 3, "01010"},
        {Cell::Rules::Users, "01010", 0, "11010"},
        {Cell::Rules::Users, "01010", 4, "01011"},
        {Cell::Rules::Users, "1111", 0, "1111"},    // Logged users of a 4-item cell stays
        {Cell::Rules::Users, "1100", 1, "1100"},
        {Cell::Rules::Users, "1111", 2, "1101"},
        {Cell::Rules::Users, "1101", 2, "1111"},
        {Cell::Rules::Users, "1", 0, "1"},          // All users alone: read-only
        {Cell::Rules::Computers, "111", 1, "101"},
        {Cell::Rules::Computers, "010", 1, "010"},  // the last computer stays
        {Cell::Rules::Computers, "010", 0, "110"},
        {Cell::Rules::Free, "10", 0, "00"},
        {Cell::Rules::Free, "10", 7, "10"},         // outside the list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " click " << c.click);
        Cell cell = makeCell(c.rules, QString::fromLatin1(c.before));
        const bool changed = cell.click(c.click);
        EXPECT_EQ(checks(cell).toStdString(), c.after);
        EXPECT_EQ(changed, QLatin1String(c.before) != QLatin1String(c.after));
    }
}

TEST(CheckListRules, UserKindsAndShownTextFollowTheChecks) {
    Cell cell(Cell::Rules::Users);
    cell.addItem(QStringLiteral("Logged users"), true, 0, 164);
    cell.addItem(QStringLiteral("Administrator"), true, 1, 230);
    cell.addItem(QStringLiteral("User"), false, 1, 231);
    cell.addItem(QStringLiteral("Guest"), true, 1, 232);
    EXPECT_EQ(cell.checkedTags(), QList<int>({164, 230, 232}));
    EXPECT_EQ(cell.displayText(), QStringLiteral("Logged users, Administrator, Guest"));
}

// Thousands of computers: the cell shows the first ones and an ellipsis, and keeps them all.
TEST(CheckListRules, AVeryLongListShowsItsBeginning) {
    Cell cell(Cell::Rules::Computers);
    for (int i = 0; i < 20000; ++i) cell.addItem(QStringLiteral("WS%1").arg(i, 5, 10, QLatin1Char('0')), true);
    const QString shown = cell.displayText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("WS00000, WS00001, "))) << shown.left(40).toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(", \u2026")));
    EXPECT_LT(shown.size(), Cell::kMostShownCharacters + 20);
    EXPECT_EQ(cell.checkedTexts().size(), 20000);
}

// The check marks the open list shows.
QString listChecks(const QComboBox* list) {
    QString marks;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        marks += list->model()->index(i, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked
                     ? QLatin1Char('1') : QLatin1Char('0');
    return marks;
}

TEST(CheckListCell, EachClickInTheOpenListTogglesOnceAndTheListStaysOpen) {
    GridFixture f(gridmode::Browser, 2);
    Cell users(Cell::Rules::Users);
    users.addItem(QStringLiteral("All users"), true, 0, 203);
    users.addItem(QStringLiteral("Logged users"), false, 0, 164);
    users.addItem(QStringLiteral("Administrator"), false, 1, 230);
    users.addItem(QStringLiteral("User"), false, 1, 231);
    users.addItem(QStringLiteral("Guest"), false, 1, 232);
    f.grid->setCheckList(1, 6, users);
    f.select({1});

    QComboBox* list = harness::openCellList(f.grid.get(), 1, 6);
    ASSERT_NE(qobject_cast<CheckListComboEditor*>(list), nullptr);
    const struct {
        int click;
        const char* after;
    } clicks[] = {{0, "10000"}, {3, "11010"}, {2, "11110"}, {3, "11100"}, {2, "11100"}, {1, "10000"}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.click);
        harness::clickListItem(list, c.click);
        EXPECT_EQ(checks(f.grid->checkList(1, 6)).toStdString(), c.after);
        EXPECT_EQ(listChecks(list).toStdString(), c.after);
        EXPECT_TRUE(list->view()->isVisible());
    }
    harness::clickListItem(list, 4);
    QTest::keyClick(list->view(), Qt::Key_Escape);
    ASSERT_TRUE(harness::waitFor([&] {
        return !f.grid->viewport()->findChild<CheckListComboEditor*>();
    }));
    EXPECT_EQ(checks(f.grid->checkList(1, 6)), QStringLiteral("11001"));
    EXPECT_EQ(f.grid->text(1, 6), QStringLiteral("All users, Logged users, Guest"));
    EXPECT_TRUE(f.owner.calls.isEmpty());  // not the Status column
}

TEST(CheckListCell, AReadOnlyCellOpensNoList) {
    GridFixture f(gridmode::Browser, 1);
    Cell all(Cell::Rules::Users);
    all.addItem(QStringLiteral("All users"), true, 0, 203);
    f.grid->setCheckList(0, 6, all);
    f.select({0});
    harness::clickCell(f.grid.get(), 0, 6, harness::CellSpot::DropButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.grid->viewport()->findChild<CheckListComboEditor*>(), nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST(ComboCell, ChoosingAnItemShowsItAndEndsTheStatusEdit) {
    GridFixture f(gridmode::Browser, 2);
    CMyExtGridCellComboBox status;
    status.addItem(QStringLiteral("Enable"), 0);
    status.addItem(QStringLiteral("Disable"), 1);
    status.addItem(QStringLiteral("Not configured"));
    status.setCurrentIndex(0);
    f.grid->setCombo(0, 7, status);
    f.select({0});

    QComboBox* list = harness::openCellList(f.grid.get(), 0, 7);
    ASSERT_NE(qobject_cast<GridComboEditor*>(list), nullptr);
    harness::clickListItem(list, 1);
    ASSERT_TRUE(harness::waitFor([&] { return !f.owner.calls.isEmpty(); }));
    EXPECT_EQ(f.owner.calls, QStringList({"statusCellEdited 0"}));
    EXPECT_EQ(f.grid->combo(0, 7).currentIndex(), 1);
    EXPECT_EQ(f.grid->text(0, 7), QStringLiteral("Disable"));
    EXPECT_EQ(f.grid->pictureOf(0, 7), 1);
}

TEST(ProgressCell, TheBarFillsItsShareWithTheGivenColours) {
    GridFixture f(gridmode::Application, 1);
    f.grid->setColumnWidth(4, 200);
    ProgressCell failed;
    failed.percent = 50;
    failed.from = QColor(255, 255, 0);
    failed.to = QColor(255, 0, 0);
    failed.text = QString();
    f.grid->setProgress(0, 4, failed);
    f.grid->clearSelection();
    const QRect rect = f.grid->visualRect(f.grid->cells()->index(0, 4));
    const QImage image = f.grid->viewport()->grab().toImage();
    const QColor start = image.pixelColor(rect.left() + 3, rect.center().y());
    const QColor middle = image.pixelColor(rect.left() + rect.width() / 2 - 4, rect.center().y());
    const QColor empty = image.pixelColor(rect.right() - 10, rect.center().y());
    EXPECT_EQ(start.red(), 255);
    EXPECT_GT(start.green(), 230);
    EXPECT_EQ(middle.red(), 255);
    EXPECT_LT(middle.green(), 150);  // half way to red over the whole width
    EXPECT_GT(empty.green(), 240);   // the base colour
    EXPECT_GT(empty.blue(), 240);
}

TEST(DateTimeCell, ShowsItsDateInItsFormat) {
    GridFixture f(gridmode::SelectionTab, 1);
    DateTimeCell date;
    date.value = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    f.grid->setDateTime(0, 1, date);
    f.grid->setPicture(0, 1, 88);
    EXPECT_EQ(f.grid->text(0, 1), QStringLiteral("04/03/2026 05:06:07"));
    EXPECT_EQ(f.grid->cellKind(0, 1), CellKind::DateTime);
    EXPECT_EQ(f.grid->pictureOf(0, 1), 88);
}

}  // namespace
}  // namespace calimor::test
