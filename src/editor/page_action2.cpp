/*
 * Implements the second definition page, which holds the target systems, the users concerned and
 * the type of action. The check list of systems is built from an OS text and turned back into one:
 * "All" or the checked names joined by ",". Choosing a user kind or a type shows its help text. On
 * leaving, the page stores the OS text and the 1-based scope and type into the shared definition.
 */
#include "editor/page_action2.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "editor/property_sheet.h"
#include "resources/main_strings.h"
#include "workspace/grid_delegate.h"

namespace calimor {
namespace {

QString text(int number) { return QString::fromStdString(mainString(number)); }

constexpr int kHeader = 274;
constexpr int kHelp = 284;
constexpr int kSystems = 277;
// These string numbers fill the users box in order. Box item i stands for scope i + 1.
constexpr int kUsersItems[] = {str::AllUsersKind, str::LoggedUsersKind, str::AllAndLoggedUsers};
constexpr int kUsersHelp[] = {285, 286, 287};
constexpr int kTypeItems[] = {279, 280, 281, 282};
// Type help texts in the order of the type box's items, so item 0 shows 289.
constexpr int kTypeHelp[] = {289, 288, 290, 291};

}  // namespace

CMyExtGridCellCheckListComboBoxOS::CMyExtGridCellCheckListComboBoxOS(const QString& osText)
    : CMyExtGridCellCheckListComboBox(Rules::OperatingSystems) {
    // Each comma-separated part of string 277 becomes one check item. Item 0 is "All versions".
    const QStringList items = text(kSystems).split(',');
    const bool all = osText == QLatin1String("All");
    for (int i = 0; i < items.size(); ++i)
        // Matched without the item's leading space: "Windows XP, ..." written elsewhere names
        // Windows XP too.
        addItem(items[i], all ? i == 0 : osText.contains(items[i].trimmed()));
}

QString CMyExtGridCellCheckListComboBoxOS::osTextOf(const CMyExtGridCellCheckListComboBox& cell) {
    // A checked "All versions" wins over any other checked item.
    if (cell.isChecked(0)) return QStringLiteral("All");
    return cell.checkedTexts().join(',');
}

CPageAction2::CPageAction2(CMyResizablePropertySheet& sheet)
    : sheet_(sheet),
      os_(new CheckListComboEditor(this)),
      users_(new QComboBox(this)),
      type_(new QComboBox(this)),
      help_(new QLabel(text(kHelp), this)) {
    setObjectName("CPageAction2");
    setTitle(text(kHeader));
    os_->setObjectName("os241");
    users_->setObjectName("users6028");
    type_->setObjectName("type6029");
    help_->setObjectName("help6023");
    help_->setWordWrap(true);
    help_->setFrameShape(QFrame::StyledPanel);
    for (int number : kUsersItems) users_->addItem(text(number));
    for (int number : kTypeItems) type_->addItem(text(number));

    auto* form = new QFormLayout;
    form->addRow(tr("Operating systems:"), os_);
    form->addRow(tr("Users concerned:"), users_);
    form->addRow(tr("Type of action:"), type_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(help_);
    connect(users_, qOverload<int>(&QComboBox::currentIndexChanged), this, &CPageAction2::showUsersHelp);
    connect(type_, qOverload<int>(&QComboBox::currentIndexChanged), this, &CPageAction2::showTypeHelp);
}

void CPageAction2::initializePage() {
    // Set up once; returning to the page keeps the user's choices.
    if (initialised_) return;
    initialised_ = true;
    const ActionDefinition& d = sheet_.definition();
    os_->setCell(CMyExtGridCellCheckListComboBoxOS(d.editing ? QString::fromStdString(d.osText)
                                                             : QStringLiteral("All")));
    // The page's own help stays until the user chooses.
    const QSignalBlocker usersQuiet(users_), typeQuiet(type_);
    // Scopes 1..3 select items 0..2. A new action, or a scope outside that range, selects item 0.
    users_->setCurrentIndex(d.editing && d.scope >= 1 && d.scope <= 3 ? d.scope - 1 : 0);
    // Types 1..4 map the same way to items 0..3.
    type_->setCurrentIndex(d.editing && d.actionType >= 1 && d.actionType <= 4 ? d.actionType - 1 : 0);
}

void CPageAction2::showUsersHelp(int item) {
    // Indexes outside the help table leave the current text shown.
    if (item >= 0 && item < 3) help_->setText(text(kUsersHelp[item]));
}

void CPageAction2::showTypeHelp(int item) {
    if (item >= 0 && item < 4) help_->setText(text(kTypeHelp[item]));
}

bool CPageAction2::validatePage() {
    ActionDefinition& d = sheet_.definition();
    d.osText = CMyExtGridCellCheckListComboBoxOS::osTextOf(os_->cell()).toStdString();
    // Item indexes map back to 1-based numbers, so item 0 stores scope 1 and type 1.
    d.scope = users_->currentIndex() + 1;
    d.actionType = type_->currentIndex() + 1;
    return true;
}

}  // namespace calimor
