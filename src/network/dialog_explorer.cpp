/*
 * A panel with a display choice above a tree of the network, the local computer and the favourite
 * actions. Opening an item whose first child is the placeholder swaps in a Loading item and fills
 * it, either through jobs that post back over the tree's channel, through WorkerCalls
 * continuations, or at once. Work that finishes later finds its item again by id and does nothing
 * if the item is gone. Action views per OS code, 1 to 5, are built lazily in actionTrees_ and
 * rebuilt after a display change or actionsChanged. The selection feeds rows_ with the matching
 * action records.
 */
#include "network/dialog_explorer.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "engine/job.h"
#include "engine/job_queue.h"
#include "engine/registry_access.h"
#include "network/dialog_report.h"
#include "network/explorer_kinds.h"
#include "network/explorer_tree.h"
#include "network/network_enumeration.h"
#include "network/sel_bdr.h"
#include "network/system_info.h"
#include "network/worker_calls.h"
#include "platform/platform.h"
#include "platform/registry_browse.h"
#include "resources/main_strings.h"
#include "workspace/action_row_sink.h"
#include "workspace/action_texts.h"
#include "workspace/messages.h"
#include "workspace/wait_cursor.h"
#include "workspace/workspace_context.h"

namespace calimor {
namespace {

using namespace explorer;

QString text(int number) { return QString::fromStdString(mainString(number)); }

// Command numbers of the explorer's menus.
constexpr int kRefresh = 5037;
constexpr int kRegistryEditor = 5097;
constexpr int kShutdown = 5103;

// The explorer's job types.
constexpr int kJobDomainComputers = 1;
constexpr int kJobConnect = 2;
constexpr int kJobLocalComputer = 3;
constexpr int kJobDomains = 4;
constexpr int kJobFavourites = 5;
constexpr int kJobSubKeys = 14;

// Climbs from the item through its parents and returns the nearest connectable one, which may be
// the item itself.
const QTreeWidgetItem* connectableAncestor(const QTreeWidgetItem* item) {
    for (; item; item = item->parent())
        if (isConnectable(CExplorerTree::kindOf(item))) return item;
    return nullptr;
}

void addInfoItems(CExplorerTree* tree, QTreeWidgetItem* parent, const InfoItems& items) {
    for (const InfoItem& info : items) {
        QTreeWidgetItem* item =
            tree->addItem(parent, QString::fromStdString(info.text), info.group ? InfoGroup : DetailLine);
        addInfoItems(tree, item, info.children);
    }
}

// The records below a theme of a view tree, depth first.
const ActionRecord* findRecord(const ActionRecord* first, int id) {
    for (const ActionRecord* r = first; r; r = r->next.get()) {
        if (r->id == id) return r;
        // Each record's children are searched before its next sibling.
        if (const ActionRecord* below = findRecord(r->firstChild.get(), id)) return below;
    }
    return nullptr;
}

void addRowsBelow(ActionRowSink& rows, const ActionRecord* first) {
    for (const ActionRecord* r = first; r; r = r->next.get()) {
        // Themes themselves give no row, but the records below them are still added.
        if (!isThemeId(r->id)) rows.addActionRow(*r);
        addRowsBelow(rows, r->firstChild.get());
    }
}

}  // namespace

QString computerOfItem(const QTreeWidgetItem* item) {
    const QTreeWidgetItem* computer = connectableAncestor(item);
    if (!computer) return {};
    const QString whole = computer->text(0);
    // Example: "PC1 (text)" gives "PC1"; a text without " (" is returned whole.
    const int cut = whole.indexOf(QLatin1String(" ("));
    return cut < 0 ? whole : whole.left(cut);
}

QString keyPathOfItem(const QTreeWidgetItem* key) {
    QStringList parts;
    // The climb stops at the first item that is not a key. Example: key "B" under key "A" under
    // the registry node gives "A\B".
    for (const QTreeWidgetItem* item = key; item && CExplorerTree::kindOf(item) == RegistryKey; item = item->parent())
        parts.prepend(item->text(0));
    return parts.join(QLatin1Char('\\'));
}

CDialogExplorer::CDialogExplorer(WorkspaceContext& context, QWidget* parent)
    : QWidget(parent), context_(context), display_(new QComboBox(this)), tree_(new CExplorerTree(this)) {
    setObjectName("CDialogExplorer");
    auto* label = new QLabel(tr("Display:"), this);
    label->setObjectName("label6000");
    display_->setObjectName("combo6055");
    for (int number : {223, 226, 224, 225, 318}) display_->addItem(text(number));
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(display_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(row);
    layout->addWidget(tree_, 1);

    // Without a job queue there is no WorkerCalls, so the logged-user and topic items cannot load.
    if (context_.jobs) {
        calls_ = new WorkerCalls(*context_.jobs, this);
        connect(calls_, &WorkerCalls::idle, this, [this] { wait_.reset(); });
    }
    // Report entries are dropped while no report window is set.
    tree_->setReportSink([this](const QString& title, bool success, const QString& message) {
        if (report_) report_->addReportEntry(title, success, message);
    });
    // When a computer item is filled, the tree calls back with its OS code so that the action,
    // registry, user and information nodes are added below it.
    tree_->setComputerNodes([this](QTreeWidgetItem* computer, int code) { addComputerNodes(computer, code); });
    connect(tree_, &QTreeWidget::itemExpanded, this, &CDialogExplorer::openItem);
    // Double-click and expand both reach openItem, which loads only an item still holding its
    // placeholder, so an item is never loaded twice.
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { openItem(item); });
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { selectionChanged(current); });
    connect(tree_, &QWidget::customContextMenuRequested, this, &CDialogExplorer::showContextMenu);
    connect(display_, &QComboBox::activated, this, &CDialogExplorer::chooseDisplay);
}

// Jobs hold copies of the channel handle and can outlive the panel, so the channel is detached
// before the panel's members go.
CDialogExplorer::~CDialogExplorer() { tree_->channel()->detach(); }

int CDialogExplorer::displayIndex() const { return display_->currentIndex(); }

int CDialogExplorer::pendingCalls() const { return calls_ ? calls_->pending() : 0; }

void CDialogExplorer::initialise(int displayIndex) {
    // An index outside the combo falls back to the first display.
    display_->setCurrentIndex(displayIndex >= 0 && displayIndex < display_->count() ? displayIndex : 0);
    buildTree();
}

void CDialogExplorer::chooseDisplay(int index) {
    display_->setCurrentIndex(index);
    buildTree();
}

void CDialogExplorer::buildTree() {
    tree_->removeAll();
    // The cached views depend on the display index, so they are dropped together with the tree.
    for (auto& actions : actionTrees_) actions.reset();
    actionNodes_.clear();
    network_ = tree_->addItem(nullptr, text(1), NetworkRoot, {}, true);
    localComputer_ = tree_->addItem(nullptr, text(138), LocalComputer, {}, true);
    QTreeWidgetItem* shortcuts = tree_->addItem(nullptr, text(141), Shortcuts);
    favourites_ = tree_->addItem(shortcuts, text(143), Favourites, {}, true);
    shortcuts->setExpanded(true);
    favourites_->setExpanded(true);
}

// --- opening ---------------------------------------------------------------------------------

void CDialogExplorer::openItem(QTreeWidgetItem* item) {
    // Once an item is loading or loaded, its first child is no longer the placeholder, and
    // openItem leaves it alone.
    if (!item || CExplorerTree::firstChildKind(item) != Placeholder) return;
    tree_->removeItem(item->child(0));
    tree_->addItem(item, text(129), Loading);
    platform::Platform* platform = context_.platform;
    const int kind = CExplorerTree::kindOf(item);
    const int id = CExplorerTree::idOf(item);
    // The feed wraps the tree's channel and is shared so that the job closure can carry it off the
    // window's thread.
    auto feed = std::make_shared<TreeFeed>(tree_->channel());
    if (platform && (kind == NetworkRoot || kind == ServersFolder || kind == WorkstationsFolder ||
                     isConnectable(kind) || kind == LocalComputer)) {
        const NetworkEnumeration enumeration(*platform);
        if (kind == NetworkRoot) {
            startJob(kJobDomains, item, [=](engine::Job&) { enumeration.enumerateDomains(*feed, id); });
        } else if (kind == ServersFolder || kind == WorkstationsFolder) {
            // Server and workstation folders sit under their domain item, whose text names the
            // domain.
            const std::string domain = item->parent() ? item->parent()->text(0).toStdString() : std::string();
            // 1 asks for servers and 0 for workstations.
            const int serversFlag = kind == ServersFolder ? 1 : 0;
            startJob(kJobDomainComputers, item, [=](engine::Job&) {
                enumeration.enumerateDomainComputers(*feed, id, domain, serversFlag);
            });
        } else if (kind == LocalComputer) {
            startJob(kJobLocalComputer, item, [=](engine::Job&) { enumeration.describeLocalComputer(*feed, id); });
        } else {
            const std::string whole = item->text(0).toStdString();
            startJob(kJobConnect, item, [=](engine::Job&) { enumeration.connectComputer(*feed, id, whole, kind); });
        }
        return;
    }
    if (kind == Favourites && !context_.jobs) {
        loadFavourites(item);  // nothing of the network: without one they are listed at once
    } else if (kind == Favourites) {
        // The main list belongs to this thread: the job only hands the listing back to it.
        auto channel = tree_->channel();
        startJob(kJobFavourites, item, [channel, id, this](engine::Job&) {
            channel->post([id, this](CExplorerTree& tree) {
                // The item is looked up by id because a refresh may have removed it while the job
                // waited.
                if (QTreeWidgetItem* node = tree.item(id)) loadFavourites(node);
            });
        });
    } else if (kind == LoggedUsersNode) {
        openLoggedUsers(item);
    } else if (isInfoTopic(kind)) {
        openTopic(item);
    } else if (kind == RegistryNode) {
        addRootKeys(item);
    } else if (kind == RegistryKey) {
        openSubKeys(item);
    }
}

void CDialogExplorer::startJob(int type, QTreeWidgetItem* item, std::function<void(engine::Job&)> work) {
    if (!context_.jobs) return;  // without a network nothing is loaded
    engine::Job job;
    job.type = type;
    job.node = item;
    job.target = tree_;
    job.mainWindow = window();
    job.work = std::move(work);
    context_.jobs->enqueueFirst(job);
}

void CDialogExplorer::startWaiting() {
    if (!wait_) wait_ = std::make_unique<WaitCursor>();
}

void CDialogExplorer::openLoggedUsers(QTreeWidgetItem* node) {
    platform::Platform* platform = context_.platform;
    const std::string computer = computerOfItem(node).toStdString();
    const int id = CExplorerTree::idOf(node);
    // Without a platform or WorkerCalls, the Loading item stays in place.
    if (!platform || !calls_) return;
    startWaiting();
    calls_->call([this, platform, computer, id] {
        std::vector<LoggedUserItem> users = listLoggedUsers(platform->network(), computer);
        return [this, users = std::move(users), id] {
            // Looked up again because a refresh can delete the item before the answer arrives.
            QTreeWidgetItem* node = tree_->item(id);
            if (!node) return;
            for (const LoggedUserItem& user : users) {
                QTreeWidgetItem* item = tree_->addItem(node, QString::fromStdString(user.name), LoggedUser);
                for (const std::string& line : user.details)
                    tree_->addItem(item, QString::fromStdString(line), DetailLine);
            }
            // The first child is the Loading item that openItem put in place before these results.
            if (node->childCount() > 0) tree_->removeItem(node->child(0));
        };
    });
}

void CDialogExplorer::openTopic(QTreeWidgetItem* node) {
    platform::Platform* platform = context_.platform;
    const std::string computer = computerOfItem(node).toStdString();
    const int id = CExplorerTree::idOf(node);
    const int topic = CExplorerTree::kindOf(node);
    if (!platform || !calls_) return;
    startWaiting();
    calls_->call([this, platform, computer, id, topic] {
        // The item's kind names the topic to read.
        InfoItems items = readTopic(platform->registry(), computer, topic);
        return [this, items = std::move(items), id] {
            QTreeWidgetItem* node = tree_->item(id);
            if (!node) return;
            addInfoItems(tree_, node, items);
            if (node->childCount() > 0) tree_->removeItem(node->child(0));
        };
    });
}

void CDialogExplorer::addRootKeys(QTreeWidgetItem* node) {
    // Whether the computer is the local one decides which root keys are offered.
    const bool local = computerOfItem(node).toStdString() == context_.localComputerName;
    for (const std::string& root : platform::browsedRootNames(local))
        tree_->addItem(node, QString::fromStdString(root), RegistryKey, {}, true);
    // The roots are known at once, so the Loading item is removed in the same call.
    tree_->removeItem(node->child(0));
}

void CDialogExplorer::openSubKeys(QTreeWidgetItem* key) {
    platform::Platform* platform = context_.platform;
    if (!platform) return;
    const std::string computer = computerOfItem(key).toStdString();
    const std::string path = keyPathOfItem(key).toStdString();
    const std::string local = context_.localComputerName;
    const int id = CExplorerTree::idOf(key);
    auto channel = tree_->channel();
    // The closure copies every value it needs; the job thread reaches the tree only through posts
    // on the channel.
    startJob(kJobSubKeys, key, [=](engine::Job&) {
        const engine::RegistryAccess access(platform->registry(), local);
        bool cut = false;
        const std::vector<std::string> names = access.listSubKeys(
            computer, path,
            [&](const std::string& message, int) {
                channel->post([message](CExplorerTree& tree) {
                    Messages::error(tree.window(), QString::fromStdString(message));
                });
            },
            platform::kMostShownSubKeys, &cut);
        channel->post([names, id, cut, path](CExplorerTree& tree) {
            QTreeWidgetItem* node = tree.item(id);
            if (!node) return;
            for (const std::string& name : names)
                tree.addItem(node, QString::fromStdString(name), RegistryKey, {}, true);
            if (node->childCount() > 0) tree.removeItem(node->child(0));
            // Keys are sorted after they are added, so the order does not depend on the order in
            // which they were read.
            node->sortChildren(0, Qt::AscendingOrder);
            // The keys read stay shown; the user learns that they are not all of them.
            if (cut) Messages::information(tree.window(), subKeysCutText(QString::fromStdString(path), names.size()));
        });
    });
}

// --- favourites and action trees -------------------------------------------------------------

void CDialogExplorer::loadFavourites(QTreeWidgetItem* node) {
    // An action is listed when its state marks a favourite and it is either not personal or
    // personal and displayed.
    if (context_.actions)
        for (const ActionRecord& record : *context_.actions)
            if (isFavourite(record.state) && (record.personal == 0 || record.display != 0))
                addFavourite(record.id, record.state);
    if (node->childCount() > 0 && CExplorerTree::kindOf(node->child(0)) == Loading) tree_->removeItem(node->child(0));
}

void CDialogExplorer::addFavourite(int actionId, int state) {
    if (!favourites_ || !context_.actions) return;
    const ActionRecord* record = context_.actions->find(actionId);
    if (!record) return;
    for (int i = 0; i < favourites_->childCount(); ++i)
        if (CExplorerTree::actionIdOf(favourites_->child(i)) == actionId) return;  // listed already
    QTreeWidgetItem* item = tree_->addItem(favourites_, actionTitle(context_, *record), state,
                                           actionDescription(context_, *record));
    // OS code 0 keeps favourites out of the 1 to 5 theme branch of selectionChanged.
    CExplorerTree::setAction(item, actionId, 0);
}

void CDialogExplorer::removeFavourite(int actionId) {
    if (!favourites_) return;
    // The loop runs backwards because each removal shifts the indexes of the later children.
    for (int i = favourites_->childCount() - 1; i >= 0; --i)
        if (CExplorerTree::actionIdOf(favourites_->child(i)) == actionId) tree_->removeItem(favourites_->child(i));
}

void CDialogExplorer::setActionPicture(int actionId, int state) {
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if (CExplorerTree::actionIdOf(*it) == actionId && isAction(CExplorerTree::kindOf(*it))) tree_->setKind(*it, state);
}

void CDialogExplorer::favouriteChanged(int actionId, int state) {
    if (isFavourite(state))
        addFavourite(actionId, state);
    else
        removeFavourite(actionId);
    setActionPicture(actionId, state);
}

void CDialogExplorer::followActionStates() {
    if (!context_.actions) return;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        if (!isAction(CExplorerTree::kindOf(*it))) continue;
        const ActionRecord* action = context_.actions->find(CExplorerTree::actionIdOf(*it));
        if (action && action->state != CExplorerTree::kindOf(*it)) tree_->setKind(*it, action->state);
    }
}

void CDialogExplorer::actionsChanged() {
    // The views are rebuilt lazily by actionTree on their next use.
    for (auto& actions : actionTrees_) actions.reset();
    for (auto it = actionNodes_.begin(); it != actionNodes_.end();) {
        QTreeWidgetItem* node = tree_->item(it->first);
        if (!node) {  // gone with a refresh
            it = actionNodes_.erase(it);
            continue;
        }
        tree_->removeChildren(node);
        addRecords(node, actionTree(it->second).first(), it->second);
        ++it;
    }
    // Favourites are listed once their item has been opened; a deleted action leaves them.
    if (favourites_ && CExplorerTree::firstChildKind(favourites_) != Placeholder &&
        CExplorerTree::firstChildKind(favourites_) != Loading) {
        tree_->removeChildren(favourites_);
        loadFavourites(favourites_);
    }
}

const CListeOption& CDialogExplorer::actionTree(int osCode) {
    // OS codes 1 to 5 map to slots 0 to 4; addComputerNodes and selectionChanged check the range
    // before calling.
    auto& actions = actionTrees_[std::size_t(osCode - 1)];
    if (!actions) {
        actions = std::make_unique<CListeOption>();
        if (context_.actions) context_.actions->buildView(*actions, osCode, display_->currentIndex());
        // Themes left with no actions are removed, so the tree shows no empty theme.
        actions->pruneEmptyThemes();
    }
    return *actions;
}

void CDialogExplorer::addRecords(QTreeWidgetItem* parent, const ActionRecord* first, int osCode) {
    for (const ActionRecord* r = first; r; r = r->next.get()) {
        const ActionRecord* main = context_.actions ? context_.actions->find(r->id) : nullptr;
        QTreeWidgetItem* below = parent;
        // A record hidden in the main list gets no item, but its children are added one level up.
        // Example: a hidden theme's actions hang directly under its parent.
        if (!main || main->display != 0) {
            // A view's copy of a personal action may lack its texts: the main record has them.
            const ActionRecord& shown = main ? *main : *r;
            QString tip = actionDescription(context_, shown);
            // The OS text, when present, is added to the tip on a new line after its label.
            if (!r->osText.empty()) tip += "\r\n" + text(36) + QString::fromStdString(r->osText);
            below = tree_->addItem(parent, actionTitle(context_, shown), r->state, tip);
            CExplorerTree::setAction(below, r->id, osCode);
        }
        addRecords(below, r->firstChild.get(), osCode);
    }
}

void CDialogExplorer::addComputerNodes(QTreeWidgetItem* computer, int osCode) {
    // A code outside 1 to 5 leaves the computer without these nodes.
    if (osCode < 1 || osCode > 5) return;
    QTreeWidgetItem* actions = tree_->addItem(computer, text(227), ComputerActions, text(228));
    // The node's id and code are remembered so that actionsChanged can refill it later.
    actionNodes_[CExplorerTree::idOf(actions)] = osCode;
    addRecords(actions, actionTree(osCode).first(), osCode);
    tree_->addItem(computer, text(320), RegistryNode, {}, true);
    tree_->addItem(computer, text(164), LoggedUsersNode, {}, true);
    QTreeWidgetItem* information = tree_->addItem(computer, text(321), SystemInformation);
    for (int topic = FirstInfoTopic; topic <= LastInfoTopic; ++topic)
        tree_->addItem(information, text(322 + topic - FirstInfoTopic), topic, {}, true);
}

// --- commands --------------------------------------------------------------------------------

void CDialogExplorer::showContextMenu(const QPoint& pos) {
    QTreeWidgetItem* item = tree_->itemAt(pos);
    if (!item) return;
    tree_->setCurrentItem(item);
    const int kind = CExplorerTree::kindOf(item);
    const bool computer = isConnectable(kind);
    // Only computers, the registry node and registry keys have a menu.
    if (!computer && kind != RegistryNode && kind != RegistryKey) return;
    QMenu menu(tree_);
    menu.setObjectName(computer ? "menu4082" : "menu4081");
    auto add = [&menu](int command, const QString& label, bool enabled) {
        QAction* action = menu.addAction(label);
        action->setObjectName(QStringLiteral("command%1").arg(command));
        action->setData(command);
        action->setEnabled(enabled);
        return action;
    };
    // The commands keep the id rather than the item and look it up again when triggered, so a
    // removed item is simply not found.
    const int id = CExplorerTree::idOf(item);
    connect(add(kRefresh, tr("&Refresh"), true), &QAction::triggered, this, [this, id] { refresh(tree_->item(id)); });
    // This command and Shutdown are disabled while no editor or shutdown callback is set.
    connect(add(kRegistryEditor, computer ? tr("Re&gistry") : tr("&Managed"), static_cast<bool>(editor_)),
            &QAction::triggered, this, [this, id] { launchEditor(tree_->item(id)); });
    if (computer)
        connect(add(kShutdown, tr("&Shutdown"), static_cast<bool>(shutdown_)), &QAction::triggered, this, [this, id] {
            if (QTreeWidgetItem* target = tree_->item(id); target && shutdown_)
                shutdown_(computerOfItem(target), this);
        });
    menu.exec(tree_->viewport()->mapToGlobal(pos));
}

void CDialogExplorer::refresh(QTreeWidgetItem* item) {
    // An item that is loading is not refreshed, so a pending result always finds its Loading item.
    if (!item || CExplorerTree::firstChildKind(item) == Loading) return;
    const bool expanded = item->isExpanded();
    item->setExpanded(false);
    tree_->removeChildren(item);
    // The placeholder makes openItem load the item again the next time it is opened.
    tree_->addItem(item, {}, Placeholder);
    if (expanded) item->setExpanded(true);  // opens it again, which loads it anew
}

void CDialogExplorer::launchEditor(QTreeWidgetItem* item) {
    if (!item || !editor_) return;
    const QString computer = computerOfItem(item);
    if (CExplorerTree::kindOf(item) == RegistryKey) {
        const QString path = keyPathOfItem(item);
        // A key whose path is empty opens nothing.
        if (!path.isEmpty()) editor_(computer, path, tree_);
        return;
    }
    // A computer or registry node opens the editor on the computer without a key path.
    editor_(computer, {}, tree_);
}

void CDialogExplorer::selectionChanged(QTreeWidgetItem* item) {
    if (!item || !rows_ || !context_.actions) return;
    const int kind = CExplorerTree::kindOf(item);
    const int code = CExplorerTree::osCodeOf(item);
    // An action shows its own row; a favourites item shows one row per listed action.
    if (isAction(kind)) {
        rows_->clearRows();
        if (const ActionRecord* record = context_.actions->find(CExplorerTree::actionIdOf(item)))
            rows_->addActionRow(*record);
        rows_->refresh();
    } else if (kind == Favourites) {
        rows_->clearRows();
        for (int i = 0; i < item->childCount(); ++i)
            if (const ActionRecord* record = context_.actions->find(CExplorerTree::actionIdOf(item->child(i))))
                rows_->addActionRow(*record);
        rows_->refresh();
    } else if (code >= 1 && code <= 5) {
        rows_->clearRows();
        if (const ActionRecord* theme = findRecord(actionTree(code).first(), CExplorerTree::actionIdOf(item)))
            addRowsBelow(*rows_, theme->firstChild.get());
        rows_->refresh();
    }
}

}  // namespace calimor
