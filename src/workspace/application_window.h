#pragma once

#include <QDialog>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "actions/action_line.h"
#include "engine/messages.h"
#include "workspace/grid_owner.h"

class QToolBar;

namespace calimor {

namespace engine {
class JobQueue;
class QtMessageSink;
}  // namespace engine

class ChangeLogAppender;
class JobFeeder;
class WorkspaceGrid;
struct ActionRecord;
struct DateTimeCell;
struct WorkspaceContext;
struct WorkspaceLayout;

// The action application window: one row per application line it started, each line handed
// to the job queue as an apply job; the engine's messages fill the rows live and every line
// that ends goes to the day's change log. From its rows the user applies a line again,
// restores the old value of a line that succeeded, deletes rows or clears the window.
//
// The engine's messages arrive as queued events. They are gathered and shown once per turn
// of the event loop, so thousands of lines in flight cost one repaint per turn, not one per
// message. The lines that end are written to the log on a thread of their own, in the order
// they ended.
class CDialogAppliqOption : public QDialog, public GridOwner {
    Q_OBJECT
public:
    enum Column { ColId, ColDate, ColAction, ColDescription, ColOs, ColComputers, ColUser, ColOldValue,
                  ColWanted, ColProgress, ColResult, ColumnCount };

    // `lines` is the program's list of application lines, which outlives the window;
    // `logFile` the day's change log file.
    CDialogAppliqOption(WorkspaceContext& context, LineList& lines, engine::JobQueue& queue, std::string logFile,
                        QWidget* parent = nullptr);
    ~CDialogAppliqOption() override;

    WorkspaceGrid* grid() const { return grid_; }
    QToolBar* toolBar() const { return toolBar_; }
    LineList& lines() { return lines_; }
    const std::string& logFile() const { return logFile_; }

    // Adds a row for every pending line whose action is known and starts it. Many lines are
    // shown and started a few milliseconds' worth per turn of the event loop, so that the
    // window keeps painting; the first group before this returns.
    void startPending();
    void reapplySelected();
    void restoreSelected();
    void deleteSelected() override;
    void clearAll();

    void contributeLayout(WorkspaceLayout& layout) const;

    // Lines started and not done yet (still to be shown, waiting in the queue, being applied,
    // or ended and not yet written to the log).
    int runningCount() const { return running_; }
    // The program is closing: the lines still waiting in the queue are taken out unrun (they
    // reached no computer, so they are not logged) and shown as not started. Gives their
    // count. The lines being applied go on to their end, each logged as usual.
    int stopWaitingLines();

    // GridOwner
    void apply() override { reapplySelected(); }
    void restore() override { restoreSelected(); }
    void clear() override { clearAll(); }
    void engineMessage(int message, int lineNumber) override;

signals:
    // A batch of engine messages has been shown, or lines that ended have been written to the
    // log (tests and benchmarks follow the window by it).
    void messagesShown();

protected:
    bool event(QEvent* event) override;

private:
    struct RowRef {
        // The grid's key of the row, which follows removals without the cost of persistent
        // indexes over thousands of rows.
        std::uint64_t key = 0;
        const ActionLine* line = nullptr;
    };
    // What a batch of messages changes in one row.
    struct RowUpdate {
        bool oldValueKnown = false;
        bool stepDone = false;
        int end = 0;  // 1127 or 1128 when the line ended
        bool resultKnown = false;
        engine::LineSnapshot snapshot;
    };

    void buildToolBar();
    void enableCommands();
    void fillRow(int row, ActionLine& line, const ActionRecord& action, const DateTimeCell& date);
    // Shows and starts the next lines still to be shown, as many as fit in a turn.
    void showNextLines();
    // Shows and starts the first `count` lines still to be shown.
    void showLines(std::size_t count, const DateTimeCell& date);
    // Lines still to be shown take no more turns: all now (`start`), or none (they are
    // forgotten, unrun).
    void finishShowing(bool start);
    // Takes one message in the current batch.
    void take(const engine::EngineMessage& message);
    void flush();
    void showUpdate(int row, const RowUpdate& update, const ActionRecord* action);
    int rowOfLine(int number, const ActionLine* line) const;
    // Gives the lines to the log's writer; each stays counted as running until it is written.
    void appendToLog(const std::vector<std::shared_ptr<ActionLine>>& lines);
    void linesLogged(int lines);
    // The line's job will not run.
    void notStarted(const std::shared_ptr<ActionLine>& line);
    void forgetRow(int number);

    WorkspaceContext& context_;
    LineList& lines_;
    engine::JobQueue& queue_;
    std::string logFile_;
    std::shared_ptr<engine::QtMessageSink> sink_;
    std::unique_ptr<JobFeeder> feeder_;  // hands the lines' jobs to the queue
    std::unique_ptr<ChangeLogAppender> log_;  // none without a log file
    QToolBar* toolBar_;
    WorkspaceGrid* grid_;

    std::unordered_map<int, RowRef> rows_;  // by line number
    // The batch being gathered: one update per line, in the order lines were first met.
    struct BatchItem {
        int number = 0;
        std::shared_ptr<ActionLine> line;
        RowUpdate update;
    };
    std::unordered_map<const ActionLine*, std::size_t> batchIndex_;
    std::vector<BatchItem> batch_;
    std::vector<std::shared_ptr<ActionLine>> ended_;  // to log, in the order they ended
    // The batch being shown, a few milliseconds' worth per turn, from showingNext_ on; its
    // ended lines go to the log once all of it is shown.
    std::vector<BatchItem> showing_;
    std::size_t showingNext_ = 0;
    std::vector<std::shared_ptr<ActionLine>> showingEnded_;
    bool flushQueued_ = false;
    int running_ = 0;
    // Lines taken by startPending whose rows are not made yet, in order, with their actions.
    std::deque<std::pair<LineList::Line, const ActionRecord*>> toShow_;
    bool showQueued_ = false;
};

}  // namespace calimor
