#include "app/tool_windows.h"

#include <QEventLoop>
#include <QTabWidget>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>

#include "app/main_frame.h"
#include "editor/dialog_creat_option.h"
#include "engine/engine.h"
#include "engine/job_queue.h"
#include "network/dialog_explorer.h"
#include "network/sel_bdr.h"
#include "resources/main_strings.h"
#include "workspace/application_window.h"
#include "workspace/browser_window.h"
#include "workspace/check_window.h"
#include "workspace/dialog_sec.h"
#include "workspace/log_window.h"
#include "workspace/theme_tab.h"
#include "workspace/messages.h"
#include "workspace/view_positions.h"

namespace calimor {
namespace {

QString text(int number) { return QString::fromStdString(mainString(number)); }

}  // namespace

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
        auto* window = new CDialogAppliqOption(parent->context(), applicationLines_, *queue_, logFile(), parent);
        // Lines that end change their actions' states: the explorer's pictures follow.
        if (CDialogExplorer* explorer = parent->explorer())
            connect(window, &CDialogAppliqOption::messagesShown, explorer, &CDialogExplorer::followActionStates);
        return window;
    });
    frame.setToolWindowFactory(ToolWindow::Log, [this](CMainFrame* parent) -> QWidget* {
        return new CDialogHistoOption(parent->context(), parent->values().todayText, this, parent);
    });
    frame.setToolWindowFactory(ToolWindow::Check, [this](CMainFrame* parent) -> QWidget* {
        return new CDialogVerifOption(parent->context(), *queue_, parent);
    });
    frame.setToolWindowFactory(ToolWindow::Editor, [this](CMainFrame* parent) -> QWidget* {
        auto* editor = new CDialogCreatOption(parent->context(), parent);
        editor->setKeyBrowser([&context = parent->context()](QWidget* owner) {
            return browseRegistryKey(context, owner);
        });
        connect(editor, &CDialogCreatOption::personalActionsChanged, this,
                &ToolWindows::showPersonalActionChanges);
        return editor;
    });
    frame.addLayoutContributor([this](WorkspaceLayout& layout) {
        if (auto* window = qobject_cast<CDialogAppliqOption*>(frame_.toolWindow(ToolWindow::Application)))
            window->contributeLayout(layout);
        if (auto* window = qobject_cast<CDialogHistoOption*>(frame_.toolWindow(ToolWindow::Log)))
            window->contributeLayout(layout);
        if (auto* window = qobject_cast<CDialogVerifOption*>(frame_.toolWindow(ToolWindow::Check)))
            window->contributeLayout(layout);
        if (auto* window = qobject_cast<CDialogCreatOption*>(frame_.toolWindow(ToolWindow::Editor)))
            window->contributeLayout(layout);
    });
    frame.setCloseGuard([this] { return finishRunningLines(); });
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

bool ToolWindows::finishRunningLines() {
    auto* window = qobject_cast<CDialogAppliqOption*>(frame_.toolWindow(ToolWindow::Application));
    if (!window || window->runningCount() == 0) return true;

    const QMessageBox::StandardButton answer = Messages::show(
        &frame_, QMessageBox::Warning, Messages::warningCaption(),
        text(str::LinesStillRunning).replace("%s", QString::number(window->runningCount())),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
        {{QMessageBox::Yes, text(str::WaitButton)}, {QMessageBox::No, text(str::StopButton)}});
    if (answer != QMessageBox::Yes && answer != QMessageBox::No) return false;

    bool stopped = false;
    auto stop = [&] {
        if (stopped) return;
        stopped = true;
        if (engine::Engine* engine = frame_.engine()) engine->requestStop();
        window->stopWaitingLines();
    };
    if (answer == QMessageBox::No) stop();

    // The lines end on their own threads; their last messages reach the window (which logs
    // them) through this loop, while the frame stays painted and the user can still stop.
    QProgressDialog progress(&frame_);
    progress.setObjectName("closingProgress");
    progress.setWindowTitle(frame_.windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setCancelButtonText(text(str::StopButton).remove('&'));
    progress.setMinimumDuration(0);
    progress.setRange(0, window->runningCount());
    QEventLoop loop;
    QTimer poll;
    auto update = [&] {
        const int running = window->runningCount();
        if (running == 0) {
            loop.quit();
            return;
        }
        progress.setLabelText(text(str::WaitingForLines).replace("%s", QString::number(running)));
        progress.setValue(std::max(0, progress.maximum() - running));
    };
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] {
        stop();
        progress.setCancelButton(nullptr);  // stopped: only waiting is left
        progress.show();
    });
    QObject::connect(&poll, &QTimer::timeout, &loop, update);
    poll.start(50);
    update();
    if (window->runningCount() > 0) {
        progress.show();
        loop.exec();
    }
    return true;
}

std::string ToolWindows::logFile() const { return frame_.values().logFilePath(); }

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

CDialogCreatOption* ToolWindows::actionsEditor() {
    return qobject_cast<CDialogCreatOption*>(frame_.openToolWindow(ToolWindow::Editor));
}

void ToolWindows::showPersonalActionChanges() {
    // The action trees are built from the list: the Themes tab and the explorer build theirs
    // again.
    if (CDialogPrincip* browser = frame_.browser())
        if (CDialogSelTheme* themes = browser->themesTab())
            themes->rebuildView(browser->tabs()->currentIndex() == CDialogPrincip::ThemesTab);
    if (CDialogExplorer* explorer = frame_.explorer()) explorer->actionsChanged();
}

void ToolWindows::openCheckTab(std::unique_ptr<LineList> lines) {
    if (CDialogVerifOption* window = checkWindow()) window->openCheckTab(std::move(lines));
}

}  // namespace calimor
