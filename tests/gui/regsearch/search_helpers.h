/*
 * Provides scaffolding shared by the search window tests. SearchFixture owns the lab fixture, an
 * operation log on its application folder and a registry worker. Its helpers act on the window
 * only through simulated mouse and keyboard input. open comes first; search blocks until the
 * window and its walk are both idle; rows reads the result model back as pipe-joined text, so
 * expectations are plain strings. A missing box, an unshown window or an unfinished walk throws
 * std::runtime_error.
 */
#pragma once

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <memory>
#include <stdexcept>

#include "gui_harness.h"
#include "regedit/dialog_recherche_bdr.h"
#include "regedit/editor_context.h"
#include "regedit/log_bdr.h"
#include "regedit/registry_worker.h"
#include "regedit/walk_result_model.h"
#include "regedit_fixture.h"

namespace calimor::test {

// The search window on the regedit lab (CONSOLE local; PC1 and SLOW remote), shown, with the
// operation log of the lab's application folder.
struct SearchFixture {
    RegeditFixture f;
    // Declared after f, so f is constructed first and can supply its folder here.
    regedit::CLogBdr log{f.appFolder()};
    regedit::RegistryWorker worker;

    std::unique_ptr<regedit::CDialogRechercheBdr> open(const QString& computer, const QString& keyPath) {
        regedit::EditorContext editor;
        editor.log = &log;
        editor.worker = &worker;
        // An empty computer stands for the local machine, named LOCAL both here and in the
        // window's own argument.
        editor.computerName = computer.isEmpty() ? QStringLiteral("LOCAL") : computer;
        auto w = std::make_unique<regedit::CDialogRechercheBdr>(
            f.platform->registry(), f.platform->host().computerName(), editor,
            computer.isEmpty() ? QStringLiteral("LOCAL") : computer, keyPath, f.appFolder());
        w->show();
        // Waiting until the window is exposed makes later clicks reach painted widgets; a failure
        // throws instead.
        if (!QTest::qWaitForWindowExposed(w.get())) throw std::runtime_error("search window not shown");
        return w;
    }

    static void setBox(QWidget& w, const char* name, bool ticked) {
        auto* box = w.findChild<QCheckBox*>(name);
        if (!box) throw std::runtime_error(std::string("no box ") + name);
        // It clicks only when the state differs, near the indicator at the left edge, so asking
        // for the current state does nothing.
        if (box->isChecked() != ticked) QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
    }

    static void clickSearch(QWidget& w) {
        QTest::mouseClick(w.findChild<QPushButton*>("searchButton"), Qt::LeftButton);
    }

    // Types the text, presses Search and waits for the end of the walk.
    static void search(regedit::CDialogRechercheBdr& w, const QString& text) {
        harness::typeInto(&w, "searchText", text);
        clickSearch(w);
        // Both the window and its walk must be idle, so the rows are final on return; the wait
        // gives up after 30 seconds.
        if (!harness::waitFor([&] { return !w.running() && !w.walk().running(); }, 30000))
            throw std::runtime_error("search did not end");
    }

    // "computer|key|value|data" per row, in list order.
    static QStringList rows(regedit::CDialogRechercheBdr& w) {
        QStringList out;
        const regedit::WalkResultModel* m = w.results();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c) cells << m->text(r, c);
            out << cells.join('|');
        }
        return out;
    }

    static void clickRow(regedit::CDialogRechercheBdr& w, int row) {
        QTreeView* list = w.resultList();
        const QModelIndex index = list->model()->index(row, 1);
        // Scrolling first keeps visualRect inside the viewport so the click reaches the row.
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(index).center());
    }

    static void clickHeader(regedit::CDialogRechercheBdr& w, int column) {
        QHeaderView* header = w.resultList()->header();
        // x is the middle of the section in viewport coordinates, which holds after scrolling or
        // resizing.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header->height() / 2));
    }
};

}  // namespace calimor::test
