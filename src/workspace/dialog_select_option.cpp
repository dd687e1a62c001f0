#include "workspace/dialog_select_option.h"

#include <QVBoxLayout>

#include "actions/action_list.h"
#include "actions/application_lines.h"
#include "actions/selection_file.h"
#include "actions/text_file.h"
#include "resources/main_strings.h"
#include "workspace/action_cells.h"
#include "workspace/action_texts.h"
#include "workspace/date_text.h"
#include "workspace/dialog_sec.h"
#include "workspace/file_dialogs.h"
#include "workspace/messages.h"
#include "workspace/wait_cursor.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_grid.h"
#include "workspace/workspace_targets.h"

namespace calimor {
namespace {

QString text(int number) { return QString::fromStdString(mainString(number)); }
QString q(const std::string& s) { return QString::fromStdString(s); }

constexpr int kDateColumn = 1;
constexpr int kTitleColumn = 2;
constexpr int kDescriptionColumn = 3;
constexpr int kOsColumn = 4;
constexpr int kDatePicture = 88;

// The users cell of a line: an item is checked when its number occurs in the line's user
// kinds; the one item of an all-users action always is.
CMyExtGridCellCheckListComboBox usersCellOf(int scope, const QString& users) {
    CMyExtGridCellCheckListComboBox cell = makeUsersCell(scope);
    if (scope == AllUsers) return cell;
    for (int i = 0; i < cell.count(); ++i)
        cell.setChecked(i, users.contains(QString::number(cell.items()[i].tag)));
    return cell;
}

// The data item of a list action that a wanted value stands for, compared trimmed and in
// upper case; null when none is, or when the item has no description to show.
const QString* listItemOf(const ActionRecord& action, const QStringList& data,
                          const QString& wanted) {
    const QString key = wanted.trimmed().toUpper();
    const int descriptions = listItems(action.disableValue).size();
    for (int i = 0; i < data.size(); ++i)
        if (data[i].trimmed().toUpper() == key) return i < descriptions ? &data[i] : nullptr;
    return nullptr;
}

}  // namespace

CDialogSelectOption::CDialogSelectOption(const WorkspaceContext& context, CDialogSec& window,
                                         QWidget* parent)
    : QWidget(parent),
      context_(context),
      window_(window),
      grid_(new WorkspaceGrid(gridmode::SelectionTab, this, this)) {
    setObjectName(QStringLiteral("CDialogSelectOption"));
    grid_->setObjectName(QStringLiteral("selectionGrid"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);

    grid_->setColumns({{text(str::HeaderId), 0},
                       {text(str::HeaderDate), 130},
                       {text(str::HeaderAction), 270},
                       {text(str::HeaderDescription), 180},
                       {text(str::HeaderOs), 130},
                       {text(str::HeaderComputers), 130},
                       {text(str::HeaderUsers), 130},
                       {text(str::HeaderStatus), 100}});
    grid_->setPictures(window.pictures());
    // Commands of every tab's grid go to the current tab of the window.
    grid_->setTargetResolver([w = &window_]() -> GridOwner* { return w->currentTab(); });
}

CDialogSelectOption::~CDialogSelectOption() = default;

const ActionRecord* CDialogSelectOption::actionOf(const ActionLine& line) const {
    return context_.actions ? context_.actions->find(line.actionId) : nullptr;
}

void CDialogSelectOption::addLineRow(ActionLine& line) {
    const ActionRecord* action = actionOf(line);
    if (!action) return;
    if (line.date.empty()) line.date = currentDateText().toStdString();

    const int row = grid_->appendRow(line.number);
    DateTimeCell date;
    date.value = dateFromText(q(line.date));
    grid_->setDateTime(row, kDateColumn, date);
    grid_->setPicture(row, kDateColumn, kDatePicture);
    grid_->setText(row, kTitleColumn, actionTitle(context_, *action), action->image);
    grid_->setText(row, kDescriptionColumn, actionDescription(context_, *action));
    grid_->setText(row, kOsColumn, q(action->osText));
    grid_->setCheckList(row, actioncol::Computers, makeComputersCell(q(line.computers)));
    grid_->setCheckList(row, actioncol::Users, usersCellOf(action->scope, q(line.users)));

    const QString wanted = q(line.wantedValue);
    if (action->type == ListSelection) {
        const QStringList data = listItems(action->enableValue);
        setStatusCell(*grid_, row, *action, listItemOf(*action, data, wanted));
    } else {
        setStatusCell(*grid_, row, *action, &wanted);
    }
}

ActionLine* CDialogSelectOption::readRow(int row) {
    ActionLine* line = lines_.find(grid_->idOfRow(row));
    if (!line) return nullptr;
    const ActionRecord* action = actionOf(*line);
    if (!action) return line;
    line->wantedValue = wantedValueOf(*grid_, row, *action).toStdString();
    line->computers = checkedComputers(grid_->checkList(row, actioncol::Computers)).toStdString();
    line->users = userKinds(grid_->checkList(row, actioncol::Users)).toStdString();
    return line;
}

void CDialogSelectOption::syncLinesFromGrid() {
    for (int row = 0; row < grid_->rowCount(); ++row) {
        const ActionLine* before = lines_.find(grid_->idOfRow(row));
        const std::string stored = before ? before->users : std::string();
        ActionLine* line = readRow(row);
        const ActionRecord* action = line ? actionOf(*line) : nullptr;
        // Users the action's cell cannot show (kinds it does not take, as a line of another
        // program or of an older catalog may hold) are kept as they were while the cell is as
        // it came: only a change the user made replaces them.
        if (action && line->users != stored &&
            line->users == userKinds(usersCellOf(action->scope, q(stored))).toStdString())
            line->users = stored;
    }
}

// --- apply and check ---------------------------------------------------------------------------

void CDialogSelectOption::applySelectedRows() {
    WaitCursor wait;
    const SelectionHooks& hooks = window_.hooks();
    ApplicationTarget* target = hooks.application;
    for (int row : grid_->selectedRows()) {
        ActionLine* line = readRow(row);
        if (!line) continue;
        if (line->computers.empty()) {
            Messages::error(this, text(str::NoComputerSelected));
            continue;
        }
        const std::vector<std::string> lookups =
            target ? appendApplicationLines(target->applicationLines(), *line, currentDateText().toStdString())
                   : computerNames(line->computers);
        if (!holdsUserKind(line->users, str::LoggedUsersKind)) {
            if (target) target->showAndStartPending();
            continue;
        }
        if (!hooks.resolveLoggedUsers) continue;
        const QString users = q(line->users);
        const QString wanted = q(line->wantedValue);
        for (const std::string& name : lookups) {
            const LoggedUsersRequest request{q(name),        users,         wanted,
                                             line->actionId, line->titleId, line->descriptionId};
            hooks.resolveLoggedUsers(request, this, [this, request](const QString& found) {
                onLoggedUsers(request, found);
            });
        }
    }
}

void CDialogSelectOption::onLoggedUsers(const LoggedUsersRequest& request, const QString& names) {
    ApplicationTarget* target = window_.hooks().application;
    if (!target) return;
    appendUserLines(target->applicationLines(), request.actionLine(), request.computer.toStdString(),
                    names.toStdString(), currentDateText().toStdString());
    target->showAndStartPending();
}

void CDialogSelectOption::checkSelectedRows() {
    auto checked = std::make_unique<LineList>();
    for (int row : grid_->selectedRows()) {
        ActionLine* line = readRow(row);
        if (!line) continue;
        if (line->computers.empty()) {
            Messages::error(this, text(str::NoComputerSelected));
            return;
        }
        checked->copy(*line);
    }
    if (window_.hooks().check) window_.hooks().check->openCheckTab(std::move(checked));
}

// --- delete and clear ----------------------------------------------------------------------------

void CDialogSelectOption::deleteSelectedRows() {
    if (!grid_->hasSelectedRow()) return;
    if (!Messages::confirm(this, text(str::DeleteSelectionRowsQuestion))) return;
    for (QList<int> rows = grid_->selectedRows(); !rows.isEmpty(); rows = grid_->selectedRows()) {
        const int row = rows.constFirst();
        lines_.remove(grid_->idOfRow(row));
        grid_->removeRowAt(row);
    }
}

void CDialogSelectOption::clearTab() {
    if (!lines_.empty()) {
        if (!Messages::confirm(this, text(str::ClearSelectionQuestion))) return;
        lines_.clear();
    }
    grid_->clearRows();
}

// --- files ---------------------------------------------------------------------------------------

QString CDialogSelectOption::fileFilter() {
    // The filter text is written as "%s (*.fso)|*.fso||"; the dialogs take its first part.
    QString filter = text(str::SelectionFileFilter);
    filter.replace(filter.indexOf(QStringLiteral("%s")), 2, text(str::SelectionFileKind));
    return filter.section(QLatin1Char('|'), 0, 0);
}

bool CDialogSelectOption::writeFile(const QString& path) {
    std::string content;
    for (const auto& line : lines_) content += formatSelectionLine(*line);
    return writeFileAtomically(path.toStdString(), content);
}

void CDialogSelectOption::saveToFile() {
    FileDialogs::Request request;
    request.caption = text(str::SelectionFileKind);
    request.filter = fileFilter();
    request.defaultSuffix = QStringLiteral("fso");
    const QString path = FileDialogs::saveFileName(this, request);
    if (path.isEmpty()) return;
    syncLinesFromGrid();
    if (!writeFile(path)) {
        QString message = text(str::FileNotWritten);
        message.replace(message.indexOf(QStringLiteral("%s")), 2, path);
        Messages::error(this, message);
    }
}

void CDialogSelectOption::loadFromFile() {
    const QString path = window_.askSelectionFile();
    if (!path.isEmpty()) loadFile(path);
}

void CDialogSelectOption::loadFile(const QString& path) {
    lines_.clear();
    forEachLine(path.toStdString(),
                [this](std::string_view line) { appendSelectionLine(lines_, line); });
    grid_->clearRows();
    for (const auto& line : lines_) addLineRow(*line);
    grid_->viewport()->update();
}

// --- computers -----------------------------------------------------------------------------------

void CDialogSelectOption::setComputersOfSelectedRows(const QString& computers) {
    for (int row : grid_->selectedRows()) {
        ActionLine* line = lines_.find(grid_->idOfRow(row));
        if (!line) continue;
        line->computers = computers.toStdString();
        grid_->setCheckList(row, actioncol::Computers, makeComputersCell(computers));
    }
}

void CDialogSelectOption::editComputers() {
    const QList<int> rows = grid_->selectedRows();
    if (rows.isEmpty() || !window_.hooks().editComputers) return;
    ActionLine* line = lines_.find(grid_->idOfRow(rows.constFirst()));
    const ActionRecord* action = line ? actionOf(*line) : nullptr;
    if (!action) return;
    const std::optional<QString> chosen = window_.hooks().editComputers(
        this, checkedComputers(grid_->checkList(rows.constFirst(), actioncol::Computers)),
        actionTitle(context_, *action), q(action->osText));
    if (chosen && !chosen->isEmpty()) setComputersOfSelectedRows(*chosen);
}

void CDialogSelectOption::loadComputers() {
    if (!grid_->hasSelectedRow() || !window_.hooks().loadComputerList) return;
    const QString computers = window_.hooks().loadComputerList(this);
    if (!computers.isEmpty()) setComputersOfSelectedRows(computers);
}

void CDialogSelectOption::replaceComputers() {
    if (!window_.hooks().defaultComputers) return;
    const QString computers = window_.hooks().defaultComputers();
    if (!computers.isEmpty()) setComputersOfSelectedRows(computers);
}

void CDialogSelectOption::addToNewSelection() { window_.newSelectionTab(); }

// --- cells ---------------------------------------------------------------------------------------

void CDialogSelectOption::statusEditEnded(int row) {
    const ActionLine* line = lines_.find(grid_->idOfRow(row));
    const ActionRecord* action = line ? actionOf(*line) : nullptr;
    if (action) checkStatusEdit(*grid_, row, *action, this);
}

}  // namespace calimor
