/*
 * Implements the last definition page, which holds the registry key, the value name, the value
 * type and the data fields of the chosen action type. The page is set up once, but each time it is
 * shown it shows only the fields of the type chosen on the second page. On Finish it gathers every
 * field into a KeyPageInput and hands it to checkKeyPage, which refuses with a message number or
 * completes the shared definition. The states grid holds data and description pairs for the
 * list-selection type.
 */
#include "editor/page_action3.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "editor/property_sheet.h"
#include "resources/main_strings.h"
#include "workspace/action_cells.h"
#include "workspace/messages.h"
#include "workspace/workspace_grid.h"

namespace calimor {
namespace {

QString text(int number) { return QString::fromStdString(mainString(number)); }

constexpr int kHeader = 275;
constexpr int kEnabling = 295;
constexpr int kDisabling = 296;
constexpr int kMinimum = 297;
constexpr int kMaximum = 298;
constexpr int kTypeHelp[] = {313, 314, 315, 316};
constexpr int kSearchKey = 9504;
constexpr int kDecimalHint = 9505;
constexpr int kAddState = 9506;
constexpr int kDeleteStates = 9507;
// Index of REG_DWORD in kValueTypeNames, the only type that shows the decimal hint.
constexpr int kDwordItem = 1;
constexpr int kNoRouting = -1;  // the states grid routes no command

}  // namespace

CPageAction3::CPageAction3(CMyResizablePropertySheet& sheet)
    : sheet_(sheet),
      key_(new QLineEdit(this)),
      browse_(new QPushButton(text(kSearchKey), this)),
      valueName_(new QLineEdit(this)),
      valueType_(new QComboBox(this)),
      hint_(new QLabel(text(kDecimalHint), this)),
      dataLabel_(new QLabel(tr("Data:"), this)),
      firstLabel_(new QLabel(this)),
      secondLabel_(new QLabel(this)),
      enable_(new QLineEdit(this)),
      disable_(new QLineEdit(this)),
      minimum_(new QLineEdit(this)),
      maximum_(new QLineEdit(this)),
      states_(new WorkspaceGrid(kNoRouting, nullptr, this)),
      add_(new QPushButton(text(kAddState), this)),
      delete_(new QPushButton(text(kDeleteStates), this)),
      help_(new QLabel(this)) {
    setObjectName("CPageAction3");
    setTitle(text(kHeader));
    key_->setObjectName("key6066");
    key_->setMaxLength(kMaxKey);
    browse_->setObjectName("browse6021");
    valueName_->setObjectName("valueName1001");
    valueType_->setObjectName("valueType6028");
    for (const char* name : kValueTypeNames) valueType_->addItem(QString::fromLatin1(name));
    hint_->setObjectName("hint");
    dataLabel_->setObjectName("dataLabel");
    enable_->setObjectName("enable1002");
    disable_->setObjectName("disable1003");
    minimum_->setObjectName("minimum1004");
    maximum_->setObjectName("maximum1005");
    // Only digits can be typed into the bounds, and an empty field is still accepted here;
    // checkKeyPage refuses it on Finish.
    for (QLineEdit* field : {minimum_, maximum_})
        field->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), field));
    states_->setObjectName("grid241");
    states_->setColumns({{QStringLiteral("ID"), 0}, {tr("Data"), 170}, {tr("Description"), 170}});
    add_->setObjectName("add6022");
    delete_->setObjectName("delete6024");
    help_->setObjectName("help6023");
    help_->setWordWrap(true);
    help_->setFrameShape(QFrame::StyledPanel);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Registry key:"), this), 0, 0);
    grid->addWidget(key_, 0, 1);
    grid->addWidget(browse_, 0, 2);
    grid->addWidget(new QLabel(tr("Value name:"), this), 1, 0);
    grid->addWidget(valueName_, 1, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Value type:"), this), 2, 0);
    grid->addWidget(valueType_, 2, 1);
    grid->addWidget(hint_, 2, 2);
    grid->addWidget(dataLabel_, 3, 0);
    // The enabling and minimum fields share one grid cell, as do the disabling and maximum fields.
    // adaptToType keeps only one field of each pair visible.
    grid->addWidget(firstLabel_, 4, 0);
    grid->addWidget(enable_, 4, 1);
    grid->addWidget(minimum_, 4, 1);
    grid->addWidget(secondLabel_, 5, 0);
    grid->addWidget(disable_, 5, 1);
    grid->addWidget(maximum_, 5, 1);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(delete_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(states_, 1);
    layout->addLayout(buttons);
    layout->addStretch(0);
    layout->addWidget(help_);

    connect(valueType_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CPageAction3::showDecimalHint);
    connect(browse_, &QPushButton::clicked, this, &CPageAction3::browseKeys);
    connect(add_, &QPushButton::clicked, this, &CPageAction3::addState);
    connect(delete_, &QPushButton::clicked, this, &CPageAction3::deleteSelectedStates);
    // Sets the hint's visibility for the initial item before any index change is signalled.
    showDecimalHint();
}

void CPageAction3::initializePage() {
    // The page is made once, when first reached: its key preset follows the users chosen then.
    if (!initialised_) {
        initialised_ = true;
        firstInitialisation();
    }
    // Runs every time the page is shown, because the type may have been changed on the second page
    // since the last visit.
    adaptToType();
}

void CPageAction3::firstInitialisation() {
    const ActionDefinition& d = sheet_.definition();
    valueType_->setCurrentIndex(0);
    // Users scope AllUsers starts the key at HKEY_LOCAL_MACHINE; any other scope starts it at
    // HKEY_USERS.
    key_->setText(QString::fromLatin1(d.scope == AllUsers ? "HKEY_LOCAL_MACHINE" : "HKEY_USERS"));
    // Without a key browser the browse button stays disabled.
    browse_->setEnabled(static_cast<bool>(sheet_.keyBrowser()));
    if (!d.editing) return;
    key_->setText(QString::fromStdString(d.keyPath));
    valueType_->setCurrentIndex(valueTypeItem(d.valueType));
    valueName_->setText(QString::fromStdString(d.valueName));
    const QString first = QString::fromStdString(d.enableValue);
    const QString second = QString::fromStdString(d.disableValue);
    if (d.actionType == EnableDisable) {
        enable_->setText(first);
        disable_->setText(second);
    } else if (d.actionType == ControlledNumber) {
        minimum_->setText(first);
        maximum_->setText(second);
    } else if (d.actionType == ListSelection) {
        const QStringList data = listItems(d.enableValue);
        const QStringList descriptions = listItems(d.disableValue);
        // Data and descriptions are paired by position. Extra items in the longer list are
        // dropped.
        for (int i = 0; i < data.size() && i < descriptions.size(); ++i) addStateRow(data[i], descriptions[i]);
    }
}

void CPageAction3::adaptToType() {
    const int type = sheet_.definition().actionType;
    const bool pair = type == EnableDisable;
    const bool range = type == ControlledNumber;
    const bool list = type == ListSelection;
    // Types outside 1..4 keep the previous help text.
    if (type >= 1 && type <= 4) help_->setText(text(kTypeHelp[type - 1]));
    dataLabel_->setVisible(pair || range);
    firstLabel_->setVisible(pair || range);
    secondLabel_->setVisible(pair || range);
    // The labels read minimum and maximum for the number range, and enabling and disabling
    // otherwise. They are hidden for the list and free-data types.
    firstLabel_->setText(text(range ? kMinimum : kEnabling));
    secondLabel_->setText(text(range ? kMaximum : kDisabling));
    enable_->setVisible(pair);
    disable_->setVisible(pair);
    minimum_->setVisible(range);
    maximum_->setVisible(range);
    states_->setVisible(list);
    add_->setVisible(list);
    delete_->setVisible(list);
}

void CPageAction3::showDecimalHint() { hint_->setVisible(valueType_->currentIndex() == kDwordItem); }

void CPageAction3::browseKeys() {
    if (!sheet_.keyBrowser()) return;
    // An empty optional from the browser, as on cancel, leaves the key unchanged.
    if (const std::optional<QString> path = sheet_.keyBrowser()(this)) key_->setText(*path);
}

void CPageAction3::addStateRow(const QString& data, const QString& description) {
    // Each state row gets a new id from the counter, so ids stay unique after rows are deleted.
    const int row = states_->appendRow(nextStateRow_++);
    states_->setEditableText(row, StateData, data);
    states_->setEditableText(row, StateDescription, description);
}

void CPageAction3::addState() {
    addStateRow(QString(), QString());
    const int row = states_->rowCount() - 1;
    // Puts the cursor on the data cell of the new row so the user can type the value straight
    // away.
    states_->setCurrentIndex(states_->cells()->index(row, StateData));
    states_->setFocus();
}

void CPageAction3::deleteSelectedStates() {
    // The selection is read again after each removal because the remaining rows shift up.
    for (QList<int> rows = states_->selectedRows(); !rows.isEmpty(); rows = states_->selectedRows())
        states_->removeRowAt(rows.first());
}

// Every field is read whatever the type; checkKeyPage uses only those of the definition's
// actionType.
KeyPageInput CPageAction3::input() const {
    KeyPageInput in;
    in.keyPath = key_->text().toStdString();
    in.valueName = valueName_->text().toStdString();
    in.valueTypeItem = valueType_->currentIndex();
    in.enableValue = enable_->text().toStdString();
    in.disableValue = disable_->text().toStdString();
    in.minimum = minimum_->text().toStdString();
    in.maximum = maximum_->text().toStdString();
    for (int row = 0; row < states_->rowCount(); ++row)
        in.states.emplace_back(states_->text(row, StateData).toStdString(),
                               states_->text(row, StateDescription).toStdString());
    return in;
}

bool CPageAction3::validatePage() {
    // A nonzero result is the number of the message shown. Fields the checks wrote before refusing
    // stay in the definition.
    if (const int refusal = checkKeyPage(input(), &sheet_.definition())) {
        Messages::error(this, text(refusal));
        return false;
    }
    return true;
}

}  // namespace calimor
