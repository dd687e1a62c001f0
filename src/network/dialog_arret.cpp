/*
 * Drives the stop dialog: it shuts down or restarts one computer or a list of them, and for a
 * single computer it edits its boot file. Calls to computers and files go through WorkerCalls;
 * each call's worker part runs on the job queue and hands back a closure that updates the dialog.
 * readGeneration_ lets showBootFile drop results that arrive after a newer read or a switch to
 * list mode. reading_, saving_, changed_ and bootFound_ together decide which boot controls are
 * enabled. callEach sends one request per computer and merges the answers into an Outcome before
 * its done callback runs.
 */
#include "network/dialog_arret.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "network/boot_line_dialog.h"
#include "network/computer_choice.h"
#include "platform/computer_list.h"
#include "network/worker_calls.h"
#include "platform/error_text.h"
#include "platform/platform.h"
#include "resources/main_strings.h"
#include "workspace/messages.h"
#include "workspace/pictures.h"
#include "workspace/wait_cursor.h"
#include "workspace/workspace_context.h"

namespace calimor {

namespace {

constexpr int kChangeComputersTip = 237;
constexpr int kMultipleCaption = 59476;
constexpr int kReallyStop = 59478;
constexpr int kCanceled = 59479;
constexpr int kStopping = 59480;
// Texts of the dialog (its template) and of the boot and countdown parts, which are French in
// every language.
constexpr int kCaption = 9400;
constexpr int kBootGroup = 9401;
constexpr int kByDefault = 9402;
constexpr int kDisplayListDuring = 9403;
constexpr int kSeconds = 9404;
constexpr int kAdd = 9405;
constexpr int kDelete = 9406;
constexpr int kSave = 9407;
constexpr int kModify = 9408;
constexpr int kLastConfig = 9409;
constexpr int kShutdownGroup = 9410;
constexpr int kMessageLabel = 9411;
constexpr int kTimeBeforeStop = 9412;
constexpr int kForceBox = 9413;
constexpr int kRebootBox = 9414;
constexpr int kShutdown = 9415;
constexpr int kInterrupt = 9416;
constexpr int kClose = 9417;
constexpr int kStopWord = 9420;       // "Arrêter"
constexpr int kAddCaption = 9421;     // "Ajouter"
constexpr int kModifyCaption = 9422;  // "Modifier"
constexpr int kCannotDeleteDefault = 9423;
constexpr int kErrorCaption = 9424;  // "Erreur"
constexpr int kConfirmDelete = 9425;
constexpr int kConfirmCaption = 9426;  // "Confirmation"
constexpr int kCannotSave = 9427;
constexpr int kCountdown = 9428;
constexpr int kStoppedRestart = 9429;
constexpr int kStopped = 9430;
constexpr int kTooManySystems = 9431;

constexpr int kComputersPicture = 74;
constexpr int kDefaultDelay = 30;
constexpr int kMaxMessage = 499;

QString text(int number) {
    return QString::fromStdString(mainString(number));
}

// Every "%s" in the text is replaced, not only the first.
QString withText(int number, const QString& argument) {
    return text(number).replace(QLatin1String("%s"), argument);
}

// A line of the file as a list shows it: control characters as spaces.
QString shown(const std::string& bytes) {
    QString out = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    // Only characters below 0x20 change, so tabs and line ends in a boot line cannot break the
    // one-line combo entry.
    for (QChar& c : out)
        if (c.unicode() < 0x20) c = QLatin1Char(' ');
    return out;
}

QPushButton* makeButton(int textNumber, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text(textNumber), parent);
    button->setObjectName(QLatin1String(name));
    // Without auto-default, a focused button does not take Enter; Enter stays with the dialog's
    // default button, which is Shutdown or Interrupt.
    button->setAutoDefault(false);
    return button;
}

// A row of a number of seconds from 0 to 999: its label, the field and "seconds".
QSpinBox* addSecondsRow(QGridLayout* grid, int row, int label, const char* name, QWidget* parent) {
    auto* heading = new QLabel(text(label), parent);
    auto* field = new QSpinBox(parent);
    field->setObjectName(QLatin1String(name));
    // This range matches the clamp in showBootFile, so a delay read from the file always fits the
    // field.
    field->setRange(0, 999);
    heading->setBuddy(field);
    grid->addWidget(heading, row, 0);
    grid->addWidget(field, row, 1);
    grid->addWidget(new QLabel(text(kSeconds), parent), row, 2);
    return field;
}

void errorBox(QWidget* parent, const QString& body) {
    Messages::show(parent, QMessageBox::Critical, text(kErrorCaption), body, QMessageBox::Ok,
                   QMessageBox::Ok);
}

bool askYesNo(QWidget* parent, const QString& body) {
    // No is the default button, so Enter alone never confirms a delete or a shutdown.
    return Messages::show(parent, QMessageBox::Question, text(kConfirmCaption), body,
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

CDialogArret::CDialogArret(const WorkspaceContext& context, const QString& computers,
                           QWidget* parent)
    : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("CDialogArret"));
    setWindowTitle(text(kCaption));
    // The dialog owns its WorkerCalls; when the last pending call answers, the wait cursor is
    // released and idle is re-emitted for outside observers.
    calls_ = new WorkerCalls(*context_.jobs, this);
    connect(calls_, &WorkerCalls::idle, this, [this] {
        wait_.reset();
        emit idle();
    });
    countdown_ = new QTimer(this);
    countdown_->setInterval(1000);
    connect(countdown_, &QTimer::timeout, this, &CDialogArret::countdownTick);

    buildControls();
    stopComputer_ = computers;
    // stopComputer_ keeps the whole text. Only a text with two or more names fills stopList_, and
    // listMode() depends on that field alone.
    if (splitComputerList(computers.toStdString()).size() >= 2) stopList_ = computers;

    // Opening: the shutdown choices, then the boot file, the mode and the computers.
    shutdownDelay_->setValue(kDefaultDelay);
    force_box_->setChecked(false);
    reboot_->setChecked(true);
    // The shutdown fields start enabled; Interrupt waits for a request that has succeeded.
    setShutdownControls(true);
    interruptButton_->setEnabled(false);
    setUpMode();
    fillComputers();
    // A read disables the boot group until showBootFile has run; in list mode the group stays
    // disabled.
    if (!listMode()) readBootFile();
    message_->setFocus();
}

CDialogArret::~CDialogArret() = default;

void CDialogArret::buildControls() {
    auto* top = new QVBoxLayout(this);

    bootGroup_ = new QGroupBox(text(kBootGroup), this);
    bootGroup_->setObjectName(QStringLiteral("group6070"));
    auto* boot = new QGridLayout(bootGroup_);
    boot->addWidget(new QLabel(text(kByDefault), bootGroup_), 0, 0);
    systems_ = new QComboBox(bootGroup_);
    systems_->setObjectName(QStringLiteral("combo6028"));
    systems_->setMinimumWidth(360);
    boot->addWidget(systems_, 0, 1, 1, 3);
    menuDelay_ = addSecondsRow(boot, 1, kDisplayListDuring, "edit1131", bootGroup_);
    auto* bootButtons = new QHBoxLayout;
    addButton_ = makeButton(kAdd, "button7", bootGroup_);
    deleteButton_ = makeButton(kDelete, "button5", bootGroup_);
    saveButton_ = makeButton(kSave, "button4", bootGroup_);
    modifyButton_ = makeButton(kModify, "button6", bootGroup_);
    lastConfigButton_ = makeButton(kLastConfig, "button8", bootGroup_);
    for (QPushButton* b :
         {addButton_, deleteButton_, saveButton_, modifyButton_, lastConfigButton_})
        bootButtons->addWidget(b);
    boot->addLayout(bootButtons, 2, 0, 1, 4);
    top->addWidget(bootGroup_);

    auto* shutdownGroup = new QGroupBox(text(kShutdownGroup), this);
    shutdownGroup->setObjectName(QStringLiteral("group6071"));
    auto* shut = new QGridLayout(shutdownGroup);
    auto* messageLabel = new QLabel(text(kMessageLabel), shutdownGroup);
    shut->addWidget(messageLabel, 0, 0, 1, 4);
    message_ = new QPlainTextEdit(shutdownGroup);
    message_->setObjectName(QStringLiteral("edit6023"));
    message_->setTabChangesFocus(true);
    message_->setFixedHeight(70);
    messageLabel->setBuddy(message_);
    shut->addWidget(message_, 1, 0, 1, 4);
    shutdownDelay_ = addSecondsRow(shut, 2, kTimeBeforeStop, "edit6024", shutdownGroup);
    force_box_ = new QCheckBox(text(kForceBox), shutdownGroup);
    force_box_->setObjectName(QStringLiteral("check6043"));
    shut->addWidget(force_box_, 3, 0, 1, 4);
    reboot_ = new QCheckBox(text(kRebootBox), shutdownGroup);
    reboot_->setObjectName(QStringLiteral("check6044"));
    shut->addWidget(reboot_, 4, 0, 1, 4);
    status_ = new QLabel(shutdownGroup);
    status_->setObjectName(QStringLiteral("text6072"));
    status_->setMinimumWidth(360);
    shut->addWidget(status_, 5, 0, 1, 4);
    auto* computersRow = new QHBoxLayout;
    computers_ = new QComboBox(shutdownGroup);
    computers_->setObjectName(QStringLiteral("combo6031"));
    computers_->setMinimumWidth(200);
    computersRow->addWidget(computers_, 1);
    changeButton_ = new QPushButton(shutdownGroup);
    changeButton_->setObjectName(QStringLiteral("button6021"));
    changeButton_->setAutoDefault(false);
    changeButton_->setIcon(programPictures().value(kComputersPicture));
    changeButton_->setIconSize(QSize(16, 16));
    changeButton_->setToolTip(text(kChangeComputersTip));
    computersRow->addWidget(changeButton_);
    shut->addLayout(computersRow, 6, 0, 1, 4);
    top->addWidget(shutdownGroup);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    shutdownButton_ = makeButton(kShutdown, "button1108", this);
    // Shutdown is the default button until a countdown starts, when startCountdown hands the
    // default to Interrupt.
    shutdownButton_->setDefault(true);
    interruptButton_ = makeButton(kInterrupt, "button3", this);
    closeButton_ = makeButton(kClose, "button2", this);
    for (QPushButton* b : {shutdownButton_, interruptButton_, closeButton_}) buttons->addWidget(b);
    top->addLayout(buttons);

    connect(shutdownButton_, &QPushButton::clicked, this, &CDialogArret::shutdownComputers);
    connect(interruptButton_, &QPushButton::clicked, this, &CDialogArret::interrupt);
    // Close goes through the reject override, which stops the countdown.
    connect(closeButton_, &QPushButton::clicked, this, &CDialogArret::reject);
    connect(changeButton_, &QPushButton::clicked, this, &CDialogArret::changeComputers);
    connect(addButton_, &QPushButton::clicked, this, &CDialogArret::addSystem);
    connect(modifyButton_, &QPushButton::clicked, this, &CDialogArret::modifySystem);
    connect(deleteButton_, &QPushButton::clicked, this, &CDialogArret::deleteSystem);
    connect(saveButton_, &QPushButton::clicked, this, &CDialogArret::saveBootFile);
    connect(lastConfigButton_, &QPushButton::clicked, this, &CDialogArret::readBootFile);
    // A choice of the user in "By default" or in the menu's delay is a change to save.
    connect(systems_, &QComboBox::activated, this, &CDialogArret::markChanged);
    // valueChanged also fires when the value is set in code; showBootFile and changeComputers
    // block it while they set the delay.
    connect(menuDelay_, &QSpinBox::valueChanged, this, &CDialogArret::markChanged);
}

bool CDialogArret::busy() const {
    // pending() counts worker calls that have not yet delivered their result.
    return calls_->pending() > 0;
}

void CDialogArret::callStarted() {
    // A single cursor covers overlapping calls; the idle handler resets it once every call has
    // answered.
    if (!wait_) wait_ = std::make_unique<WaitCursor>();
}

// --- modes and controls ---------------------------------------------------------------------

void CDialogArret::setUpMode() {
    if (listMode()) {
        setWindowTitle(text(kMultipleCaption));
    } else {
        // The literal adds a space and two backslashes before the name, so a computer named PC1
        // gives "<stop word> \\PC1".
        setWindowTitle(text(kStopWord) + QStringLiteral(" \\\\") + stopComputer_);
    }
    updateBootControls();
}

// The boot group works for a single computer whose boot file was found and is not being read
// or written; "&Save" and "&Last config." only once something changed.
void CDialogArret::updateBootControls() {
    // Example: in single mode, once the file is found and no read or write is under way, the boot
    // controls are enabled; Save and Last config. also need changed_.
    const bool editable = !listMode() && bootFound_ && !reading_ && !saving_;
    for (QWidget* w : std::initializer_list<QWidget*>{systems_, menuDelay_, addButton_,
                                                      modifyButton_, deleteButton_})
        w->setEnabled(editable);
    saveButton_->setEnabled(editable && changed_);
    lastConfigButton_->setEnabled(editable && changed_);
}

void CDialogArret::fillComputers() {
    computers_->clear();
    if (listMode()) {
        for (const std::string& name : splitComputerList(stopList_.toStdString()))
            computers_->addItem(QString::fromStdString(name));
    } else {
        computers_->addItem(stopComputer_);
    }
    computers_->setCurrentIndex(0);
}

void CDialogArret::setShutdownControls(bool enabled) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{message_, shutdownDelay_, force_box_, reboot_})
        w->setEnabled(enabled);
}

void CDialogArret::markChanged() {
    changed_ = true;
    updateBootControls();
}

// --- the boot file --------------------------------------------------------------------------

void CDialogArret::readBootFile() {
    // The old contents are cleared before the worker starts, so nothing stale can be edited or
    // saved while the read is under way.
    systems_->clear();
    boot_ = BootFile{};
    bootFound_ = false;
    changed_ = false;
    reading_ = true;
    updateBootControls();
    // Every read gets a new generation; only the closure carrying the latest one is applied.
    const int generation = ++readGeneration_;
    // The worker part gets the files service and copies of both names, and reads no dialog member.
    platform::Files* files = &context_.platform->files();
    const std::string computer = stopComputer_.toStdString();
    const std::string local = context_.localComputerName;
    callStarted();
    calls_->call([this, files, computer, local, generation] {
        BootFileFound found = findBootFile(*files, computer, local);
        return [this, found = std::move(found), generation] { showBootFile(found, generation); };
    });
}

void CDialogArret::showBootFile(const BootFileFound& found, int generation) {
    if (generation != readGeneration_) return;  // a later read replaces this one
    reading_ = false;
    bootFound_ = found.found;
    // When no file was found, the paths stay empty, which makes saveBootFile return at once.
    bootPath_ = found.found ? found.path : std::string();
    backupPath_ = found.found ? backupPathOf(found.path) : std::string();
    boot_ = found.found ? parseBootFile(found.data) : BootFile{};
    // A delay that is not a number gives 0; "45" gives 45, and "1500" is clamped to 999.
    shownTimeout_ = std::clamp(QString::fromStdString(boot_.timeoutText).trimmed().toInt(), 0, 999);
    {
        // Without the blocker, setting the delay here would run markChanged and mark a freshly
        // read file as changed.
        const QSignalBlocker block(menuDelay_);
        menuDelay_->setValue(shownTimeout_);
    }
    fillSystems();
    // Reset after the fill, so the filling itself never leaves the file marked as changed.
    changed_ = false;
    updateBootControls();
}

void CDialogArret::fillSystems() {
    systems_->clear();
    for (const std::string& line : boot_.systems) systems_->addItem(shown(systemDescription(line)));
    if (systems_->count() > 0) systems_->setCurrentIndex(0);
}

void CDialogArret::addSystem() {
    // A full menu is refused before the line dialog opens.
    if (boot_.systems.size() >= kMaxBootSystems) {
        errorBox(this, text(kTooManySystems));
        return;
    }
    CDialogLigneBoot dialog(text(kAddCaption), QString(), this);
    // Lines that are empty or only spaces are dropped; any other line is stored exactly as typed,
    // without trimming.
    if (dialog.exec() != QDialog::Accepted || dialog.line().trimmed().isEmpty()) return;
    const std::string line = dialog.line().toStdString();
    boot_.systems.push_back(line);
    systems_->addItem(shown(systemDescription(line)));
    // The new line is selected, so it becomes the default unless the user picks another.
    systems_->setCurrentIndex(systems_->count() - 1);
    markChanged();
}

void CDialogArret::modifySystem() {
    const int index = systems_->currentIndex();
    // The combo and boot_.systems are kept index for index; a selection outside the list does
    // nothing.
    if (index < 0 || std::size_t(index) >= boot_.systems.size()) return;
    const std::string& old = boot_.systems[std::size_t(index)];
    const QString before = QString::fromUtf8(old.data(), qsizetype(old.size()));
    CDialogLigneBoot dialog(text(kModifyCaption), before, this);
    if (dialog.exec() != QDialog::Accepted || dialog.line().trimmed().isEmpty()) return;
    // A line given back unchanged keeps its bytes, whatever they were.
    if (dialog.line() == before) return;
    // Only an edited line is converted back to UTF-8 bytes.
    boot_.systems[std::size_t(index)] = dialog.line().toStdString();
    systems_->setItemText(index, shown(systemDescription(boot_.systems[std::size_t(index)])));
    systems_->setCurrentIndex(index);
    markChanged();
}

void CDialogArret::deleteSystem() {
    const int index = systems_->currentIndex();
    if (index < 0) return;
    // The first line cannot be deleted; errorBox explains why.
    if (index == 0) {
        errorBox(this, text(kCannotDeleteDefault));
        return;
    }
    if (!askYesNo(this, withText(kConfirmDelete, systems_->itemText(index)))) return;
    // The vector and the combo lose the same index, so they stay aligned.
    boot_.systems.erase(boot_.systems.begin() + index);
    systems_->removeItem(index);
    // Selection falls back to the first line, which cannot be deleted.
    systems_->setCurrentIndex(0);
    markChanged();
}

void CDialogArret::saveBootFile() {
    const int chosen = systems_->currentIndex();
    // No selection means the list is empty; an empty path means no file was found or the dialog is
    // in list mode.
    if (chosen < 0 || bootPath_.empty()) return;
    // The delay as the file gave it, unless the user changed it.
    const std::string timeout = menuDelay_->value() == shownTimeout_ && boot_.hasTimeout
                                    ? boot_.timeoutText
                                    : std::to_string(menuDelay_->value());
    // The default system is passed as the selected combo index, which is also the index into
    // boot_.systems.
    const std::string content = bootFileText(boot_, timeout, std::size_t(chosen));
    // saving_ disables the boot group until the write answers, so no edit can race the write.
    saving_ = true;
    updateBootControls();
    platform::Files* files = &context_.platform->files();
    callStarted();
    // Path, backup and text are copied into the worker part; later edits in the dialog do not
    // reach this write.
    calls_->call([this, files, path = bootPath_, backup = backupPath_, content] {
        const int rc = calimor::saveBootFile(*files, path, backup, content);
        return [this, rc] {
            saving_ = false;
            // After a failure, the edits and changed_ stay as they were, so the user can try Save
            // again.
            if (rc != 0) {
                errorBox(this, text(kCannotSave));
                updateBootControls();
                return;
            }
            // After a successful write the file is read again, which shows what is now on disk and
            // clears changed_.
            readBootFile();
        };
    });
}

// --- shutdown -------------------------------------------------------------------------------

std::vector<std::string> CDialogArret::targets() const {
    std::vector<std::string> names;
    if (listMode()) {
        for (const std::string& name : splitComputerList(stopList_.toStdString()))
            if (!name.empty()) names.push_back(name);
    } else {
        names.push_back(stopComputer_.toStdString());
    }
    return names;
}

void CDialogArret::callEach(std::function<int(const std::string& machine)> call,
                            std::function<void(const Outcome&)> done) {
    callStarted();
    const std::vector<std::string> names = targets();
    // The tally is shared by all the per-computer closures, and only their window-thread parts
    // touch it.
    auto outcome = std::make_shared<Outcome>();
    const int total = int(names.size());
    // One call per computer, each on its own worker: a silent computer holds no other back.
    for (const std::string& name : names) {
        calls_->call([call, name, outcome, total, done] {
            // The literal is two backslashes, so "PC1" is called as "\\PC1".
            const int rc = call("\\\\" + name);
            return [rc, outcome, total, done] {
                ++outcome->answered;
                if (rc == 0)
                    ++outcome->succeeded;
                else
                    outcome->lastError = rc;
                // done runs once, when the last of the total answers arrives, whatever order the
                // computers answer in.
                if (outcome->answered == total) done(*outcome);
            };
        });
    }
}

void CDialogArret::shutdownComputers() {
    status_->clear();
    if (!askYesNo(this, text(kReallyStop))) return;
    status_->setText(text(kStopping));
    // Restart and delay are saved for the countdown and its closing text; later changes to the
    // fields do not affect them.
    restart_ = reboot_->isChecked();
    delay_ = shutdownDelay_->value();
    // The message is cut to kMaxMessage characters before it is converted to bytes.
    const std::string message = message_->toPlainText().left(kMaxMessage).toStdString();
    const auto delay = std::uint32_t(delay_);
    const bool force = force_box_->isChecked(), restart = restart_;
    // Both buttons stay disabled while the calls run, so a second request or a computer change
    // cannot start meanwhile.
    shutdownButton_->setEnabled(false);
    changeButton_->setEnabled(false);
    platform::RemoteShutdown* shutdown = &context_.platform->shutdown();
    const bool list = listMode();
    callEach(
        [shutdown, message, delay, force, restart](const std::string& machine) {
            return shutdown->initiateSystemShutdown(machine, message, delay, force, restart);
        },
        [this, list](const Outcome& outcome) {
            // Not one computer accepted: the buttons come back, and only single mode shows the
            // system error.
            if (outcome.succeeded == 0) {
                changeButton_->setEnabled(true);
                shutdownButton_->setEnabled(true);
                if (list) return;  // the status keeps its text, no message
                errorBox(this,
                         QString::fromStdString(platform::systemErrorText(outcome.lastError)));
                status_->clear();
                return;
            }
            // At least one success locks the shutdown fields until an interrupt succeeds.
            setShutdownControls(false);
            // With no delay there is nothing to count down or interrupt, and Shutdown stays
            // disabled.
            if (delay_ == 0) {
                interruptButton_->setEnabled(false);
                return;
            }
            startCountdown();
        });
}

void CDialogArret::startCountdown() {
    interruptButton_->setEnabled(true);
    shutdownButton_->setDefault(false);
    interruptButton_->setDefault(true);
    count_ = 0;
    countdown_->start();
}

void CDialogArret::countdownTick() {
    ++count_;
    // Example: with a delay of 30, ticks 1 to 29 show 29 down to 1, and tick 30 shows the final
    // text.
    if (count_ < delay_) {
        status_->setText(
            text(kCountdown).replace(QLatin1String("%d"), QString::number(delay_ - count_)));
        return;
    }
    countdown_->stop();
    status_->setText(withText(restart_ ? kStoppedRestart : kStopped, stopComputer_));
    interruptButton_->setEnabled(false);
    shutdownButton_->setEnabled(false);
}

void CDialogArret::interrupt() {
    // The timer stops first, so the countdown cannot reach its final text while the abort calls
    // are under way.
    countdown_->stop();
    interruptButton_->setEnabled(false);
    platform::RemoteShutdown* shutdown = &context_.platform->shutdown();
    callEach(
        [shutdown](const std::string& machine) { return shutdown->abortSystemShutdown(machine); },
        [this](const Outcome& outcome) {
            // If every abort failed, the countdown stays stopped and Interrupt stays disabled.
            if (outcome.succeeded == 0) {
                status_->clear();
                errorBox(this,
                         QString::fromStdString(platform::systemErrorText(outcome.lastError)));
                return;
            }
            // A successful abort restores the state the dialog had at opening.
            shutdownButton_->setEnabled(true);
            interruptButton_->setDefault(false);
            shutdownButton_->setDefault(true);
            changeButton_->setEnabled(true);
            setShutdownControls(true);
            status_->setText(text(kCanceled));
        });
}

void CDialogArret::reject() {
    // A shutdown already requested goes on on the computers.
    countdown_->stop();
    QDialog::reject();
}

// --- the computers --------------------------------------------------------------------------

void CDialogArret::changeComputers() {
    // The selection dialog starts from the current list or the single computer.
    const QString initial = listMode() ? stopList_ : stopComputer_;
    // The default computer list stays as it is: these computers are chosen for one shutdown.
    const std::optional<QString> chosen = chooseComputers(
        *context_.platform, *context_.jobs, context_.configFolder, this, initial, QString(), QString(), false);
    if (!chosen || chosen->isEmpty()) return;
    const std::vector<std::string> names = splitComputerList(chosen->toStdString());
    // One name switches to single mode; two or more switch to list mode and leave stopComputer_
    // unchanged.
    if (names.size() < 2) {
        stopComputer_ = *chosen;
        stopList_.clear();
    } else {
        stopList_ = *chosen;
    }
    fillComputers();
    if (!listMode()) {
        readBootFile();
    } else {
        ++readGeneration_;  // a read still under way is for the computer before
        reading_ = false;
        bootFound_ = false;
        changed_ = false;
        boot_ = BootFile{};
        systems_->clear();
        bootPath_.clear();
        backupPath_.clear();
        shownTimeout_ = 0;
        // Blocked so that clearing the delay does not mark a change.
        const QSignalBlocker block(menuDelay_);
        menuDelay_->setValue(0);
    }
    // Runs last, so the title and the boot controls match the new mode and the reset state.
    setUpMode();
}

void runStopDialog(const WorkspaceContext& context, const QString& computers, QWidget* parent) {
    // Without a platform, a job queue or any computer text, no dialog opens.
    if (!context.platform || !context.jobs || computers.isEmpty()) return;
    CDialogArret dialog(context, computers, parent);
    dialog.exec();
}

}  // namespace calimor
