#pragma once

#include <QObject>
#include <memory>

#include "actions/action_line.h"
#include "workspace/workspace_targets.h"

namespace calimor {

class CDialogAppliqOption;
class CDialogCreatOption;
class CDialogHistoOption;
class CDialogVerifOption;
class CMainFrame;
namespace engine {
class JobQueue;
}  // namespace engine

// The application lines and the tool windows that apply, log and check actions, wired into
// the main frame: the frame creates the windows on first use and the browser reaches them
// through the targets below. The windows send their jobs through the frame's job queue. Owned
// by the frame (a child object).
class ToolWindows : public QObject, public ApplicationTarget, public CheckTarget {
    Q_OBJECT
public:
    // Installs everything in `frame` once; later calls give the same object.
    static ToolWindows* install(CMainFrame& frame);
    static ToolWindows* of(const CMainFrame& frame);
    ~ToolWindows() override;

    // The frame's job queue (or, without a network, a queue that does no work).
    engine::JobQueue& queue() { return *queue_; }

    // The windows, created (and shown) when asked.
    CDialogAppliqOption* applicationWindow();
    CDialogHistoOption* logWindow();
    CDialogVerifOption* checkWindow();
    CDialogCreatOption* actionsEditor();

    // ApplicationTarget
    LineList& applicationLines() override { return applicationLines_; }
    void showAndStartPending() override;
    // CheckTarget
    void openCheckTab(std::unique_ptr<LineList> lines) override;

private:
    explicit ToolWindows(CMainFrame& frame);
    std::string logFile() const;
    // Before the frame closes: lines still being applied are waited for or stopped, as the
    // user chooses, so that every line that reached a computer is logged. False: stay open.
    bool finishRunningLines();
    // Personal actions were added, changed or removed in the editor.
    void showPersonalActionChanges();

    CMainFrame& frame_;
    LineList applicationLines_;
    std::unique_ptr<engine::JobQueue> idleQueue_;
    engine::JobQueue* queue_ = nullptr;
};

}  // namespace calimor
