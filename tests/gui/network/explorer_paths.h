#pragma once

// Finding and reading the explorer tree's items in tests: by the path of their texts from the
// top, their children's texts and kinds, whether a node has loaded.

#include <QList>
#include <QStringList>
#include <QTreeWidget>

#include "network/explorer_kinds.h"
#include "network/explorer_tree.h"

namespace calimor::test {

// The item at the path of texts from the top; a text ending in "*" matches by its start.
inline QTreeWidgetItem* explorerItem(const QTreeWidget* tree, const QStringList& path) {
    QTreeWidgetItem* found = nullptr;
    for (const QString& text : path) {
        const int count = found ? found->childCount() : tree->topLevelItemCount();
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem* c = found ? found->child(i) : tree->topLevelItem(i);
            if (text.endsWith('*') ? c->text(0).startsWith(text.chopped(1)) : c->text(0) == text) next = c;
        }
        if (!next) return nullptr;
        found = next;
    }
    return found;
}

inline QStringList childTexts(const QTreeWidgetItem* node) {
    QStringList out;
    for (int i = 0; node && i < node->childCount(); ++i) out << node->child(i)->text(0);
    return out;
}

inline QList<int> childKinds(const QTreeWidgetItem* node) {
    QList<int> out;
    for (int i = 0; node && i < node->childCount(); ++i) out << CExplorerTree::kindOf(node->child(i));
    return out;
}

// The node exists and its loading item (or its placeholder) is gone.
inline bool explorerLoaded(const QTreeWidgetItem* node) {
    const int first = CExplorerTree::firstChildKind(node);
    return node && first != explorer::Loading && first != explorer::Placeholder;
}

}  // namespace calimor::test
