/*
 * Builds the replace window and drives one replace walk at a time over the computers of its list.
 * Pressing Replace checks the inputs, gathers them into ReplaceOptions, locks the controls through
 * setRunning and hands RegistryWalk a factory that makes a ReplaceVisitor for each walk context.
 * Rows the walk reports arrive through addRows, and its finished signal lands in walkDone, which
 * unlocks the window. The visitors share the dialog's ReplaceJournal and the SharedLog built on
 * its CLogBdr, so all three live as long as the window. A stop unlocks the controls at once, while
 * a close waits until walkDone reports that the workers have returned.
 */
#include "regedit/dialog_remplace_bdr.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/registry.h"
#include "regedit/computer_list_box.h"
#include "regedit/dialog_parcourir_bdr.h"
#include "regedit/dialog_valeur_bdr.h"
#include "regedit/log_bdr.h"
#include "regedit/reg_messages.h"
#include "regedit/registry_session.h"
#include "regedit/registry_walk.h"
#include "regedit/registry_worker.h"
#include "regedit/replace_journal.h"
#include "regedit/replace_text.h"
#include "regedit/replace_visitor.h"
#include "regedit/rovane_strings.h"

namespace calimor::regedit {
namespace {

// Texts of the window (string numbers of the editor's table).
namespace text {
constexpr int Title = 27;
constexpr int ReplaceWord = 28;
constexpr int Stop = 20;
constexpr int NoComputer = 30;
constexpr int NoBox = 19;
constexpr int StopQuestion = 32865;
constexpr int ComputerColumn = 16, KeyColumn = 17, ValueColumn = 18, DataColumn = 32860;
constexpr int BrowseTip = 32891;
constexpr int BrowserTitle = 26;
// Shared with the search window.
constexpr int ComputersLabel = 1100, Select = 1101, SearchInLabel = 1102, SearchLabel = 1103, Values = 1105;
constexpr int ResultLabel = 1110, Modify = 1111;
// The replace window's own.
constexpr int ReplaceWithLabel = 1205, Data = 1207, WholeWord = 1208, MatchCase = 1209, Confirm = 1210;
constexpr int ReplaceButton = 1211;
}  // namespace text

// The find and replacement texts are capped at 63 characters twice: by the fields' maximum length,
// and again with left() when replacePressed reads them.
constexpr int kTextLimit = 63;

// Turns the walk's std::string fields and the host name into QStrings for the widgets.
QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// log_ must exist before sharedLog_, which is built on it. appFolder_ is set in the initializer
// list before journalPath() reads it for the journal. The walk's signals are connected before any
// widget exists, which does no harm because only replacePressed starts a walk.
CDialogRemplaceBdr::CDialogRemplaceBdr(platform::Registry& registry, const std::string& hostName,
                                       const QString& appFolder, const QString& computer, const QString& keyPath,
                                       QWidget* parent)
    : QDialog(parent), registry_(registry), appFolder_(appFolder), localName_(q(hostName)) {
    setObjectName(QStringLiteral("CDialogRemplaceBdr"));
    setWindowTitle(rs(text::Title));
    setSizeGripEnabled(true);
    log_ = std::make_unique<CLogBdr>(appFolder);
    journal_ = std::make_unique<ReplaceJournal>(journalPath().toStdString());
    sharedLog_ = std::make_unique<SharedLog>(*log_);
    walk_ = std::make_unique<RegistryWalk>(registry, hostName);
    connect(walk_.get(), &RegistryWalk::rowsReady, this, &CDialogRemplaceBdr::addRows);
    connect(walk_.get(), &RegistryWalk::finished, this, &CDialogRemplaceBdr::walkDone);

    auto* grid = new QGridLayout(this);
    auto label = [](int number) { return new QLabel(rs(number)); };
    grid->addWidget(label(text::ComputersLabel), 0, 0, 1, 2);
    computers_ = new ComputerListBox;
    computers_->setObjectName(QStringLiteral("computerList"));
    grid->addWidget(computers_, 1, 0);
    selectButton_ = new QPushButton(rs(text::Select));
    selectButton_->setObjectName(QStringLiteral("selectButton"));
    grid->addWidget(selectButton_, 1, 1);

    grid->addWidget(label(text::SearchInLabel), 2, 0, 1, 2);
    searchIn_ = new QLineEdit(keyPath);
    searchIn_->setObjectName(QStringLiteral("searchIn"));
    // Key paths are limited to 1023 characters here, and again in replacePressed and modify.
    searchIn_->setMaxLength(1023);
    grid->addWidget(searchIn_, 3, 0);
    browseButton_ = new QToolButton;
    browseButton_->setObjectName(QStringLiteral("browseButton"));
    browseButton_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    browseButton_->setToolTip(rs(text::BrowseTip));
    grid->addWidget(browseButton_, 3, 1, Qt::AlignLeft);

    grid->addWidget(label(text::SearchLabel), 4, 0, 1, 2);
    find_ = new QLineEdit;
    find_->setObjectName(QStringLiteral("findText"));
    find_->setMaxLength(kTextLimit);
    grid->addWidget(find_, 5, 0, 1, 2);
    grid->addWidget(label(text::ReplaceWithLabel), 6, 0, 1, 2);
    replacement_ = new QLineEdit;
    replacement_->setObjectName(QStringLiteral("replaceText"));
    replacement_->setMaxLength(kTextLimit);
    grid->addWidget(replacement_, 7, 0, 1, 2);

    auto box = [](int number, const char* name, bool ticked) {
        auto* b = new QCheckBox(rs(number));
        b->setObjectName(QString::fromLatin1(name));
        b->setChecked(ticked);
        return b;
    };
    values_ = box(text::Values, "values", true);
    data_ = box(text::Data, "data", true);
    wholeWord_ = box(text::WholeWord, "wholeWord", false);
    matchCase_ = box(text::MatchCase, "matchCase", false);
    confirm_ = box(text::Confirm, "confirm", false);
    auto* boxes = new QHBoxLayout;
    for (QCheckBox* b : {values_, data_, wholeWord_, matchCase_, confirm_}) boxes->addWidget(b);
    boxes->addStretch();
    grid->addLayout(boxes, 8, 0, 1, 2);

    grid->addWidget(label(text::ResultLabel), 9, 0, 1, 2);
    results_ = new QTreeWidget;
    results_->setObjectName(QStringLiteral("resultList"));
    results_->setRootIsDecorated(false);
    results_->setUniformRowHeights(true);
    results_->setSelectionMode(QAbstractItemView::SingleSelection);
    results_->setSelectionBehavior(QAbstractItemView::SelectRows);
    results_->setHeaderLabels({rs(text::ComputerColumn), rs(text::KeyColumn), rs(text::ValueColumn),
                               rs(text::DataColumn)});
    // The headers are not clickable, so rows keep the computer order that addRows gives them.
    results_->header()->setSectionsClickable(false);
    results_->header()->setStretchLastSection(true);
    results_->setColumnWidth(0, 70);
    results_->setColumnWidth(1, 200);
    results_->setColumnWidth(2, 84);
    grid->addWidget(results_, 10, 0, 1, 2);
    grid->setRowStretch(10, 1);
    grid->setColumnStretch(0, 1);

    auto* right = new QVBoxLayout;
    replaceButton_ = new QPushButton(rs(text::ReplaceButton));
    replaceButton_->setObjectName(QStringLiteral("replaceButton"));
    // As the default button, Replace is pressed by Enter in any field of the window.
    replaceButton_->setDefault(true);
    cancelButton_ = new QPushButton(rs(rstr::CancelButton));
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    right->addWidget(replaceButton_);
    right->addWidget(cancelButton_);
    right->addStretch();
    grid->addLayout(right, 0, 2, 9, 1);
    modifyButton_ = new QPushButton(rs(text::Modify));
    modifyButton_->setObjectName(QStringLiteral("modifyButton"));
    // Modify starts disabled; selectionChanged enables it only for a selected row that has a value
    // name.
    modifyButton_->setEnabled(false);
    auto* modifyColumn = new QVBoxLayout;
    modifyColumn->addWidget(modifyButton_);
    modifyColumn->addStretch();
    grid->addLayout(modifyColumn, 10, 2);

    connect(replaceButton_, &QPushButton::clicked, this, &CDialogRemplaceBdr::replacePressed);
    connect(cancelButton_, &QPushButton::clicked, this, &CDialogRemplaceBdr::reject);
    connect(modifyButton_, &QPushButton::clicked, this, &CDialogRemplaceBdr::modify);
    connect(results_, &QTreeWidget::itemSelectionChanged, this, &CDialogRemplaceBdr::selectionChanged);
    connect(results_, &QTreeWidget::itemClicked, this, &CDialogRemplaceBdr::selectionChanged);
    connect(results_, &QTreeWidget::itemDoubleClicked, this, &CDialogRemplaceBdr::modify);
    connect(selectButton_, &QPushButton::clicked, this, &CDialogRemplaceBdr::selectComputers);
    connect(browseButton_, &QToolButton::clicked, this, &CDialogRemplaceBdr::browseKey);

    // The editor's computer becomes the first list entry, in capitals. With no name, the list has
    // no current entry.
    const QString name = computer.toUpper();
    if (!name.isEmpty()) computers_->addName(name);
    computers_->setCurrentIndex(computers_->count() > 0 ? 0 : -1);
    // setRunning(false) sets the enabled state of every control, including Select, which stays off
    // until setComputerChooser gives a chooser. The next line then replaces the button text that
    // setRunning set.
    setRunning(false);
    replaceButton_->setText(rs(text::ReplaceButton));
    resize(560, 420);
    setMinimumSize(sizeHint());
}

CDialogRemplaceBdr::~CDialogRemplaceBdr() = default;

QString CDialogRemplaceBdr::journalPath() const {
    return appFolder_ + QStringLiteral("/Files/") + QString::fromLatin1(ReplaceJournal::kFileName);
}

bool CDialogRemplaceBdr::walking() const { return walk_->running(); }

// While running, every input, Cancel and the result list are disabled, so only the Replace button,
// now labelled Stop, still answers. Leaving the running state checks Modify again against the
// current selection.
void CDialogRemplaceBdr::setRunning(bool running) {
    running_ = running;
    replaceButton_->setText(running ? rs(text::Stop) : rs(text::ReplaceWord));
    for (QWidget* w : std::initializer_list<QWidget*>{computers_, searchIn_, find_, replacement_, values_, data_,
                                                      wholeWord_, matchCase_, confirm_, cancelButton_, results_})
        w->setEnabled(!running);
    browseButton_->setEnabled(!running);
    selectButton_->setEnabled(!running && chooser_);
    if (running)
        modifyButton_->setEnabled(false);
    else
        selectionChanged();
}

// While running, the button means Stop and leads to askStop. Otherwise the checks run in order:
// empty search text, empty replacement, no computer, then neither Values nor Data ticked. Each
// failed check stops with the focus on the field at fault. The search text is trimmed but the
// replacement is not, so a replacement made of spaces passes and keeps its spaces.
void CDialogRemplaceBdr::replacePressed() {
    if (running_) {
        askStop();
        return;
    }
    const QString find = find_->text().left(kTextLimit).trimmed();
    const QString replacement = replacement_->text().left(kTextLimit);
    computers_->takeTypedName();
    const bool haveComputer = computers_->count() > 0;
    if (find.isEmpty()) {
        find_->clear();
        find_->setFocus();
        return;
    }
    if (replacement.isEmpty()) {
        replacement_->clear();
        replacement_->setFocus();
        return;
    }
    if (!haveComputer) {
        RegMessages::error(this, rs(text::NoComputer));
        computers_->setFocus();
        return;
    }
    if (!values_->isChecked() && !data_->isChecked()) {
        RegMessages::error(this, rs(text::NoBox));
        values_->setFocus();
        return;
    }
    ReplaceOptions options;
    options.find = find.toStdString();
    options.replacement = replacement.toStdString();
    options.values = values_->isChecked();
    options.data = data_->isChecked();
    options.wholeWord = wholeWord_->isChecked();
    options.matchCase = matchCase_->isChecked();
    options.confirm = confirm_->isChecked();
    // The controls are locked and old rows cleared before the walk starts. The wait cursor pushed
    // here is popped in walkDone.
    setRunning(true);
    results_->clear();
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    startWalk(options, searchIn_->text().left(1023));
}

// Acts only after the user confirms. The walk is told to stop and the window unlocks at once,
// while workers may still be ending their current step; walking() stays true until walkDone.
void CDialogRemplaceBdr::askStop() {
    if (!RegMessages::confirm(this, rs(text::ReplaceWord), rs(text::StopQuestion))) return;
    walk_->stop();
    setRunning(false);
}

// Reached from the walk's finished signal, both after a full walk and after a stop. After a stop
// running_ is already false, so setRunning is skipped. A close asked for in the meantime is
// carried out here.
void CDialogRemplaceBdr::walkDone() {
    QGuiApplication::restoreOverrideCursor();
    if (running_) setRunning(false);
    emit walkEnded();
    if (closeWhenDone_) QDialog::reject();
}

// Each row is inserted after every existing row whose computer compares less than or equal to it,
// ignoring case. With rows A, B, B, C and a new "b": mid 2 ("B") compares equal, so low becomes 3;
// mid 3 ("C") is greater, so high becomes 3. The row goes in at 3, after both B rows, so rows of
// one computer keep their arrival order.
void CDialogRemplaceBdr::addRows(const std::vector<WalkRow>& rows) {
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const WalkRow& row : rows) {
        const QString computer = q(row.computer);
        auto* item = new QTreeWidgetItem(QStringList{computer, q(row.key), q(row.value), q(row.data)});
        item->setIcon(0, icon);
        // Rows are kept in the order of their computer as they come in.
        int low = 0, high = results_->topLevelItemCount();
        while (low < high) {
            const int mid = (low + high) / 2;
            if (results_->topLevelItem(mid)->text(0).compare(computer, Qt::CaseInsensitive) <= 0)
                low = mid + 1;
            else
                high = mid;
        }
        results_->insertTopLevelItem(low, item);
    }
}

// Ignored while running, because setRunning keeps Modify off then. Modify needs a selected row
// whose value column is not empty.
void CDialogRemplaceBdr::selectionChanged() {
    if (running_) return;
    const QList<QTreeWidgetItem*> selected = results_->selectedItems();
    modifyButton_->setEnabled(!selected.isEmpty() && !selected.first()->text(2).isEmpty());
}

// Opens the value dialog on the selected row, with the computer, key and value names cut to their
// limits. A computer found to be the local one, by comparison with the host name, gets a session
// with an empty computer name; any other is reached by its name. The session, worker and context
// are locals and end when the value dialog returns.
void CDialogRemplaceBdr::modify() {
    if (running_) return;
    const QList<QTreeWidgetItem*> selected = results_->selectedItems();
    if (selected.isEmpty()) return;
    const QString computer = selected.first()->text(0).left(ComputerListBox::kNameLimit);
    const QString key = selected.first()->text(1).left(1023);
    const QString value = selected.first()->text(2).left(255);
    if (value.isEmpty()) return;
    const bool local = isLocalComputer(computer.toStdString(), localName_.toStdString());
    RegistrySession session(registry_, local ? std::string() : computer.toStdString(), local);
    RegistryWorker worker;
    EditorContext context{&session, &worker, log_.get(), computer};
    CDialogValeurBdr dialog(context, CDialogValeurBdr::Mode::Modify, key, value, CDialogValeurBdr::Sz, this);
    dialog.run();
}

void CDialogRemplaceBdr::selectComputers() { computers_->choose(chooser_, this); }

// Select is enabled only while not running and only when a chooser is set.
void CDialogRemplaceBdr::setComputerChooser(ComputerListBox::Chooser chooser) {
    chooser_ = std::move(chooser);
    selectButton_->setEnabled(!running_ && chooser_);
}

// With no browsed computer the browser title says LOCAL. The chosen path replaces Search in only
// when the browser is accepted.
void CDialogRemplaceBdr::browseKey() {
    const QString computer = computers_->browsedComputer();
    const QString title = rformat(text::BrowserTitle, {computer.isEmpty() ? QStringLiteral("LOCAL") : computer});
    CDialogParcourirBdr browser(registry_, localName_.toStdString(), computer, title, this);
    if (browser.exec() == QDialog::Accepted) searchIn_->setText(browser.selectedPath());
}

// While running, Cancel and Escape do nothing. After a stop with workers still returning, the
// close is deferred to walkDone through closeWhenDone_.
void CDialogRemplaceBdr::reject() {
    if (running_) return;
    // After a stop the workers end their current step first.
    if (walking()) {
        closeWhenDone_ = true;
        return;
    }
    QDialog::reject();
}

// The window's close follows the same rules, except that a close while running is dropped and not
// remembered.
void CDialogRemplaceBdr::closeEvent(QCloseEvent* event) {
    if (running_ || walking()) {
        if (!running_) closeWhenDone_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// The journal is reset before each walk. The computers go in list order. The factory copies the
// options but refers to the journal and log, which the dialog owns.
void CDialogRemplaceBdr::startWalk(const ReplaceOptions& options, const QString& searchIn) {
    journal_->reset();
    WalkRequest request;
    for (const QString& name : computers_->names()) request.computers.push_back(name.toStdString());
    request.startPath = searchIn.toStdString();
    request.stringEnd = replace::kListSeparator;
    ReplaceJournal& journal = *journal_;
    SharedLog& log = *sharedLog_;
    QWidget* window = this;
    walk_->start(std::move(request), [options, &journal, &log, window](WalkContext& context) {
        return std::make_unique<ReplaceVisitor>(context, options, journal, log, window);
    });
}

}  // namespace calimor::regedit
