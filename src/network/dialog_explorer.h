#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>

#include "actions/action_list.h"

class QComboBox;
class QMenu;
class QTreeWidgetItem;

namespace calimor {

class ActionRowSink;
class CDialogReport;
class CExplorerTree;
class WaitCursor;
class WorkerCalls;
struct WorkspaceContext;
namespace engine {
struct Job;
}

// The domains explorer of the explorer bar: a "Display:" choice above one tree that holds the
// Microsoft Windows Network, the local computer and the favourite actions. Nodes fill when
// they are opened: network work runs on workers of the job queue (or through worker calls for
// the logged users and the system information), and every network step leaves an entry in
// the network connection report. Selecting an action or a theme shows its actions in the
// action browser.
class CDialogExplorer : public QWidget {
    Q_OBJECT
public:
    using RegistryEditorLauncher = std::function<void(const QString& computer, const QString& keyPath, QWidget* parent)>;
    using ShutdownRunner = std::function<void(const QString& computer, QWidget* parent)>;

    explicit CDialogExplorer(WorkspaceContext& context, QWidget* parent = nullptr);
    ~CDialogExplorer() override;

    void setReport(CDialogReport* report) { report_ = report; }
    void setRowSink(ActionRowSink* rows) { rows_ = rows; }
    // The commands of the computers' menus stay disabled until their windows are plugged in.
    void setRegistryEditorLauncher(RegistryEditorLauncher launcher) { editor_ = std::move(launcher); }
    void setShutdownRunner(ShutdownRunner runner) { shutdown_ = std::move(runner); }

    // Sets the "Display:" choice (0 to 4) and builds the tree.
    void initialise(int displayIndex);
    int displayIndex() const;

    CExplorerTree* tree() const { return tree_; }
    QComboBox* displayBox() const { return display_; }
    // Worker calls whose result has not reached the tree yet.
    int pendingCalls() const;

    // An action's state changed: every item of that action takes the picture of the state.
    void setActionPicture(int actionId, int state);
    // The action became a favourite (states 66 to 68), or stopped being one.
    void addFavourite(int actionId, int state);
    void removeFavourite(int actionId);
    // The browser's check mark of a favourite: the favourites and pictures follow.
    void favouriteChanged(int actionId, int state);
    // Every action item takes the picture of its action's state in the main list, which
    // applications and checks change as their lines end.
    void followActionStates();
    // Personal actions were made, changed or deleted: the computers' action trees and the
    // favourites already shown are built again from the list.
    void actionsChanged();

    // Opening an item, as when the user expands it.
    void openItem(QTreeWidgetItem* item);

private:
    void buildTree();
    void chooseDisplay(int index);
    void startJob(int type, QTreeWidgetItem* item, std::function<void(engine::Job&)> work);
    void openLoggedUsers(QTreeWidgetItem* node);
    void openTopic(QTreeWidgetItem* node);
    void addRootKeys(QTreeWidgetItem* node);
    void openSubKeys(QTreeWidgetItem* key);
    void loadFavourites(QTreeWidgetItem* node);
    void addComputerNodes(QTreeWidgetItem* computer, int osCode);
    const CListeOption& actionTree(int osCode);
    void addRecords(QTreeWidgetItem* parent, const ActionRecord* first, int osCode);

    void showContextMenu(const QPoint& pos);
    void refresh(QTreeWidgetItem* item);
    void launchEditor(QTreeWidgetItem* item);
    void selectionChanged(QTreeWidgetItem* item);
    void startWaiting();

    WorkspaceContext& context_;
    QComboBox* display_;
    CExplorerTree* tree_;
    CDialogReport* report_ = nullptr;
    ActionRowSink* rows_ = nullptr;
    RegistryEditorLauncher editor_;
    ShutdownRunner shutdown_;
    WorkerCalls* calls_ = nullptr;
    std::unique_ptr<WaitCursor> wait_;
    std::array<std::unique_ptr<CListeOption>, 5> actionTrees_;  // by OS code 1 to 5
    QTreeWidgetItem* network_ = nullptr;
    QTreeWidgetItem* localComputer_ = nullptr;
    QTreeWidgetItem* favourites_ = nullptr;
    std::map<int, int> actionNodes_;  // the computers' "Actions" items: item number -> OS code
};

// The computer of an item: the text of the item itself or of its nearest ancestor of kind 6,
// 7 or 10, before its first " ("; empty when there is none.
QString computerOfItem(const QTreeWidgetItem* item);
// The registry path of a key item: its text and its ancestors' up to the "Registry" node,
// joined with "\" from the root down.
QString keyPathOfItem(const QTreeWidgetItem* key);

}  // namespace calimor
