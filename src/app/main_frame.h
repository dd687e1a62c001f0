#pragma once

#include <QMainWindow>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/catalog_binding.h"
#include "app/conf_file.h"
#include "app/program_values.h"
#include "workspace/view_positions.h"
#include "workspace/workspace_context.h"

namespace calimor::engine {
class Engine;
class JobQueue;
}  // namespace calimor::engine

class QActionGroup;
class QDockWidget;
class QLabel;
class QSettings;
class QSplitter;
class QToolBar;

namespace calimor {

class RegistryEditorLaunch;

class CChildView;
class CChildView2;
class CDialogExplorer;
class CDialogPrincip;
class CDialogReport;
class CDialogSec;
class CListeOption;
class LineList;

// Command numbers of the main menu, the bars and the about box.
namespace cmd {
inline constexpr int Exit = 57665;
inline constexpr int DomainsExplorer = 5002;
inline constexpr int ReportView = 132;
inline constexpr int CheckWindow = 5081;
inline constexpr int ApplicationWindow = 153;
inline constexpr int LogWindow = 155;
inline constexpr int Themes = 29999;
inline constexpr int ActionsEditor = 267;
inline constexpr int MultipleShutdown = 5103;
inline constexpr int Update = 5084;
inline constexpr int AutoUpdate = 5087;
inline constexpr int AskUpdate = 5090;
inline constexpr int Help = 5003;
inline constexpr int About = 57664;
inline constexpr int ThemeBar = 5400;
inline constexpr int MenuBar = 5401;
inline constexpr int RegistryEditor = 9900;
}  // namespace cmd

// The four modeless tool windows, created on first use and kept until the end.
enum class ToolWindow { Application, Log, Check, Editor };

// The program's only top-level frame: the two-pane workspace, the menu bar, the theme bar, the
// docked explorer and report bars, the status bar and the tool windows. It fills the action
// list while it is created and saves the action files and its settings files when it closes.
//
// The windows of the workspace plug in through the setters below: they create the tool
// windows, hand over the open selections and contribute their part of the layout file.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    using ToolWindowFactory = std::function<QWidget*(CMainFrame*)>;
    using HelpOpener = std::function<bool(const QString& path)>;

    // Runs while the frame is created, once conf.ini is read and before the catalog is
    // loaded: the start-up update check, which may change the update settings.
    using StartupHook = std::function<void(CMainFrame&)>;

    // `platform` is the network in use (may be null: no network work is possible).
    CMainFrame(const ProgramValues& values, CListeOption& actions,
               platform::Platform* platform = nullptr, QWidget* parent = nullptr,
               StartupHook beforeCatalog = {});
    ~CMainFrame() override;

    QAction* command(int id) const;
    const CatalogBinding& catalog() const { return catalog_; }
    CatalogBinding& catalog() { return catalog_; }
    const ProgramValues& values() const { return values_; }
    CListeOption& actions() { return actions_; }
    const UpdateSettings& updateSettings() const { return updateSettings_; }
    UpdateSettings& updateSettings() { return updateSettings_; }

    WorkspaceContext& context() { return context_; }
    CDialogPrincip* browser() const { return browser_; }
    // The selected-actions window of the bottom pane.
    CDialogSec* selections() const { return selections_; }
    engine::JobQueue* jobs() const { return jobs_.get(); }
    CChildView2* topView() const { return topView_; }
    CChildView* bottomView() const { return bottomView_; }
    QSplitter* splitter() const { return splitter_; }
    QDockWidget* explorerBar() const { return explorerBar_; }
    QDockWidget* reportBar() const { return reportBar_; }
    // The domains explorer of the explorer bar and the report of the report bar.
    CDialogExplorer* explorer() const { return explorer_; }
    CDialogReport* report() const { return report_; }
    QToolBar* themeBar() const { return themeBar_; }
    QString currentTheme() const { return theme_; }
    void applyTheme(const QString& name);

    void setToolWindowFactory(ToolWindow kind, ToolWindowFactory factory);
    QWidget* toolWindow(ToolWindow kind) const;
    // Shows the tool window, creating it first when it does not exist yet.
    QWidget* openToolWindow(ToolWindow kind);

    void addLayoutContributor(std::function<void(WorkspaceLayout&)> contributor);
    void setOpenSelectionsProvider(std::function<std::vector<const LineList*>()> provider);
    // The multiple shutdown dialog (modal) and the update dialog (0 start-up, 1 on demand);
    // their commands stay disabled until they are set.
    void setShutdownRunner(std::function<void()> runner);
    // Runs the registry editor library's editor for a computer (empty: this one) at a key
    // path (empty: the roots). A library that cannot be loaded is reported once, and the
    // command that opens the editor is disabled.
    void openRegistryEditor(const QString& computer, const QString& keyPath, QWidget* parent = nullptr);
    RegistryEditorLaunch* registryEditorLaunch() const { return registryLaunch_.get(); }
    void setUpdateRunner(std::function<void(int mode)> runner);
    void setHelpOpener(HelpOpener opener) { helpOpener_ = std::move(opener); }
    // Asked when the frame is about to close, before anything is saved: false keeps the frame
    // open. It may run its own event loop (waiting for work to end); a close asked meanwhile
    // is ignored.
    void setCloseGuard(std::function<bool()> guard) { closeGuard_ = std::move(guard); }
    // The engine of the network in use (null without a network).
    engine::Engine* engine() const { return engine_.get(); }
    // The network in use, shown in the status bar.
    void setNetworkText(const QString& text);

    QString helpPath() const;

    // The bars' context menu: the menu bar, the theme bar, the explorer and the report.
    QMenu* createPopupMenu() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QAction* addCommand(QMenu* menu, int id, const QString& text);
    void createBars();
    void createMenus();
    void createThemeBar();
    void createStatusBar();
    void restoreOrDefaultLayout();
    void createClientArea();
    void placeComputerSelection();
    void placeSearchTab();
    void placeSelections();
    void placeExplorer();
    void updateCheckMarks();
    void openHelp();
    void askAndUpdate();
    WorkspaceLayout collectLayout() const;
    void saveProfile();

    const ProgramValues& values_;
    CListeOption& actions_;
    CatalogBinding catalog_;
    UpdateSettings updateSettings_;
    std::unique_ptr<QSettings> profile_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::JobQueue> jobs_;
    WorkspaceContext context_;

    QSplitter* splitter_ = nullptr;
    CChildView2* topView_ = nullptr;
    CChildView* bottomView_ = nullptr;
    CDialogPrincip* browser_ = nullptr;
    CDialogSec* selections_ = nullptr;
    QDockWidget* explorerBar_ = nullptr;
    QDockWidget* reportBar_ = nullptr;
    CDialogExplorer* explorer_ = nullptr;
    CDialogReport* report_ = nullptr;
    QToolBar* themeBar_ = nullptr;
    QActionGroup* themeGroup_ = nullptr;
    QLabel* networkPane_ = nullptr;
    QString theme_;
    QByteArray shownState_;  // the saved bar layout, applied again at the first show

    std::array<QWidget*, 4> toolWindows_{};
    std::array<ToolWindowFactory, 4> toolFactories_{};
    std::vector<std::function<void(WorkspaceLayout&)>> layoutContributors_;
    std::function<std::vector<const LineList*>()> openSelections_;
    std::function<void()> shutdownRunner_;
    std::unique_ptr<RegistryEditorLaunch> registryLaunch_;
    std::function<void(int)> updateRunner_;
    StartupHook beforeCatalog_;
    HelpOpener helpOpener_;
    std::function<bool()> closeGuard_;
    bool closed_ = false;
    bool closing_ = false;  // the close guard is running
};

}  // namespace calimor
