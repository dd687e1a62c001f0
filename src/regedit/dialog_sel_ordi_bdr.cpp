/*
 * Lets the user build a list of computers, which OK leaves in computerList_ as a comma-separated
 * string. Names come from typing, from an address range, from a saved STA file, or from the
 * available list. That list shows the computers of the domain chosen in the combo box, leaving out
 * names already selected. Network readings go through NetworkReader: each read does its work on a
 * thread and returns a reply closure that shows the result, and a counter drops replies for
 * outdated domain readings. Long lists enter the selected list through a Filler a block at a time,
 * and while it runs setFilling locks every control that could read or change that list.
 */
#include "regedit/dialog_sel_ordi_bdr.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "platform/computer_list.h"
#include "platform/names.h"
#include "platform/platform.h"
#include "platform/win32_types.h"
#include "regedit/domain_file.h"
#include "regedit/network_reader.h"
#include "regedit/reg_messages.h"
#include "regedit/rovane_strings.h"

namespace calimor::regedit {

using namespace platform;

namespace {

// The dialog's first (and smallest) client size; the controls' places are given for it.
constexpr QSize kBaseSize(560, 450);
// Lengths the dialog keeps: a typed name, a name moved or put back, a name of the result.
constexpr int kTypedLength = 100;
// A name moved between the lists, or put back into the name field, is cut to 99 characters, one
// fewer than a typed name may have. Each name that OK returns is cut to 255.
constexpr int kMovedLength = 99;
constexpr int kResultLength = 255;
// Entries that go into the selected list at each turn of the event loop.
constexpr int kFillBlock = 512;

// trimBlanks works on std::string, so the text makes a round trip through it. An all-blank value
// comes back empty, and callers treat that as nothing given.
QString trimmedBlanks(const QString& value) {
    const std::string text = value.toStdString();
    return QString::fromStdString(std::string(trimBlanks(text)));
}

QStringList textsOf(const QListWidget* list) {
    QStringList texts;
    texts.reserve(list->count());
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// autoDefault is off on every button, so Enter presses only the one made default: Add.
QPushButton* makeButton(const QString& label, int number, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    button->setObjectName(QStringLiteral("button%1").arg(number));
    button->setAutoDefault(false);
    return button;
}

// Several entries can be selected at once. Right clicks go to customContextMenuRequested, which
// the dialog connects to showMenu.
QListWidget* makeList(int number, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QStringLiteral("list%1").arg(number));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setUniformItemSizes(true);
    return list;
}

// Fifteen characters is the length of the longest dotted address: four three-digit parts and three
// dots. The validator admits only digits and dots, so a part above 255 or a wrong count of parts
// is left for readAddressField to report as invalid.
QLineEdit* makeAddressField(int number, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("address%1").arg(number));
    field->setMaxLength(15);
    static const QRegularExpression kAddressCharacters(QStringLiteral("[0-9.]*"));
    field->setValidator(new QRegularExpressionValidator(kAddressCharacters, field));
    return field;
}

// Only kControllerPicture gets the network drive icon; any other picture number gets the computer
// icon.
QIcon pictureIcon(int picture) {
    return QApplication::style()->standardIcon(picture == CDialogSelOrdiBdr::kControllerPicture
                                                   ? QStyle::SP_DriveNetIcon
                                                   : QStyle::SP_ComputerIcon);
}

// The key under which the lists compare names: without regard to case.
QString keyOf(const QString& name) { return name.toUpper(); }

}  // namespace

// Names going into the selected list a block at a time, so that a list of tens of thousands
// never stops the dialog painting or answering.
class CDialogSelOrdiBdr::Filler : public QObject {
public:
    // The filler keeps its own copy of the names. done runs once, after the last block.
    Filler(std::vector<std::string> names, QListWidget* list, std::function<void()> done)
        : names_(std::move(names)), list_(list), done_(std::move(done)) {}

    void start() { addBlock(); }

private:
    // Each call adds at most 512 names and, if some remain, queues itself with a zero timer so
    // that paint and input events run in between. With 1200 names, the blocks are 0 to 511, 512 to
    // 1023 and 1024 to 1199, and then done runs. The timer call is bound to the filler, so a call
    // still queued when the filler is destroyed never runs.
    void addBlock() {
        const std::size_t end = std::min(names_.size(), next_ + std::size_t(kFillBlock));
        QStringList block;
        block.reserve(qsizetype(end - next_));
        for (; next_ < end; ++next_) block << QString::fromStdString(names_[next_]);
        list_->addItems(block);
        if (next_ < names_.size()) {
            QTimer::singleShot(0, this, [this] { addBlock(); });
            return;
        }
        done_();  // may delete this filler: nothing follows
    }

    std::vector<std::string> names_;
    std::size_t next_ = 0;
    QPointer<QListWidget> list_;
    std::function<void()> done_;
};

// One reading of a domain's computers.
struct CDialogSelOrdiBdr::DomainComputers {
    std::vector<ServerInfo101> browsed;  // the browse list, when it could be read
    std::string server;                  // else the domain file's server or the controller
};

// reader_ is a child of the dialog. anchors_ starts from the base size that the control places are
// given for.
CDialogSelOrdiBdr::CDialogSelOrdiBdr(Platform& platform, const QString& appFolder, const QString& computerList,
                                     QWidget* parent)
    : QDialog(parent),
      platform_(platform),
      appFolder_(appFolder.toStdString()),
      computerList_(computerList),
      reader_(new NetworkReader(this)),
      anchors_(kBaseSize) {
    setObjectName(QStringLiteral("CDialogSelOrdiBdr"));
    setSizeGripEnabled(true);
    // 1. Icon, anchors, buttons and mode, title.
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    buildControls();
    moveButton_->setEnabled(false);
    removeButton_->setEnabled(false);
    nameRadio_->setChecked(true);
    setNameMode(true);
    setWindowTitle(rs(rstr::SelectComputersTitle));
    // startWaiting does nothing when already waiting, so a chain of readings keeps a single wait
    // cursor, which goes when the reader reports idle.
    connect(reader_, &NetworkReader::idle, this, [this] { stopWaiting(); });

    // 3. The load button shows, the save button only once the list has entries.
    loadButton_->show();
    saveButton_->hide();

    // 4. The list to start from, up to its first empty element. Names are taken as they
    // come; a blank one is no computer and is left out.
    QString rest = computerList_;
    // For example, "PC1, ,PC2,,PC3" gives PC1 and PC2. The blank element is skipped and the empty
    // one ends the loop, so PC3 is never read.
    bool added = false;
    while (!rest.isEmpty()) {
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        const QString element = comma < 0 ? rest : rest.left(comma);
        if (element.isEmpty()) break;
        const QString name = trimmedBlanks(element);
        if (!name.isEmpty()) {
            appendSelected(name);
            added = true;
        }
        if (comma < 0) break;
        rest = rest.mid(comma + 1);
    }
    // The save button shows only if at least one name went in.
    if (added) showSaveButton();

    // 2. and 5. The domains, then the computers of the first one: read on threads, they come
    // in the replies.
    fillDomains();
    // fillDomains has only queued a reading, so the combo box is still empty here. showDomains
    // later fills it with signals blocked and calls fillAvailable itself.
    connect(domains_, &QComboBox::currentIndexChanged, this, [this] { fillAvailable(); });
    // After OK or Cancel, closed_ keeps late replies from starting new readings, the filler is
    // destroyed together with any queued block, and the wait cursor goes.
    connect(this, &QDialog::finished, this, [this] {
        closed_ = true;
        filler_.reset();
        stopWaiting();
    });
}

// reader_ is deleted before the dialog's own teardown. A deleted child leaves its parent's child
// list, so it is not deleted twice. stopWaiting then pops any wait cursor still pushed.
CDialogSelOrdiBdr::~CDialogSelOrdiBdr() {
    delete reader_;  // replies still on their way are dropped
    stopWaiting();
}

void CDialogSelOrdiBdr::buildControls() {
    nameRadio_ = new QRadioButton(rs(rstr::ComputerRadio), this);
    nameRadio_->setObjectName(QStringLiteral("radio1021"));
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName(QStringLiteral("edit1005"));
    nameEdit_->setMaxLength(kTypedLength);
    // Typed letters become capitals where they stand.
    connect(nameEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text) return;
        const int cursor = nameEdit_->cursorPosition();
        nameEdit_->setText(upper);
        nameEdit_->setCursorPosition(cursor);
    });
    rangeRadio_ = new QRadioButton(rs(rstr::RangeRadio), this);
    rangeRadio_->setObjectName(QStringLiteral("radio1022"));
    auto* radios = new QButtonGroup(this);
    radios->addButton(nameRadio_);
    radios->addButton(rangeRadio_);
    rangeStart_ = makeAddressField(1171, this);
    rangeEnd_ = makeAddressField(1172, this);
    addButton_ = makeButton(rs(rstr::AddButton), 1009, this);
    addButton_->setDefault(true);
    selectedLabel_ = new QLabel(rs(rstr::SelectedComputersLabel), this);
    selectedLabel_->setObjectName(QStringLiteral("label5048"));
    selected_ = makeList(1006, this);
    domains_ = new QComboBox(this);
    domains_->setObjectName(QStringLiteral("combo1007"));
    available_ = makeList(1004, this);
    available_->setIconSize(QSize(16, 16));

    QStyle* style = this->style();
    moveButton_ = makeButton(QString(), 1008, this);
    moveButton_->setIcon(style->standardIcon(QStyle::SP_ArrowLeft));
    moveButton_->setToolTip(rs(kAddCommand));
    removeButton_ = makeButton(QString(), 1011, this);
    removeButton_->setIcon(style->standardIcon(QStyle::SP_ArrowRight));
    removeButton_->setToolTip(rs(kRemoveCommand));
    loadButton_ = makeButton(QString(), 1010, this);
    loadButton_->setIcon(style->standardIcon(QStyle::SP_DialogOpenButton));
    loadButton_->setToolTip(rs(rstr::LoadListTip));
    saveButton_ = makeButton(QString(), 1015, this);
    saveButton_->setIcon(style->standardIcon(QStyle::SP_DialogSaveButton));
    saveButton_->setToolTip(rs(rstr::SaveListTip));
    okButton_ = makeButton(rs(rstr::OkButton), 1, this);
    cancelButton_ = makeButton(rs(rstr::CancelButton), 2, this);

    // Places for the first size, and how each control follows the dialog's growth.
    const int same = DialogAnchors::kSameSize;
    anchors_.fix(nameRadio_, {10, 10, 240, 20});
    anchors_.fix(nameEdit_, {28, 34, 172, 24});
    anchors_.fix(addButton_, {206, 32, 74, 28});
    anchors_.fix(rangeRadio_, {10, 64, 240, 20});
    anchors_.fix(rangeStart_, {28, 88, 112, 24});
    anchors_.fix(rangeEnd_, {146, 88, 112, 24});
    anchors_.fix(selectedLabel_, {10, 122, 240, 18});
    anchors_.add(selected_, {10, 142, 246, 246}, 0, 0, 50, 100);
    anchors_.add(domains_, {304, 112, 246, 26}, 50, 0, 100, 0);
    anchors_.add(available_, {304, 142, 246, 246}, 50, 0, 100, 100);
    anchors_.add(moveButton_, {264, 210, 32, 28}, 50, 0, same, same);
    anchors_.add(removeButton_, {264, 246, 32, 28}, 50, 0, same, same);
    anchors_.add(loadButton_, {10, 398, 32, 28}, 0, 100, same, same);
    anchors_.add(saveButton_, {46, 398, 32, 28}, 0, 100, same, same);
    anchors_.add(okButton_, {384, 412, 80, 28}, 100, 100, same, same);
    anchors_.add(cancelButton_, {470, 412, 80, 28}, 100, 100, same, same);
    // The base size is also the minimum, so the anchored controls never go below the places given
    // for it.
    setMinimumSize(kBaseSize);
    resize(kBaseSize);

    connect(nameRadio_, &QRadioButton::clicked, this, [this] { setNameMode(true); });
    connect(rangeRadio_, &QRadioButton::clicked, this, [this] { setNameMode(false); });
    connect(addButton_, &QPushButton::clicked, this, [this] { add(); });
    connect(moveButton_, &QPushButton::clicked, this, [this] { moveToSelected(false); });
    connect(removeButton_, &QPushButton::clicked, this, [this] { removeFromSelected(); });
    connect(loadButton_, &QPushButton::clicked, this, [this] { loadList(); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { saveList(); });
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(available_, &QListWidget::itemDoubleClicked, this, [this] { moveToSelected(true); });
    connect(selected_, &QListWidget::itemDoubleClicked, this, [this] { removeFromSelected(); });
    connect(available_, &QListWidget::itemSelectionChanged, this, [this] { updateMoveButtons(); });
    connect(selected_, &QListWidget::itemSelectionChanged, this, [this] { updateMoveButtons(); });
    buildMenus();
    connect(selected_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { showMenu(selected_, removeMenu_, p); });
    connect(available_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { showMenu(available_, addMenu_, p); });
}

// After Qt's own handling, every anchored control is placed again for the new size.
void CDialogSelOrdiBdr::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    anchors_.apply(event->size());
}

// Only the fields of the chosen mode are editable, and the first of them gets the focus.
// setFilling follows the same radio state when it unlocks the fields.
void CDialogSelOrdiBdr::setNameMode(bool names) {
    nameRadio_->setChecked(names);
    rangeRadio_->setChecked(!names);
    nameEdit_->setEnabled(names);
    rangeStart_->setEnabled(!names);
    rangeEnd_->setEnabled(!names);
    (names ? nameEdit_ : rangeStart_)->setFocus();
}

// Both arrow buttons stay off while a filler runs. Otherwise each one needs a selection in the
// list it takes from.
void CDialogSelOrdiBdr::updateMoveButtons() {
    const bool still = !filling();
    moveButton_->setEnabled(still && !available_->selectedItems().isEmpty());
    removeButton_->setEnabled(still && !selected_->selectedItems().isEmpty());
}

// Qt stacks override cursors. waiting_ makes sure this dialog pushes at most one, and stopWaiting
// pops exactly that one; repeated calls in either direction do nothing.
void CDialogSelOrdiBdr::startWaiting() {
    if (waiting_) return;
    waiting_ = true;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void CDialogSelOrdiBdr::stopWaiting() {
    if (!waiting_) return;
    waiting_ = false;
    QGuiApplication::restoreOverrideCursor();
}

QStringList CDialogSelOrdiBdr::selectedComputers() const { return textsOf(selected_); }

QStringList CDialogSelOrdiBdr::availableComputers() const { return textsOf(available_); }

// The count of readings not answered yet, as the reader keeps it.
int CDialogSelOrdiBdr::pendingReadings() const { return reader_->pending(); }

// MatchFixedString compares the whole text without regard to case, so "pc1" is found when "PC1" is
// selected.
bool CDialogSelOrdiBdr::selectedHolds(const QString& name) const {
    return !selected_->findItems(name, Qt::MatchFixedString).isEmpty();
}

// The selected names in capitals, for case-blind lookups.
QSet<QString> CDialogSelOrdiBdr::selectedKeys() const {
    QSet<QString> keys;
    for (const QString& name : textsOf(selected_)) keys.insert(keyOf(name));
    return keys;
}

void CDialogSelOrdiBdr::appendSelected(const QString& name) { selected_->addItem(name); }

void CDialogSelOrdiBdr::showSaveButton() { saveButton_->show(); }

// --- Readings of the network -----------------------------------------------------------------

void CDialogSelOrdiBdr::fillDomains() {
    // Does nothing after OK or Cancel. The outer function runs as the reading and fetches the
    // domain names of the browse list. The closure it returns is the reply, which hands those
    // names to showDomains.
    if (closed_) return;
    Platform* platform = &platform_;
    startWaiting();
    reader_->read([this, platform] {
        std::vector<std::string> names = browseListDomains(platform->network());
        return [this, names = std::move(names)]() mutable { showDomains(std::move(names)); };
    });
}

// Names are deduplicated after going to capitals, so "Work" and "WORK" give one entry. The combo
// box is refilled with its signals blocked, so the changes do not each start a reading through
// currentIndexChanged. fillAvailable is then called once, for the first domain.
void CDialogSelOrdiBdr::showDomains(std::vector<std::string> domains) {
    // Shown in capitals and sorted. A name that could steer a domain file's path elsewhere, or
    // that no domain can have, is not listed.
    QStringList names;
    for (const std::string& domain : domains) {
        if (!isSafeDomainName(domain) || !isComputerName(domain)) continue;
        const QString name = QString::fromStdString(domain).toUpper();
        if (!names.contains(name)) names << name;
    }
    names.sort();
    {
        const QSignalBlocker quiet(domains_);
        domains_->clear();
        domains_->addItems(names);
        domains_->setCurrentIndex(names.isEmpty() ? -1 : 0);
    }
    fillAvailable();
}

// With no domain, the available list is just shown again and nothing is read. Otherwise each call
// takes a new reading number and hides the emptied list until its reply arrives. For example,
// reading 3 starts for domain A, then the user picks B and reading 4 starts; when A's reply comes
// later, 3 differs from 4 and the reply is dropped.
void CDialogSelOrdiBdr::fillAvailable() {
    if (closed_) return;  // a reply that came after OK or Cancel reads nothing more
    if (domains_->count() == 0) {
        available_->show();
        return;
    }
    const int reading = ++availableReading_;
    available_->clear();
    available_->hide();
    updateMoveButtons();

    Platform* platform = &platform_;
    const std::string domain = domains_->currentText().toStdString();
    const std::string appFolder = appFolder_;
    startWaiting();
    reader_->read([this, platform, domain, appFolder, reading] {
        NetworkManagement& network = platform->network();
        DomainComputers read;
        // MoreData still counts as a reading, so a partial browse list is used. Any other error,
        // or an empty list, falls back to a single server.
        const int rc = network.serverEnum(101, sv::All, domain, &read.browsed);
        if ((rc != err::Success && rc != err::MoreData) || read.browsed.empty()) {
            read.browsed.clear();
            // One server of the domain: the domain file's, else the controller.
            read.server = domainFileServer(appFolder, domain);
            // When the controller lookup fails, whatever it wrote is cleared. The reply then
            // carries browse entries, one server name, or nothing.
            if (read.server.empty() && network.getDcName({}, domain, &read.server) != err::Success)
                read.server.clear();
        }
        return [this, read = std::move(read), reading] {
            // A newer reading (another domain, a changed list) is on its way: this one is stale.
            if (reading == availableReading_) showAvailable(read);
        };
    });
}

// Leading backslashes are stripped, so "\\\\PC7" is offered as "PC7". Each name is checked, and
// names already selected are left out, ignoring case. Only browse entries with the sv::Nt bit are
// offered, and the fallback server is always shown as a controller. The picture number is kept in
// the item's user data.
void CDialogSelOrdiBdr::showAvailable(const DomainComputers& read) {
    const QSet<QString> selected = selectedKeys();
    auto offer = [&](std::string name, int picture) {
        while (!name.empty() && name.front() == '\\') name.erase(0, 1);
        if (!canBeComputerName(name)) return;  // what the network says is never trusted
        const QString shown = QString::fromStdString(name);
        if (selected.contains(keyOf(shown))) return;
        auto* item = new QListWidgetItem(pictureIcon(picture), shown);
        item->setData(Qt::UserRole, picture);
        available_->addItem(item);
    };
    for (const ServerInfo101& entry : read.browsed)
        if (entry.type & sv::Nt)
            offer(entry.name, (entry.type & sv::DomainCtrl) ? kControllerPicture : kComputerPicture);
    if (!read.server.empty()) offer(read.server, kControllerPicture);
    available_->show();
    updateMoveButtons();
}

// --- Adding, moving and removing -------------------------------------------------------------

void CDialogSelOrdiBdr::add() {
    // Nothing is added while a filler runs. The radio buttons choose between one typed name and an
    // address range.
    if (filling()) return;
    if (nameRadio_->isChecked())
        addName();
    else
        addRange();
}

// A blank field only gets the focus back. A name that cannot be a computer name gives an error,
// and one already selected (ignoring case) gives a message. Otherwise the name is added, the field
// is cleared and the available list is read again, so it no longer offers that name. In every case
// the focus returns to the field.
void CDialogSelOrdiBdr::addName() {
    const QString name = trimmedBlanks(nameEdit_->text().left(kTypedLength));
    if (!name.isEmpty()) {
        if (!canBeComputerName(name.toStdString())) {
            RegMessages::error(this, rformat(rstr::NotAComputerName, {name}));
        } else if (selectedHolds(name)) {
            RegMessages::show(this, QMessageBox::Critical, rs(rstr::AlreadyIndicatedCaption),
                              rs(rstr::AlreadyIndicated), QMessageBox::Ok, QMessageBox::Ok);
        } else {
            appendSelected(name);
            showSaveButton();
            nameEdit_->clear();
            fillAvailable();
        }
    }
    nameEdit_->setFocus();
}

// Both fields are read first. The first invalid one, start before end, gets an error and has its
// text selected. If either field is empty, nothing happens. A range holding no address is refused,
// as is one larger than kMaxAddressRange. Otherwise the addresses go in through a filler, and the
// save button shows once they are in.
void CDialogSelOrdiBdr::addRange() {
    const AddressField start = readAddressField(rangeStart_->text().toStdString());
    const AddressField end = readAddressField(rangeEnd_->text().toStdString());
    for (QLineEdit* field : {rangeStart_, rangeEnd_}) {
        if ((field == rangeStart_ ? start : end).kind != AddressField::Kind::Invalid) continue;
        RegMessages::error(this, rformat(rstr::BadAddress, {field->text()}));
        field->setFocus();
        field->selectAll();
        return;
    }
    rangeStart_->setFocus();
    if (start.kind == AddressField::Kind::Empty || end.kind == AddressField::Kind::Empty) return;
    const std::uint64_t count = addressRangeCount(start.octets, end.octets);
    if (count == 0) {
        RegMessages::error(this, rformat(rstr::EmptyRange, {rangeStart_->text(), rangeEnd_->text()}));
        return;
    }
    if (count > kMaxAddressRange) {
        RegMessages::error(this, rformat(rstr::RangeTooLarge, {QString::number(count),
                                                               QString::number(kMaxAddressRange)}));
        return;
    }
    fillSelected(addressRange(start.octets, end.octets), [this] { showSaveButton(); });
}

// setFilling(true) must come before start(). A list of up to 512 names goes in during start(), so
// done runs and calls setFilling(false) before start returns; in the other order the dialog would
// stay locked.
void CDialogSelOrdiBdr::fillSelected(std::vector<std::string> names, std::function<void()> done) {
    filler_ = std::make_unique<Filler>(std::move(names), selected_, [this, done = std::move(done)] {
        // The filler ends here: it goes once the event loop is back.
        filler_.release()->deleteLater();
        setFilling(false);
        done();
    });
    setFilling(true);
    filler_->start();  // a short list is in at once
}

void CDialogSelOrdiBdr::setFilling(bool on) {
    // While names go into the selected list, nothing may change or read that list but Cancel:
    // OK or Save would take a part of it, another Add or Load would mix two lists.
    for (QWidget* control : std::initializer_list<QWidget*>{nameRadio_, rangeRadio_, addButton_, loadButton_,
                                                              saveButton_, okButton_})
        control->setEnabled(!on);
    if (on) {
        nameEdit_->setEnabled(false);
        rangeStart_->setEnabled(false);
        rangeEnd_->setEnabled(false);
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
        nameEdit_->setEnabled(nameRadio_->isChecked());
        rangeStart_->setEnabled(rangeRadio_->isChecked());
        rangeEnd_->setEnabled(rangeRadio_->isChecked());
    }
    updateMoveButtons();
}

// Selected rows are gathered in ascending order, and a double click moves only the first of them.
// They are taken out from the last back, so the earlier indexes stay valid, and prepending keeps
// their order. Rows 2 and 5 are taken as 5 then 2, and arrive in the selected list as row 2's
// name, then row 5's.
void CDialogSelOrdiBdr::moveToSelected(bool firstOnly) {
    if (filling()) return;
    QList<int> rows;
    for (int i = 0; i < available_->count(); ++i)
        if (available_->item(i)->isSelected()) rows << i;
    if (rows.isEmpty()) return;
    if (firstOnly) rows = rows.mid(0, 1);
    QStringList moved;
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        QListWidgetItem* item = available_->takeItem(rows[i]);
        moved.prepend(item->text().left(kMovedLength));
        delete item;
    }
    selected_->addItems(moved);
    showSaveButton();
    updateMoveButtons();
}

void CDialogSelOrdiBdr::removeFromSelected() {
    if (filling()) return;
    // The list is rebuilt from what stays: taking entries one by one out of a list of tens of
    // thousands would take minutes.
    QStringList kept;
    QString last;
    bool removed = false;
    for (int i = 0; i < selected_->count(); ++i) {
        QListWidgetItem* item = selected_->item(i);
        if (item->isSelected()) {
            last = item->text();
            removed = true;
        } else {
            kept << item->text();
        }
    }
    // The text of the last selected entry goes into the name field, cut to 99 characters, ready to
    // be edited or added again. The rebuild runs with signals blocked, so updateMoveButtons is
    // called by hand. The available list is read again so that removed names can be offered.
    if (!removed) return;
    {
        const QSignalBlocker quiet(selected_);
        selected_->clear();
        selected_->addItems(kept);
    }
    nameEdit_->setText(last.left(kMovedLength));
    nameEdit_->setFocus();
    updateMoveButtons();
    fillAvailable();
}

// --- Context menus ---------------------------------------------------------------------------

void CDialogSelOrdiBdr::buildMenus() {
    // Menu 132: its first pop-up for the selected list, its second for the available one. The
    // commands act on the lists' selection when chosen.
    auto popup = [this](const char* name, int label, int command, std::function<void()> act) {
        // Each menu holds one action. Its object name and data carry the command number, its
        // status tip is that command's string, and it runs the given function.
        auto* menu = new QMenu(this);
        menu->setObjectName(QLatin1String(name));
        QAction* action = menu->addAction(rs(label));
        action->setObjectName(QStringLiteral("command%1").arg(command));
        action->setData(command);
        action->setStatusTip(rs(command));
        connect(action, &QAction::triggered, this, std::move(act));
        return menu;
    };
    removeMenu_ = popup("menu132remove", rstr::RemoveItem, kRemoveCommand, [this] { removeFromSelected(); });
    addMenu_ = popup("menu132add", rstr::AddButton, kAddCommand, [this] { moveToSelected(false); });
}

// Ignored while a filler runs, and when the click falls between entries.
void CDialogSelOrdiBdr::showMenu(QListWidget* list, QMenu* menu, const QPoint& pos) {
    if (filling()) return;
    // The click must hit an entry; it selects that entry, as a right click does in the
    // system's lists, unless the entry is part of the selection already.
    const QModelIndex hit = list->indexAt(pos);
    if (!hit.isValid()) return;
    QItemSelectionModel* selection = list->selectionModel();
    if (!selection->isSelected(hit)) selection->select(hit, QItemSelectionModel::ClearAndSelect);
    menu->popup(list->viewport()->mapToGlobal(pos));
}

// --- Files -----------------------------------------------------------------------------------

void CDialogSelOrdiBdr::loadList() {
    // The chosen path is trimmed, and an empty one stops here. A file that cannot be read leaves
    // the selected list as it was. Otherwise the loaded names replace the selected list rather
    // than join it. Once they are in, the available list drops the entries now selected, going
    // from the end so that takeItem leaves the remaining indexes valid.
    if (filling()) return;
    const QString filter = QStringLiteral("STA (*.sta *.STA);;%1 (*)").arg(rs(rstr::AllFiles));
    const QString path = trimmedBlanks(RegFileDialogs::openFileName(this, filter, QStringLiteral("STA")));
    if (path.isEmpty()) return;
    std::vector<std::string> names;
    if (!readStaForDialog(path.toStdString(), &names)) {
        RegMessages::error(this, rformat(rstr::CannotReadFile, {path}));
        return;
    }
    selected_->clear();
    fillSelected(std::move(names), [this] {
        // Names now selected leave the available list.
        const QSet<QString> selected = selectedKeys();
        for (int i = available_->count() - 1; i >= 0; --i)
            if (selected.contains(keyOf(available_->item(i)->text()))) delete available_->takeItem(i);
        updateMoveButtons();
    });
}

// Writes the selected names in list order. A failed write shows an error with the path.
void CDialogSelOrdiBdr::saveList() {
    if (filling()) return;
    const QString filter = QStringLiteral("STA (*.sta);;%1 (*)").arg(rs(rstr::AllFiles));
    const QString path = trimmedBlanks(RegFileDialogs::saveFileName(this, filter, QStringLiteral("sta")));
    if (path.isEmpty()) return;
    std::vector<std::string> names;
    for (const QString& name : textsOf(selected_)) names.push_back(name.toStdString());
    if (!writeStaFile(path.toStdString(), names)) RegMessages::error(this, rformat(rstr::CannotWriteFile, {path}));
}

// --- OK --------------------------------------------------------------------------------------

void CDialogSelOrdiBdr::accept() {
    if (filling()) return;  // the list is not whole yet
    // Each name is cut to 255 characters, and the names are joined by commas with no blanks: PC1
    // and PC2 become "PC1,PC2".
    QStringList names = textsOf(selected_);
    for (QString& name : names) name.truncate(kResultLength);
    computerList_ = names.join(QLatin1Char(','));
    QDialog::accept();
}

}  // namespace calimor::regedit
