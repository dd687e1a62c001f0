/*
 * Builds the action browser: a row of tabs over a toolbar and a sortable grid that holds one row
 * per displayed action. Each grid row's id indexes a line in rows_, and commands read the row's
 * current cells back into that line before using it. Apply passes lines to application_, check
 * passes copies to check_, and the selection commands pass them to selection_; each command does
 * nothing while its target is unset. When the context has a job queue, theme listings and
 * logged-user lookups go through it as jobs whose replies arrive later.
 */
#include "workspace/browser_window.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "actions/action_list.h"
#include "actions/application_lines.h"
#include "actions/tag_file.h"
#include "resources/main_strings.h"
#include "workspace/command_pictures.h"
#include "workspace/action_cells.h"
#include "workspace/action_texts.h"
#include "engine/job.h"
#include "engine/messages.h"
#include "workspace/grid_commands.h"
#include "workspace/job_replies.h"
#include "workspace/messages.h"
#include "workspace/pictures.h"
#include "workspace/selection_target.h"
#include "workspace/theme_tab.h"
#include "workspace/view_positions.h"
#include "workspace/wait_cursor.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_grid.h"
#include "workspace/workspace_targets.h"

namespace calimor {
namespace {

// Looks up a program string by its number and converts it for display; used for tab tips, button
// labels and error text.
QString text(int number) { return QString::fromStdString(mainString(number)); }

}  // namespace

CDialogPrincip::CDialogPrincip(WorkspaceContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      tabs_(new QTabWidget(this)),
      toolBar_(new QToolBar(this)),
      grid_(new WorkspaceGrid(gridmode::Browser, this, this)),
      themes_(new CDialogSelTheme(context, *this, this)) {
    setObjectName("CDialogPrincip");
    tabs_->setObjectName("browserTabs");
    const QList<QIcon>& pictures = programPictures();
    // The tabs are added in the order Computers, Themes, Search, and the tooltip calls below
    // address them by ComputersTab, ThemesTab and SearchTab, so those values must follow this
    // order. The Computers and Search pages are empty widgets until setComputersTab and
    // setSearchTab replace them.
    tabs_->addTab(new QWidget(tabs_), pictures[74], tr("Computers"));
    tabs_->addTab(themes_, pictures[87], tr("Themes"));
    tabs_->addTab(new QWidget(tabs_), pictures[85], tr("Search"));
    tabs_->setTabToolTip(ComputersTab, text(54));
    tabs_->setTabToolTip(ThemesTab, text(55));
    tabs_->setTabToolTip(SearchTab, text(56));
    tabs_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

    grid_->setObjectName("browserGrid");
    grid_->setPictures(pictures);
    // The column order here must match the Column values used by every setText, setCheck and
    // checkList call in this file; the ID column is given width 0.
    grid_->setColumns({{tr("ID"), 0},
                       {tr("Action"), 270},
                       {tr("Description"), 180},
                       {tr("Favorite"), 50},
                       {tr("OS concerned"), 130},
                       {tr("Computers"), 130},
                       {tr("Users"), 130},
                       {tr("Status"), 100}});
    // A sort indicator of -1 leaves no column sorted, so enabling sorting on the next line does
    // not reorder rows until the user clicks a header.
    grid_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grid_->setSortingEnabled(true);
    buildToolBar();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    layout->addWidget(toolBar_);
    layout->addWidget(grid_, 1);
    connect(grid_, &WorkspaceGrid::rowStateChanged, this, &CDialogPrincip::enableCommands);
    // Called once here so the buttons start disabled, since no row is selected yet.
    enableCommands();
    // Without a job queue, useJobQueue is not called, so the themes get no listing job and no
    // logged-users resolver is set here.
    if (context_.jobs) useJobQueue();
}

void CDialogPrincip::useJobQueue() {
    // The replies object is parented to this widget and is deleted with it.
    replies_ = new JobReplies(*context_.jobs, this);
    // A theme's rows come in once a listing job has gone through the queue.
    themes_->setListingJob([this](std::function<void()> deliver) {
        engine::Job job;
        job.type = engine::JobListActions;
        // The reply's content is ignored; the ActionsListed message only signals that the theme
        // may now deliver its rows.
        replies_->send(job, engine::msg::ActionsListed,
                       [deliver](const engine::EngineMessage&) { deliver(); });
    });
    // One job is sent per lookup request, and the reply's job carries the users found on that
    // computer.
    setLoggedUsersResolver([this](const LoggedUsersRequest& request) {
        engine::Job job;
        job.type = engine::JobLoggedUsers;
        job.computer = request.computer.toStdString();
        job.users = request.userKinds.toStdString();
        job.result = request.wantedValue.toStdString();
        job.actionId = request.actionId;
        job.titleId = request.titleId;
        job.descriptionId = request.descriptionId;
        replies_->send(job, engine::msg::JobReady,
                       [this, request](const engine::EngineMessage& message) {
                           onLoggedUsers(request, QString::fromStdString(message.job->users));
                           // The job is marked done only after onLoggedUsers has appended the
                           // lines built from its users.
                           message.job->done = 1;
                       });
    });
}

CDialogPrincip::~CDialogPrincip() = default;

void CDialogPrincip::buildToolBar() {
    toolBar_->setObjectName("browserToolBar");
    toolBar_->setIconSize(QSize(16, 16));
    struct Button {
        int command;
        QStyle::StandardPixmap icon;
    };
    // Apply, check, add to the current selection, add to a new selection, preview, print.
    const Button buttons[] = {
        {5046, QStyle::SP_DialogApplyButton}, {0, {}},
        {5047, QStyle::SP_FileDialogDetailedView}, {0, {}},
        {5040, QStyle::SP_ArrowDown},
        {5039, QStyle::SP_FileDialogNewFolder}, {0, {}},
        {gridcmd::PrintPreview, QStyle::SP_FileDialogContentsView},
        {gridcmd::Print, QStyle::SP_DialogSaveButton},
    };
    // Entries with command 0 become separators. A button uses the style's standard icon only when
    // commandPicture returns a null icon.
    for (const Button& b : buttons) {
        if (b.command == 0) {
            toolBar_->addSeparator();
            continue;
        }
        const QIcon picture = commandPicture(b.command);
        QAction* a = toolBar_->addAction(picture.isNull() ? style()->standardIcon(b.icon) : picture,
                                         text(b.command));
        a->setObjectName(QStringLiteral("command%1").arg(b.command));
        a->setData(b.command);
        a->setToolTip(commandToolTip(b.command));
        // The command number is copied into the lambda, so each button runs its own command
        // through the grid.
        const int command = b.command;
        connect(a, &QAction::triggered, this, [this, command] { grid_->runCommand(command); });
    }
}

void CDialogPrincip::enableCommands() {
    const bool selected = grid_->hasSelectedRow();
    // Every button is enabled when at least one row is selected and disabled when none is;
    // separators are skipped.
    for (QAction* a : toolBar_->actions())
        if (!a->isSeparator()) a->setEnabled(selected);
}

void CDialogPrincip::initialise() {
    const TagValues positions = TagValues::read(context_.viewPositionsPath());
    // Saved widths are applied from ColAction on under keys such as "<col2>", so the ID column
    // keeps its width 0.
    for (int column = ColAction; column < ColumnCount; ++column)
        if (auto width = positions.find(QStringLiteral("<col%1>").arg(column).toStdString()))
            grid_->setColumnWidth(column, *width);
    themes_->initialise();
    const int tab = positions.value("<OngCur>", 0);
    // A saved tab index out of range falls back to the first tab; for example, 5 with three tabs
    // gives 0.
    tabs_->setCurrentIndex(tab >= 0 && tab < tabs_->count() ? tab : 0);
}

// Swaps a tab's page while keeping its icon, label, tooltip and the current tab. removeTab does
// not delete the page, so the old page is deleted later, and the current index is set back because
// removing a tab can change it.
void CDialogPrincip::replaceTab(int index, QWidget* tab) {
    const QIcon icon = tabs_->tabIcon(index);
    const QString label = tabs_->tabText(index);
    const QString tip = tabs_->tabToolTip(index);
    const int current = tabs_->currentIndex();
    QWidget* old = tabs_->widget(index);
    tabs_->removeTab(index);
    old->deleteLater();
    tabs_->insertTab(index, tab, icon, label);
    tabs_->setTabToolTip(index, tip);
    tabs_->setCurrentIndex(current);
}

void CDialogPrincip::setComputersTab(QWidget* tab, std::function<QString()> defaultComputers) {
    replaceTab(ComputersTab, tab);
    // The function replaces the local computer name as the computers put in new rows and used by
    // replaceComputers.
    defaultComputers_ = std::move(defaultComputers);
}

void CDialogPrincip::setSearchTab(QWidget* tab) { replaceTab(SearchTab, tab); }

QString CDialogPrincip::defaultComputers() const {
    if (defaultComputers_) return defaultComputers_();
    return QString::fromStdString(context_.localComputerName);
}

// --- rows -----------------------------------------------------------------------------------

void CDialogPrincip::clearRows() {
    // The grid and rows_ are cleared together because grid row ids are positions in rows_.
    grid_->clearRows();
    rows_.clear();
}

void CDialogPrincip::addActionRow(const ActionRecord& node) {
    const ActionRecord* action = context_.actions->find(node.id);
    // Rows are added only for actions that are still known and whose display value is non-zero.
    if (!action || action->display == 0) return;
    const QString computers = defaultComputers();
    // The row id is the count of lines before the append on the last line, so it equals the new
    // line's position; with two rows already added, the third gets id 2.
    const int number = rows_.count();
    const int row = grid_->appendRow(number);
    grid_->setText(row, ColAction, actionTitle(context_, *action), node.image);
    grid_->setText(row, ColDescription, actionDescription(context_, *action));
    // The mark shows the action's state now, which may have changed since the tree was built.
    const int state = action->state;
    grid_->setCheck(row, ColFavourite, isFavourite(state), state);
    grid_->setText(row, ColOs, QString::fromStdString(action->osText));
    setComputersCell(*grid_, row, ColComputers, computersCell_, computers);
    grid_->setCheckList(row, ColUsers, makeUsersCell(action->scope));
    setStatusCell(*grid_, row, *action);
    // The line starts without computers, users or wanted value; readRow copies these from the
    // cells when a command runs.
    rows_.append(node.id, node.titleId, node.descriptionId, "", "", "", "", "A:1", "", 0, 0);
}

void CDialogPrincip::refresh() {
    const int column = grid_->horizontalHeader()->sortIndicatorSection();
    // Re-sorts by the header's current column and order; an indicator of -1 (no sort) is skipped.
    if (column >= 0 && column < ColumnCount)
        grid_->sortByColumn(column, grid_->horizontalHeader()->sortIndicatorOrder());
}

const ActionRecord* CDialogPrincip::actionOfRow(int row) const {
    // Goes from the grid row to its id, then to the line in rows_, then to its action; null if
    // either is missing.
    const ActionLine* line = rows_.find(grid_->idOfRow(row));
    return line ? context_.actions->find(line->actionId) : nullptr;
}

// Writes the row's current computers, users and wanted value into the stored line and returns it,
// or null when the row's action is no longer known.
ActionLine* CDialogPrincip::readRow(int row) {
    ActionLine* line = rows_.find(grid_->idOfRow(row));
    const ActionRecord* action = line ? context_.actions->find(line->actionId) : nullptr;
    if (!action) return nullptr;
    line->computers = checkedComputers(grid_->checkList(row, ColComputers)).toStdString();
    line->users = userKinds(grid_->checkList(row, ColUsers)).toStdString();
    line->wantedValue = wantedValueOf(*grid_, row, *action).toStdString();
    return line;
}

// --- commands -------------------------------------------------------------------------------

bool CDialogPrincip::forEachReadRow(bool stopAtMissing,
                                    const std::function<void(ActionLine&)>& use) {
    // Rows without an action are skipped silently. A row without computers shows an error; with
    // stopAtMissing the walk ends there and returns false, after any earlier rows were already
    // used.
    for (int row : grid_->selectedRows()) {
        ActionLine* line = readRow(row);
        if (!line) continue;
        if (line->computers.empty()) {
            Messages::error(this, text(str::NoComputerSelected));
            if (stopAtMissing) return false;
            continue;
        }
        use(*line);
    }
    return true;
}

void CDialogPrincip::apply() {
    if (!application_) return;
    WaitCursor wait;
    forEachReadRow(false, [this](ActionLine& line) {
        // Adds the line's application lines to the application's list and returns the computers
        // whose logged users must first be looked up.
        const std::vector<std::string> lookups =
            appendApplicationLines(application_->applicationLines(), line, lineDateNow());
        // Lines that do not target logged users are started at once; the others wait for each
        // computer's lookup reply, which goes through onLoggedUsers.
        if (!holdsUserKind(line.users, str::LoggedUsersKind)) {
            application_->showAndStartPending();
            return;
        }
        if (!resolver_) return;
        for (const std::string& computer : lookups) {
            LoggedUsersRequest request;
            request.computer = QString::fromStdString(computer);
            request.userKinds = QString::fromStdString(line.users);
            request.wantedValue = QString::fromStdString(line.wantedValue);
            request.actionId = line.actionId;
            request.titleId = line.titleId;
            request.descriptionId = line.descriptionId;
            resolver_(request);
        }
    });
}

// Only the ids and wanted value are set; the computer and users are passed to appendUserLines
// separately.
ActionLine LoggedUsersRequest::actionLine() const {
    ActionLine line;
    line.actionId = actionId;
    line.titleId = titleId;
    line.descriptionId = descriptionId;
    line.wantedValue = wantedValue.toStdString();
    return line;
}

void CDialogPrincip::onLoggedUsers(const LoggedUsersRequest& request, const QString& users) {
    if (!application_) return;
    appendUserLines(application_->applicationLines(), request.actionLine(), request.computer.toStdString(),
                    users.toStdString(), lineDateNow());
    // Starts the lines just appended for this computer's users.
    application_->showAndStartPending();
}

void CDialogPrincip::check() {
    if (!check_) return;
    auto lines = std::make_unique<LineList>();
    // A row without computers stops the whole check: nothing is passed.
    if (forEachReadRow(true, [&lines](ActionLine& line) { lines->copy(line); }))
        check_->openCheckTab(std::move(lines));
}

void CDialogPrincip::addToCurrentSelection() {
    if (!selection_) return;
    // A selection tab is created only when none is current; addToNewSelection always creates one.
    if (!selection_->hasCurrentTab()) selection_->newSelectionTab();
    addSelectedRowsToSelection();
}

void CDialogPrincip::addToNewSelection() {
    if (!selection_) return;
    selection_->newSelectionTab();
    addSelectedRowsToSelection();
}

void CDialogPrincip::addSelectedRowsToSelection() {
    forEachReadRow(false, [this](ActionLine& line) { selection_->addLineToCurrentTab(line); });
    // The tab is refreshed once, after all selected rows have been added.
    selection_->refreshCurrentTab();
}

void CDialogPrincip::setComputersOfSelectedRows(const QString& computers) {
    SharedComputersCell cell;  // one cell for the rows of this change
    // Every selected row receives the same computers string.
    for (int row : grid_->selectedRows()) setComputersCell(*grid_, row, ColComputers, cell, computers);
}

void CDialogPrincip::editComputers() {
    const QList<int> selected = grid_->selectedRows();
    if (selected.isEmpty() || !editor_) return;
    const int row = selected.first();
    const ActionRecord* action = actionOfRow(row);
    if (!action) return;
    // The editor starts from the first selected row's computers, action title and OS text; its
    // answer is applied to every selected row, and an empty or absent answer changes nothing.
    const std::optional<QString> chosen =
        editor_(this, checkedComputers(grid_->checkList(row, ColComputers)),
                actionTitle(context_, *action), QString::fromStdString(action->osText));
    if (chosen && !chosen->isEmpty()) setComputersOfSelectedRows(*chosen);
}

void CDialogPrincip::loadComputers() {
    if (!loader_) return;
    const QString computers = loader_(this);
    // An empty answer from the loader leaves the rows unchanged.
    if (!computers.isEmpty()) setComputersOfSelectedRows(computers);
}

void CDialogPrincip::replaceComputers() {
    const QString computers = defaultComputers();
    if (!computers.isEmpty()) setComputersOfSelectedRows(computers);
}

// --- cell events ----------------------------------------------------------------------------

void CDialogPrincip::statusCellEdited(int row) {
    // The edited status is checked against the row's action; rows without an action are ignored.
    if (const ActionRecord* action = actionOfRow(row)) checkStatusEdit(*grid_, row, *action, this);
}

void CDialogPrincip::checkToggled(int row, int column, bool checked) {
    if (column != ColFavourite) return;
    const ActionRecord* action = actionOfRow(row);
    if (!action) return;
    int state = action->state;
    // Checking moves a state from the NotApplied..AppliedFailed range up by 3 and unchecking moves
    // a favourite state down by 3, so the two ranges must stay 3 apart; for example, NotApplied
    // checked becomes NotApplied + 3, which the code takes to be FavouriteNotApplied. States
    // outside both ranges stay as they are.
    if (checked && state >= NotApplied && state <= AppliedFailed) state += 3;
    if (!checked && state >= FavouriteNotApplied && state <= FavouriteAppliedFailed) state -= 3;
    // The new state is stored in the action list, drawn in the cell, then passed to the favourites
    // callback if one is set.
    context_.actions->setState(action->id, state);
    grid_->setPicture(row, ColFavourite, state);
    if (favourites_) favourites_(action->id, state, actionTitle(context_, *action));
}

void CDialogPrincip::contributeLayout(WorkspaceLayout& layout) const {
    layout.topColumnWidths.clear();
    // Every column is written, the ID column included, whereas initialise reads saved widths only
    // from ColAction on.
    for (int column = 0; column < ColumnCount; ++column)
        layout.topColumnWidths.push_back(grid_->columnWidth(column));
    layout.themeIndex = themes_->themeIndex();
    layout.themeDisplayIndex = themes_->displayIndex();
    layout.currentTab = tabs_->currentIndex();
}

}  // namespace calimor
