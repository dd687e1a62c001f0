#pragma once

// The "STOP" dialog driven as a user drives it: its controls found by their object names,
// clicked, chosen and typed into. Shared by the dialog's GUI tests and its peer tests.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "gui_harness.h"
#include "network/dialog_arret.h"

namespace calimor::test {

inline QStringList itemsOf(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

// The dialog as a user sees it.
struct Stop {
    Stop(const WorkspaceContext& context, const QString& computers) : dialog(context, computers) {
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog)) ADD_FAILURE() << "the dialog was not shown";
    }
    // Waits until every call to the computers has answered.
    bool settle(int timeoutMs = 60000) {
        return harness::waitFor([this] { return !dialog.busy(); }, timeoutMs);
    }
    template <class T = QWidget>
    T* get(const char* name) {
        T* w = dialog.findChild<T*>(QLatin1String(name));
        if (!w) ADD_FAILURE() << "no control " << name;
        return w;
    }
    bool enabled(const char* name) { return get(name)->isEnabled(); }
    void click(const char* name) {
        QWidget* b = get(name);
        ASSERT_TRUE(b->isEnabled()) << name << " is disabled";
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    }
    // Opens the drop-down and clicks item `item`.
    void choose(const char* name, int item) {
        auto* combo = get<QComboBox>(name);
        QTest::mouseClick(combo, Qt::LeftButton, Qt::NoModifier, combo->rect().center());
        ASSERT_TRUE(harness::waitFor([combo] { return combo->view()->isVisible(); })) << "no list opened";
        // A list takes no click as fast as it opens (a double click would choose at once).
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        harness::clickListItem(combo, item);
        ASSERT_TRUE(harness::waitFor([combo] { return !combo->view()->isVisible(); }));
    }
    // Clicks a check box on its box.
    void tick(const char* name) {
        QWidget* box = get(name);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
    }
    void typeNumber(const char* name, int value) {
        auto* spin = get<QSpinBox>(name);
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, QString::number(value));
    }
    QStringList systems() { return itemsOf(get<QComboBox>("combo6028")); }
    QString status() { return get<QLabel>("text6072")->text(); }
    bool bootGroupUsable() {
        for (const char* name : {"combo6028", "edit1131", "button7", "button6", "button5"})
            if (enabled(name)) return true;
        return false;
    }

    CDialogArret dialog;
};

// Answers the next boot line dialog with `line` typed over its text (what it showed goes to
// *shown).
inline void answerLineDialog(const QString& line, QString* caption = nullptr, QString* shown = nullptr) {
    harness::onNextModal([=](QWidget* modal) {
        auto* field = modal->findChild<QLineEdit*>(QStringLiteral("edit1000"));
        if (!field) {
            ADD_FAILURE() << "not the line dialog";
            modal->close();
            return;
        }
        if (caption) *caption = modal->windowTitle();
        if (shown) *shown = field->text();
        field->selectAll();
        QTest::keyClicks(field, line);
        auto* ok = modal->findChild<QPushButton*>(QStringLiteral("button1"));
        QTest::mouseClick(ok, Qt::LeftButton, Qt::NoModifier, ok->rect().center());
    });
}

}  // namespace calimor::test
