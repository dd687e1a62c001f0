/*
 * Lists the CSV archives of the log folder, newest first, loads the chosen one into log_ and shows
 * its lines in the grid: either all of them or those a search expression matches. A small archive
 * is read at once; a larger one is read on a thread whose result comes back queued, and it is kept
 * only if its generation is still the latest. fillSome() adds rows over several turns of the event
 * loop, so the window keeps painting. The toolbar commands hand selected lines back to the
 * application list, or delete lines or the whole archive once settle() has finished any read or
 * fill.
 */
#include "workspace/log_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <string_view>

#include "actions/action_list.h"
#include "actions/application_lines.h"
#include "actions/change_log.h"
#include "actions/text_file.h"
#include "platform/computer_list.h"
#include "resources/main_strings.h"
#include "workspace/action_texts.h"
#include "workspace/command_pictures.h"
#include "workspace/grid_commands.h"
#include "workspace/messages.h"
#include "workspace/pictures.h"
#include "workspace/tool_window_support.h"
#include "workspace/view_positions.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_grid.h"
#include "workspace/workspace_targets.h"

namespace calimor {
namespace {

QString text(int number) { return QString::fromStdString(mainString(number)); }

// String numbers for mainString(); kApply through kDeleteArchive are also the command numbers of
// toolbar actions.
constexpr int kCaption = 155;
constexpr int kOnlySucceeded = 196;
constexpr int kDeleteLogQuestion = 199;
constexpr int kDeleteLinesQuestion = 200;
constexpr int kViewAllTip = 238;
constexpr int kSearchTip = 239;
constexpr int kClearTip = 5036;
constexpr int kApply = 5017;
constexpr int kRestore = 5023;
constexpr int kRefresh = 5048;
constexpr int kDeleteLines = 5030;
constexpr int kDeleteArchive = 5029;
// Bounds the search expression: both the line edit's maximum length and the cut in searchLog() use
// it.
constexpr std::size_t kMaxExpression = 259;
// An archive file up to this size is read at once; a larger one on a thread of its own.
constexpr std::uintmax_t kReadAtOnceBytes = 64 * 1024;
// Rows are added for at least kLeastLinesPerTurn lines of the log list per turn of the event
// loop, then for as many as fit in kTurnBudgetMs, kLinesPerStep lines at a time.
constexpr int kLeastLinesPerTurn = 256;
constexpr int kLinesPerStep = 64;
// With these values a turn first takes four steps of 64 lines, whatever they cost, then more steps
// while under 6 ms have passed. The time is checked only between steps, so a turn can run over by
// one step.
constexpr qint64 kTurnBudgetMs = 6;

// One width per grid column, in column order. The ID column gets 0, and applySavedLayout() is
// given the same list.
const std::vector<int> kDefaultWidths = {0, 120, 120, 90, 90, 120, 150, 150, 90, 120};

// The expression and each field value both go through this, so with match case off they are
// compared in the same case.
QString upperUnless(bool keepCase, const QString& value) { return keepCase ? value : value.toUpper(); }

// Empty text counts as plain ASCII.
bool plainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

CDialogHistoOption::CDialogHistoOption(WorkspaceContext& context, std::string todayText,
                                       ApplicationTarget* application, QWidget* parent)
    : QDialog(parent),
      context_(context),
      todayText_(std::move(todayText)),
      application_(application),
      toolBar_(new QToolBar(this)),
      archives_(new QComboBox(this)),
      viewAll_(new QPushButton(tr("View all"), this)),
      search_(new QComboBox(this)),
      searchButton_(new QPushButton(tr("Search"), this)),
      clearButton_(new QPushButton(tr("Clear"), this)),
      matchCase_(new QCheckBox(tr("Match case:"), this)),
      wholeWord_(new QCheckBox(tr("Whole word"), this)),
      fields_{new QCheckBox(tr("Title"), this), new QCheckBox(tr("Description"), this),
              new QCheckBox(tr("Computer"), this), new QCheckBox(tr("User"), this)},
      success_(new QCheckBox(tr("Success"), this)),
      failure_(new QCheckBox(tr("Failure"), this)),
      progress_(new QProgressBar(this)),
      grid_(new WorkspaceGrid(gridmode::Log, this, this)) {
    setObjectName("CDialogHistoOption");
    setWindowTitle(text(kCaption));
    setWindowFlag(Qt::Window);
    setSizeGripEnabled(true);
    buildControls();
    resize(900, 450);
    // Without a saved layout, the window is widened to fit the header's total column width plus
    // the grid frame and the layout's left and right margins.
    if (!applySavedLayout(context_.viewPositionsPath(), "H", this, grid_, kDefaultWidths)) {
        const QMargins margins = layout()->contentsMargins();
        fitWidthToColumns(this, grid_->horizontalHeader()->length(),
                          gridFrameWidth(grid_) + margins.left() + margins.right());
    }

    // Initialisation: the archives, the field boxes and the search history.
    refreshArchives();
    // setChecked does not emit clicked, so onFieldToggled() is not called here; success and
    // failure stay enabled, as they would be with all fields checked.
    for (QCheckBox* box : fields_) box->setChecked(true);
    readHistory();
    // refreshArchives() has already enabled or disabled search_. The button needs that and some
    // text, which is the last history entry if there is one.
    searchButton_->setEnabled(search_->isEnabled() && !search_->currentText().isEmpty());
    enableCommands();
}

CDialogHistoOption::~CDialogHistoOption() {
    // Each reading thread left in readings_ is joined, so none writes into a Reading after the map
    // destroys it.
    for (auto& [generation, reading] : readings_)
        if (reading->thread.joinable()) reading->thread.join();
}

void CDialogHistoOption::buildControls() {
    toolBar_->setObjectName("toolBar6035");
    toolBar_->setIconSize(QSize(32, 32));
    // enableCommands() reads each action's data() as its command. The refresh action is tagged
    // here and the others go to the grid's bindCommand(). Data that holds no number reads as 0,
    // and enableCommands() leaves such an action alone.
    auto add = [this](int command) {
        QAction* action = toolBar_->addAction(commandPicture(command), text(command));
        action->setToolTip(commandToolTip(command));
        if (command == kRefresh) {
            action->setObjectName(QStringLiteral("command%1").arg(command));
            action->setData(command);
            connect(action, &QAction::triggered, this, &CDialogHistoOption::refreshArchives);
        } else {
            grid_->bindCommand(action, command);
        }
    };
    add(kApply);
    add(kRestore);
    toolBar_->addSeparator();
    add(kRefresh);
    toolBar_->addSeparator();
    add(kDeleteLines);
    add(kDeleteArchive);
    toolBar_->addSeparator();
    add(gridcmd::PrintPreview);
    add(gridcmd::Print);

    archives_->setObjectName("archive6029");
    // NoInsert keeps a typed name out of the list; archiveFile() still checks any typed text
    // before it names a file.
    archives_->setEditable(true);
    archives_->setInsertPolicy(QComboBox::NoInsert);
    search_->setObjectName("search6055");
    search_->setEditable(true);
    search_->setInsertPolicy(QComboBox::NoInsert);
    search_->lineEdit()->setMaxLength(int(kMaxExpression));
    viewAll_->setObjectName("viewAll6023");
    viewAll_->setDefault(true);
    viewAll_->setToolTip(text(kViewAllTip));
    searchButton_->setObjectName("searchButton6053");
    searchButton_->setToolTip(text(kSearchTip));
    clearButton_->setObjectName("clear6054");
    clearButton_->setToolTip(text(kClearTip));
    matchCase_->setObjectName("matchCase6043");
    wholeWord_->setObjectName("wholeWord6044");
    const char* const fieldNames[] = {"title6046", "description6047", "computer6048", "user6049"};
    for (int i = 0; i < 4; ++i) fields_[i]->setObjectName(fieldNames[i]);
    success_->setObjectName("success6050");
    failure_->setObjectName("failure6051");
    progress_->setObjectName("progress6036");
    progress_->hide();
    grid_->setObjectName("grid241");
    // The ID column has width 0. appendRows() receives each line's number, and selectedIds() and
    // idOfRow() give back numbers by which log_ finds its lines.
    grid_->setColumns({{tr("ID"), 0},
                       {tr("Date"), kDefaultWidths[1]},
                       {tr("Action"), kDefaultWidths[2]},
                       {tr("Description"), kDefaultWidths[3]},
                       {tr("OS concerned"), kDefaultWidths[4]},
                       {tr("Computers"), kDefaultWidths[5]},
                       {tr("User account"), kDefaultWidths[6]},
                       {tr("Value before change"), kDefaultWidths[7]},
                       {tr("Changes to be applied"), kDefaultWidths[8]},
                       {tr("Result"), kDefaultWidths[9]}});
    grid_->setPictures(programPictures());

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(tr("Archive:"), this), 0, 0);
    top->addWidget(archives_, 0, 1);
    top->addWidget(viewAll_, 0, 2);
    top->addWidget(new QLabel(tr("Search:"), this), 1, 0);
    top->addWidget(search_, 1, 1);
    top->addWidget(searchButton_, 1, 2);
    top->addWidget(clearButton_, 1, 3);
    top->addWidget(matchCase_, 2, 1);
    top->addWidget(wholeWord_, 2, 2);
    auto* group = new QGroupBox(tr("Search"), this);
    group->setObjectName("group6052");
    auto* boxes = new QHBoxLayout(group);
    for (QCheckBox* box : fields_) boxes->addWidget(box);
    boxes->addSpacing(12);
    boxes->addWidget(success_);
    boxes->addWidget(failure_);
    // The search group spans all three rows in column 4; column 1, which holds the two combo
    // boxes, takes the spare width.
    top->addWidget(group, 0, 4, 3, 1);
    top->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(toolBar_);
    layout->addLayout(top);
    layout->addWidget(progress_);
    layout->addWidget(grid_, 1);

    connect(viewAll_, &QPushButton::clicked, this, &CDialogHistoOption::showAll);
    connect(searchButton_, &QPushButton::clicked, this, &CDialogHistoOption::searchLog);
    connect(clearButton_, &QPushButton::clicked, this, &CDialogHistoOption::emptyGrid);
    // clicked fires only when the user toggles a box, not on the setChecked calls in the
    // constructor.
    for (QCheckBox* box : fields_) connect(box, &QCheckBox::clicked, this, &CDialogHistoOption::onFieldToggled);
    // Typing changes the Search button; choosing an entry of the list does not.
    connect(search_->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& typed) { searchButton_->setEnabled(!typed.isEmpty()); });
    connect(grid_, &WorkspaceGrid::rowStateChanged, this, &CDialogHistoOption::enableCommands);
}

// Apply and Restore need a selected row, Refresh is always on, and the other numbered commands
// (delete, print) need at least one row.
void CDialogHistoOption::enableCommands() {
    const bool selected = grid_->hasSelectedRow();
    const bool rows = grid_->hasRows();
    for (QAction* action : toolBar_->actions()) {
        const int command = action->data().toInt();
        if (command == kApply || command == kRestore) action->setEnabled(selected);
        else if (command == kRefresh) action->setEnabled(true);
        else if (command != 0) action->setEnabled(rows);
    }
}

// Any non-empty text counts, typed or listed; a typed name that cannot be used is caught later by
// archiveFile(), which then returns an empty path.
void CDialogHistoOption::enableArchiveControls() {
    const bool any = !archives_->currentText().isEmpty();
    for (QWidget* w : {static_cast<QWidget*>(viewAll_), static_cast<QWidget*>(searchButton_),
                       static_cast<QWidget*>(clearButton_), static_cast<QWidget*>(search_)})
        w->setEnabled(any);
}

// With no field checked nothing can match, so the result filters and the Search button are turned
// off.
void CDialogHistoOption::onFieldToggled() {
    const bool any = std::any_of(std::begin(fields_), std::end(fields_), [](QCheckBox* b) { return b->isChecked(); });
    success_->setEnabled(any);
    failure_->setEnabled(any);
    searchButton_->setEnabled(any && !search_->currentText().isEmpty());
}

// --- files ------------------------------------------------------------------------------------

std::string CDialogHistoOption::logFolder() const { return context_.configFolder + "/Log"; }
std::string CDialogHistoOption::historyFile() const { return context_.configFolder + "/key_tmp.ini"; }

// A name with a path separator or a NUL, or "." or "..", yields an empty path, which each caller
// treats as no file; "week.1" becomes the configFolder's Log/week.1.csv.
std::string CDialogHistoOption::archiveFile(const std::string& name) const {
    // The archive field is editable: only a plain file name of the log folder is an archive.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
        name.find('\0') != std::string::npos)
        return {};
    return logFolder() + "/" + name + ".csv";
}

void CDialogHistoOption::refreshArchives() {
    archives_->clear();
    // CaseSensitive keeps a name ending in ".CSV" out, since chopped(4) below removes the last
    // four characters as ".csv".
    QFileInfoList files = QDir(QString::fromStdString(logFolder()))
                              .entryInfoList({QStringLiteral("*.csv")},
                                             QDir::Files | QDir::CaseSensitive);
    // Newest modification first; stable_sort keeps the directory order among files with the same
    // time.
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() > b.lastModified();
    });
    int added = 0;
    for (const QFileInfo& file : files) {
        // kMaxArchives limits the list to the newest files.
        if (added == kMaxArchives) break;
        // For example, "week.1.csv" is listed as "week.1".
        const QString name = file.fileName();
        // The whole name before ".csv": a name cut at its first "." would open and delete
        // another file than the one listed.
        archives_->addItem(name.chopped(4));
        ++added;
    }
    // The newest archive is selected; with none, the edit text is emptied so that no archive name
    // is shown.
    archives_->setCurrentIndex(archives_->count() > 0 ? 0 : -1);
    if (archives_->count() == 0) archives_->setEditText(QString());
    enableArchiveControls();
}

void CDialogHistoOption::readHistory() {
    // Entries already listed are skipped by an exact, case-sensitive match, and the list is
    // sorted. The edit field then shows the file's last entry, which saveHistory() writes as the
    // most recent search.
    const std::vector<std::string> history = readSearchHistory(historyFile());
    for (const std::string& entry : history) {
        const QString expression = QString::fromStdString(entry);
        if (search_->findText(expression, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            search_->addItem(expression);
    }
    search_->model()->sort(0);
    search_->setEditText(history.empty() ? QString() : QString::fromStdString(history.back()));
}

// The file is rewritten whole: every listed entry except the expression, then the expression last.
// Each entry goes on a CRLF line with any CR or LF removed, so no entry splits. The list gains the
// expression only if the write succeeded.
void CDialogHistoOption::saveHistory(const QString& expression) {
    std::string content;
    auto line = [&content](const QString& entry) {
        for (char c : entry.toStdString())
            if (c != '\r' && c != '\n') content += c;
        content += "\r\n";
    };
    for (int i = 0; i < search_->count(); ++i)
        if (search_->itemText(i) != expression) line(search_->itemText(i));
    line(expression);
    if (!writeFileAtomically(historyFile(), content)) return;
    if (search_->findText(expression, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        search_->addItem(expression);
        search_->model()->sort(0);
        search_->setEditText(expression);
    }
}

// Any filesystem error, such as a missing file, gives a default stamp whose known is false.
CDialogHistoOption::FileStamp CDialogHistoOption::stampOf(const std::string& file) {
    std::error_code error;
    FileStamp stamp;
    stamp.size = std::filesystem::file_size(file, error);
    if (error) return {};
    stamp.written = std::filesystem::last_write_time(file, error);
    if (error) return {};
    stamp.known = true;
    return stamp;
}

// Returns true when log_ can be shown now, and false while a reading thread is still filling it;
// startShowing() then waits for archiveRead().
bool CDialogHistoOption::loadShownArchive() {
    const std::string shown = archives_->currentText().toStdString();
    const std::string file = archiveFile(shown);
    // Today's archive grows while lines end: it is read again unless its file is as it was
    // when it was read.
    const FileStamp stamp = file.empty() ? FileStamp{} : stampOf(file);
    // Example: today's archive was read at 100 bytes and has grown to 120, so the stamps differ
    // and it is read again. Any other archive keeps its lines once it is loaded under the same
    // name.
    if (loadedArchive_ == shown && (shown != todayText_ || (stamp.known && stamp == loadedStamp_)))
        return !reading_;  // loaded, or being read
    log_.clear();
    loadedArchive_ = shown;
    loadedStamp_ = stamp;
    loadedLines_ = 0;
    ++readGeneration_;  // a read in progress is for another archive: its lines are not kept
    reading_ = false;
    // A rejected name, or a file whose size or time cannot be read, leaves log_ empty and ready.
    if (file.empty() || !stamp.known) return true;
    if (stamp.size <= kReadAtOnceBytes) {
        readLogFile(file, log_);
        loadedLines_ = log_.size();
        return true;
    }
    // The window's thread lends the reading nothing but the file name: the lines come back
    // whole.
    const int generation = readGeneration_;
    auto reading = std::make_unique<Reading>();
    Reading* target = reading.get();
    // The thread writes only into target. target stays valid because its Reading is held in
    // readings_ until archiveRead() or the destructor takes it.
    reading->thread = std::thread([this, generation, file, target] {
        readLogFile(file, target->lines);
        // The result goes back to the window's thread through a queued call that carries the
        // generation the read was started for.
        QMetaObject::invokeMethod(this, [this, generation] { archiveRead(generation); }, Qt::QueuedConnection);
    });
    readings_[generation] = std::move(reading);
    reading_ = true;
    return false;
}

// Reached from the queued call or directly from settle(); whichever comes first takes the reading,
// and the other finds nothing. join() can block here when settle() comes before the thread has
// ended. A stale generation is joined and dropped.
void CDialogHistoOption::archiveRead(int generation) {
    auto it = readings_.find(generation);
    if (it == readings_.end()) return;  // taken already
    const std::unique_ptr<Reading> reading = std::move(it->second);
    readings_.erase(it);
    if (reading->thread.joinable()) reading->thread.join();
    // reading_ is false if loadShownArchive() has since loaded something at once.
    if (generation != readGeneration_ || !reading_) return;  // another archive was asked for since
    reading_ = false;
    log_ = std::move(reading->lines);
    loadedLines_ = log_.size();
    // showWhenRead_ is set only by startShowing() when the read had not finished; without it the
    // lines are kept but not shown.
    if (!showWhenRead_) return;
    showWhenRead_ = false;
    startFilling();
}

// Runs any read and fill to the end on the window's thread, so log_ and the grid are complete
// before the delete commands change them.
void CDialogHistoOption::settle() {
    if (reading_) archiveRead(readGeneration_);  // waits for the reading thread
    while (filling_) fillSome();
}

// --- showing ----------------------------------------------------------------------------------

void CDialogHistoOption::showRow(int row, const ActionLine& line) {
    // action is not null here: fillSome() shows only lines whose action find() returns, either
    // directly or through matches().
    const ActionRecord* action = context_.actions->find(line.actionId);
    DateTimeCell date;
    if (line.date.empty()) {
        date.value = QDateTime::currentDateTime();
    } else {
        // Reading a local time asks the system for its time zone each time: lines of the same
        // second share one reading.
        auto known = readDates_.find(line.date);
        if (known == readDates_.end())
            known = readDates_.emplace(line.date, QDateTime::fromString(QString::fromStdString(line.date), date.format))
                        .first;
        date.value = known->second;
    }
    grid_->setDateTime(row, ColDate, date);
    grid_->setPicture(row, ColDate, picture::Date);
    // Personal actions carry their own title and description; the others take catalog texts by the
    // line's ids.
    const bool personal = action->personal != 0;
    grid_->setText(row, ColAction,
                   personal ? QString::fromStdString(action->title) : catalogText(context_, line.titleId),
                   action->image);
    grid_->setText(row, ColDescription,
                   personal ? QString::fromStdString(action->description)
                            : withoutDescriptionPrefix(catalogText(context_, line.descriptionId)));
    grid_->setText(row, ColOs, QString::fromStdString(action->osText));
    grid_->setText(row, ColComputers, QString::fromStdString(line.computers));
    grid_->setText(row, ColUser,
                   line.users == "203" ? text(str::AllUsersKind) : QString::fromStdString(line.users));
    const ShownValue old = valueShownByType(*action, line.oldValue);
    grid_->setText(row, ColOldValue, old.text, old.picture);
    const ShownValue wanted = valueShownByType(*action, line.wantedValue);
    grid_->setText(row, ColWanted, wanted.text, wanted.picture);
    grid_->setText(row, ColResult, QString::fromStdString(line.result));
}

bool CDialogHistoOption::matches(const ActionLine& line, const QString& expression, SearchMemo& memo) const {
    const ActionRecord* action = context_.actions->find(line.actionId);
    if (!action) return false;
    // With both boxes unchecked every line passes; with one checked, only lines whose succeeded is
    // 1 or 0 respectively.
    const bool passes = (success_->isChecked() && line.succeeded == 1) ||
                        (failure_->isChecked() && line.succeeded == 0) ||
                        (!success_->isChecked() && !failure_->isChecked());
    if (!passes) return false;
    const bool keepCase = matchCase_->isChecked();
    const bool whole = wholeWord_->isChecked();
    // memo lives for one fill, so the expression is upper-cased and converted once per search
    // rather than once per line.
    if (memo.wanted.isNull()) {
        memo.wanted = upperUnless(keepCase, expression);
        memo.wantedBytes = memo.wanted.toStdString();
    }
    auto test = [&](const std::string& value) {
        const std::string_view trimmed = trimBlanks(std::string_view(value));
        if (!memo.wantedBytes.empty() && plainAscii(trimmed)) {
            // Plain ASCII upper-cases letter by letter, as a QString does, and holds no byte of
            // a character beyond ASCII: its bytes are compared without a copy into a QString.
            std::string_view candidate = trimmed;
            if (!keepCase) {
                memo.upper.assign(trimmed);
                for (char& c : memo.upper)
                    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
                candidate = memo.upper;
            }
            // Whole word means the whole trimmed value equals the expression: with match case off,
            // "PC" matches " pc " but not "pc one".
            return whole ? candidate == memo.wantedBytes : candidate.find(memo.wantedBytes) != std::string_view::npos;
        }
        const QString candidate = upperUnless(keepCase, QString::fromStdString(std::string(trimmed)));
        return whole ? candidate == memo.wanted : candidate.contains(memo.wanted);
    };
    const bool personal = action->personal != 0;
    for (int field = 0; field < 4; ++field) {
        if (!fields_[field]->isChecked()) continue;
        if (field < 2) {
            // A title or description is the action's own text or a catalog text shared by many
            // lines: each is compared once per search.
            const int textId = field == 0 ? line.titleId : line.descriptionId;
            // Personal actions are keyed from 2^32 upward by action id, apart from the catalog
            // text ids, so an action's own text never reuses the result cached for a catalog text
            // with the same number.
            const std::int64_t key = personal ? (std::int64_t(1) << 32) + line.actionId : std::int64_t(textId);
            auto known = memo.texts[field].find(key);
            if (known == memo.texts[field].end()) {
                const std::string value = personal ? (field == 0 ? action->title : action->description)
                                                   : catalogText(context_, textId).toStdString();
                known = memo.texts[field].emplace(key, test(value)).first;
            }
            // One checked field that matches is enough; the fields are tried in the order title,
            // description, computer, user.
            if (known->second) return true;
        } else if (test(field == 2 ? line.computers : line.users)) {
            return true;
        }
    }
    return false;
}

// stopShowing() first ends a fill or a pending show. The wait cursor held in busy_ lasts until
// finishFilling() or stopShowing().
void CDialogHistoOption::startShowing(std::optional<QString> expression) {
    stopShowing();
    busy_ = std::make_unique<WaitCursor>();
    grid_->clearRows();
    readExpression_ = std::move(expression);
    if (loadShownArchive()) {
        startFilling();
        return;
    }
    // The rows come when the archive has been read; the bar moves once they do.
    showWhenRead_ = true;
    // A range of 0 to 0 shows a busy bar with no value until startFilling() sets the real range.
    progress_->setRange(0, 0);
    progress_->show();
}

void CDialogHistoOption::startFilling() {
    // Each fill starts at the first line with a fresh memo, so cached results of an earlier search
    // are not reused.
    filling_.emplace();
    filling_->expression = readExpression_;
    filling_->next = log_.begin();
    filling_->memo = std::make_unique<SearchMemo>();
    progress_->setRange(0, log_.size());
    progress_->setValue(0);
    progress_->show();
    fillSome();
}

void CDialogHistoOption::fillSome() {
    if (!filling_) return;
    // A step's lines are chosen first, then go in as one insertion (a row inserted at a time
    // makes the view lay out its rows again at each one); steps follow each other until the
    // turn has used its time.
    QElapsedTimer used;
    used.start();
    Filling& f = *filling_;
    std::vector<const ActionLine*> shown;
    // looked counts lines examined, matched or not, so a search that matches little still ends its
    // turn on time.
    for (int looked = 0; f.next != log_.end() && (looked < kLeastLinesPerTurn || used.elapsed() < kTurnBudgetMs);) {
        shown.clear();
        for (int step = 0; step < kLinesPerStep && f.next != log_.end(); ++step, ++looked, ++f.done) {
            const ActionLine& line = **f.next;
            ++f.next;
            if (f.expression ? matches(line, *f.expression, *f.memo)
                             : context_.actions->find(line.actionId) != nullptr)
                shown.push_back(&line);
        }
        // A step that matched nothing adds no rows and opens no batch.
        if (shown.empty()) continue;
        grid_->cells()->beginBatch();
        std::vector<int> numbers;
        numbers.reserve(shown.size());
        for (const ActionLine* line : shown) numbers.push_back(line->number);
        // appendRows() returns the index of the first new row; the rows are filled in the order of
        // shown.
        const int first = grid_->appendRows(numbers);
        for (std::size_t i = 0; i < shown.size(); ++i) showRow(first + int(i), *shown[i]);
        grid_->cells()->endBatch();
    }
    // done counts lines examined, which matches the bar's range of log_.size().
    progress_->setValue(f.done);
    if (f.next == log_.end()) {
        finishFilling();
        return;
    }
    // fillQueued_ keeps just one call queued, even when settle() or startFilling() calls
    // fillSome() while one is pending. The queued call does nothing once filling_ has been reset.
    if (fillQueued_) return;
    fillQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            fillQueued_ = false;
            fillSome();
        },
        Qt::QueuedConnection);
}

// readDates_ lives only during a fill, so the next fill reads its dates afresh.
void CDialogHistoOption::finishFilling() {
    filling_.reset();
    readDates_.clear();
    progress_->hide();
    busy_.reset();
    enableCommands();
}

void CDialogHistoOption::stopShowing() {
    // With no fill under way, this still cancels a show that waits for a read and hides its busy
    // bar; the read itself goes on and keeps its lines.
    showWhenRead_ = false;
    if (filling_) finishFilling();
    progress_->hide();
    busy_.reset();
}

void CDialogHistoOption::showAll() { startShowing(std::nullopt); }

void CDialogHistoOption::searchLog() {
    // The trimmed text is what is searched; the history keeps the text as typed.
    const QString typed = search_->currentText().left(int(kMaxExpression));
    if (typed.isEmpty()) return;
    startShowing(QString::fromStdString(trimBlanks(typed.toStdString())));
    saveHistory(typed);
}

void CDialogHistoOption::emptyGrid() {
    stopShowing();
    grid_->clearRows();
    enableCommands();
}

// --- commands ---------------------------------------------------------------------------------

void CDialogHistoOption::reapplySelected() {
    // Each selected line found in log_ is appended to the application list with its wanted value
    // and started at once; lines no longer in log_ are skipped.
    if (!application_) return;
    WaitCursor wait;
    for (int number : grid_->selectedIds()) {
        const ActionLine* line = log_.find(number);
        if (!line) continue;
        application_->applicationLines().append(line->actionId, line->titleId, line->descriptionId,
                                                line->computers, line->users, "", "", line->wantedValue,
                                                lineDateNow(), 1, 0);
        application_->showAndStartPending();
    }
}

void CDialogHistoOption::restoreSelected() {
    if (!application_) return;
    for (int number : grid_->selectedIds()) {
        const ActionLine* line = log_.find(number);
        if (!line) continue;
        // Only a succeeded line is restored; each failed line that is selected gets its own error
        // message.
        if (line->succeeded == 0) {
            Messages::error(this, text(kOnlySucceeded));
            continue;
        }
        WaitCursor wait;
        ActionLine& made = application_->applicationLines().append(
            line->actionId, line->titleId, line->descriptionId, line->computers, line->users, "", "",
            line->oldValue, lineDateNow(), 1, 0);
        // The appended line is as in reapplySelected() but carries the old value, and restore is
        // set on it.
        made.restore = 1;
        application_->showAndStartPending();
    }
}

void CDialogHistoOption::removeSelectedArchiveEntry() {
    const int index = archives_->currentIndex();
    if (index >= 0) {
        archives_->removeItem(index);
        // The next entry takes the removed one's place, or the previous one if the last entry was
        // removed: removing index 2 of 3 leaves two entries and selects index 1.
        archives_->setCurrentIndex(std::min(index, archives_->count() - 1));
    }
    if (archives_->count() == 0) archives_->setEditText(QString());
}

void CDialogHistoOption::deleteLogLines() {
    // settle() runs first, so the selected rows and log_ hold every line of the archive being
    // edited.
    settle();
    if (grid_->hasSelectedRow()) {
        if (!Messages::confirm(this, text(kDeleteLinesQuestion))) return;
        QList<int> rows = grid_->selectedRows();
        // Rows go from the bottom up, so each removal leaves the indices still to remove
        // unchanged: for rows 3 and 5, row 5 goes first.
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        for (int row : rows) {
            log_.remove(grid_->idOfRow(row));
            grid_->removeRowAt(row);
        }
    }
    // The file is the archive loaded into log_, not whatever the archive field shows now.
    const std::string file = archiveFile(loadedArchive_);
    if (file.empty()) {
        enableCommands();
        return;
    }
    // No line that ends meanwhile is appended to the file being replaced (it waits, and goes
    // to the new file).
    const LogFileLock hold(file);
    // Lines that ended since today's archive was read are in the file only: they are kept.
    if (loadedArchive_ == todayText_) {
        LineList current;
        readLogFile(file, current);
        int index = 0;
        for (const LineList::Line& line : current)
            if (index++ >= loadedLines_) log_.copy(*line);
    }
    if (!log_.empty()) {
        writeLogFile(file, log_);
        loadedLines_ = log_.size();
        // Clearing the stamp makes the next showing of today's archive read the rewritten file
        // again.
        loadedStamp_ = {};
        // The archive still holds lines, so its controls stay usable whatever text the field
        // shows.
        for (QWidget* w : {static_cast<QWidget*>(viewAll_), static_cast<QWidget*>(searchButton_),
                           static_cast<QWidget*>(clearButton_), static_cast<QWidget*>(search_)})
            w->setEnabled(true);
    } else {
        // With no line left, the file is removed and its entry leaves the list.
        QFile::remove(QString::fromStdString(file));
        removeSelectedArchiveEntry();
        enableArchiveControls();
    }
    enableCommands();
}

void CDialogHistoOption::deleteArchive() {
    settle();
    // Confirmation is asked only when log_ holds lines; an archive with no loaded lines is deleted
    // at once.
    if (!log_.empty()) {
        if (!Messages::confirm(this, text(kDeleteLogQuestion))) return;
        log_.clear();
    }
    const std::string file = archiveFile(loadedArchive_);
    if (!file.empty()) {
        const LogFileLock hold(file);
        QFile::remove(QString::fromStdString(file));
    }
    loadedStamp_ = {};
    removeSelectedArchiveEntry();
    enableArchiveControls();
    grid_->clearRows();
    enableCommands();
}

void CDialogHistoOption::contributeLayout(WorkspaceLayout& layout) const {
    layout.logWindow = currentLayout(this, grid_);
}

}  // namespace calimor
