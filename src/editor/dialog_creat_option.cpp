/*
 * Provides the modeless editor window listing personal actions, one grid row per action. The
 * toolbar actions are bound to the grid, which calls back the GridOwner overrides for create,
 * edit, delete, save, load and check toggles. Create and edit run the definition sheet on an
 * ActionDefinition, copy the result into an ActionData and add or replace it in context_.actions.
 * Each shown row is then redrawn from the stored record. Every change to the personal actions
 * emits personalActionsChanged so that the other windows can refresh.
 */
#include "editor/dialog_creat_option.h"

#include <QAction>
#include <QDir>
#include <QToolBar>
#include <QVBoxLayout>

#include "actions/action_list.h"
#include "resources/main_strings.h"
#include "workspace/action_cells.h"
#include "workspace/file_dialogs.h"
#include "workspace/grid_commands.h"
#include "workspace/messages.h"
#include "workspace/pictures.h"
#include "workspace/tool_window_support.h"
#include "workspace/view_positions.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_grid.h"

namespace calimor {
namespace {

// Looks up a main string by its number and converts it to a QString.
QString text(int number) { return QString::fromStdString(mainString(number)); }

constexpr int kCaption = 267;
constexpr int kCreateCaption = 271;
constexpr int kEditCaption = 5092;
constexpr int kCreate = 5091;
constexpr int kEdit = 5092;
constexpr int kDelete = 5020;
constexpr int kSave = 5018;
constexpr int kLoad = 5019;
constexpr int kDeleteQuestion = 9500;
constexpr int kFileKind = 9501;
constexpr int kNotWritten = 9508;

// Default column widths in column order. The ID column gets width 0, and the others match the
// widths passed to setColumns.
const std::vector<int> kDefaultWidths = {0, 70, 170, 170, 100, 110, 210, 220, 150};

// The save and load dialogs share this filter and the "csv" default suffix.
FileDialogs::Request fileRequest() {
    FileDialogs::Request request;
    request.filter = text(kFileKind) + " (*.csv)";
    request.defaultSuffix = "csv";
    return request;
}

}  // namespace

// The order matters. The columns must exist before applySavedLayout can restore their widths, and
// the rows must be filled before enableCommands can tell whether any exist.
CDialogCreatOption::CDialogCreatOption(WorkspaceContext& context, QWidget* parent)
    : QDialog(parent),
      context_(context),
      toolBar_(new QToolBar(this)),
      grid_(new WorkspaceGrid(gridmode::Editor, this, this)) {
    setObjectName("CDialogCreatOption");
    setWindowTitle(text(kCaption));
    setWindowFlag(Qt::Window);
    setSizeGripEnabled(true);
    buildControls();
    resize(900, 400);
    // "E" is the key under which this window's position and column widths are saved.
    applySavedLayout(context_.viewPositionsPath(), "E", this, grid_, kDefaultWidths);
    fill();
    enableCommands();
}

CDialogCreatOption::~CDialogCreatOption() = default;

void CDialogCreatOption::buildControls() {
    toolBar_->setObjectName("toolBar4113");
    toolBar_->setIconSize(QSize(32, 32));
    // Each toolbar action is bound to the grid under its command number. enableCommands later
    // reads that number back from the action's data.
    auto add = [this](int command) {
        QAction* action = toolBar_->addAction(text(command));
        action->setToolTip(text(command));
        grid_->bindCommand(action, command);
    };
    add(kCreate);
    add(kEdit);
    add(kDelete);
    toolBar_->addSeparator();
    add(kSave);
    add(kLoad);
    toolBar_->addSeparator();
    add(gridcmd::PrintPreview);
    add(gridcmd::Print);

    grid_->setObjectName("grid241");
    grid_->setColumns({{tr("ID"), 0},
                       {tr("Display"), kDefaultWidths[1]},
                       {tr("Action"), kDefaultWidths[2]},
                       {tr("Description"), kDefaultWidths[3]},
                       {tr("OS concerned"), kDefaultWidths[4]},
                       {tr("Users"), kDefaultWidths[5]},
                       {tr("Registry key"), kDefaultWidths[6]},
                       {tr("Value name"), kDefaultWidths[7]},
                       {tr("Status"), kDefaultWidths[8]}});
    grid_->setPictures(programPictures());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(toolBar_);
    layout->addWidget(grid_, 1);
    connect(grid_, &WorkspaceGrid::rowStateChanged, this, &CDialogCreatOption::enableCommands);
}

// Edit and Delete need a selected row, while Save, Print and Print preview need at least one row.
// Create and Load fall through the default branch and are never disabled.
void CDialogCreatOption::enableCommands() {
    const bool selected = grid_->hasSelectedRow();
    const bool rows = grid_->hasRows();
    for (QAction* action : toolBar_->actions()) {
        switch (action->data().toInt()) {
        case kEdit:
        case kDelete: action->setEnabled(selected); break;
        case kSave:
        case gridcmd::Print:
        case gridcmd::PrintPreview: action->setEnabled(rows); break;
        default: break;
        }
    }
}

// Only records with personal set get a row, and each row is identified by the action's id.
void CDialogCreatOption::fill() {
    grid_->clearRows();
    for (const ActionRecord& action : *context_.actions)
        if (action.personal != 0) showRow(grid_->appendRow(action.id), action);
}

void CDialogCreatOption::showRow(int row, const ActionRecord& action) {
    grid_->setCheck(row, ColDisplay, action.display != 0);
    grid_->setText(row, ColAction, QString::fromStdString(action.title), action.image);
    grid_->setText(row, ColDescription, QString::fromStdString(action.description));
    grid_->setText(row, ColOs, QString::fromStdString(action.osText));
    // The users cell only shows the scope, so it is made read-only.
    CMyExtGridCellCheckListComboBox users = makeUsersCell(action.scope);
    users.setReadOnly(true);
    grid_->setCheckList(row, ColUsers, users);
    grid_->setText(row, ColKey, QString::fromStdString(action.keyPath));
    grid_->setText(row, ColValueName, QString::fromStdString(action.valueName));
    // The status cell is drawn from the record alone; no second argument is passed.
    setStatusCell(*grid_, row, action, nullptr, ColStatus);
}

// The sheet runs on its own copy of the definition. The caller's definition changes only when the
// user finishes, and Cancel leaves it as it was.
bool CDialogCreatOption::runSheet(const QString& caption, ActionDefinition* definition) {
    CMyResizablePropertySheet sheet(context_, caption, *definition, this);
    sheet.setKeyBrowser(keyBrowser_);
    if (sheet.exec() != QDialog::Accepted) return false;
    *definition = sheet.definition();
    return true;
}

// A default definition has editing unset, so the pages start from their own presets.
void CDialogCreatOption::createAction() {
    ActionDefinition definition;
    if (!runSheet(text(kCreateCaption), &definition)) return;
    ActionData data;
    copyDefinition(definition, &data);
    // A new action is always shown and starts in the NotApplied state, with the next free personal
    // id.
    data.id = context_.actions->nextPersonalId();
    data.display = 1;
    const ActionRecord* added = context_.actions->addPersonal(data, NotApplied);
    showRow(grid_->appendRow(added->id), *added);
    emit personalActionsChanged();
}

void CDialogCreatOption::editAction() {
    const QList<int> rows = grid_->selectedRows();
    if (rows.isEmpty()) return;
    // Only the first selected row is edited when several are selected.
    const int row = rows.first();
    const int id = grid_->idOfRow(row);
    const ActionRecord* action = context_.actions->find(id);
    // Rows whose record has gone, or is not personal, are left untouched.
    if (!action || action->personal == 0) return;
    ActionDefinition definition = definitionOf(*action);
    if (!runSheet(text(kEditCaption), &definition)) return;
    // Replaced whole: a line still being applied keeps the record it started with.
    ActionData data = *action;
    copyDefinition(definition, &data);
    // When the list refuses the replacement, nothing is redrawn and no change is signalled.
    if (!context_.actions->replacePersonal(id, data)) return;
    if (const ActionRecord* changed = context_.actions->find(id)) {
        // The row may no longer be shown, in which case rowOfId gives a negative number and no row
        // is redrawn.
        const int shownRow = grid_->rowOfId(id);
        if (shownRow >= 0) showRow(shownRow, *changed);
    }
    emit personalActionsChanged();
}

void CDialogCreatOption::deleteSelected() {
    if (!grid_->hasSelectedRow()) return;
    if (!Messages::confirm(this, text(kDeleteQuestion))) return;
    bool removed = false;
    // The selection is read again after each removal because row numbers shift once a row goes.
    // The grid row is removed even if the list had no personal action with that id.
    for (QList<int> rows = grid_->selectedRows(); !rows.isEmpty(); rows = grid_->selectedRows()) {
        // Keeps track of whether any action was really removed, so the signal fires only then.
        removed = context_.actions->removePersonal(grid_->idOfRow(rows.first())) || removed;
        grid_->removeRowAt(rows.first());
    }
    if (removed) emit personalActionsChanged();
}

void CDialogCreatOption::save() {
    const QString path = FileDialogs::saveFileName(this, fileRequest());
    if (path.isEmpty()) return;
    // A file that cannot be written is said so: the user would otherwise take it as saved.
    if (!context_.actions->writePersonal(path.toStdString()))
        Messages::error(this, text(kNotWritten).replace("%s", QDir::toNativeSeparators(path)));
}

// The state file lies in the View folder of the configuration folder. Without a configuration
// folder the path is empty.
std::string CDialogCreatOption::stateFilePath() const {
    return context_.configFolder.empty() ? std::string() : context_.configFolder + "/View/Sta_Act.ini";
}

// Imported actions are appended after the existing ones and never replace them. A file that
// readPersonal refuses adds nothing.
void CDialogCreatOption::load() {
    const QString path = FileDialogs::openFileName(this, fileRequest());
    if (path.isEmpty()) return;
    CListeOption read;
    if (!read.readPersonal(path.toStdString(), stateFilePath())) return;
    bool added = false;
    for (const ActionRecord& imported : read) {
        ActionData data = imported;
        // An id already taken by a personal action gets the next free one; a catalog action's
        // id is no clash.
        if (context_.actions->hasPersonal(data.id)) data.id = context_.actions->nextPersonalId();
        // An imported "All" is stored under the same text that copyDefinition uses.
        if (data.osText == "All") data.osText = mainString(str::AllVersions);
        const ActionRecord* record = context_.actions->addPersonal(data, NotApplied);
        showRow(grid_->appendRow(record->id), *record);
        added = true;
    }
    if (added) emit personalActionsChanged();
}

void CDialogCreatOption::checkToggled(int row, int column, bool checked) {
    // Toggles in any other column are ignored.
    if (column != ColDisplay) return;
    // Only the windows read the display flag: it changes in place.
    if (ActionRecord* action = context_.actions->find(grid_->idOfRow(row)); action && action->personal != 0) {
        action->display = checked ? 1 : 0;
        emit personalActionsChanged();
    }
}

// Records the window's current position and column widths under the editor entry of the saved
// layout.
void CDialogCreatOption::contributeLayout(WorkspaceLayout& layout) const {
    layout.editorWindow = currentLayout(this, grid_);
}

}  // namespace calimor
