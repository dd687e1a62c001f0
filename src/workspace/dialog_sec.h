#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "workspace/selection_hooks.h"
#include "workspace/selection_target.h"

class QAction;
class QObject;
class QTabWidget;
class QToolBar;

namespace calimor {

class CDialogSelectOption;
class JobReplies;
class LineList;
struct WorkspaceContext;

// Command numbers of the selected-actions window's toolbar.
namespace selcmd {
inline constexpr int Apply = 5046;
inline constexpr int Check = 5047;
inline constexpr int NewSelection = 5039;
inline constexpr int Delete = 5041;
inline constexpr int Clear = 5042;
inline constexpr int Save = 5043;
inline constexpr int Load = 5044;
inline constexpr int PrintPreview = 57609;
inline constexpr int Print = 57607;
}  // namespace selcmd

// The selected-actions window of the main window's bottom pane: a toolbar above a tab
// container of selections (CDialogSelectOption), one tab per selection. Commands go to the
// current tab, which hands them to its grid; Load with no tab opens a tab for the file.
class CDialogSec : public QWidget, public SelectionTarget {
    Q_OBJECT
public:
    explicit CDialogSec(const WorkspaceContext& context, QWidget* parent = nullptr);
    ~CDialogSec() override;

    SelectionHooks& hooks() { return hooks_; }
    const SelectionHooks& hooks() const { return hooks_; }
    // Called when the first tab is opened while the bottom pane is collapsed: the main
    // window opens the pane.
    void setPaneOpener(std::function<void()> openPane) { openPane_ = std::move(openPane); }
    // The picture list of the tabs and their grids: the program's, unless another is set
    // before the first tab.
    void setPictures(const QList<QIcon>& pictures) { pictures_ = pictures; }
    const QList<QIcon>& pictures() const { return pictures_; }

    int tabCount() const;
    CDialogSelectOption* tab(int index) const;
    CDialogSelectOption* currentTab() const;
    QTabWidget* tabs() const { return tabs_; }
    QToolBar* toolBar() const { return toolBar_; }
    QAction* command(int id) const;

    // Reads the open selections of the last run (Select_Sav.ini): every "<Select>" line opens a
    // tab, every other line goes to the tab opened last; lines before the first tab are
    // dropped. A line whose action is gone stays in its tab without a row.
    // At most kMaxOpenSelectionLines lines, kMaxOpenSelectionTabs tabs and
    // kMaxOpenSelectionBytes of line text are opened; the lines after the bound are kept aside
    // as they were (unreadOpenSelections), for the main window to write back at close. A file
    // readLines refuses (too large, not a regular file) opens nothing and is marked refused.
    void loadOpenSelections(const std::string& path);
    const std::vector<std::string>& unreadOpenSelections() const { return unreadOpenSelections_; }
    bool openSelectionsRefused() const { return openSelectionsRefused_; }
    // The line lists of the open tabs in tab order, each brought up to date from its grid: what
    // the main window writes at close.
    std::vector<const LineList*> openSelections();

    // Runs a toolbar command as the window does: through the current tab's grid, or, for
    // Load with no tab, into a new tab.
    void runCommand(int command);
    // The open dialog of selections files; empty on Cancel.
    QString askSelectionFile();

    // SelectionTarget
    bool hasCurrentTab() const override { return currentTab() != nullptr; }
    void newSelectionTab() override;
    void addLineToCurrentTab(const ActionLine& line) override;
    void refreshCurrentTab() override;

signals:
    void tabsChanged();

private:
    void addToolCommand(int id, int icon);
    void updateCommands();

    const WorkspaceContext& context_;
    SelectionHooks hooks_;
    std::function<void()> openPane_;
    QList<QIcon> pictures_;
    QToolBar* toolBar_;
    QTabWidget* tabs_;
    std::map<int, QAction*> commands_;
    JobReplies* replies_ = nullptr;
    std::vector<std::string> unreadOpenSelections_;
    bool openSelectionsRefused_ = false;
};

// The bounds of loadOpenSelections: every line opened is a row of a grid, made at start-up.
inline constexpr std::size_t kMaxOpenSelectionLines = 1000;
inline constexpr int kMaxOpenSelectionTabs = 100;
inline constexpr std::size_t kMaxOpenSelectionBytes = std::size_t(8) << 20;

}  // namespace calimor
