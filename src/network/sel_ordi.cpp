/*
 * Runs a modal dialog in which a list of computers is built on the left from typed names, IPv4
 * address ranges or picks from a domain's computers on the right, and handed back on OK. Network
 * reads go through WorkerCalls: the domain names and the registry's primary domain, then a
 * domain's browse list and its controller's accounts. Each worker closure returns a reply closure
 * that fills the widgets. A reading counter drops stale replies, and one wait cursor lives until
 * the calls go idle. While a ListFiller adds a range, every control but Cancel is locked until its
 * finished signal; selections can also be loaded from and saved to STA files.
 */
#include "network/sel_ordi.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QValidator>
#include <QVBoxLayout>
#include <unordered_set>

#include "engine/target_resolution.h"
#include "platform/computer_list.h"
#include "network/computer_choice.h"
#include "network/list_filler.h"
#include "network/worker_calls.h"
#include "platform/platform.h"
#include "resources/main_strings.h"
#include "workspace/file_dialogs.h"
#include "workspace/messages.h"
#include "workspace/wait_cursor.h"

namespace calimor {
namespace {

using namespace platform;

constexpr int kSelectionText = 35;   // the action's title and its OS list
// Used in place of kSelectionText when no action title is given.
constexpr int kDefaultSelectionText = 50;
// Key under the local machine hive from which readPrimaryDomain takes the CachePrimaryDomain
// value.
constexpr const char* kWinLogonKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\WinLogon";
// Blocks of the domain controller's computer accounts.
constexpr std::uint32_t kAccountsPerCall = 5;
// Both block values are passed unchanged to every queryDisplayInformation call of
// readControllerAccounts.
constexpr std::uint32_t kAccountsBlockLength = 1024;
// A controller that keeps answering is asked no further than this many accounts.
constexpr std::uint32_t kMostAccounts = 100000;

// Looks a text up by number in the main strings; the numbers come from the str constants or are
// written inline.
QString text(int number) { return QString::fromStdString(mainString(number)); }

const QString& alreadySelectedText() {
    // Function-local static, so the returned reference stays valid after the call.
    static const QString t = QStringLiteral("Workstation already selected!");
    return t;
}

const QString& noComputerText() {
    static const QString t = QStringLiteral("You must select at least one computer.");
    return t;
}

// "%s" of `pattern` replaced by the arguments in turn.
QString formatted(const QString& pattern, const QStringList& arguments) {
    QString out;
    qsizetype next = 0;
    // Walks the pattern once: each "%s" takes the next argument, a "%s" with no argument left is
    // dropped, and any other "%" is copied. "%s on %s" with {"Scan", "NT"} gives "Scan on NT", and
    // "%d%s" with {} gives "%d".
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('%') && i + 1 < pattern.size() && pattern[i + 1] == QLatin1Char('s')) {
            if (next < arguments.size()) out += arguments[next++];
            // Skips the "s" so it is not copied after the argument.
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

QString trimmedBlanks(const QString& value) {
    // Strips only spaces and tabs at both ends, unlike QString::trimmed, which also removes line
    // breaks; "  PC1\t" gives "PC1", and an all-blank value gives an empty string.
    qsizetype from = 0, to = value.size();
    while (from < to && (value[from] == QLatin1Char(' ') || value[from] == QLatin1Char('\t'))) ++from;
    while (to > from && (value[to - 1] == QLatin1Char(' ') || value[to - 1] == QLatin1Char('\t'))) --to;
    return value.mid(from, to - from);
}

// A computer name field: what is typed is upper case, as NetBIOS names are.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        // Rewrites the text in place and accepts whatever it holds, so typed or pasted "pc-a"
        // shows as "PC-A"; name checks are left to addName.
        input = input.toUpper();
        return Acceptable;
    }
};

QPushButton* makeButton(const QString& label, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    button->setObjectName(name);
    // Without auto-default a focused button does not become the one Enter presses; Enter in the
    // fields is handled by eventFilter.
    button->setAutoDefault(false);
    return button;
}

QListWidget* makeList(const QString& name, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    // Shift and Ctrl can pick many entries, which the move and remove commands handle as a batch.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Right clicks emit customContextMenuRequested, which buildControls connects to availableMenu
    // or selectedMenu.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setIconSize(QSize(16, 16));
    list->setUniformItemSizes(true);
    return list;
}

// Account entries get the network drive icon, every other picture number the computer icon.
QIcon pictureOf(int picture) {
    return QApplication::style()->standardIcon(picture == CSelOrdi::kAccountPicture
                                                   ? QStyle::SP_DriveNetIcon
                                                   : QStyle::SP_ComputerIcon);
}

}  // namespace

CSelOrdi::CSelOrdi(Platform& platform, engine::JobQueue& jobs, std::string configFolder,
                   const QString& computerList, const QString& actionTitle, const QString& actionOsList,
                   QWidget* parent, bool saveDefault)
    : QDialog(parent),
      platform_(platform),
      calls_(new WorkerCalls(jobs, this)),
      configFolder_(std::move(configFolder)),
      computerList_(computerList.toUpper()),
      actionTitle_(actionTitle),
      actionOsList_(actionOsList),
      saveDefault_(saveDefault) {
    setObjectName(QStringLiteral("CSelOrdi"));
    setWindowTitle(QStringLiteral("Selection of servers and workstations"));
    // Every control pointer is null until this call, so it must come before any use of a control.
    buildControls();

    // 1. Buttons and the radio.
    moveButton_->setEnabled(false);
    removeButton_->setEnabled(false);
    addRangeButton_->setEnabled(false);
    namesRadio_->setChecked(true);
    updateRadios();

    // 2. Domains, with the local computer's primary domain chosen, then the available
    // computers of that domain (4.): read on a worker, they come in the replies.
    connect(calls_, &WorkerCalls::idle, this, [this] { wait_.reset(); });
    // The cursor made by startWaiting is dropped once calls_ reports idle. fillDomains starts the
    // first read, and its reply starts the read of the available computers.
    fillDomains();

    // 3. The list to start from.
    saveButton_->setEnabled(false);
    if (!computerList_.isEmpty()) {
        // Pieces are split at commas, trimmed of blanks and skipped when empty: "pc1, ,pc2"
        // arrives as "PC1, ,PC2" and gives PC1 and PC2.
        for (const QString& name : computerList_.split(QLatin1Char(','))) {
            const QString trimmed = trimmedBlanks(name);
            if (!trimmed.isEmpty()) addEntry(selected_, trimmed, kBrowsePicture);
        }
        saveButton_->setEnabled(true);
    }

    // 5. What the selection is for.
    if (!actionTitle_.isEmpty()) {
        // The title and the OS list fill the main string's "%s" marks in that order.
        information_->setText(formatted(text(kSelectionText), {actionTitle_, actionOsList_}));
        // The OS filter is offered only when the action's list differs from the all-versions text.
        osFilter_->setVisible(actionOsList_ != text(str::AllVersions));
    } else {
        information_->setText(text(kDefaultSelectionText));
        osFilter_->setVisible(false);
    }

    // Each choice of domain starts a new reading; showDomains blocks this signal while it fills
    // the combo.
    connect(domains_, &QComboBox::currentIndexChanged, this, [this] { fillAvailable(); });
    // A range still being added when the dialog closes is left where it is.
    // A reading still under way is not waited for: its reply is dropped with the dialog.
    connect(this, &QDialog::finished, this, [this] {
        if (rangeFiller_) rangeFiller_->stop();
        wait_.reset();
    });
    // The list always shows what the filter box says.
    connect(osFilter_, &QCheckBox::toggled, this, [this] { fillAvailable(); });
}

CSelOrdi::~CSelOrdi() = default;

// Lays out three columns over an information box and the OK/Cancel row, then wires every signal.
void CSelOrdi::buildControls() {
    auto* top = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    top->addLayout(columns);

    // Left: names, ranges and the selected computers.
    auto* left = new QGridLayout;
    // The two side columns share the spare width through stretch 1; the middle one keeps its
    // buttons' width.
    columns->addLayout(left, 1);
    namesRadio_ = new QRadioButton(QStringLiteral("Computers:"), this);
    namesRadio_->setObjectName(QStringLiteral("radio6006"));
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName(QStringLiteral("edit6023"));
    nameEdit_->setMaxLength(100);
    nameEdit_->setValidator(new UpperCaseValidator(nameEdit_));
    addNameButton_ = makeButton(QStringLiteral("&Add"), QStringLiteral("button1009"), this);
    rangeRadio_ = new QRadioButton(QStringLiteral("IP address range:"), this);
    rangeRadio_->setObjectName(QStringLiteral("radio6008"));
    rangeStart_ = new QLineEdit(this);
    rangeStart_->setObjectName(QStringLiteral("address1171"));
    rangeEnd_ = new QLineEdit(this);
    rangeEnd_->setObjectName(QStringLiteral("address1172"));
    addRangeButton_ = makeButton(QStringLiteral("A&dd"), QStringLiteral("button1012"), this);
    // The group keeps the two radios exclusive; updateRadios then enables only the checked one's
    // fields.
    auto* radios = new QButtonGroup(this);
    radios->addButton(namesRadio_);
    radios->addButton(rangeRadio_);
    left->addWidget(namesRadio_, 0, 0, 1, 3);
    left->addWidget(nameEdit_, 1, 0, 1, 2);
    left->addWidget(addNameButton_, 1, 2);
    left->addWidget(rangeRadio_, 2, 0, 1, 3);
    left->addWidget(rangeStart_, 3, 0);
    left->addWidget(rangeEnd_, 3, 1);
    left->addWidget(addRangeButton_, 3, 2);
    left->addWidget(new QLabel(QStringLiteral("Selected computers:"), this), 4, 0, 1, 3);
    selected_ = makeList(QStringLiteral("list1006"), this);
    left->addWidget(selected_, 5, 0, 1, 3);

    // Middle: moving, loading and saving.
    auto* middle = new QVBoxLayout;
    columns->addLayout(middle);
    // Stretches above and below center the four buttons vertically.
    middle->addStretch();
    QStyle* style = this->style();
    moveButton_ = makeButton(QString(), QStringLiteral("button6021"), this);
    // The arrows point the way entries go: left into the selected list, right out of it.
    moveButton_->setIcon(style->standardIcon(QStyle::SP_ArrowLeft));
    moveButton_->setToolTip(QStringLiteral("Add"));
    removeButton_ = makeButton(QString(), QStringLiteral("button1011"), this);
    removeButton_->setIcon(style->standardIcon(QStyle::SP_ArrowRight));
    removeButton_->setToolTip(QStringLiteral("Remove"));
    loadButton_ = makeButton(QString(), QStringLiteral("button1010"), this);
    loadButton_->setIcon(style->standardIcon(QStyle::SP_DialogOpenButton));
    loadButton_->setToolTip(text(302));
    saveButton_ = makeButton(QString(), QStringLiteral("button1015"), this);
    saveButton_->setIcon(style->standardIcon(QStyle::SP_DialogSaveButton));
    saveButton_->setToolTip(QStringLiteral("Save the selection of computers"));
    for (QPushButton* b : {moveButton_, removeButton_, loadButton_, saveButton_}) middle->addWidget(b);
    middle->addStretch();

    // Right: the domain and its computers.
    auto* right = new QVBoxLayout;
    columns->addLayout(right, 1);
    domains_ = new QComboBox(this);
    domains_->setObjectName(QStringLiteral("combo6031"));
    right->addWidget(domains_);
    available_ = makeList(QStringLiteral("list1004"), this);
    right->addWidget(available_);
    osFilter_ = new QCheckBox(QStringLiteral("Filter by OS managed by the action"), this);
    osFilter_->setObjectName(QStringLiteral("check6043"));
    right->addWidget(osFilter_);

    auto* group = new QGroupBox(QStringLiteral("Informations :"), this);
    auto* groupLayout = new QVBoxLayout(group);
    information_ = new QLabel(group);
    information_->setObjectName(QStringLiteral("text6042"));
    information_->setWordWrap(true);
    groupLayout->addWidget(information_);
    top->addWidget(group);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Kept so setAddingRange can disable OK while a range is added.
    okButton_ = buttons->button(QDialogButtonBox::Ok);
    okButton_->setText(QStringLiteral("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
    top->addWidget(buttons);
    // Routes Ok to the overridden accept, which checks the list before closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &CSelOrdi::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSelOrdi::reject);

    connect(namesRadio_, &QRadioButton::toggled, this, [this] { updateRadios(); });
    connect(addNameButton_, &QPushButton::clicked, this, &CSelOrdi::addName);
    // Enter in a field adds what was typed instead of closing the dialog.
    for (QLineEdit* field : {nameEdit_, rangeStart_, rangeEnd_}) field->installEventFilter(this);
    connect(addRangeButton_, &QPushButton::clicked, this, &CSelOrdi::addRange);
    connect(moveButton_, &QPushButton::clicked, this, [this] { moveToSelected(false); });
    connect(removeButton_, &QPushButton::clicked, this, &CSelOrdi::removeFromSelected);
    connect(loadButton_, &QPushButton::clicked, this, &CSelOrdi::loadList);
    connect(saveButton_, &QPushButton::clicked, this, &CSelOrdi::saveList);
    // A double-click moves only the first selected entry in list order; the arrow button moves all
    // of them.
    connect(available_, &QListWidget::itemDoubleClicked, this, [this] { moveToSelected(true); });
    connect(selected_, &QListWidget::itemDoubleClicked, this, &CSelOrdi::removeFromSelected);
    // The arrows stay enabled only while their source list has a selection.
    connect(available_, &QListWidget::itemSelectionChanged, this, &CSelOrdi::updateMoveButtons);
    connect(selected_, &QListWidget::itemSelectionChanged, this, &CSelOrdi::updateMoveButtons);
    connect(available_, &QListWidget::customContextMenuRequested, this, &CSelOrdi::availableMenu);
    connect(selected_, &QListWidget::customContextMenuRequested, this, &CSelOrdi::selectedMenu);
}

bool CSelOrdi::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter in the name field or a range field runs the add and is consumed by returning true,
        // so it never reaches the dialog's default button; other keys and objects go to the base
        // filter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == nameEdit_) {
                addName();
                return true;
            }
            if (watched == rangeStart_ || watched == rangeEnd_) {
                addRange();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- Lists -----------------------------------------------------------------------------------

QListWidgetItem* CSelOrdi::addEntry(QListWidget* list, const QString& name, int picture) {
    // The item is created straight in the list, with the picture number under Qt::UserRole, so a
    // moved item keeps its icon and kind.
    auto* item = new QListWidgetItem(pictureOf(picture), name, list);
    item->setData(Qt::UserRole, picture);
    return item;
}

QStringList CSelOrdi::selectedComputers() const {
    QStringList names;
    for (int i = 0; i < selected_->count(); ++i) names << selected_->item(i)->text();
    return names;
}

QStringList CSelOrdi::availableComputers() const {
    QStringList names;
    for (int i = 0; i < available_->count(); ++i) names << available_->item(i)->text();
    return names;
}

bool CSelOrdi::isSelected(const QString& name) const {
    // Exact, case-sensitive comparison: "pc1" does not match "PC1". The name field's validator
    // upper-cases what is typed.
    for (int i = 0; i < selected_->count(); ++i)
        if (selected_->item(i)->text() == name) return true;
    return false;
}

std::vector<std::string> CSelOrdi::selectedNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < selected_->count(); ++i) {
        const QString name = selected_->item(i)->text();
        // Empty entries are left out, so OK and Save see only named computers.
        if (!name.isEmpty()) names.push_back(name.toStdString());
    }
    return names;
}

void CSelOrdi::updateRadios() {
    // addName and addRange check the radio themselves too, since eventFilter calls them directly.
    const bool names = namesRadio_->isChecked();
    nameEdit_->setEnabled(names);
    addNameButton_->setEnabled(names);
    rangeStart_->setEnabled(!names);
    rangeEnd_->setEnabled(!names);
    addRangeButton_->setEnabled(!names);
}

void CSelOrdi::updateMoveButtons() {
    moveButton_->setEnabled(!available_->selectedItems().isEmpty());
    removeButton_->setEnabled(!selected_->selectedItems().isEmpty());
}

// --- The network -----------------------------------------------------------------------------

// What the worker reads of a domain: its browse list, its controller (if any) and the
// controller's computer accounts, in the order they came.
struct CSelOrdi::DomainComputers {
    // Stays Success when no read is made; replies test it together with browsed.
    int browseResult = err::Success;
    std::vector<ServerInfo101> browsed;
    // Empty when the browse list was empty or getDcName failed; no accounts are read then.
    std::string controller;
    std::vector<NetDisplayMachine> accounts;
    bool accountsCut = false;  // the controller kept answering past the most accounts asked for
};

namespace {

// The local computer's primary domain, as its last logon kept it; empty when not known.
std::string readPrimaryDomain(Registry& registry) {
    // Every failure returns empty too, and showDomains then falls back to the first domain.
    std::string primary;
    HKey machine = HKeyNone, key = HKeyNone;
    if (registry.connectRegistry({}, HKeyLocalMachine, &machine) != err::Success) return primary;
    if (registry.openKey(machine, kWinLogonKey, reg::KeyRead, &key) == err::Success) {
        std::uint32_t type = 0, size = 0;
        // The first query passes no buffer to learn type and size; only string values of 1 to 4096
        // bytes are then fetched.
        if (registry.queryValue(key, "CachePrimaryDomain", &type, nullptr, &size) == err::Success &&
            (type == reg::Sz || type == reg::ExpandSz) && size > 0 && size <= 4096) {
            std::vector<std::uint8_t> data(size);
            if (registry.queryValue(key, "CachePrimaryDomain", &type, data.data(), &size) == err::Success) {
                // The copy is cut at the first NUL, so stored bytes "CORP\0" give "CORP".
                primary.assign(reinterpret_cast<const char*>(data.data()), std::min<std::size_t>(size, data.size()));
                primary = primary.substr(0, primary.find('\0'));
            }
        }
        // Keys close in reverse order of opening; the machine handle is closed even when the key
        // could not be opened.
        registry.closeKey(key);
    }
    registry.closeKey(machine);
    return primary;
}

// The controller's computer accounts, block after block, up to the first error.
void readControllerAccounts(NetworkManagement& network, const std::string& controller,
                            std::vector<NetDisplayMachine>* accounts, bool* cut) {
    // Starts at 0 and carries each block's last nextIndex into the next call.
    std::uint32_t index = 0;
    while (true) {
        std::vector<NetDisplayMachine> block;
        const int rc = network.queryDisplayInformation(controller, 2, index, kAccountsPerCall,
                                                       kAccountsBlockLength, &block);
        // Blocks read before a failing call stay in accounts.
        if (rc != err::Success && rc != err::MoreData) return;
        accounts->insert(accounts->end(), block.begin(), block.end());
        // A block that does not move the index on would be asked for again and again.
        if (rc != err::MoreData || block.empty() || block.back().nextIndex <= index) return;
        index = block.back().nextIndex;
        // A block ending at nextIndex 100003 stops here with cut set, keeping every account read
        // so far.
        if (index >= kMostAccounts) {
            *cut = true;
            return;
        }
    }
}

}  // namespace

void CSelOrdi::startWaiting() {
    // One WaitCursor at a time, however many reads are pending.
    if (!wait_) wait_ = std::make_unique<WaitCursor>();
}

// Counted by calls_, so stale readings whose replies will be dropped count as well.
int CSelOrdi::pendingCalls() const { return calls_->pending(); }

void CSelOrdi::fillDomains() {
    Platform* platform = &platform_;
    startWaiting();
    // The worker closure reads the domains and the primary domain; the closure it returns is the
    // reply that fills the combo.
    calls_->call([this, platform] {
        std::vector<std::string> domains = browseListDomains(platform->network());
        std::string primary = readPrimaryDomain(platform->registry());
        return [this, domains = std::move(domains), primary = std::move(primary)] {
            showDomains(domains, primary);
        };
    });
}

void CSelOrdi::showDomains(const std::vector<std::string>& domains, const std::string& primary) {
    {
        // Blocking stops each addItem and setCurrentIndex from starting a reading of its own; a
        // single fillAvailable follows.
        const QSignalBlocker quiet(domains_);
        for (const std::string& domain : domains) domains_->addItem(QString::fromStdString(domain));
        // Qt::MatchFixedString ignores case, so primary "corp" finds "CORP"; an empty or unlisted
        // primary falls back to index 0, and an empty combo stays at -1.
        const int index = primary.empty() ? -1
                                          : domains_->findText(QString::fromStdString(primary),
                                                               Qt::MatchFixedString);
        domains_->setCurrentIndex(index >= 0 ? index : (domains_->count() > 0 ? 0 : -1));
    }
    fillAvailable();
}

void CSelOrdi::fillAvailable() {
    // With no domain there is nothing to read, and the list is left as it was.
    if (domains_->count() == 0) return;
    // Picking domain A, then B, gives readings 1 and 2; reply 1 finds availableReading_ at 2 and
    // is dropped.
    const int reading = ++availableReading_;
    available_->clear();
    // Hidden until showAvailable fills it; showAvailable shows it again even when nothing was
    // read.
    available_->hide();
    // Clearing removes the list's selection, so the arrows are brought up to date.
    updateMoveButtons();

    Platform* platform = &platform_;
    // Copied now, so the worker does not touch the combo.
    const std::string domain = domains_->currentText().toStdString();
    startWaiting();
    calls_->call([this, platform, domain, reading] {
        NetworkManagement& network = platform->network();
        DomainComputers read;
        read.browseResult = network.serverEnum(101, sv::All, domain, &read.browsed);
        // The controller and its accounts are read only when the browse list came back Success or
        // MoreData and not empty.
        if ((read.browseResult == err::Success || read.browseResult == err::MoreData) && !read.browsed.empty()) {
            if (network.getDcName({}, domain, &read.controller) != err::Success) read.controller.clear();
            if (!read.controller.empty()) readControllerAccounts(network, read.controller, &read.accounts, &read.accountsCut);
        }
        return [this, read = std::move(read), reading] {
            // A newer reading (another domain, another filter) is on its way: this one is stale.
            if (reading == availableReading_) showAvailable(read);
        };
    });
}

void CSelOrdi::showAvailable(const DomainComputers& read) {
    const int rc = read.browseResult;
    if ((rc == err::Success || rc == err::MoreData) && !read.browsed.empty()) {
        const bool filter = osFilter_->isChecked();
        const std::string osList = actionOsList_.toStdString();
        std::string excluded;
        for (const ServerInfo101& entry : read.browsed) {
            if (!canBeComputerName(entry.name)) continue;
            const QString name = QString::fromStdString(entry.name);
            // Entries whose type lacks the sv::Nt bit are not offered; they are kept between
            // semicolons so showControllerAccounts skips them too.
            if (!(entry.type & sv::Nt)) {
                excluded += ';' + entry.name + ';';
                continue;
            }
            // With the filter checked, an entry stays only if engine::osListHolds accepts the OS
            // text built from its type and version.
            if (filter && !engine::osListHolds(osList, engine::osTextOf(entry.type, entry.versionMajor,
                                                                        entry.versionMinor)))
                continue;
            if (!isSelected(name)) addEntry(available_, name, kBrowsePicture);
        }
        if (!read.controller.empty()) showControllerAccounts(read, excluded);
    }
    // The network service stopped reading a list that had no end in sight.
    if (rc == err::MoreData) Messages::error(this, text(str::ComputerListCut));
    available_->show();
}

void CSelOrdi::showControllerAccounts(const DomainComputers& read, const std::string& excluded) {
    std::unordered_set<std::string> listed;
    // Names already shown from the browse list, so an account of the same computer is not listed
    // twice.
    for (int i = 0; i < available_->count(); ++i) listed.insert(available_->item(i)->text().toStdString());
    for (const NetDisplayMachine& account : read.accounts) {
        std::string name = account.name;
        if (!name.empty()) name.pop_back();  // the "$" of a computer account
        if (!canBeComputerName(name)) continue;
        const QString shown = QString::fromStdString(name);
        // The semicolons keep the search to whole names: with excluded ";PC1;", account "PC" looks
        // for ";PC;" and is kept.
        if (listed.count(name) || isSelected(shown) || excluded.find(';' + name + ';') != std::string::npos)
            continue;
        addEntry(available_, shown, kAccountPicture);
        // Inserted so a repeated account is shown only once.
        listed.insert(name);
    }
    // The accounts read before the ceiling stay listed; the message only tells that the list is
    // incomplete.
    if (read.accountsCut) Messages::error(this, text(str::ComputerListCut));
}

// --- Adding and removing ---------------------------------------------------------------------

void CSelOrdi::addName() {
    // Also reached from eventFilter, so the radio is checked here as well.
    if (!namesRadio_->isChecked()) return;
    const QString name = trimmedBlanks(nameEdit_->text());
    // An empty field adds nothing but still gets the focus back.
    if (!name.isEmpty()) {
        if (!canBeComputerName(name.toStdString())) {
            Messages::error(this, text(str::NotAComputerName).replace("%s", name));
        } else if (isSelected(name)) {
            Messages::error(this, alreadySelectedText());
        } else {
            addEntry(selected_, name, kBrowsePicture);
            saveButton_->setEnabled(true);
            nameEdit_->clear();
            // Reads the domain again so the new name drops out of the available list.
            fillAvailable();
        }
    }
    nameEdit_->setFocus();
}

// Checks both fields first: an invalid one is reported and selected for editing, start before end;
// an empty one ends silently; a count of zero or above kMaxAddressRange is reported with its
// numbers.
void CSelOrdi::addRange() {
    // A range being added takes no second one: a second click would add it twice.
    if (!rangeRadio_->isChecked() || addingRange()) return;
    const AddressField start = readAddressField(rangeStart_->text().toStdString());
    const AddressField end = readAddressField(rangeEnd_->text().toStdString());
    for (QLineEdit* field : {rangeStart_, rangeEnd_}) {
        const AddressField& read = field == rangeStart_ ? start : end;
        if (read.kind != AddressField::Kind::Invalid) continue;
        Messages::error(this, formatted(text(str::NotAnAddress), {field->text()}));
        field->setFocus();
        field->selectAll();
        return;
    }
    if (start.kind == AddressField::Kind::Empty || end.kind == AddressField::Kind::Empty) return;
    const std::uint64_t count = addressRangeCount(start.octets, end.octets);
    if (count == 0) {
        Messages::error(this, formatted(text(str::EmptyAddressRange), {rangeStart_->text().trimmed(),
                                                                         rangeEnd_->text().trimmed()}));
        rangeEnd_->setFocus();
        rangeEnd_->selectAll();
        return;
    }
    if (count > kMaxAddressRange) {
        Messages::error(this, formatted(text(str::AddressRangeTooLarge),
                                        {QString::number(count), QString::number(kMaxAddressRange)}));
        return;
    }
    // Owned by the dialog until its finished handler schedules it for deletion.
    rangeFiller_ = new ListFiller(selected_, addressRange(start.octets, end.octets),
                                  pictureOf(kBrowsePicture), kBrowsePicture, this);
    // Connected before start so a finish during start is still seen; deleteLater because the
    // filler is still emitting the signal.
    connect(rangeFiller_, &ListFiller::finished, this, [this] {
        rangeFiller_->deleteLater();
        rangeFiller_ = nullptr;
        setAddingRange(false);
    });
    // Locked before start, so an immediate finish unlocks afterwards instead of being undone by a
    // later lock.
    setAddingRange(true);
    rangeFiller_->start();  // may finish at once
}

bool CSelOrdi::addingRange() const { return rangeFiller_ != nullptr; }

void CSelOrdi::setAddingRange(bool adding) {
    // While a range goes into the selected list, nothing else may change or read that list but
    // Cancel: OK or Save would take a part of the range, Load would mix two lists.
    for (QWidget* control : std::initializer_list<QWidget*>{
             namesRadio_, rangeRadio_, nameEdit_, addNameButton_, rangeStart_, rangeEnd_,
             addRangeButton_, moveButton_, removeButton_, loadButton_, saveButton_, okButton_})
        control->setEnabled(!adding);
    if (adding) {
        // Set on the dialog itself, apart from the wait cursor of the network reads.
        setCursor(Qt::BusyCursor);
        return;
    }
    // Controls are not simply re-enabled: Save needs a non-empty list, and the radios and arrows
    // follow their own rules again.
    unsetCursor();
    saveButton_->setEnabled(selected_->count() > 0);
    updateRadios();
    updateMoveButtons();
}

// Items are gathered first and each row found again before takeItem, since taking an item shifts
// the rows after it.
void CSelOrdi::moveToSelected(bool firstOnly) {
    QList<QListWidgetItem*> items;
    for (int i = 0; i < available_->count(); ++i)
        if (available_->item(i)->isSelected()) items << available_->item(i);
    if (items.isEmpty()) return;
    if (firstOnly) items = items.mid(0, 1);
    for (QListWidgetItem* item : items) {
        const int row = available_->row(item);
        QListWidgetItem* taken = available_->takeItem(row);
        // The item itself moves with its icon and picture number; it is deselected so the move
        // leaves no selection in the selected list.
        selected_->addItem(taken);
        taken->setSelected(false);
    }
    saveButton_->setEnabled(true);
    updateMoveButtons();
}

void CSelOrdi::removeFromSelected() {
    QString last;
    bool removed = false;
    // Goes from the end so taking an item leaves the rows still to visit in place.
    for (int i = selected_->count() - 1; i >= 0; --i) {
        if (!selected_->item(i)->isSelected()) continue;
        QListWidgetItem* item = selected_->takeItem(i);
        if (!removed) last = item->text();  // the last one in list order
        removed = true;
        delete item;
    }
    if (!removed) return;
    // The last removed name is put in the name field.
    nameEdit_->setText(last);
    // A fresh reading lets removed computers appear in the available list again.
    fillAvailable();
    updateMoveButtons();
}

// --- Context menus ---------------------------------------------------------------------------

namespace {

// Selects the entry under the pointer unless it already is; returns whether there is one.
bool selectUnderPointer(QListWidget* list, const QPoint& pos) {
    QListWidgetItem* item = list->itemAt(pos);
    if (!item) return false;
    // A right click on an already selected entry keeps a multiple selection, so the command acts
    // on all of it.
    if (!item->isSelected()) {
        list->clearSelection();
        item->setSelected(true);
    }
    // NoUpdate moves the current item without touching the selection just set.
    list->setCurrentItem(item, QItemSelectionModel::NoUpdate);
    return true;
}

QAction* addMenuCommand(QMenu* menu, const QString& label, int command) {
    QAction* action = menu->addAction(label);
    // The command number is also the number in the object name of the matching button.
    action->setObjectName(QStringLiteral("command%1").arg(command));
    action->setData(command);
    return action;
}

// Shows a menu of one command at `pos` of the list; true when the command was chosen.
bool runOneCommandMenu(QWidget* parent, QListWidget* list, const QPoint& pos, const QString& label,
                       int command, bool enabled) {
    // On the stack; exec runs a nested event loop and returns when the menu closes.
    QMenu menu(parent);
    menu.setObjectName(QStringLiteral("menu122"));
    QAction* action = addMenuCommand(&menu, label, command);
    action->setEnabled(enabled);
    bool chosen = false;
    // The connection goes with the menu, before chosen goes out of scope.
    QObject::connect(action, &QAction::triggered, &menu, [&chosen] { chosen = true; });
    menu.exec(list->viewport()->mapToGlobal(pos));
    return chosen;
}

}  // namespace

void CSelOrdi::availableMenu(const QPoint& pos) {
    // The menu opens even over empty space, with Add disabled when nothing is selected.
    selectUnderPointer(available_, pos);
    // The menu's nested loop may delete the dialog; the QPointer is null then and the command is
    // skipped.
    QPointer<CSelOrdi> self(this);
    const bool chosen = runOneCommandMenu(this, available_, pos, QStringLiteral("&Add"), 6021,
                                          !available_->selectedItems().isEmpty());
    if (self && chosen) moveToSelected(false);
}

void CSelOrdi::selectedMenu(const QPoint& pos) {
    // No menu over empty space.
    if (!selectUnderPointer(selected_, pos)) return;
    QPointer<CSelOrdi> self(this);
    const bool chosen = runOneCommandMenu(this, selected_, pos, QStringLiteral("&Remove"), 1011, true);
    if (self && chosen) removeFromSelected();
}

// --- Files -----------------------------------------------------------------------------------

void CSelOrdi::loadList() {
    FileDialogs::Request request;
    request.caption = text(302);
    // Both cases of the suffix are offered.
    request.filter = QStringLiteral("STA (*.sta *.STA);;All files (*)");
    request.defaultSuffix = QStringLiteral("STA");
    const QString path = trimmedBlanks(FileDialogs::openFileName(this, request));
    if (path.isEmpty()) return;
    std::vector<std::string> names;
    bool cut = false;
    // A failed read leaves both lists untouched.
    if (!readStaForDialog(path.toStdString(), &names, &cut)) return;
    if (cut) Messages::error(this, staFileCutText(path));
    // The loaded names replace the whole selected list, and each is taken out of the available
    // list wherever it appears.
    selected_->clear();
    for (const std::string& name : names) {
        const QString shown = QString::fromStdString(name);
        addEntry(selected_, shown, kBrowsePicture);
        // Backwards, so deleting an entry does not skip the next row.
        for (int i = available_->count() - 1; i >= 0; --i)
            if (available_->item(i)->text() == shown) delete available_->takeItem(i);
    }
    updateMoveButtons();
}

void CSelOrdi::saveList() {
    const std::vector<std::string> names = selectedNames();
    // An empty selection is refused before any file dialog opens.
    if (names.empty()) {
        Messages::error(this, noComputerText());
        return;
    }
    FileDialogs::Request request;
    request.caption = QStringLiteral("Save the selection of computers");
    request.filter = QStringLiteral("STA (*.sta);;All files (*)");
    request.defaultSuffix = QStringLiteral("sta");
    const QString path = trimmedBlanks(FileDialogs::saveFileName(this, request));
    // Nothing is written when no path comes back.
    if (path.isEmpty()) return;
    if (!writeStaFile(path.toStdString(), names))
        Messages::error(this, formatted(text(str::FileNotWritten), {path}));
}

// --- OK --------------------------------------------------------------------------------------

void CSelOrdi::accept() {
    if (addingRange()) return;  // the list is not whole yet
    const std::vector<std::string> names = selectedNames();
    if (names.empty()) {
        Messages::error(this, noComputerText());
        return;
    }
    // Only here do these change, so before a successful OK computerList() holds the upper-cased
    // starting list and firstComputer() is empty.
    computerList_ = QString::fromStdString(joinComputerList(names));
    firstComputer_ = QString::fromStdString(names.front());
    // The list is taken for this run even when the default file cannot keep it; the user is
    // told that it will not be there at the next start.
    const std::string defaultFile = defaultComputerFile(configFolder_);
    if (saveDefault_ && !writeDefaultStaFile(defaultFile, names))
        Messages::error(this, formatted(text(str::FileNotWritten), {QString::fromStdString(defaultFile)}));
    QDialog::accept();
}

}  // namespace calimor
