#include "workspace/application_window.h"

#include <QAction>
#include <QItemSelectionModel>
#include <algorithm>
#include <functional>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QToolBar>
#include <QVBoxLayout>

#include "actions/action_list.h"
#include "actions/application_lines.h"
#include "actions/change_log.h"
#include "engine/job.h"
#include "engine/job_queue.h"
#include "engine/qt_message_sink.h"
#include "resources/main_strings.h"
#include "workspace/action_texts.h"
#include "actions/change_log_appender.h"
#include "workspace/command_pictures.h"
#include "workspace/grid_commands.h"
#include "workspace/job_feeder.h"
#include "workspace/messages.h"
#include "workspace/pictures.h"
#include "workspace/tool_window_support.h"
#include "workspace/view_positions.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_grid.h"

namespace calimor {
namespace {

QString text(int number) { return QString::fromStdString(mainString(number)); }

constexpr int kCaption = 153;
constexpr int kInProgress = 168;        // "Changes in progress..."
constexpr int kOnlySucceeded = 196;     // restore of a line that did not succeed
constexpr int kApply = 5017;
constexpr int kRestore = 5023;
constexpr int kDelete = 5020;
constexpr int kClear = 5022;
// Lines are shown and started in groups of kLinesPerStep, as many groups per turn of the event
// loop as fit in kTurnBudgetMs, and at most kMostLinesPerTurn lines.
constexpr std::size_t kLinesPerStep = 40;
constexpr std::size_t kMostLinesPerTurn = 400;
constexpr qint64 kTurnBudgetMs = 4;
// Rows updated by the engine's messages per turn: at least this many, then as many as fit in
// kTurnBudgetMs.
constexpr std::size_t kLeastUpdatesPerTurn = 50;

const std::vector<int> kDefaultWidths = {0, 130, 120, 120, 90, 90, 120, 150, 150, 170, 90};

ProgressCell progressCell(int percent, const QString& stepText, bool failure) {
    ProgressCell cell;
    cell.percent = qBound(0, percent, 100);
    cell.text = stepText;
    if (failure) {
        cell.from = QColor(255, 255, 0);
        cell.to = QColor(255, 0, 0);
    }
    return cell;
}

}  // namespace

CDialogAppliqOption::CDialogAppliqOption(WorkspaceContext& context, LineList& lines, engine::JobQueue& queue,
                                         std::string logFile, QWidget* parent)
    : QDialog(parent),
      context_(context),
      lines_(lines),
      queue_(queue),
      logFile_(std::move(logFile)),
      sink_(engine::QtMessageSink::create(this)),
      toolBar_(new QToolBar(this)),
      grid_(new WorkspaceGrid(gridmode::Application, this, this)) {
    setObjectName("CDialogAppliqOption");
    // A job the queue refuses (it is shutting down) leaves its line unrun.
    feeder_ = std::make_unique<JobFeeder>(queue_, [this](const engine::Job& job) {
        QMetaObject::invokeMethod(this, [this, line = job.line] { if (line) notStarted(line); }, Qt::QueuedConnection);
    });
    if (!logFile_.empty())
        log_ = std::make_unique<ChangeLogAppender>(logFile_, [this](int lines) {
            QMetaObject::invokeMethod(this, [this, lines] { linesLogged(lines); }, Qt::QueuedConnection);
        });
    setWindowTitle(text(kCaption));
    setWindowFlag(Qt::Window);
    setSizeGripEnabled(true);
    grid_->setObjectName("grid241");
    toolBar_->setObjectName("toolBar6062");
    grid_->setColumns({{tr("ID"), 0},
                       {tr("Date"), kDefaultWidths[1]},
                       {tr("Action"), kDefaultWidths[2]},
                       {tr("Description"), kDefaultWidths[3]},
                       {tr("OS concerned"), kDefaultWidths[4]},
                       {tr("Computers"), kDefaultWidths[5]},
                       {tr("User account"), kDefaultWidths[6]},
                       {tr("Value before change"), kDefaultWidths[7]},
                       {tr("Changes to be applied"), kDefaultWidths[8]},
                       {tr("Changes in process"), kDefaultWidths[9]},
                       {tr("Result"), kDefaultWidths[10]}});
    grid_->setPictures(programPictures());
    buildToolBar();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(grid_, 1);
    resize(900, 400);
    if (!applySavedLayout(context_.viewPositionsPath(), "A", this, grid_, kDefaultWidths))
        fitWidthToColumns(this, grid_->horizontalHeader()->length(), gridFrameWidth(grid_));

    connect(grid_, &WorkspaceGrid::rowStateChanged, this, &CDialogAppliqOption::enableCommands);
    enableCommands();
}

CDialogAppliqOption::~CDialogAppliqOption() {
    feeder_.reset();
    sink_->detach();
    log_.reset();  // every line given to the log is written before the window goes
}

void CDialogAppliqOption::buildToolBar() {
    toolBar_->setIconSize(QSize(16, 16));
    auto add = [this](int command) {
        QAction* action = toolBar_->addAction(commandPicture(command), text(command));
        action->setToolTip(commandToolTip(command));
        grid_->bindCommand(action, command);
    };
    add(kApply);
    add(kRestore);
    toolBar_->addSeparator();
    add(kDelete);
    add(kClear);
    toolBar_->addSeparator();
    add(gridcmd::PrintPreview);
    add(gridcmd::Print);
}

void CDialogAppliqOption::enableCommands() {
    const bool selected = grid_->hasSelectedRow();
    const bool rows = grid_->hasRows();
    for (QAction* action : toolBar_->actions()) {
        const int command = action->data().toInt();
        if (command == kApply || command == kRestore) action->setEnabled(selected);
        else if (command != 0) action->setEnabled(rows);
    }
}

// --- starting lines ---------------------------------------------------------------------------

void CDialogAppliqOption::fillRow(int row, ActionLine& line, const ActionRecord& action, const DateTimeCell& date) {
    grid_->setDateTime(row, ColDate, date);
    grid_->setPicture(row, ColDate, picture::Date);
    grid_->setText(row, ColAction, actionTitle(context_, action), action.image);
    grid_->setText(row, ColDescription, actionDescription(context_, action));
    grid_->setText(row, ColOs, QString::fromStdString(action.osText));
    grid_->setText(row, ColComputers, QString::fromStdString(line.computers));
    grid_->setText(row, ColUser, line.users == "203" ? text(str::AllUsersKind) : QString::fromStdString(line.users));
    grid_->setCombo(row, ColOldValue, CMyExtGridCellComboBox(), false);
    const ShownValue wanted = valueShownByType(action, line.wantedValue);
    grid_->setText(row, ColWanted, wanted.text, wanted.picture);
    grid_->setProgress(row, ColProgress, progressCell(0, text(kInProgress), false));
    grid_->setText(row, ColResult, QString());
    rows_[line.number] = RowRef{grid_->cells()->keyOfRow(row), &line};
}

void CDialogAppliqOption::startPending() {
    for (const LineList::Line& line : lines_) {
        if (line->pending == 0) continue;
        const ActionRecord* action = context_.actions ? context_.actions->find(line->actionId) : nullptr;
        if (!action) continue;  // stays pending, no row
        line->pending = 0;
        line->running = 1;
        toShow_.emplace_back(line, action);
        ++running_;
    }
    showNextLines();
}

void CDialogAppliqOption::showNextLines() {
    showQueued_ = false;
    if (toShow_.empty()) return;
    // Rows go in a small group at a time until the turn has used its share of a frame (or has
    // shown kMostLinesPerTurn), so that the window keeps painting and answering whatever the
    // machine's load; the rest waits for the next turn.
    QElapsedTimer used;
    used.start();
    DateTimeCell now;  // the rows of one turn are added within a few milliseconds
    now.value = QDateTime::currentDateTime();
    std::size_t shown = 0;
    while (!toShow_.empty() && shown < kMostLinesPerTurn &&
           (shown == 0 || used.elapsed() < kTurnBudgetMs)) {
        const std::size_t count = std::min({toShow_.size(), kLinesPerStep, kMostLinesPerTurn - shown});
        showLines(count, now);
        shown += count;
    }
    enableCommands();
    if (!toShow_.empty() && !showQueued_) {
        showQueued_ = true;
        QMetaObject::invokeMethod(this, &CDialogAppliqOption::showNextLines, Qt::QueuedConnection);
    }
}

void CDialogAppliqOption::showLines(std::size_t count, const DateTimeCell& date) {
    // The rows first, in one insertion, then the jobs: the queue starts its workers only once
    // the window has done its part.
    std::vector<int> numbers;
    numbers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) numbers.push_back(toShow_[i].first->number);
    GridModel* model = grid_->cells();
    model->beginBatch();
    const int first = grid_->appendRows(numbers);
    for (std::size_t i = 0; i < count; ++i)
        fillRow(first + int(i), *toShow_[i].first, *toShow_[i].second, date);
    model->endBatch();
    std::vector<engine::Job> jobs(count);
    for (engine::Job& job : jobs) {
        const LineList::Line line = toShow_.front().first;
        toShow_.pop_front();
        job.type = engine::JobApplyLine;
        job.lineKey = line->number;
        job.line = line;
        job.window = sink_;
    }
    feeder_->feed(std::move(jobs));
}

void CDialogAppliqOption::notStarted(const std::shared_ptr<ActionLine>& line) {
    line->running = 0;
    if (running_ > 0) --running_;
}

void CDialogAppliqOption::finishShowing(bool start) {
    if (start) {
        while (!toShow_.empty()) showNextLines();
        return;
    }
    for (const auto& [line, action] : toShow_) {
        line->running = 0;
        if (running_ > 0) --running_;
    }
    toShow_.clear();
}

int CDialogAppliqOption::stopWaitingLines() {
    // Lines not shown yet get their rows and wait in the queue like the others.
    finishShowing(true);
    std::vector<engine::Job> dropped = feeder_->takeBack();
    for (const engine::JobPtr& job :
         queue_.dropWaiting([sink = sink_.get()](const engine::Job& job) { return job.window.get() == sink; }))
        dropped.push_back(*job);
    const QString notStartedText = text(str::LineNotStarted);
    for (const engine::Job& job : dropped) {
        if (!job.line) {
            if (running_ > 0) --running_;
            continue;
        }
        notStarted(job.line);
        const int row = rowOfLine(job.lineKey, job.line.get());
        if (row < 0) continue;
        grid_->setProgress(row, ColProgress, progressCell(100, notStartedText, true));
    }
    return int(dropped.size());
}

// --- the engine's messages --------------------------------------------------------------------

bool CDialogAppliqOption::event(QEvent* event) {
    const int type = int(event->type());
    if (type >= engine::msg::OldValueKnown && type <= engine::msg::LineSucceeded) {
        take(static_cast<engine::EngineEvent*>(event)->message());
        return true;
    }
    return QDialog::event(event);
}

void CDialogAppliqOption::engineMessage(int message, int lineNumber) {
    // A message handed over by the grid carries only the number: the line is read as it is.
    engine::EngineMessage m;
    m.number = message;
    m.lineKey = lineNumber;
    m.line = lines_.findShared(lineNumber);
    if (!m.line) return;
    m.snapshot.progress = m.line->progress;
    m.snapshot.succeeded = m.line->succeeded;
    m.snapshot.running = m.line->running;
    m.snapshot.stepText = m.line->stepText;
    m.snapshot.oldValue = m.line->oldValue;
    m.snapshot.result = m.line->result;
    take(m);
}

void CDialogAppliqOption::take(const engine::EngineMessage& message) {
    if (!message.line) return;
    auto [at, isNew] = batchIndex_.try_emplace(message.line.get(), batch_.size());
    if (isNew) batch_.push_back(BatchItem{message.lineKey, message.line, {}});
    RowUpdate& update = batch_[at->second].update;
    switch (message.number) {
    case engine::msg::OldValueKnown:
        update.oldValueKnown = true;
        update.snapshot.oldValue = message.snapshot.oldValue;
        break;
    case engine::msg::StepDone:
        update.stepDone = true;
        update.snapshot.progress = message.snapshot.progress;
        update.snapshot.stepText = message.snapshot.stepText;
        break;
    case 1125:  // result known
        update.resultKnown = true;
        update.snapshot.result = message.snapshot.result;
        break;
    case engine::msg::LineFailed:
    case engine::msg::LineSucceeded:
        if (update.end != 0) return;  // a line ends once
        update.end = message.number;
        update.snapshot.result = message.snapshot.result;
        update.snapshot.stepText = message.snapshot.stepText;
        update.snapshot.succeeded = message.snapshot.succeeded;
        if (message.number == engine::msg::LineFailed) update.snapshot.oldValue = message.snapshot.oldValue;
        ended_.push_back(message.line);
        break;
    default:
        return;
    }
    if (!flushQueued_) {
        flushQueued_ = true;
        QMetaObject::invokeMethod(this, &CDialogAppliqOption::flush, Qt::QueuedConnection);
    }
}

int CDialogAppliqOption::rowOfLine(int number, const ActionLine* line) const {
    auto it = rows_.find(number);
    if (it == rows_.end() || it->second.line != line) return -1;
    return grid_->cells()->rowOfKey(it->second.key);
}

void CDialogAppliqOption::showUpdate(int row, const RowUpdate& update, const ActionRecord* action) {
    const engine::LineSnapshot& s = update.snapshot;
    auto shown = [action](const std::string& value) {
        return action ? valueShownByType(*action, value) : ShownValue{QString::fromStdString(value), -1};
    };
    auto resultText = [action](const std::string& result, bool always) {
        return always || (action && action->type == EnableDisable) ? enableDisableText(result)
                                                                    : QString::fromStdString(result);
    };
    if (update.oldValueKnown || update.end == engine::msg::LineFailed) {
        const ShownValue old = shown(s.oldValue);
        CMyExtGridCellComboBox value;
        value.addItem(old.text, old.picture);
        value.setCurrentIndex(0);
        grid_->setCombo(row, ColOldValue, value, false);
    }
    if (update.end == engine::msg::LineFailed) {
        grid_->setProgress(row, ColProgress, progressCell(100, QString::fromStdString(s.stepText), true));
        grid_->setText(row, ColResult, resultText(s.result, true));
        return;
    }
    if (update.end == engine::msg::LineSucceeded) {
        grid_->setProgress(row, ColProgress, progressCell(100, QString::fromStdString(s.stepText), false));
        grid_->setText(row, ColResult, resultText(s.result, false));
        return;
    }
    if (update.stepDone)
        grid_->setProgress(row, ColProgress, progressCell(s.progress, QString::fromStdString(s.stepText), false));
    if (update.resultKnown) grid_->setText(row, ColResult, resultText(s.result, false));
}

void CDialogAppliqOption::flush() {
    flushQueued_ = false;
    if (showing_.empty() && showingEnded_.empty()) {
        // A new round: the batch gathered so far. Messages that arrive while it is shown go to
        // the next one.
        showing_.swap(batch_);
        batchIndex_.clear();
        showingEnded_.swap(ended_);
    }
    QElapsedTimer used;
    used.start();
    GridModel* model = grid_->cells();
    model->beginBatch();
    for (std::size_t shown = 0; showingNext_ < showing_.size() &&
                                (shown < kLeastUpdatesPerTurn || used.elapsed() < kTurnBudgetMs);
         ++shown) {
        const BatchItem& item = showing_[showingNext_++];
        const int row = rowOfLine(item.number, item.line.get());
        if (row < 0) continue;  // deleted or cleared meanwhile
        const ActionRecord* action = context_.actions ? context_.actions->find(item.line->actionId) : nullptr;
        showUpdate(row, item.update, action);
    }
    model->endBatch();
    if (showingNext_ == showing_.size()) {
        showing_.clear();
        showingNext_ = 0;
        std::vector<std::shared_ptr<ActionLine>> ended;
        ended.swap(showingEnded_);
        // Every line that ended is logged, also when its row was deleted while it ran: the
        // change was made on the computer all the same. A line counts as running until it is
        // in the log.
        if (log_) appendToLog(ended);
        else running_ = std::max(0, running_ - int(ended.size()));
        messagesShown();
    }
    if ((!showing_.empty() || !batch_.empty()) && !flushQueued_) {
        flushQueued_ = true;
        QMetaObject::invokeMethod(this, &CDialogAppliqOption::flush, Qt::QueuedConnection);
    }
}

void CDialogAppliqOption::appendToLog(const std::vector<std::shared_ptr<ActionLine>>& lines) {
    if (lines.empty()) return;
    std::string text;
    for (const auto& line : lines) text += formatLogLine(*line);
    log_->append(std::move(text), int(lines.size()));
}

void CDialogAppliqOption::linesLogged(int lines) {
    running_ = std::max(0, running_ - lines);
    messagesShown();
}

// --- commands ---------------------------------------------------------------------------------

void CDialogAppliqOption::reapplySelected() {
    const QString loggedUsers = text(str::LoggedUsersKind);
    for (int number : grid_->selectedIds()) {
        const ActionLine* line = lines_.find(number);
        if (!line) continue;
        if (line->computers.empty()) {
            Messages::error(this, text(str::NoComputerSelected));
            continue;
        }
        const std::string user =
            QString::fromStdString(line->users) == loggedUsers ? std::string("164") : line->users;
        lines_.append(line->actionId, line->titleId, line->descriptionId, line->computers, user, "", "",
                      line->wantedValue, lineDateNow(), 1, 0);
    }
    startPending();
}

void CDialogAppliqOption::restoreSelected() {
    for (int number : grid_->selectedIds()) {
        const ActionLine* line = lines_.find(number);
        if (!line) continue;
        if (line->succeeded == 0) {
            Messages::error(this, text(kOnlySucceeded));
            continue;
        }
        if (line->computers.empty()) {
            Messages::error(this, text(str::NoComputerSelected));
            continue;
        }
        const std::string oldValue = line->oldValue;  // the line may move when the list grows
        ActionLine& made = lines_.append(line->actionId, line->titleId, line->descriptionId, line->computers,
                                         line->users, "", "", oldValue, lineDateNow(), 1, 0);
        made.restore = 1;
    }
    startPending();
}

void CDialogAppliqOption::forgetRow(int number) { rows_.erase(number); }

void CDialogAppliqOption::deleteSelected() {
    // Every selected row goes, with its line; from the bottom up, so that the rows still to
    // go keep their places.
    QList<int> rows = grid_->selectionModel() ? grid_->selectedRows() : QList<int>();
    if (rows.isEmpty()) return;
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    grid_->setUpdatesEnabled(false);
    for (int row : rows) {
        const int number = grid_->idOfRow(row);
        // A running line stays alive in its job until its last message.
        lines_.remove(number);
        forgetRow(number);
        grid_->removeRowAt(row);
    }
    grid_->setUpdatesEnabled(true);
    enableCommands();
}

void CDialogAppliqOption::clearAll() {
    finishShowing(false);
    lines_.clear();
    rows_.clear();
    grid_->clearRows();
    enableCommands();
}

void CDialogAppliqOption::contributeLayout(WorkspaceLayout& layout) const {
    layout.applicationWindow = currentLayout(this, grid_);
}

}  // namespace calimor
