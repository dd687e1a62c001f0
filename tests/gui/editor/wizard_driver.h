#pragma once

// The definition pages driven as a user drives them: controls found by their object names,
// clicked, typed into and chosen from; refusals answered through the Messages service.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "editor/page_action2.h"
#include "editor/property_sheet.h"
#include "gui_harness.h"
#include "workspace/grid_delegate.h"
#include "workspace/messages.h"
#include "workspace/workspace_grid.h"

namespace calimor::test {

struct WizardDriver {
    CMyResizablePropertySheet* sheet;

    template <class T = QWidget>
    T* get(const char* name) const {
        // The control of the page shown first: every page has its own help text.
        T* w = sheet->currentPage() ? sheet->currentPage()->findChild<T*>(QLatin1String(name)) : nullptr;
        if (!w) w = sheet->findChild<T*>(QLatin1String(name));
        if (!w) ADD_FAILURE() << "no control " << name;
        return w;
    }
    int page() const { return sheet->currentId(); }
    bool visible(const char* name) const { return get(name)->isVisible(); }
    void click(const char* name) {
        QWidget* b = get(name);
        if (!b->isVisible() || !b->isEnabled()) {
            ADD_FAILURE() << name << " cannot be clicked";
            return;
        }
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    }
    void next() { click("next"); }
    void finish() { click("finish"); }
    // Presses Next or Finish expecting the refusal `message` (answered OK).
    QString refused(const char* button) {
        const int before = int(Messages::asked().size());
        Messages::setNextAnswer(QMessageBox::Ok);
        click(button);
        if (Messages::asked().size() != before + 1) {
            ADD_FAILURE() << button << " was not refused";
            Messages::reset();
            return {};
        }
        EXPECT_EQ(Messages::asked().back().caption, "Error");
        EXPECT_EQ(Messages::asked().back().icon, QMessageBox::Critical);
        return Messages::asked().back().text;
    }
    // Replaces the text of a line field as typed.
    void type(const char* name, const QString& text) { harness::typeInto(get<QLineEdit>(name), text); }
    // Types lines into the description, each line ended with Return but the last.
    void typeLines(const char* name, const QStringList& lines) {
        harness::typeLines(get<QPlainTextEdit>(name), lines.join(QLatin1Char('\n')));
    }
    void openList(QComboBox* combo) {
        QTest::mouseClick(combo, Qt::LeftButton, Qt::NoModifier, combo->rect().center());
        if (!harness::waitFor([combo] { return combo->view()->isVisible(); })) ADD_FAILURE() << "no list opened";
        // A list takes no click as fast as it opens.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
    }
    void choose(const char* name, int item) {
        auto* combo = get<QComboBox>(name);
        openList(combo);
        // A click the list takes too early (a loaded machine) leaves it open: a user clicks again.
        for (int attempt = 0; attempt < 3 && combo->view()->isVisible(); ++attempt) {
            harness::clickListItem(combo, item);
            if (harness::waitFor([combo] { return !combo->view()->isVisible(); }, 4000)) break;
        }
        if (combo->view()->isVisible()) ADD_FAILURE() << "list stayed open";
    }
    // Clicks items of the systems list, then closes it.
    void clickSystems(std::initializer_list<int> items) {
        auto* os = get<CheckListComboEditor>("os241");
        openList(os);
        for (int item : items) harness::clickListItem(os, item);
        QTest::keyClick(os->view(), Qt::Key_Escape);
        harness::waitFor([os] { return !os->view()->isVisible(); });
    }
    QString systems() { return CMyExtGridCellCheckListComboBoxOS::osTextOf(get<CheckListComboEditor>("os241")->cell()); }
    // Adds a state row with the Add button and types its two cells.
    void addState(const QString& data, const QString& description) {
        auto* grid = get<WorkspaceGrid>("grid241");
        click("add6022");
        const int row = grid->rowCount() - 1;
        if (!data.isEmpty()) {
            EXPECT_TRUE(harness::typeIntoCell(grid, row, 1, data));
        }
        if (!description.isEmpty()) {
            EXPECT_TRUE(harness::typeIntoCell(grid, row, 2, description));
        }
    }
};

}  // namespace calimor::test
