#pragma once

#include <QDialog>
#include <QWidget>
#include <memory>
#include <string>

#include "actions/action_line.h"

class QLabel;
class QProgressBar;
class QTabWidget;
class QToolBar;

namespace calimor {

namespace engine {
class JobQueue;
class QtMessageSink;
}  // namespace engine

class WorkspaceGrid;
struct WorkspaceContext;
struct WorkspaceLayout;

// One check run: the lines it was opened with are grouped by computer, one check job per
// computer goes to the queue, and when every job has ended the result grid shows one row per
// action, computer and user.
class CDialogSelectVerifOption : public QWidget {
    Q_OBJECT
public:
    enum Column { ColId, ColAction, ColDescription, ColOs, ColComputers, ColUsers, ColStatus, ColumnCount };

    CDialogSelectVerifOption(WorkspaceContext& context, engine::JobQueue& queue, std::unique_ptr<LineList> lines,
                             QWidget* parent = nullptr);
    ~CDialogSelectVerifOption() override;

    // Groups the lines by computer and sends one check job per group.
    void run();

    WorkspaceGrid* grid() const { return grid_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* groupHeader() const { return header_; }
    const LineList& lines() const { return *lines_; }
    const LineList& results() const { return results_; }
    int pending() const { return pending_; }
    // True once every job of the run has ended and the grid is filled.
    bool finished() const { return started_ && pending_ == 0; }

signals:
    void runFinished();

protected:
    bool event(QEvent* event) override;

private:
    void fillGrid();

    WorkspaceContext& context_;
    engine::JobQueue& queue_;
    std::unique_ptr<LineList> lines_;
    LineList results_;
    int pending_ = 0;
    bool started_ = false;
    std::shared_ptr<engine::QtMessageSink> sink_;
    QLabel* header_;
    QProgressBar* progress_;
    WorkspaceGrid* grid_;
};

// The check window: one tab per check run.
class CDialogVerifOption : public QDialog {
    Q_OBJECT
public:
    CDialogVerifOption(WorkspaceContext& context, engine::JobQueue& queue, QWidget* parent = nullptr);

    // Opens a tab that owns `lines`, makes it current and starts its run.
    CDialogSelectVerifOption* openCheckTab(std::unique_ptr<LineList> lines);

    QTabWidget* tabs() const { return tabs_; }
    CDialogSelectVerifOption* tab(int index) const;

    void contributeLayout(WorkspaceLayout& layout) const;

private:
    // Print and preview while the current tab shows rows.
    void enableCommands();

    WorkspaceContext& context_;
    engine::JobQueue& queue_;
    QToolBar* toolBar_;
    QTabWidget* tabs_;
};

}  // namespace calimor
