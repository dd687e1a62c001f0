/*
 * Shows one computer's registry keys as a tree that is filled as it is opened, so the user can
 * pick a key path. Each key item starts with one empty placeholder child, which gives it an expand
 * arrow. The first expansion marks the item as read, replaces the placeholder with the sub-key
 * names read through the worker, and adds each name the same way. A computer string naming this
 * computer becomes empty before it is used, and readSubKeyNames receives that value. Select stores
 * the current item's path and accepts.
 */
#include "regedit/dialog_parcourir_bdr.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/registry_browse.h"
#include "regedit/reg_messages.h"
#include "regedit/registry_session.h"
#include "regedit/registry_walk.h"
#include "regedit/registry_worker.h"
#include "regedit/rovane_strings.h"

namespace calimor::regedit {
namespace {

// Without this flag a second expansion would read again and add the sub-keys a second time.
constexpr int kReadRole = Qt::UserRole + 1;  // the key's sub-keys have been read

}  // namespace

CDialogParcourirBdr::CDialogParcourirBdr(platform::Registry& registry, const std::string& hostName,
                                         const QString& computer, const QString& title, QWidget* parent)
    : QDialog(parent), registry_(registry) {
    setObjectName(QStringLiteral("CDialogParcourirBdr"));
    setWindowTitle(title);
    setSizeGripEnabled(true);
    const std::string name = computer.toStdString();
    const bool local = isLocalComputer(name, hostName);
    computer_ = local ? std::string() : name;
    worker_ = std::make_unique<RegistryWorker>();

    path_ = new QLabel;
    path_->setObjectName(QStringLiteral("keyPath"));
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    tree_ = new QTreeWidget;
    tree_->setObjectName(QStringLiteral("keyTree"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    select_ = new QPushButton(rs(1101));
    select_->setObjectName(QStringLiteral("selectButton"));
    select_->setDefault(true);
    auto* close = new QPushButton(rs(1113));
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(select_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(path_);
    layout->addWidget(tree_, 1);
    layout->addLayout(buttons);
    resize(340, 400);

    // browsedRootNames gives a different set of roots for this computer and for another one.
    for (const std::string& root : platform::browsedRootNames(local)) addKey(nullptr, QString::fromStdString(root));

    connect(tree_, &QTreeWidget::itemExpanded, this, &CDialogParcourirBdr::expanded);
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        path_->setText(item ? pathOf(item) : QString());
    });
    connect(select_, &QPushButton::clicked, this, &CDialogParcourirBdr::choose);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

CDialogParcourirBdr::~CDialogParcourirBdr() = default;

QString CDialogParcourirBdr::pathOf(const QTreeWidgetItem* item) {
    QStringList parts;
    // For example, Software under HKEY_LOCAL_MACHINE gives HKEY_LOCAL_MACHINE\Software; a null
    // item gives an empty string.
    for (; item; item = item->parent()) parts.prepend(item->text(0));
    return parts.join(QLatin1Char('\\'));
}

QTreeWidgetItem* CDialogParcourirBdr::addKey(QTreeWidgetItem* parent, const QString& name) {
    auto* item = new QTreeWidgetItem(QStringList{name});
    item->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_DirIcon));
    // The empty child only makes the item expandable; expanded removes it before reading.
    item->addChild(new QTreeWidgetItem);  // unread
    if (parent)
        parent->addChild(item);
    else
        tree_->addTopLevelItem(item);
    return item;
}

void CDialogParcourirBdr::expanded(QTreeWidgetItem* item) {
    if (item->data(0, kReadRole).toBool()) return;
    // The flag is set before reading, so a key that proves to have no sub-keys is not read again
    // and stays with no children.
    item->setData(0, kReadRole, true);
    // takeChildren detaches the placeholder and qDeleteAll frees it.
    qDeleteAll(item->takeChildren());
    const std::string path = pathOf(item).toStdString();
    bool cut = false;
    // run returns the names, so the read has finished before the locals path and cut, captured by
    // reference, go out of scope.
    const std::vector<std::string> names = worker_->run([this, &path, &cut] {
        // The read is limited to RegistrySession::kItemLimit names, and cut reports whether the
        // list was cut.
        return platform::readSubKeyNames(registry_, computer_, path, RegistrySession::kItemLimit, &cut);
    });
    for (const std::string& name : names) addKey(item, QString::fromStdString(name));
    // The keys read stay shown; the user learns that they are not all of them.
    if (cut)
        RegMessages::information(this, rformat(rstr::SubKeysCut, {QString::fromStdString(path),
                                                                  QString::number(names.size())}));
}

void CDialogParcourirBdr::choose() {
    QTreeWidgetItem* item = tree_->currentItem();
    // An item can be current without being selected; in that case Select does nothing.
    if (!item || !item->isSelected()) return;
    selected_ = pathOf(item);
    accept();
}

}  // namespace calimor::regedit
