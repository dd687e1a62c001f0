#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "actions/action_line.h"
#include "workspace/action_row_sink.h"
#include "workspace/action_cells.h"
#include "workspace/grid_owner.h"

class QTabWidget;
class QToolBar;

namespace calimor {

class ApplicationTarget;
class JobReplies;
class CDialogSelTheme;
class CheckTarget;
class SelectionTarget;
class WorkspaceGrid;
struct ActionRecord;
struct WorkspaceContext;
struct WorkspaceLayout;

// What a job that resolves the logged-on users of one computer carries.
struct LoggedUsersRequest {
    QString computer;
    QString userKinds;
    QString wantedValue;
    int actionId = 0;
    int titleId = 0;
    int descriptionId = 0;

    // The action and the wanted value of the request, to make the users' lines from.
    ActionLine actionLine() const;
};

// The action browser, top pane of the main window: the "Computers", "Themes" and "Search" tabs
// above a grid with one row per action, where the administrator sets the computers, the users
// and the wanted value of each action, then applies, checks or keeps the rows in a selection.
class CDialogPrincip : public QWidget, public GridOwner, public ActionRowSink {
    Q_OBJECT
public:
    enum Column { ColId, ColAction, ColDescription, ColFavourite, ColOs, ColComputers, ColUsers,
                  ColStatus, ColumnCount };
    enum Tab { ComputersTab, ThemesTab, SearchTab };

    // Resolves the logged-on users of a computer (a job of the queue); the answer comes back
    // through onLoggedUsers().
    using LoggedUsersResolver = std::function<void(const LoggedUsersRequest&)>;
    // The computer selection dialog: the chosen list, or nothing on Cancel.
    using ComputerListEditor = std::function<std::optional<QString>(
        QWidget* parent, const QString& computers, const QString& title, const QString& osText)>;
    // Asks for a computer list file and reads it; empty when none was chosen.
    using ComputerListLoader = std::function<QString(QWidget* parent)>;
    // The explorer's favourites: an action marked (state 66 to 68) or unmarked (63 to 65).
    using FavouritesListener = std::function<void(int actionId, int state, const QString& title)>;

    CDialogPrincip(WorkspaceContext& context, QWidget* parent = nullptr);
    ~CDialogPrincip() override;

    // Reads the layout keys, builds the Themes tab and shows the tab of the last run.
    void initialise();

    WorkspaceGrid* grid() const { return grid_; }
    QTabWidget* tabs() const { return tabs_; }
    QToolBar* toolBar() const { return toolBar_; }
    CDialogSelTheme* themesTab() const { return themes_; }
    const LineList& rows() const { return rows_; }

    // The other windows the browser works with.
    void setComputersTab(QWidget* tab, std::function<QString()> defaultComputers);
    void setSearchTab(QWidget* tab);
    void setSelectionTarget(SelectionTarget* target) { selection_ = target; }
    void setApplicationTarget(ApplicationTarget* target) { application_ = target; }
    void setCheckTarget(CheckTarget* target) { check_ = target; }
    void setLoggedUsersResolver(LoggedUsersResolver resolver) { resolver_ = std::move(resolver); }
    void setComputerListEditor(ComputerListEditor editor) { editor_ = std::move(editor); }
    void setComputerListLoader(ComputerListLoader loader) { loader_ = std::move(loader); }
    void setFavouritesListener(FavouritesListener listener) { favourites_ = std::move(listener); }

    QString defaultComputers() const;
    void setComputersOfSelectedRows(const QString& computers);
    // The logged-on users of the request's computer, joined by ",", or the one text that
    // says there are none: one application line per name.
    void onLoggedUsers(const LoggedUsersRequest& request, const QString& users);
    void contributeLayout(WorkspaceLayout& layout) const;

    // ActionRowSink
    void clearRows() override;
    void addActionRow(const ActionRecord& node) override;
    void refresh() override;

    // GridOwner
    void apply() override;
    void check() override;
    void addToCurrentSelection() override;
    void addToNewSelection() override;
    void editComputers() override;
    void loadComputers() override;
    void replaceComputers() override;
    void statusCellEdited(int row) override;
    void checkToggled(int row, int column, bool checked) override;

private:
    void buildToolBar();
    // Theme listings and logged-users lookups go through the program's job queue.
    void useJobQueue();
    void enableCommands();
    // The line of a row, brought up to date from its cells; null when the row has none.
    ActionLine* readRow(int row);
    // Reads every selected row in display order and hands those with computers to `use`; a
    // row without any brings the message and is skipped, or ends the walk (false) when
    // `stopAtMissing`.
    bool forEachReadRow(bool stopAtMissing, const std::function<void(ActionLine&)>& use);
    const ActionRecord* actionOfRow(int row) const;
    void addSelectedRowsToSelection();
    void replaceTab(int index, QWidget* tab);

    WorkspaceContext& context_;
    QTabWidget* tabs_;
    QToolBar* toolBar_;
    WorkspaceGrid* grid_;
    CDialogSelTheme* themes_;
    // The rows' lines: the action of each row. Their computers, users and wanted value are
    // read from the row's cells when a command uses the row (readRow).
    LineList rows_;
    std::function<QString()> defaultComputers_;
    SharedComputersCell computersCell_;  // the default list's cell, shared by the rows
    SelectionTarget* selection_ = nullptr;
    ApplicationTarget* application_ = nullptr;
    CheckTarget* check_ = nullptr;
    LoggedUsersResolver resolver_;
    ComputerListEditor editor_;
    ComputerListLoader loader_;
    FavouritesListener favourites_;
    JobReplies* replies_ = nullptr;
};

}  // namespace calimor
