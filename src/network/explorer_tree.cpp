/*
 * A tree widget whose items carry their kind, tip, action identifier and OS code in item data
 * roles, and a map from an integer id to each item so that worker threads can name items by
 * number. A worker talks to the tree through a TreeFeed. The feed takes each id at once from the
 * channel's atomic counter, then posts a closure as a custom event, and the tree runs it on its
 * own thread in event(). There the id is looked up again, and the change is dropped when the item
 * is gone. The tree and its feeds share the channel, and the tree's destructor detaches it so that
 * later posts are dropped. Removal keeps the map in step with the widget.
 */
#include "network/explorer_tree.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>

#include "network/explorer_kinds.h"
#include "network/explorer_pictures.h"
#include "resources/main_strings.h"

namespace calimor {
namespace {

// Data roles in column 0, from Qt::UserRole up, so they never clash with Qt's own roles.
constexpr int kKindRole = Qt::UserRole;
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kActionRole = Qt::UserRole + 2;
constexpr int kOsRole = Qt::UserRole + 3;
constexpr int kTipRole = Qt::UserRole + 4;

// A type number registered once for the whole application, so that event() can tell queued work
// apart from every other event.
const QEvent::Type kTreeWork = QEvent::Type(QEvent::registerEventType());

class TreeWorkEvent : public QEvent {
public:
    explicit TreeWorkEvent(TreeChannel::Work work) : QEvent(kTreeWork), work(std::move(work)) {}
    TreeChannel::Work work;
};

QString qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The lock covers both the test and the post, so once detach() has returned no new event can be
// posted to the tree.
void TreeChannel::post(Work work) {
    std::lock_guard lock(mutex_);
    if (tree_) QCoreApplication::postEvent(tree_, new TreeWorkEvent(std::move(work)));
}

void TreeChannel::detach() {
    std::lock_guard lock(mutex_);
    tree_ = nullptr;
}

// The single column is sized to its contents without stretching, so long names widen it and the
// tree scrolls sideways instead of cutting them off.
CExplorerTree::CExplorerTree(QWidget* parent)
    : QTreeWidget(parent), channel_(std::make_shared<TreeChannel>(this)) {
    setObjectName("tree1006");
    setHeaderHidden(true);
    setColumnCount(1);
    setIconSize(QSize(16, 16));
    setContextMenuPolicy(Qt::CustomContextMenu);
    setUniformRowHeights(true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

// Detached first, so that feeds still held by workers stop posting to a widget that is going away.
CExplorerTree::~CExplorerTree() { channel_->detach(); }

bool CExplorerTree::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QTreeWidget::viewportEvent(event);
    // The item's recorded tip, or its own text when none is recorded.
    auto* help = static_cast<QHelpEvent*>(event);
    QTreeWidgetItem* under = itemAt(help->pos());
    // An item with no text, such as a placeholder, gets no tip, and the event is consumed so that
    // Qt shows none either.
    if (!under || under->text(0).isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QString tip = tipOf(under);
    if (tip.isEmpty()) tip = under->text(0);
    // Windows line ends in a recorded tip are turned into plain newlines before showing. Passing
    // the item's rectangle hides the tip once the mouse leaves that row.
    QToolTip::showText(help->globalPos(), tip.replace(QLatin1String("\r\n"), QLatin1String("\n")), viewport(),
                       visualItemRect(under));
    return true;
}

bool CExplorerTree::event(QEvent* event) {
    if (event->type() != kTreeWork) return QTreeWidget::event(event);
    // The work runs on the tree's own thread and receives the tree itself. Returning true marks
    // the event as handled.
    static_cast<TreeWorkEvent*>(event)->work(*this);
    return true;
}

QTreeWidgetItem* CExplorerTree::addItem(QTreeWidgetItem* parent, const QString& text, int kind, const QString& tip,
                                        bool placeholder, ItemId id) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    // An id of 0 means a fresh number. A feed passes in a number it gave out earlier, so that the
    // worker could use it before the item existed.
    if (id == 0) id = channel_->nextId();
    item->setData(0, kIdRole, id);
    item->setData(0, kTipRole, tip);
    setKind(item, kind);
    items_[id] = item;
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    // The placeholder is a text-less child of kind Placeholder, which gives the item an expand
    // arrow before its real children are loaded. It gets its own id, and the recursive call adds
    // no further placeholder.
    if (placeholder) addItem(item, {}, explorer::Placeholder);
    return item;
}

// Takes the item and all its descendants out of the map without deleting them, so the map never
// holds a pointer to a deleted item.
void CExplorerTree::forget(QTreeWidgetItem* item) {
    items_.erase(idOf(item));
    for (int i = 0; i < item->childCount(); ++i) forget(item->child(i));
}

void CExplorerTree::removeItem(QTreeWidgetItem* item) {
    if (!item) return;
    forget(item);
    // Deleting an item also deletes its children and detaches it from its parent, which is why the
    // whole subtree is forgotten first.
    delete item;
}

// Always removes child 0, because each deletion moves the remaining children up by one.
void CExplorerTree::removeChildren(QTreeWidgetItem* item) {
    while (item->childCount() > 0) removeItem(item->child(0));
}

void CExplorerTree::removeAll() {
    // The id counter lives in the channel and is not reset, so ids given out after a full clear
    // still never repeat.
    items_.clear();
    clear();
}

QTreeWidgetItem* CExplorerTree::item(ItemId id) const {
    auto it = items_.find(id);
    // Unknown and removed ids both give null. Every feed change relies on this to drop work for
    // items that are gone.
    return it == items_.end() ? nullptr : it->second;
}

CExplorerTree::ItemId CExplorerTree::idOf(const QTreeWidgetItem* item) { return item->data(0, kIdRole).toInt(); }
// kindOf accepts null and gives -1; the other readers need a real item. An item without data reads
// as 0.
int CExplorerTree::kindOf(const QTreeWidgetItem* item) { return item ? item->data(0, kKindRole).toInt() : -1; }
int CExplorerTree::actionIdOf(const QTreeWidgetItem* item) { return item->data(0, kActionRole).toInt(); }
int CExplorerTree::osCodeOf(const QTreeWidgetItem* item) { return item->data(0, kOsRole).toInt(); }
QString CExplorerTree::tipOf(const QTreeWidgetItem* item) { return item->data(0, kTipRole).toString(); }

void CExplorerTree::setKind(QTreeWidgetItem* item, int kind) {
    // The picture always follows the kind, because the picture's index is the kind.
    item->setData(0, kKindRole, kind);
    item->setIcon(0, explorerPicture(kind));
}

void CExplorerTree::setAction(QTreeWidgetItem* item, int actionId, int osCode) {
    item->setData(0, kActionRole, actionId);
    item->setData(0, kOsRole, osCode);
}

int CExplorerTree::firstChildKind(const QTreeWidgetItem* item) {
    return item && item->childCount() > 0 ? kindOf(item->child(0)) : -1;
}

void CExplorerTree::report(const QString& title, bool success, const QString& message) {
    // Dropped when no sink has been set.
    if (report_) report_(title, success, message);
}

void CExplorerTree::addComputerNodes(QTreeWidgetItem* computer, int osCode) {
    if (computerNodes_) computerNodes_(computer, osCode);
}

// --- the feed of a job -----------------------------------------------------------------------

ExplorerFeed::ItemId TreeFeed::addItem(ItemId parent, const std::string& text, int kind, const std::string& tip,
                                       bool placeholder) {
    // The id is taken at once on the worker's thread, so the worker can add children under it
    // straight away. Because posted work runs in order, a child's add always runs after its
    // parent's. When the parent is gone, this item is never created, and later changes naming it
    // find nothing.
    const ItemId id = channel_->nextId();
    // The capture by value copies the strings and ids into the closure, so it does not depend on
    // the caller's arguments still existing.
    channel_->post([=](CExplorerTree& tree) {
        if (QTreeWidgetItem* node = tree.item(parent)) tree.addItem(node, qt(text), kind, qt(tip), placeholder, id);
    });
    return id;
}

void TreeFeed::deleteFirstChild(ItemId node) {
    channel_->post([=](CExplorerTree& tree) {
        // Nothing happens when the node is gone or has no children.
        if (QTreeWidgetItem* item = tree.item(node); item && item->childCount() > 0) tree.removeItem(item->child(0));
    });
}

void TreeFeed::setKind(ItemId item, int kind) {
    channel_->post([=](CExplorerTree& tree) {
        if (QTreeWidgetItem* node = tree.item(item)) tree.setKind(node, kind);
    });
}

void TreeFeed::setFolderCount(ItemId folder, int count) {
    channel_->post([=](CExplorerTree& tree) {
        QTreeWidgetItem* node = tree.item(folder);
        if (!node) return;
        // The folder's own name, so that a folder loaded again does not count twice.
        const int name = CExplorerTree::kindOf(node) == explorer::ServersFolder ? 2 : 3;
        node->setText(0, QStringLiteral("%1 (%2)").arg(qt(mainString(name))).arg(count));
    });
}

void TreeFeed::addComputerNodes(ItemId computer, int osCode) {
    channel_->post([=](CExplorerTree& tree) {
        // Handed on to the tree's own callback, which does nothing when none is set.
        if (QTreeWidgetItem* node = tree.item(computer)) tree.addComputerNodes(node, osCode);
    });
}

void TreeFeed::addReportEntry(const std::string& title, bool success, const std::string& message) {
    channel_->post([=](CExplorerTree& tree) { tree.report(qt(title), success, qt(message)); });
}

}  // namespace calimor
