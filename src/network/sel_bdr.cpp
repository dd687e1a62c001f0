/*
 * Runs a modal dialog that shows registry keys as a lazily loaded tree. Each key gets placeholder
 * children. Expanding a key queues a worker read of its sub-key names through WorkerCalls, and the
 * result comes back keyed by path and replaces the placeholders. Keys already read are remembered
 * in loaded_ and are not read again. The wait cursor is set while reads are pending and restored
 * when the calls report idle. Select stores the selected item's path and accepts the dialog.
 */
#include "network/sel_bdr.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "network/worker_calls.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "platform/registry_browse.h"
#include "resources/main_strings.h"
#include "workspace/messages.h"
#include "workspace/pictures.h"
#include "workspace/workspace_context.h"

namespace calimor {
namespace {

constexpr int kCaptionFormat = 292;
constexpr int kListingCut = 10760;  // "The key %s holds more sub-keys than can be listed at once: ..."

void addPlaceholders(QTreeWidgetItem* item) {
    // Two empty children give the key its expand mark until it is read.
    new QTreeWidgetItem(item);
    new QTreeWidgetItem(item);
}

}  // namespace

QString subKeysCutText(const QString& keyPath, std::size_t shown) {
    // The path goes in first, so a "%d" in a key's name stays as it is.
    QString out = QString::fromStdString(mainString(kListingCut));
    const qsizetype s = out.indexOf(QLatin1String("%s"));
    if (s >= 0) out.replace(s, 2, keyPath);
    // The "%d" is searched after the inserted path: with key "A\\x%d" and 12 keys shown, only the
    // text's own "%d" becomes 12.
    const qsizetype d = out.indexOf(QLatin1String("%d"), s >= 0 ? s + keyPath.size() : 0);
    if (d >= 0) out.replace(d, 2, QString::number(shown));
    return out;
}

CSelBDR::CSelBDR(platform::Registry& registry, engine::JobQueue& queue, const QString& computer,
                 const QString& caption, QWidget* parent)
    : QDialog(parent),
      registry_(registry),
      computer_(computer.toStdString()),
      calls_(new WorkerCalls(queue, this)),
      tree_(new QTreeWidget(this)),
      path_(new QLineEdit(this)),
      select_(new QPushButton(tr("&Select"), this)),
      close_(new QPushButton(tr("&Close"), this)) {
    setObjectName("CSelBDR");
    setWindowTitle(caption);
    setSizeGripEnabled(true);
    tree_->setObjectName("tree1023");
    tree_->setHeaderHidden(true);
    tree_->setIconSize(QSize(16, 16));
    path_->setObjectName("text1126");
    path_->setReadOnly(true);
    select_->setObjectName("button1");
    close_->setObjectName("button2");
    select_->setEnabled(false);
    select_->setAutoDefault(false);
    close_->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(select_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_, 1);
    layout->addWidget(path_);
    layout->addLayout(buttons);
    resize(420, 480);

    // One top-level item per predefined root, each with placeholders, so the roots are read only
    // when expanded.
    for (const platform::RegistryRoot& root : platform::registryRoots())
        addKey(nullptr, QString::fromLatin1(root.name));
    connect(tree_, &QTreeWidget::itemExpanded, this, &CSelBDR::expand);
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, &CSelBDR::selectionChanged);
    connect(select_, &QPushButton::clicked, this, &CSelBDR::choose);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    // waitCursor_ pairs each override with exactly one restore.
    connect(calls_, &WorkerCalls::idle, this, [this] {
        if (!waitCursor_) return;
        waitCursor_ = false;
        QApplication::restoreOverrideCursor();
    });
}

CSelBDR::~CSelBDR() {
    // An override still set when the dialog is destroyed is restored here, so the application's
    // cursor stack stays balanced.
    if (waitCursor_) QApplication::restoreOverrideCursor();
}

bool CSelBDR::reading() const { return calls_->pending() > 0; }

QTreeWidgetItem* CSelBDR::addKey(QTreeWidgetItem* parent, const QString& name) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setText(0, name);
    const QList<QIcon>& pictures = programPictures();
    // The icon is set only when the picture list holds that index.
    if (kKeyPicture < pictures.size()) item->setIcon(0, pictures[kKeyPicture]);
    addPlaceholders(item);
    return item;
}

QString CSelBDR::keyPath(const QTreeWidgetItem* item) {
    QStringList parts;
    // Walks up to the root, prepending each text: "Root", "A", "B" give "Root\\A\\B".
    for (; item; item = item->parent()) parts.prepend(item->text(0));
    return parts.join('\\');
}

QTreeWidgetItem* CSelBDR::itemOfPath(const QString& path) const {
    // Matching is exact and case-sensitive and takes the first equal child; a missing part gives
    // null.
    const QStringList parts = path.split('\\');
    QTreeWidgetItem* item = nullptr;
    for (const QString& part : parts) {
        QTreeWidgetItem* next = nullptr;
        const int count = item ? item->childCount() : tree_->topLevelItemCount();
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem* child = item ? item->child(i) : tree_->topLevelItem(i);
            if (child->text(0) == part) next = child;
        }
        if (!next) return nullptr;
        item = next;
    }
    return item;
}

void CSelBDR::removeChildren(QTreeWidgetItem* item) {
    // Keys below it that were remembered go from the list with their items.
    std::erase_if(loaded_, [item](const QTreeWidgetItem* key) {
        for (const QTreeWidgetItem* up = key->parent(); up; up = up->parent())
            if (up == item) return true;
        return false;
    });
    qDeleteAll(item->takeChildren());
}

void CSelBDR::expand(QTreeWidgetItem* item) {
    // A key already read only shows its existing children again.
    if (std::find(loaded_.begin(), loaded_.end(), item) != loaded_.end()) return;
    // Past 500 remembered keys a key is read again at its next expansion.
    if (static_cast<int>(loaded_.size()) < kMaxLoaded) loaded_.push_back(item);
    removeChildren(item);
    const QString path = keyPath(item);
    ++readsStarted_;
    if (!waitCursor_) {
        waitCursor_ = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // The worker gets copies of path and computer and never touches tree items. Its result carries
    // the path so that showSubKeys can find the item again.
    const bool queued = calls_->call([this, path, registry = &registry_, computer = computer_] {
        bool cut = false;
        std::vector<std::string> names = platform::readSubKeyNames(*registry, computer, path.toStdString(),
                                                                   platform::kMostShownSubKeys, &cut);
        return [this, path, names = std::move(names), cut] { showSubKeys(path, names, cut); };
    });
    // A call that was not queued ends the wait at once; the key is then left without children,
    // since its placeholders are already gone.
    if (!queued && waitCursor_) {
        waitCursor_ = false;
        QApplication::restoreOverrideCursor();
    }
}

void CSelBDR::showSubKeys(const QString& path, const std::vector<std::string>& names, bool cut) {
    QTreeWidgetItem* item = itemOfPath(path);
    // The key's item is gone, so the result is dropped.
    if (!item) return;
    removeChildren(item);  // a second read of the same key replaces the first
    // Sorted by name as the registry compares names: without regard to case.
    QStringList sorted;
    for (const std::string& name : names) sorted << QString::fromStdString(name);
    // Stable and case-insensitive: "b", "A", "a" gives "A", "a", "b".
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (const QString& name : sorted) addKey(item, name);
    // The keys read stay shown; the user learns that they are not all of them.
    if (cut) Messages::information(this, subKeysCutText(path, names.size()));
}

void CSelBDR::selectionChanged() {
    const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
    path_->setText(selected.isEmpty() ? QString() : keyPath(selected.first()));
    // Select is enabled by the first selection; an emptied selection clears the path but leaves
    // the button as it is, and choose() then does nothing.
    if (!path_->text().isEmpty()) select_->setEnabled(true);
}

void CSelBDR::choose() {
    const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
    if (selected.isEmpty()) return;
    // The first selected item's path becomes the result read by resultPath().
    result_ = keyPath(selected.first());
    accept();
}

std::optional<QString> browseRegistryKey(const WorkspaceContext& context, QWidget* parent) {
    if (!context.platform || !context.jobs) return std::nullopt;
    const QString caption = QString::fromStdString(mainString(kCaptionFormat))
                                .replace("%s", QString::fromStdString(context.localComputerName));
    // An empty computer selects this computer's registry.
    CSelBDR browser(context.platform->registry(), *context.jobs, QString(), caption, parent);
    if (browser.exec() != QDialog::Accepted) return std::nullopt;
    return browser.resultPath();
}

}  // namespace calimor
