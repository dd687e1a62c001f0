#include "app/tool_windows.h"

#include "app/main_frame.h"
#include "engine/job_queue.h"
#include "workspace/application_window.h"
#include "workspace/browser_window.h"
#include "workspace/check_window.h"
#include "workspace/dialog_sec.h"
#include "workspace/log_window.h"
#include "workspace/view_positions.h"

namespace calimor {

ToolWindows* ToolWindows::install(CMainFrame& frame) {
    if (ToolWindows* existing = of(frame)) return existing;
    return new ToolWindows(frame);
}

ToolWindows* ToolWindows::of(const CMainFrame& frame) {
    return frame.findChild<ToolWindows*>(QStringLiteral("toolWindows"), Qt::FindDirectChildrenOnly);
}

ToolWindows::ToolWindows(CMainFrame& frame) : QObject(&frame), frame_(frame) {
    setObjectName("toolWindows");
    queue_ = frame.jobs();
    if (!queue_) {
        idleQueue_ = std::make_unique<engine::JobQueue>([](const engine::JobPtr&) {});
        queue_ = idleQueue_.get();
    }

    frame.setToolWindowFactory(ToolWindow::Application, [this](CMainFrame* parent) -> QWidget* {
        return new CDialogAppliqOption(parent->context(), applicationLines_, *queue_, logFile(), parent);
    });
    frame.setToolWindowFactory(ToolWindow::Log, [this](CMainFrame* parent) -> QWidget* {
        return new CDialogHistoOption(parent->context(), parent->values().todayText, this, parent);
    });
    frame.setToolWindowFactory(ToolWindow::Check, [this](CMainFrame* parent) -> QWidget* {
        return new CDialogVerifOption(parent->context(), *queue_, parent);
    });
    frame.addLayoutContributor([this](WorkspaceLayout& layout) {
        if (auto* window = qobject_cast<CDialogAppliqOption*>(frame_.toolWindow(ToolWindow::Application)))
            window->contributeLayout(layout);
        if (auto* window = qobject_cast<CDialogHistoOption*>(frame_.toolWindow(ToolWindow::Log)))
            window->contributeLayout(layout);
        if (auto* window = qobject_cast<CDialogVerifOption*>(frame_.toolWindow(ToolWindow::Check)))
            window->contributeLayout(layout);
    });
    if (CDialogPrincip* browser = frame.browser()) {
        browser->setApplicationTarget(this);
        browser->setCheckTarget(this);
    }
    if (CDialogSec* selections = frame.selections()) {
        selections->hooks().application = this;
        selections->hooks().check = this;
    }
}

ToolWindows::~ToolWindows() {
    if (idleQueue_) idleQueue_->shutdown();
}

std::string ToolWindows::logFile() const {
    const ProgramValues& values = frame_.values();
    if (values.configFolder.empty() || values.todayText.empty()) return {};
    return values.configFolder + "/Log/" + values.todayText + ".csv";
}

CDialogAppliqOption* ToolWindows::applicationWindow() {
    return qobject_cast<CDialogAppliqOption*>(frame_.openToolWindow(ToolWindow::Application));
}

void ToolWindows::showAndStartPending() {
    if (CDialogAppliqOption* window = applicationWindow()) window->startPending();
}

CDialogHistoOption* ToolWindows::logWindow() {
    return qobject_cast<CDialogHistoOption*>(frame_.openToolWindow(ToolWindow::Log));
}

CDialogVerifOption* ToolWindows::checkWindow() {
    return qobject_cast<CDialogVerifOption*>(frame_.openToolWindow(ToolWindow::Check));
}

void ToolWindows::openCheckTab(std::unique_ptr<LineList> lines) {
    if (CDialogVerifOption* window = checkWindow()) window->openCheckTab(std::move(lines));
}

}  // namespace calimor
