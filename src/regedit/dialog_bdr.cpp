/*
 * Shows one computer's registry as a lazy tree and runs the editing commands on it. Each key item
 * starts with an empty placeholder child; expanding it replaces the placeholder with the key's
 * sorted values and sub-keys, read through the session on the worker. Items carry their kind under
 * KindRole and a value's name under NameRole, and keyPathOf rebuilds a key's path from the branch
 * prefix and its ancestors' texts. Registry calls made here go through worker_->run, after which
 * the command reports failures, rereads or edits tree items and, for key and value changes,
 * appends log lines. One set of actions serves the menu bar, toolbar and context menu.
 */
#include "regedit/dialog_bdr.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/platform.h"
#include "platform/registry_browse.h"
#include "regedit/dialog_cle_bdr.h"
#include "regedit/dialog_recherche_bdr.h"
#include "regedit/dialog_remplace_bdr.h"
#include "regedit/dialog_sel_ordi_bdr.h"
#include "regedit/dialog_valeur_bdr.h"
#include "regedit/log_bdr.h"
#include "regedit/reg_messages.h"
#include "regedit/registry_session.h"
#include "regedit/registry_worker.h"
#include "regedit/rovane_strings.h"

namespace calimor::regedit {
namespace {

// Converts a std::string read as UTF-8; names and paths coming back from the session pass through
// here.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Placeholder and any unknown kind get a null icon, so unread placeholders show no picture.
QIcon kindIcon(int kind) {
    QStyle* style = QApplication::style();
    switch (kind) {
    case CDialogBdr::Key: return style->standardIcon(QStyle::SP_DirIcon);
    case CDialogBdr::TextValue: return style->standardIcon(QStyle::SP_FileIcon);
    case CDialogBdr::HexValue: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    default: return {};
    }
}

// Shared ordering for value lines and sub-key names: "abc" sorts before "ABD" because case is
// ignored.
bool lessNoCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

}  // namespace

CDialogBdr::CDialogBdr(platform::Platform& platform, const QString& computer, const QString& keyPath,
                       const QString& appFolder, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("CDialogBdr"));
    const std::string name = computer.toStdString();
    // An empty name, or one equal to this host's name, opens the local registry; the session then
    // gets an empty remote name.
    const bool local = name.empty() || name == platform.host().computerName();
    // Only an empty name becomes "LOCAL"; a name equal to the host's is shown as typed even though
    // the session is local.
    computerName_ = computer.isEmpty() ? QStringLiteral("LOCAL") : computer;
    hostName_ = platform.host().computerName();
    appFolder_ = appFolder;
    platform_ = &platform;
    session_ = std::make_unique<RegistrySession>(platform.registry(), local ? std::string() : name, local);
    worker_ = std::make_unique<RegistryWorker>();
    log_ = std::make_unique<CLogBdr>(appFolder);
    // The context holds raw pointers into the three members above, so it is valid only while this
    // dialog lives.
    context_ = {session_.get(), worker_.get(), log_.get(), computerName_};

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tree_ = new QTreeWidget;
    tree_->setObjectName(QStringLiteral("registryTree"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Routes the tree's key presses through eventFilter, which handles the editing shortcuts.
    tree_->installEventFilter(this);
    // Must run after the layout is set, because buildCommands casts layout() to attach the menu
    // bar and toolbar, and before the tree is added, so the toolbar sits above it.
    buildCommands();
    layout->addWidget(tree_, 1);

    // Title, and the branch prefix when the editor opens on a key.
    QString initial = keyPath;
    // Example: "HKEY_LOCAL_MACHINE\SOFTWARE\Foo\" becomes "...\SOFTWARE\Foo"; the prefix becomes
    // "HKEY_LOCAL_MACHINE\SOFTWARE\" and the title gains ", HKEY_LOCAL_MACHINE\SOFTWARE", while
    // the tree shows only "Foo".
    if (initial.endsWith(QLatin1Char('\\'))) initial.chop(1);
    QString title = rformat(rstr::Title, {computerName_});
    const qsizetype last = initial.lastIndexOf(QLatin1Char('\\'));
    if (!initial.isEmpty()) {
        const QString cut = last < 0 ? initial : initial.left(last + 1);
        if (!isRootName(cut.toStdString()))
            title = QStringLiteral("%1, %2").arg(title, last < 0 ? initial : initial.left(last));
        prefix_ = cut;
    }
    setWindowTitle(title);
    ensureSettingsFile(appFolder);
    resize(900, 600);

    // The signals are connected before fillRoots, because expanding the starting item there emits
    // itemExpanded and that is what reads its contents.
    connect(tree_, &QTreeWidget::itemExpanded, this, &CDialogBdr::expanded);
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, &CDialogBdr::selectionChanged);
    // Double-clicking a key is left to the tree's default expand/collapse handling.
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && !isKey(item)) editValue();
    });
    connect(tree_, &QWidget::customContextMenuRequested, this, &CDialogBdr::showContextMenu);
    fillRoots(initial);
    // Sets the Edit action's enabled state for the initial selection.
    selectionChanged();
}

CDialogBdr::~CDialogBdr() = default;

bool CDialogBdr::isLocal() const { return session_->local(); }

// Looks the action up by its "command<N>" object name; an id that was never built gives null.
QAction* CDialogBdr::command(int id) const {
    return findChild<QAction*>(QStringLiteral("command%1").arg(id));
}

void CDialogBdr::buildCommands() {
    // The menu label comes from `label`, while the tooltip and status tip come from the string
    // with the command's own number; an empty string means no tip. A theme icon missing on the
    // platform is replaced below by a style icon.
    auto make = [this](int id, int label, const char* icon = nullptr) {
        auto* action = new QAction(rs(label), this);
        action->setObjectName(QStringLiteral("command%1").arg(id));
        action->setData(id);
        const QString tip = rs(id);
        if (!tip.isEmpty()) {
            action->setToolTip(tip);
            action->setStatusTip(tip);
        }
        if (icon) action->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
        return action;
    };
    QAction* quit = make(Quit, rstr::QuitItem);
    QAction* refresh = make(Refresh, rstr::RefreshItem, "view-refresh");
    QAction* addKey = make(AddKey, rstr::AddKeyItem, "folder-new");
    QAction* addValue = make(AddValue, rstr::AddValueItem, "document-new");
    QAction* edit = make(Edit, rstr::EditItem, "document-edit");
    QAction* search = make(Search, rstr::SearchItem, "edit-find");
    QAction* replace = make(Replace, rstr::ReplaceItem);
    QAction* del = make(Delete, rstr::DeleteItem, "edit-delete");
    QAction* exportBranch = make(ExportBranch, rstr::ExportItem);
    QAction* importBranch = make(ImportBranch, rstr::ImportItem);
    QAction* exportText = make(ExportText, rstr::ExportTextItem);
    // Only the tooltip is replaced; the status tip keeps the text found under the command number,
    // if any.
    exportText->setToolTip(rs(rstr::ExportTextTip));
    QAction* importText = make(ImportText, rstr::ImportTextItem);
    importText->setToolTip(rs(rstr::ImportTextTip));
    QStyle* style = QApplication::style();
    if (refresh->icon().isNull()) refresh->setIcon(style->standardIcon(QStyle::SP_BrowserReload));
    if (addKey->icon().isNull()) addKey->setIcon(style->standardIcon(QStyle::SP_FileDialogNewFolder));
    if (addValue->icon().isNull()) addValue->setIcon(style->standardIcon(QStyle::SP_FileIcon));
    if (edit->icon().isNull()) edit->setIcon(style->standardIcon(QStyle::SP_FileDialogContentsView));
    if (search->icon().isNull()) search->setIcon(style->standardIcon(QStyle::SP_FileDialogInfoView));
    if (del->icon().isNull()) del->setIcon(style->standardIcon(QStyle::SP_TrashIcon));

    connect(quit, &QAction::triggered, this, &QDialog::reject);
    connect(refresh, &QAction::triggered, this, &CDialogBdr::refresh);
    connect(addKey, &QAction::triggered, this, &CDialogBdr::addKey);
    connect(addValue, &QAction::triggered, this, &CDialogBdr::addValue);
    connect(edit, &QAction::triggered, this, &CDialogBdr::editValue);
    connect(del, &QAction::triggered, this, &CDialogBdr::deleteItem);
    connect(search, &QAction::triggered, this, &CDialogBdr::openSearch);
    connect(replace, &QAction::triggered, this, &CDialogBdr::openReplace);
    connect(exportBranch, &QAction::triggered, this, &CDialogBdr::exportBranch);
    connect(importBranch, &QAction::triggered, this, &CDialogBdr::importBranch);
    connect(exportText, &QAction::triggered, this, &CDialogBdr::exportText);
    connect(importText, &QAction::triggered, this, &CDialogBdr::importText);

    // The same QAction objects go into the menu bar, toolbar and context menu, so enabling or
    // disabling one updates every place it appears.
    auto* menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    QMenu* file = menuBar->addMenu(rs(rstr::FileMenu));
    file->setObjectName(QStringLiteral("fileMenu"));
    file->addAction(quit);
    QMenu* management = menuBar->addMenu(rs(rstr::ManagementMenu));
    management->setObjectName(QStringLiteral("managementMenu"));
    management->addActions({refresh});
    management->addSeparator();
    management->addActions({addKey, addValue, edit});
    management->addSeparator();
    management->addActions({search, replace});
    management->addSeparator();
    management->addAction(del);
    QMenu* registry = menuBar->addMenu(rs(rstr::RegistryMenu));
    registry->setObjectName(QStringLiteral("registryMenu"));
    registry->addActions({exportBranch, importBranch});
    registry->addSeparator();
    registry->addActions({exportText, importText});

    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setIconSize(QSize(16, 16));
    toolBar->addAction(refresh);
    toolBar->addSeparator();
    toolBar->addActions({addKey, addValue, edit});
    toolBar->addSeparator();
    toolBar->addAction(search);
    toolBar->addSeparator();
    toolBar->addAction(del);

    contextMenu_ = new QMenu(this);
    contextMenu_->setObjectName(QStringLiteral("contextMenu"));
    contextMenu_->addAction(refresh);
    contextMenu_->addSeparator();
    contextMenu_->addActions({addKey, addValue, edit});
    contextMenu_->addSeparator();
    contextMenu_->addActions({search, replace});
    contextMenu_->addSeparator();
    contextMenu_->addAction(del);

    // Relies on the constructor having installed a QVBoxLayout before calling this.
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->setMenuBar(menuBar);
    box->addWidget(toolBar);
}

bool CDialogBdr::isKey(const QTreeWidgetItem* item) {
    // Null gives false, and a placeholder has no KindRole, so toInt yields 0 and it is not a key.
    return item && item->data(0, KindRole).toInt() == Key;
}

QTreeWidgetItem* CDialogBdr::addKeyItem(QTreeWidgetItem* parent, const QString& name) {
    auto* item = new QTreeWidgetItem(QStringList{name});
    item->setData(0, KindRole, Key);
    item->setIcon(0, kindIcon(Key));
    // The empty-text child makes the key expandable; expanded treats an empty first child as the
    // mark of a key not yet read.
    item->addChild(new QTreeWidgetItem(QStringList{QString()}));  // unread
    if (parent)
        parent->addChild(item);
    else
        tree_->addTopLevelItem(item);
    return item;
}

void CDialogBdr::fillRoots(const QString& initialPath) {
    if (initialPath.isEmpty()) {
        // With no starting path, every root that can be browsed for a local or remote session
        // becomes an unread top-level key.
        for (const std::string& root : platform::browsedRootNames(isLocal()))
            addKeyItem(nullptr, QString::fromStdString(root));
        return;
    }
    QTreeWidgetItem* item;
    if (isRootName(initialPath.toStdString())) {
        // A root opened on its own needs no prefix, since its item text is already the full path.
        prefix_.clear();
        item = addKeyItem(nullptr, initialPath);
    } else {
        // Only the last component is shown: "...\SOFTWARE\Foo" gives "Foo", and a path without a
        // backslash is kept whole because lastIndexOf returns -1.
        item = addKeyItem(nullptr, initialPath.mid(initialPath.lastIndexOf(QLatin1Char('\\')) + 1));
    }
    tree_->setCurrentItem(item);
    // Selecting and expanding the item reads it at once through the itemExpanded connection.
    item->setExpanded(true);
}

QString CDialogBdr::keyPathOf(QTreeWidgetItem* item) const {
    QStringList parts;
    // With prefix "HKEY_LOCAL_MACHINE\SOFTWARE\" and item Bar under Foo, this gives
    // "HKEY_LOCAL_MACHINE\SOFTWARE\Foo\Bar"; callers pass key items, since a value item's text is
    // its display line.
    for (QTreeWidgetItem* i = item; i; i = i->parent()) parts.prepend(i->text(0));
    return prefix_ + parts.join(QLatin1Char('\\'));
}

void CDialogBdr::expanded(QTreeWidgetItem* item) {
    if (!isKey(item)) return;
    // A key that was read always has at least the default-value line, so an empty child list means
    // the last read failed, and expanding again retries.
    if (item->childCount() > 0 && !item->child(0)->text(0).isEmpty()) return;  // read already
    qDeleteAll(item->takeChildren());
    readInto(item);
}

void CDialogBdr::readInto(QTreeWidgetItem* item) {
    const std::string path = keyPathOf(item).toStdString();
    RegistrySession& session = *session_;
    const KeyContents contents = worker_->run([&] { return session.readKey(path); });
    // A failed connection is reported only for a remote computer; any open or connect failure
    // leaves the key with no children.
    if (contents.connectError != 0 && !isLocal()) {
        RegMessages::error(this, rformat(rstr::CannotLoadRegistry, {computerName_}));
        return;
    }
    if (contents.openError != 0 || contents.connectError != 0) return;
    struct Line {
        QString text;
        QString name;
        int kind;
    };
    std::vector<Line> lines;
    bool hasDefault = false;
    const QString defaultName = rs(rstr::DefaultName);
    for (const ValueData& v : contents.values) {
        // A value without a name is the key's default value; it is shown under the localized
        // default name but stored with an empty NameRole.
        const QString name = v.name.empty() ? defaultName : q(v.name);
        hasDefault = hasDefault || v.name.empty();
        lines.push_back({q(valueLine(name.toStdString(), v.type, v.data)), q(v.name),
                         shownInHex(v.type) ? HexValue : TextValue});
    }
    // A key without a default value still gets a default line marked undefined, so every key that
    // was read shows one.
    if (!hasDefault)
        lines.push_back({QStringLiteral("%1 (REG_SZ) : %2").arg(defaultName, rs(rstr::UndefinedValue)), QString(),
                         TextValue});
    // Sorting the displayed lines orders values by name, because each line begins with the name;
    // sub-keys are appended after, so values always come first.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return lessNoCase(a.text, b.text); });
    for (const Line& line : lines) {
        auto* child = new QTreeWidgetItem(QStringList{line.text});
        child->setData(0, KindRole, line.kind);
        child->setData(0, NameRole, line.name);
        child->setIcon(0, kindIcon(line.kind));
        item->addChild(child);
    }
    QStringList keys;
    for (const auto& k : contents.subKeys) keys << q(k);
    std::stable_sort(keys.begin(), keys.end(), lessNoCase);
    for (const QString& k : keys) addKeyItem(item, k);
    // What was read stays shown; the user learns that it is not all of the key.
    QStringList cut;
    // The counts given are how many entries were read, not the key's totals.
    if (contents.valuesCut) cut << rformat(rstr::ValuesCut, {q(path), QString::number(contents.values.size())});
    if (contents.subKeysCut) cut << rformat(rstr::SubKeysCut, {q(path), QString::number(contents.subKeys.size())});
    if (!cut.isEmpty()) RegMessages::information(this, cut.join(QLatin1Char('\n')));
}

void CDialogBdr::selectionChanged() {
    QTreeWidgetItem* item = tree_->currentItem();
    // Edit is enabled only when a value line is selected.
    command(Edit)->setEnabled(item && !isKey(item));
}

QTreeWidgetItem* CDialogBdr::currentKey() {
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item) return nullptr;
    // A value stands for the key that holds it; no selection gives null, which makes the commands
    // return early.
    return isKey(item) ? item : item->parent();
}

void CDialogBdr::refresh() { rereadIfExpanded(currentKey()); }

void CDialogBdr::rereadIfExpanded(QTreeWidgetItem* key) {
    // A collapsed key is left as it is: its old children stay until it is refreshed while
    // expanded.
    if (!key || !key->isExpanded()) return;
    qDeleteAll(key->takeChildren());
    readInto(key);
}

void CDialogBdr::logKeyLine(const QString& key, int access, int result) {
    log_->append({computerName_, key, {}, {}, access, {}, {}, result});
}

// On failure, the attempted path is logged and the system error is shown, and the tree is not
// changed.
void CDialogBdr::addKey() {
    QTreeWidgetItem* parent = currentKey();
    if (!parent) return;
    tree_->setCurrentItem(parent);
    const QString parentPath = keyPathOf(parent);
    CDialogCleBdr dialog(computerName_, parentPath, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const QString name = dialog.keyName();
    KeyPath split;
    splitKeyPath(parentPath.toStdString(), &split);
    // Under a root, the path is rebuilt from the root name that splitKeyPath gives; deeper keys
    // use the parent's path as built: "HKEY_CURRENT_USER" plus "New" gives
    // "HKEY_CURRENT_USER\New".
    const QString newPath = split.subKey.empty() ? QStringLiteral("%1\\%2").arg(q(split.rootName), name)
                                                 : QStringLiteral("%1\\%2").arg(parentPath, name);
    const std::string path = newPath.toStdString();
    RegistrySession& session = *session_;
    const int rc = worker_->run([&] { return session.createKey(path); });
    if (rc != 0) {
        logKeyLine(newPath, rstr::Addition, rstr::Failure);
        RegMessages::systemError(this, rc);
        return;
    }
    // If the parent was never read, its placeholder stays first, so a later expansion rereads
    // everything, new key included.
    QTreeWidgetItem* item = addKeyItem(parent, name);
    tree_->setCurrentItem(item);
    logKeyLine(newPath, rstr::Addition, rstr::Success);
}

void CDialogBdr::rereadAndSelect(QTreeWidgetItem* keyItem, const QString& valueName) {
    qDeleteAll(keyItem->takeChildren());
    readInto(keyItem);
    keyItem->setExpanded(true);
    const QString defaultName = rs(rstr::DefaultName);
    // The localized default name maps to the empty NameRole of the default line; if no name
    // matches, the key stays selected.
    const QString wanted = valueName == defaultName ? QString() : valueName;
    for (int i = 0; i < keyItem->childCount(); ++i) {
        QTreeWidgetItem* child = keyItem->child(i);
        if (!isKey(child) && child->data(0, NameRole).toString().compare(wanted, Qt::CaseInsensitive) == 0) {
            tree_->setCurrentItem(child);
            return;
        }
    }
}

void CDialogBdr::addValue() {
    QTreeWidgetItem* key = currentKey();
    if (!key) return;
    tree_->setCurrentItem(key);
    const QString path = keyPathOf(key);
    QString lastName;
    bool added = false;
    // Add dialogs repeat until one is cancelled, so several values can be added in a row; the type
    // last chosen carries into the next dialog and later ones.
    for (;;) {
        CDialogValeurBdr dialog(context_, CDialogValeurBdr::Mode::Add, path, QString(), typeChoice_, this);
        const int result = dialog.run();
        typeChoice_ = dialog.typeChoice();
        if (result != QDialog::Accepted) break;
        added = true;
        lastName = dialog.writtenName();
    }
    // The key is reread once at the end, selecting the last value written.
    if (added) rereadAndSelect(key, lastName);
}

void CDialogBdr::editValue() {
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item || isKey(item) || !item->parent()) return;
    QTreeWidgetItem* key = item->parent();
    const QString stored = item->data(0, NameRole).toString();
    // The default value is handed to the dialog under its displayed name, not as an empty name.
    const QString name = stored.isEmpty() ? rs(rstr::DefaultName) : stored;
    CDialogValeurBdr dialog(context_, CDialogValeurBdr::Mode::Modify, keyPathOf(key), name, typeChoice_, this);
    if (dialog.run() != QDialog::Accepted) return;
    rereadAndSelect(key, dialog.writtenName());
}

void CDialogBdr::deleteItem() {
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item) return;
    const bool key = isKey(item);
    const QString valueName = item->data(0, NameRole).toString();
    // An empty name marks the default value, including the undefined one added for display, so
    // neither can be deleted.
    if (!key && valueName.isEmpty()) {
        RegMessages::error(this, rs(rstr::DeleteDefaultRefused));
        return;
    }
    const QString keyPath = keyPathOf(key ? item : item->parent());
    const QString full = key ? keyPath : keyPath + QLatin1Char('\\') + valueName;
    if (!RegMessages::confirm(this, rformat(key ? rstr::DeleteKeyTitle : rstr::DeleteValueTitle, {computerName_}),
                              rformat(key ? rstr::DeleteKeyQuestion : rstr::DeleteValueQuestion, {full})))
        return;
    RegistrySession& session = *session_;
    const std::string path = keyPath.toStdString();
    if (key) {
        std::vector<std::pair<std::string, int>> failures;
        KeyPath split;
        splitKeyPath(path, &split);
        const int rc = worker_->run([&] {
            // A whole root is never deleted.
            if (split.subKey.empty()) {
                failures.emplace_back(path, platform::err::AccessDenied);
                return int(platform::err::AccessDenied);
            }
            return session.deleteBranch(path, [&](const std::string& p, int code) { failures.emplace_back(p, code); });
        });
        // deleteBranch reports each sub-path it could not remove; these are logged and shown one
        // message each once the worker has returned.
        for (const auto& [failedPath, code] : failures) {
            logKeyLine(q(failedPath), rstr::Delete, rstr::Failure);
            RegMessages::systemError(this, code);
        }
        // The item is removed only on full success; after a partial deletion, the tree keeps the
        // old item until it is reread.
        if (rc == 0) {
            delete item;
            logKeyLine(keyPath, rstr::Delete, rstr::Success);
        }
        return;
    }
    KeyPath split;
    splitKeyPath(path, &split);
    // Value log lines name the key without its root.
    const QString keyColumn = q(split.subKey);
    struct Deleted {
        int openError = 0;
        int deleteError = 0;
    };
    const std::string name = valueName.toStdString();
    const Deleted d = worker_->run([&] {
        Deleted r;
        platform::HKey k = platform::HKeyNone;
        r.openError = session.openKey(path, platform::reg::KeyAllAccess, &k);
        if (r.openError == 0) {
            r.deleteError = session.registry().deleteValue(k, name);
            session.closeKey(k);
        }
        return r;
    });
    // A key that cannot be opened is shown but not logged; a failed delete is both logged and
    // shown.
    if (d.openError != 0) {
        RegMessages::systemError(this, d.openError);
        return;
    }
    if (d.deleteError != 0) {
        log_->append({computerName_, keyColumn, valueName, {}, rstr::Delete, {}, {}, rstr::Failure});
        RegMessages::systemError(this, d.deleteError);
        return;
    }
    delete item;
    log_->append({computerName_, keyColumn, valueName, {}, rstr::Delete, {}, {}, rstr::Success});
}

ComputerListBox::Chooser CDialogBdr::computerChooser() {
    // `names` goes in as the current list and is replaced only when the selection dialog is
    // accepted; cancelling returns false and leaves it unchanged.
    return [this](QWidget* owner, QString& names) {
        CDialogSelOrdiBdr selection(*platform_, appFolder_, names, owner);
        if (selection.exec() != QDialog::Accepted) return false;
        names = selection.computerList();
        return true;
    };
}

void CDialogBdr::openSearch() {
    QTreeWidgetItem* key = currentKey();
    // Without a selection, the search starts with an empty path.
    const QString path = key ? keyPathOf(key) : QString();
    CDialogRechercheBdr search(session_->registry(), hostName_, context_, computerName_, path,
                               appFolder_, this);
    search.setComputerChooser(computerChooser());
    search.exec();
}

void CDialogBdr::openReplace() {
    QTreeWidgetItem* key = currentKey();
    CDialogRemplaceBdr window(session_->registry(), hostName_, appFolder_, computerName_,
                              key ? keyPathOf(key) : QString(), this);
    window.setComputerChooser(computerChooser());
    window.exec();
}

void CDialogBdr::showContextMenu(const QPoint& pos) {
    QTreeWidgetItem* item = tree_->itemAt(pos);
    // A right-click on empty space opens no menu; otherwise the clicked item is selected first, so
    // Edit's state matches it.
    if (!item) return;
    tree_->setCurrentItem(item);
    selectionChanged();
    contextMenu_->popup(tree_->viewport()->mapToGlobal(pos));
}

bool CDialogBdr::eventFilter(QObject* watched, QEvent* event) {
    // Handled keys return true so the tree does not also act on them; Insert is swallowed even
    // when no key is selected, and F3 respects the Search action's enabled state.
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        QTreeWidgetItem* item = tree_->currentItem();
        switch (key->key()) {
        case Qt::Key_Insert:
            if (isKey(item)) addValue();
            return true;
        case Qt::Key_Delete: deleteItem(); return true;
        case Qt::Key_F3:
            if (command(Search)->isEnabled()) command(Search)->trigger();
            return true;
        case Qt::Key_F5: refresh(); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (item && !isKey(item)) editValue();
            return true;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace calimor::regedit
