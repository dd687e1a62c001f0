#pragma once

// Drives the explorer's tree as a user does: items found by the texts of their path, opened by
// a click and the Right key, each waited for until it has loaded.

#include <gtest/gtest.h>

#include <QStringList>
#include <QTest>
#include <QTreeWidgetItem>

#include "gui_harness.h"
#include "explorer_paths.h"

namespace calimor::test {

class ExplorerDriver {
protected:
    QTreeWidgetItem* item(const QStringList& path) const { return explorerItem(tree, path); }
    static bool loaded(const QTreeWidgetItem* node) { return explorerLoaded(node); }
    QPoint centre(QTreeWidgetItem* node) const {
        tree->scrollToItem(node);
        return tree->visualItemRect(node).center();
    }
    // A click on the item and the Right key, as the user opens it.
    void open(QTreeWidgetItem* node) {
        ASSERT_TRUE(node);
        select(node);
        ASSERT_EQ(tree->currentItem(), node);
        QTest::keyClick(tree, Qt::Key_Right);
    }
    // Opens the items of the path one after the other, waiting for each to load.
    QTreeWidgetItem* openPath(const QStringList& path) {
        for (int i = 1; i <= path.size(); ++i) {
            QTreeWidgetItem* node = item(path.mid(0, i));
            if (!node) return nullptr;
            if (node->childCount() == 0 || loaded(node)) continue;
            open(node);
            if (!harness::waitFor([&] { return item(path.mid(0, i)) && loaded(item(path.mid(0, i))); }))
                return item(path.mid(0, i));
        }
        return item(path);
    }
    void select(QTreeWidgetItem* node) { QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centre(node)); }

    CExplorerTree* tree = nullptr;
};

}  // namespace calimor::test
