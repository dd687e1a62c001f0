#pragma once

#include <QTreeWidget>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "network/network_enumeration.h"

namespace calimor {

class CExplorerTree;

// Carries work from workers to the explorer tree's thread, in the order it was handed in. The
// tree detaches it before it goes; later work is dropped.
class TreeChannel {
public:
    using Work = std::function<void(CExplorerTree&)>;
    explicit TreeChannel(CExplorerTree* tree) : tree_(tree) {}
    void post(Work work);
    void detach();
    // Numbers for new items, given out on any thread.
    int nextId() { return nextId_.fetch_add(1); }

private:
    std::mutex mutex_;
    CExplorerTree* tree_;
    std::atomic<int> nextId_{1};
};

// The explorer's tree: items with their kind (also their picture), tip, action identifier and
// OS code, and a number by which workers name them. Items added by workers go through a
// TreeFeed; a change for an item that is gone meanwhile is dropped.
class CExplorerTree : public QTreeWidget {
    Q_OBJECT
public:
    using ItemId = ExplorerFeed::ItemId;
    explicit CExplorerTree(QWidget* parent = nullptr);
    ~CExplorerTree() override;

    const std::shared_ptr<TreeChannel>& channel() const { return channel_; }

    // A new item at the end of `parent`'s children (top level when null).
    QTreeWidgetItem* addItem(QTreeWidgetItem* parent, const QString& text, int kind, const QString& tip = {},
                             bool placeholder = false, ItemId id = 0);
    // Deletes the item and everything below it.
    void removeItem(QTreeWidgetItem* item);
    void removeChildren(QTreeWidgetItem* item);
    void removeAll();

    QTreeWidgetItem* item(ItemId id) const;
    static ItemId idOf(const QTreeWidgetItem* item);
    static int kindOf(const QTreeWidgetItem* item);
    static int actionIdOf(const QTreeWidgetItem* item);
    static int osCodeOf(const QTreeWidgetItem* item);
    static QString tipOf(const QTreeWidgetItem* item);
    void setKind(QTreeWidgetItem* item, int kind);
    static void setAction(QTreeWidgetItem* item, int actionId, int osCode);
    // The kind of the item's first child, or -1 without children.
    static int firstChildKind(const QTreeWidgetItem* item);

    // Where the workers' report entries and managed computers go.
    using ReportSink = std::function<void(const QString& title, bool success, const QString& message)>;
    using ComputerNodes = std::function<void(QTreeWidgetItem* computer, int osCode)>;
    void setReportSink(ReportSink sink) { report_ = std::move(sink); }
    void setComputerNodes(ComputerNodes nodes) { computerNodes_ = std::move(nodes); }
    void report(const QString& title, bool success, const QString& message);
    void addComputerNodes(QTreeWidgetItem* computer, int osCode);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void forget(QTreeWidgetItem* item);

    std::shared_ptr<TreeChannel> channel_;
    std::map<ItemId, QTreeWidgetItem*> items_;
    ReportSink report_;
    ComputerNodes computerNodes_;
};

// The feed of one job: each change is handed to the tree's thread, in order.
class TreeFeed : public ExplorerFeed {
public:
    explicit TreeFeed(std::shared_ptr<TreeChannel> channel) : channel_(std::move(channel)) {}
    ItemId addItem(ItemId parent, const std::string& text, int kind, const std::string& tip,
                   bool placeholder) override;
    void deleteFirstChild(ItemId node) override;
    void setKind(ItemId item, int kind) override;
    void setFolderCount(ItemId folder, int count) override;
    void addComputerNodes(ItemId computer, int osCode) override;
    void addReportEntry(const std::string& title, bool success, const std::string& message) override;

private:
    std::shared_ptr<TreeChannel> channel_;
};

}  // namespace calimor
