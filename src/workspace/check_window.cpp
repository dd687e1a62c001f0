#include "workspace/check_window.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <array>
#include <map>
#include <vector>

#include "actions/action_list.h"
#include "engine/check_jobs.h"
#include "engine/job.h"
#include "engine/job_queue.h"
#include "engine/qt_message_sink.h"
#include "resources/main_strings.h"
#include "workspace/action_texts.h"
#include "workspace/command_pictures.h"
#include "workspace/grid_commands.h"
#include "workspace/pictures.h"
#include "workspace/tool_window_support.h"
#include "workspace/view_positions.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_grid.h"

namespace calimor {
namespace {

QString text(int number) { return QString::fromStdString(mainString(number)); }

constexpr int kCaption = 5081;         // "Check the current state of an action"
constexpr int kNoRouting = -1;          // the result grid routes no command
// The frames of a tab page and of its grid, beside the grid's columns.
constexpr int kTabFrames = 8;
// The result grid's column widths.
constexpr std::array<int, 7> kWidths = {0, 200, 200, 120, 110, 130, 130};

}  // namespace

// --- one run ----------------------------------------------------------------------------------

CDialogSelectVerifOption::CDialogSelectVerifOption(WorkspaceContext& context, engine::JobQueue& queue,
                                                   std::unique_ptr<LineList> lines, QWidget* parent)
    : QWidget(parent),
      context_(context),
      queue_(queue),
      lines_(lines ? std::move(lines) : std::make_unique<LineList>()),
      sink_(engine::QtMessageSink::create(this)),
      header_(new QLabel(tr("Main Information"), this)),
      progress_(new QProgressBar(this)),
      grid_(new WorkspaceGrid(kNoRouting, nullptr, this)) {
    setObjectName("CDialogSelectVerifOption");
    header_->setObjectName("groupHeader");
    header_->setAlignment(Qt::AlignCenter);
    QFont bold = header_->font();
    bold.setBold(true);
    header_->setFont(bold);
    header_->setFrameShape(QFrame::StyledPanel);
    progress_->setObjectName("progress6036");
    progress_->hide();
    grid_->setObjectName("grid1000");
    grid_->setContextMenuPolicy(Qt::NoContextMenu);
    grid_->setColumns({{tr("ID"), kWidths[ColId]},
                       {tr("Action"), kWidths[ColAction]},
                       {tr("Description"), kWidths[ColDescription]},
                       {tr("OS concerned"), kWidths[ColOs]},
                       {tr("Computers"), kWidths[ColComputers]},
                       {tr("Users"), kWidths[ColUsers]},
                       {tr("Current status"), kWidths[ColStatus]}});
    grid_->setPictures(programPictures());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(progress_);
    layout->addWidget(header_);
    layout->addWidget(grid_, 1);
}

CDialogSelectVerifOption::~CDialogSelectVerifOption() { sink_->detach(); }

void CDialogSelectVerifOption::run() {
    results_.clear();
    pending_ = 0;
    started_ = true;
    std::vector<engine::Job> jobs = engine::checkJobsOf(*lines_);
    pending_ = int(jobs.size());
    progress_->setRange(0, pending_);
    progress_->setValue(0);
    progress_->show();
    for (engine::Job& job : jobs) {
        job.window = sink_;
        if (!queue_.enqueue(job)) --pending_;  // the queue is shutting down
    }
    if (pending_ == 0) fillGrid();
}

bool CDialogSelectVerifOption::event(QEvent* event) {
    const int type = int(event->type());
    if (type != engine::msg::JobReady && type != engine::msg::CheckFinished) return QWidget::event(event);
    const engine::EngineMessage& message = static_cast<engine::EngineEvent*>(event)->message();
    if (type == engine::msg::JobReady) {
        const engine::CheckEntry& entry = message.entry;
        // A result names its computer without the leading backslashes the job added.
        std::string computer = entry.computer;
        computer.erase(0, computer.find_first_not_of('\\'));
        results_.append(entry.actionId, entry.titleId, entry.descriptionId, computer, entry.user, "", "",
                        entry.stateText, "", 0, 0);
        return true;
    }
    if (pending_ <= 0) return true;
    progress_->setValue(progress_->value() + 1);
    if (--pending_ == 0) fillGrid();
    return true;
}

void CDialogSelectVerifOption::fillGrid() {
    grid_->setUpdatesEnabled(false);
    grid_->clearRows();
    for (const LineList::Line& result : results_) {
        const ActionRecord* action = context_.actions ? context_.actions->find(result->actionId) : nullptr;
        const bool personal = action && action->personal != 0;
        const int row = grid_->appendRow(result->number);
        grid_->setText(row, ColAction,
                       personal ? QString::fromStdString(action->title) : catalogText(context_, result->titleId));
        grid_->setText(row, ColDescription,
                       personal ? QString::fromStdString(action->description)
                                : withoutDescriptionPrefix(catalogText(context_, result->descriptionId)));
        grid_->setText(row, ColOs, action ? QString::fromStdString(action->osText) : QString());
        grid_->setText(row, ColComputers, QString::fromStdString(result->computers));
        grid_->setText(row, ColUsers, QString::fromStdString(result->users));
        const QString state = QString::fromStdString(result->wantedValue);
        int statePicture = -1;
        if (action && action->type == EnableDisable) {
            if (state == text(str::EnableItem)) statePicture = picture::Enable;
            else if (state == text(str::DisableItem)) statePicture = picture::Disable;
        }
        CMyExtGridCellComboBox cell;
        cell.addItem(state, statePicture);
        cell.setCurrentIndex(0);
        grid_->setCombo(row, ColStatus, cell, false);
    }
    grid_->setUpdatesEnabled(true);
    progress_->hide();
    runFinished();
}

// --- the window -------------------------------------------------------------------------------

CDialogVerifOption::CDialogVerifOption(WorkspaceContext& context, engine::JobQueue& queue, QWidget* parent)
    : QDialog(parent), context_(context), queue_(queue), toolBar_(new QToolBar(this)), tabs_(new QTabWidget(this)) {
    setObjectName("CDialogVerifOption");
    setWindowTitle(text(kCaption));
    setWindowFlag(Qt::Window);
    setSizeGripEnabled(true);
    toolBar_->setObjectName("toolBar6061");
    toolBar_->setIconSize(QSize(16, 16));
    for (const int command : {gridcmd::PrintPreview, gridcmd::Print}) {
        QAction* action = toolBar_->addAction(commandPicture(command), text(command));
        action->setObjectName(QStringLiteral("command%1").arg(command));
        action->setData(command);
        action->setToolTip(commandToolTip(command));
        // The result grids route no command: the window prints them itself.
        connect(action, &QAction::triggered, this, [this, command] {
            CDialogSelectVerifOption* current = tab(tabs_->currentIndex());
            if (!current) return;
            if (command == gridcmd::Print) current->grid()->print();
            else current->grid()->printPreview();
        });
    }
    tabs_->setObjectName("tabs32819");
    tabs_->setTabsClosable(true);
    tabs_->setUsesScrollButtons(true);
    tabs_->setDocumentMode(true);
    connect(tabs_, &QTabWidget::tabCloseRequested, this, [this](int index) {
        QWidget* page = tabs_->widget(index);
        tabs_->removeTab(index);
        delete page;
        enableCommands();
    });
    connect(tabs_, &QTabWidget::currentChanged, this, &CDialogVerifOption::enableCommands);
    enableCommands();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(tabs_, 1);
    // 448 by 249 dialog units, widened to show every column of a result grid.
    resize(672, 405);
    if (!applySavedLayout(context_.viewPositionsPath(), "V", this, nullptr, {})) {
        int columns = 0;
        for (const int width : kWidths) columns += width;
        fitWidthToColumns(this, columns, style()->pixelMetric(QStyle::PM_ScrollBarExtent) + kTabFrames);
    }
}

CDialogSelectVerifOption* CDialogVerifOption::tab(int index) const {
    return qobject_cast<CDialogSelectVerifOption*>(tabs_->widget(index));
}

CDialogSelectVerifOption* CDialogVerifOption::openCheckTab(std::unique_ptr<LineList> lines) {
    auto* page = new CDialogSelectVerifOption(context_, queue_, std::move(lines), tabs_);
    const QList<QIcon>& pictures = programPictures();
    const QIcon icon = picture::CheckTab < pictures.size() ? pictures[picture::CheckTab] : QIcon();
    const int index = tabs_->addTab(page, icon, text(str::SelectedActionsHeading));
    connect(page, &CDialogSelectVerifOption::runFinished, this, &CDialogVerifOption::enableCommands);
    tabs_->setCurrentIndex(index);
    page->run();
    enableCommands();
    return page;
}

void CDialogVerifOption::enableCommands() {
    const CDialogSelectVerifOption* current = tab(tabs_->currentIndex());
    const bool rows = current && current->grid()->hasRows();
    for (QAction* action : toolBar_->actions()) action->setEnabled(rows);
}

void CDialogVerifOption::contributeLayout(WorkspaceLayout& layout) const {
    layout.checkWindow = currentLayout(this, nullptr);
}

}  // namespace calimor
