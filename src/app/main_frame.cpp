#include "app/main_frame.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "actions/action_list.h"
#include "engine/engine.h"
#include "engine/job_queue.h"
#include "actions/tag_file.h"
#include "app/about_box.h"
#include "app/action_store.h"
#include "app/child_views.h"
#include "app/open_selections.h"
#include "app/themes.h"
#include "network/computer_choice.h"
#include "platform/computer_list.h"
#include "network/dialog_arret.h"
#include "network/dialog_explorer.h"
#include "network/dialog_report.h"
#include "network/dialog_sel_ordi.h"
#include "network/registry_launch.h"
#include "resources/main_strings.h"
#include "workspace/browser_window.h"
#include "workspace/dialog_sec.h"
#include "workspace/dialog_sel_find.h"
#include "workspace/messages.h"

namespace calimor {
namespace {

QString text(int number) { return QString::fromStdString(mainString(number)); }

// Texts of the registry editor launch.
constexpr int kRegistryEditorItem = 9901;     // "&Registry editor" (its tip is 9900)
constexpr int kRegistryEditorMissing = 9902;  // "... its library %s cannot be loaded (%s)."

// The command that opens each tool window, in the order of ToolWindow.
constexpr int kToolWindowCommand[] = {cmd::ApplicationWindow, cmd::LogWindow, cmd::CheckWindow,
                                      cmd::ActionsEditor};

constexpr int kDefaultBarWidth = 380;
constexpr int kUpdateQuestion = 9714;  // "Would you update Calimor?"

const char* const kGeometryKey = "Frame/geometry";
const char* const kStateKey = "Frame/state";
const char* const kThemeKey = "Frame/theme";

}  // namespace

CMainFrame::CMainFrame(const ProgramValues& values, CListeOption& actions,
                       platform::Platform* platform, QWidget* parent, StartupHook beforeCatalog)
    : QMainWindow(parent),
      values_(values),
      actions_(actions),
      profile_(std::make_unique<QSettings>()),
      beforeCatalog_(std::move(beforeCatalog)),
      helpOpener_([](const QString& path) {
          return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
      }) {
    setObjectName("CMainFrame");
    context_.actions = &actions_;
    context_.catalogString = [this](int number) { return catalog_.string(number); };
    context_.configFolder = values_.configFolder;
    context_.programFolder = values_.programFolder;
    context_.localComputerName = values_.localComputerName;
    context_.platform = platform;
    setWindowTitle(QString::fromStdString(values_.productName));
    setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AnimatedDocks);
    // The saved theme, or the default one until the layout says otherwise.
    applyTheme(profile_->value(kThemeKey, Themes::defaultName()).toString());

    createBars();
    createMenus();
    createThemeBar();
    createStatusBar();
    createClientArea();
    restoreOrDefaultLayout();
    updateCheckMarks();
}

CMainFrame::~CMainFrame() {
    // Running jobs end first: they write lines and records the windows and the list own.
    if (jobs_) jobs_->shutdown();
    // The bars outlive this part of the frame and report their hiding while they go.
    for (QObject* bar : {static_cast<QObject*>(explorerBar_), static_cast<QObject*>(reportBar_),
                         static_cast<QObject*>(themeBar_)})
        disconnect(bar, nullptr, this, nullptr);
}

// --- bars and menus -------------------------------------------------------------------------

void CMainFrame::createBars() {
    reportBar_ = new QDockWidget(text(cmd::ReportView), this);
    reportBar_->setObjectName("reportBar");
    report_ = new CDialogReport(reportBar_);
    reportBar_->setWidget(report_);
    explorerBar_ = new QDockWidget(text(cmd::DomainsExplorer), this);
    explorerBar_->setObjectName("explorerBar");
    for (QDockWidget* bar : {explorerBar_, reportBar_}) {
        bar->setAllowedAreas(Qt::AllDockWidgetAreas);
        connect(bar, &QDockWidget::visibilityChanged, this, &CMainFrame::updateCheckMarks);
    }
}

QAction* CMainFrame::addCommand(QMenu* menu, int id, const QString& label) {
    QAction* action = menu->addAction(label);
    action->setObjectName(QStringLiteral("command%1").arg(id));
    action->setData(id);
    action->setStatusTip(text(id));
    return action;
}

QAction* CMainFrame::command(int id) const {
    return findChild<QAction*>(QStringLiteral("command%1").arg(id));
}

void CMainFrame::createMenus() {
    menuBar()->setObjectName("menuBar");
    menuBar()->setWindowTitle(tr("Menu bar"));

    QMenu* file = menuBar()->addMenu(tr("&File"));
    connect(addCommand(file, cmd::Exit, tr("&Exit")), &QAction::triggered, this, &QWidget::close);

    QMenu* view = menuBar()->addMenu(tr("&View"));
    QAction* explorer = addCommand(view, cmd::DomainsExplorer, tr("&Domains explorer"));
    explorer->setCheckable(true);
    connect(explorer, &QAction::triggered, this,
            [this](bool on) { explorerBar_->setVisible(on); });
    QAction* report = addCommand(view, cmd::ReportView, tr("&Network connection report view"));
    report->setCheckable(true);
    connect(report, &QAction::triggered, this, [this](bool on) { reportBar_->setVisible(on); });
    view->addSeparator();
    connect(addCommand(view, cmd::CheckWindow, tr("&Check window")), &QAction::triggered, this,
            [this] { openToolWindow(ToolWindow::Check); });
    connect(addCommand(view, cmd::ApplicationWindow, tr("&Action application window")),
            &QAction::triggered, this, [this] { openToolWindow(ToolWindow::Application); });
    connect(addCommand(view, cmd::LogWindow, tr("&Log window")), &QAction::triggered, this,
            [this] { openToolWindow(ToolWindow::Log); });
    view->addSeparator();
    QMenu* themes = view->addMenu(tr("&Themes"));
    themes->menuAction()->setObjectName(QStringLiteral("command%1").arg(cmd::Themes));
    themeGroup_ = new QActionGroup(this);
    for (const QString& name : Themes::names()) {
        QAction* a = themes->addAction(name);
        a->setCheckable(true);
        a->setChecked(name == theme_);
        a->setObjectName("theme " + name);
        themeGroup_->addAction(a);
        connect(a, &QAction::triggered, this, [this, name] { applyTheme(name); });
    }
    view->addSeparator();
    QAction* menuToggle = addCommand(view, cmd::MenuBar, tr("&Menu bar"));
    menuToggle->setCheckable(true);
    connect(menuToggle, &QAction::triggered, this, [this](bool on) {
        menuBar()->setVisible(on);
        updateCheckMarks();
    });
    // With the menu bar hidden, its command is still reached from the bars' context menu
    // (createPopupMenu) and with F10.
    auto* showMenuBar = new QAction(this);
    showMenuBar->setObjectName("showMenuBar");
    showMenuBar->setShortcut(Qt::Key_F10);
    addAction(showMenuBar);
    connect(showMenuBar, &QAction::triggered, this, [this] {
        if (!menuBar()->isHidden()) return;
        menuBar()->show();
        updateCheckMarks();
    });
    QAction* themeToggle = addCommand(view, cmd::ThemeBar, tr("Theme &toolbar"));
    themeToggle->setCheckable(true);
    connect(themeToggle, &QAction::triggered, this, [this](bool on) {
        themeBar_->setVisible(on);
        updateCheckMarks();
    });

    QMenu* tools = menuBar()->addMenu(tr("&Tools"));
    connect(addCommand(tools, cmd::ActionsEditor, tr("&Actions Editor")), &QAction::triggered,
            this, [this] { openToolWindow(ToolWindow::Editor); });
    QAction* shutdown = addCommand(tools, cmd::MultipleShutdown, tr("&Multiple shutdown computers"));
    shutdown->setEnabled(false);
    connect(shutdown, &QAction::triggered, this, [this] {
        if (shutdownRunner_) shutdownRunner_();
    });
    // The registry editor of this computer; without a network, or without its library beside
    // the program, it cannot open.
    QAction* registryEditor = addCommand(tools, cmd::RegistryEditor, text(kRegistryEditorItem));
    if (context_.platform)
        registryLaunch_ = std::make_unique<RegistryEditorLaunch>(values_.programFolder, context_.platform);
    registryEditor->setEnabled(registryLaunch_ &&
                               QFileInfo::exists(QString::fromStdString(registryLaunch_->libraryPath())));
    connect(registryEditor, &QAction::triggered, this, [this] { openRegistryEditor({}, {}); });

    QMenu* update = menuBar()->addMenu(tr("&Update"));
    QAction* updateNow = addCommand(update, cmd::Update, tr("&Update"));
    updateNow->setEnabled(false);
    connect(updateNow, &QAction::triggered, this, &CMainFrame::askAndUpdate);
    QAction* autoUpdate =
        addCommand(update, cmd::AutoUpdate, tr("&Enable automatic updating on startup"));
    autoUpdate->setCheckable(true);
    connect(autoUpdate, &QAction::triggered, this, [this] {
        updateSettings_.toggleAutoUpdate();
        updateCheckMarks();
    });
    QAction* askUpdate =
        addCommand(update, cmd::AskUpdate, tr("&Display the updated request on startup"));
    askUpdate->setCheckable(true);
    connect(askUpdate, &QAction::triggered, this, [this] {
        updateSettings_.toggleAskUpdate();
        updateCheckMarks();
    });

    // A command whose window is plugged in from elsewhere stays disabled until it is.
    for (int id : kToolWindowCommand) command(id)->setEnabled(false);

    QMenu* help = menuBar()->addMenu(tr("&?"));
    connect(addCommand(help, cmd::Help, tr("&Help")), &QAction::triggered, this,
            &CMainFrame::openHelp);
    connect(addCommand(help, cmd::About, tr("&About %1").arg(windowTitle())), &QAction::triggered,
            this, [this] {
                CAboutBox box(this);
                box.exec();
            });
}

void CMainFrame::createThemeBar() {
    themeBar_ = new QToolBar(tr("Themes"), this);
    themeBar_->setObjectName("themeBar");
    themeBar_->addActions(themeGroup_->actions());
    themeBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(themeBar_, &QToolBar::visibilityChanged, this, &CMainFrame::updateCheckMarks);
}

void CMainFrame::createStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("statusBar");
    networkPane_ = new QLabel(bar);
    networkPane_->setObjectName("networkPane");
    bar->addPermanentWidget(networkPane_);
    // Lock-key panes, as the status bar of the workstation shows them.
    for (const char* pane : {"CAP", "NUM", "SCRL"}) {
        auto* label = new QLabel(QString::fromLatin1(pane), bar);
        label->setObjectName(QStringLiteral("pane") + pane);
        label->setEnabled(false);
        bar->addPermanentWidget(label);
    }
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QWidget::customContextMenuRequested, this, [this, bar](const QPoint& pos) {
        std::unique_ptr<QMenu> menu(createPopupMenu());
        menu->exec(bar->mapToGlobal(pos));
    });
    bar->showMessage(tr("Ready"));
    connect(bar, &QStatusBar::messageChanged, bar, [bar](const QString& message) {
        if (message.isEmpty()) bar->showMessage(tr("Ready"));
    });
}

QMenu* CMainFrame::createPopupMenu() {
    // The bars of the frame, the menu bar among them, each with its check mark.
    auto* menu = new QMenu(this);
    menu->setObjectName("barsMenu");
    for (int id : {cmd::MenuBar, cmd::ThemeBar, cmd::DomainsExplorer, cmd::ReportView})
        menu->addAction(command(id));
    return menu;
}

void CMainFrame::setNetworkText(const QString& networkText) { networkPane_->setText(networkText); }

void CMainFrame::restoreOrDefaultLayout() {
    addToolBar(Qt::RightToolBarArea, themeBar_);
    addDockWidget(Qt::LeftDockWidgetArea, explorerBar_);
    addDockWidget(Qt::LeftDockWidgetArea, reportBar_);
    tabifyDockWidget(explorerBar_, reportBar_);
    const QByteArray geometry = profile_->value(kGeometryKey).toByteArray();
    const QByteArray state = profile_->value(kStateKey).toByteArray();
    if (!geometry.isEmpty() && restoreGeometry(geometry) && restoreState(state)) {
        // The bars' sizes are laid out again once the frame has its own size (see showEvent).
        shownState_ = state;
        return;
    }
    // First run: explorer shown at the left, report behind it hidden, theme bar hidden.
    resizeDocks({explorerBar_}, {kDefaultBarWidth}, Qt::Horizontal);
    explorerBar_->show();
    explorerBar_->raise();
    reportBar_->hide();
    themeBar_->hide();
    applyTheme(Themes::defaultName());
    resize(1200, 800);
}

void CMainFrame::showEvent(QShowEvent* event) {
    // A layout restored while the frame had no size of its own squeezes the docked bars:
    // it is restored again, once, when the frame first shows at its size.
    if (!shownState_.isEmpty()) {
        restoreState(shownState_);
        shownState_.clear();
    }
    QMainWindow::showEvent(event);
}

void CMainFrame::applyTheme(const QString& name) {
    if (!Themes::apply(name)) return;
    theme_ = name;
    if (themeGroup_)
        for (QAction* a : themeGroup_->actions()) a->setChecked(a->text() == name);
}

void CMainFrame::updateCheckMarks() {
    auto mark = [this](int id, bool on) {
        if (QAction* a = command(id)) a->setChecked(on);
    };
    if (explorerBar_) mark(cmd::DomainsExplorer, !explorerBar_->isHidden());
    if (reportBar_) mark(cmd::ReportView, !reportBar_->isHidden());
    if (themeBar_) mark(cmd::ThemeBar, !themeBar_->isHidden());
    mark(cmd::MenuBar, !menuBar()->isHidden());
    mark(cmd::AutoUpdate, updateSettings_.autoUpdate == 1);
    mark(cmd::AskUpdate, updateSettings_.askUpdate == 1);
}

// --- client area ----------------------------------------------------------------------------

void CMainFrame::createClientArea() {
    // The job queue and its workers, for the whole run, when there is a network to work on.
    if (context_.platform) {
        engine_ = std::make_unique<engine::Engine>(*context_.platform, actions_,
                                                   values_.localComputerName);
        jobs_ = std::make_unique<engine::JobQueue>(
            [engine = engine_.get()](const engine::JobPtr& job) { engine->runJob(job); });
        context_.jobs = jobs_.get();
    }
    updateSettings_ = readConf(values_.configFolder + "/conf.ini");
    if (beforeCatalog_) beforeCatalog_(*this);
    fillActionList(values_, catalog_, actions_);
    // Profile files that were not read whole are named to the user once the window shows.
    QStringList unread;
    if (actions_.personalFileRefused(values_.personalFilePath()))
        unread << text(str::ProfileFileRefused)
                      .replace("%s", QDir::toNativeSeparators(QString::fromStdString(values_.personalFilePath())));
    if (stateFileIsLong(values_.stateFilePath()))
        unread << text(str::StateFileCut)
                      .replace("%s", QDir::toNativeSeparators(QString::fromStdString(values_.stateFilePath())))
                      .replace("%d", QString::number(kMaxStateLines));
    for (const QString& message : unread)
        QTimer::singleShot(0, this, [this, message] { Messages::error(this, message); });

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName("splitter");
    splitter_->setChildrenCollapsible(false);
    topView_ = new CChildView2(splitter_);
    bottomView_ = new CChildView(splitter_, splitter_);
    splitter_->addWidget(topView_);
    splitter_->addWidget(bottomView_);
    setCentralWidget(splitter_);
    browser_ = new CDialogPrincip(context_, topView_);
    topView_->setContent(browser_);
    placeComputerSelection();
    placeSearchTab();
    browser_->initialise();
    addLayoutContributor([this](WorkspaceLayout& layout) { browser_->contributeLayout(layout); });

    // The top pane fills the client area until a selection opens the bottom pane; the split
    // of the last run comes back only when its selections do.
    const int frameHeight = height() > 100 ? height() : 800;
    splitter_->setSizes({frameHeight - 10, 1});
    if (QFileInfo::exists(QString::fromStdString(values_.configFolder + "/Select_Sav.ini"))) {
        const TagValues positions = TagValues::read(values_.configFolder + "/View_pos.ini");
        if (auto split = positions.find("<Split>")) bottomView_->setRememberedSplit(*split);
    }
    placeSelections();
    placeExplorer();
}

// The domains explorer: its report, the browser it shows actions in, the favourites the
// browser marks, and its "Display:" choice of the last run.
void CMainFrame::placeExplorer() {
    explorer_ = new CDialogExplorer(context_, explorerBar_);
    explorerBar_->setWidget(explorer_);
    explorer_->setReport(report_);
    explorer_->setRowSink(browser_);
    browser_->setFavouritesListener(
        [explorer = explorer_](int actionId, int state, const QString&) { explorer->favouriteChanged(actionId, state); });
    if (context_.jobs)
        explorer_->setShutdownRunner(
            [this](const QString& computer, QWidget* parent) { runStopDialog(context_, computer, parent); });
    // "Registry" on a computer, its registry node or a key opens the registry editor over the
    // explorer's tree.
    if (command(cmd::RegistryEditor)->isEnabled())
        explorer_->setRegistryEditorLauncher([this](const QString& computer, const QString& keyPath, QWidget* parent) {
            openRegistryEditor(computer, keyPath, parent);
        });
    const TagValues positions = TagValues::read(values_.configFolder + "/View_pos.ini");
    explorer_->initialise(positions.find("<IndF>").value_or(0));
    addLayoutContributor(
        [explorer = explorer_](WorkspaceLayout& layout) { layout.explorerDisplayIndex = explorer->displayIndex(); });
}

// The "Search" tab fills the browser's rows.
void CMainFrame::placeSearchTab() {
    auto* search = new CDialogSelFind(context_);
    search->setRowSink(browser_);
    browser_->setSearchTab(search);
}

// The selected-actions window in the bottom pane, with the selections of the last run. The
// browser adds its rows there; the frame writes the tabs back at close.
void CMainFrame::placeSelections() {
    selections_ = new CDialogSec(context_, bottomView_);
    bottomView_->setContent(selections_);
    selections_->setPaneOpener([view = bottomView_] { view->openPane(); });
    SelectionHooks& hooks = selections_->hooks();
    hooks.defaultComputers = [browser = browser_] { return browser->defaultComputers(); };
    hooks.loadComputerList = &loadComputerListFile;
    platform::Platform* network = context_.platform;
    if (engine::JobQueue* jobs = context_.jobs; network && jobs) {
        hooks.editComputers = [network, jobs, folder = values_.configFolder](
                                  QWidget* parent, const QString& computers, const QString& title,
                                  const QString& osText) {
            return chooseComputers(*network, *jobs, folder, parent, computers, title, osText);
        };
    }
    browser_->setSelectionTarget(selections_);
    setOpenSelectionsProvider([selections = selections_] { return selections->openSelections(); });
    const std::string path = values_.configFolder + "/Select_Sav.ini";
    selections_->loadOpenSelections(path);
    // A file not opened whole is named to the user once the window shows.
    QString message;
    const QString shownPath = QDir::toNativeSeparators(QString::fromStdString(path));
    if (selections_->openSelectionsRefused())
        message = text(str::ProfileFileRefused).replace("%s", shownPath);
    else if (!selections_->unreadOpenSelections().empty())
        message = text(str::OpenSelectionsCut)
                      .replace("%s", shownPath)
                      .replace("%d", QString::number(kMaxOpenSelectionLines));
    if (!message.isEmpty()) QTimer::singleShot(0, this, [this, message] { Messages::error(this, message); });
}

// The "Computers" tab and the computer selection behind the browser's Computers commands.
// Without a network there is nothing to choose from: the browser keeps the local computer.
void CMainFrame::placeComputerSelection() {
    browser_->setComputerListLoader(&loadComputerListFile);
    platform::Platform* network = context_.platform;
    engine::JobQueue* jobs = context_.jobs;
    if (!network || !jobs) return;
    auto* tab = new CDialogSelOrdi(*network, *jobs, values_.configFolder, values_.localComputerName);
    if (tab->defaultFileCut()) {
        const QString message =
            staFileCutText(QString::fromStdString(defaultComputerFile(values_.configFolder)));
        QTimer::singleShot(0, this, [this, message] { Messages::error(this, message); });
    }
    browser_->setComputersTab(tab, [tab = QPointer<CDialogSelOrdi>(tab)] {
        return tab ? tab->checkedComputers() : QString();
    });
    browser_->setComputerListEditor([network, jobs, folder = values_.configFolder](
                                        QWidget* parent, const QString& computers, const QString& title,
                                        const QString& osText) {
        return chooseComputers(*network, *jobs, folder, parent, computers, title, osText);
    });
    // Tools > Multiple shutdown: the computers checked in the "Computers" tab.
    setShutdownRunner([this] { runStopDialog(context_, browser_->defaultComputers(), this); });
}

// --- tool windows ---------------------------------------------------------------------------

void CMainFrame::setToolWindowFactory(ToolWindow kind, ToolWindowFactory factory) {
    const auto i = static_cast<std::size_t>(kind);
    toolFactories_[i] = std::move(factory);
    command(kToolWindowCommand[i])->setEnabled(toolFactories_[i] || toolWindows_[i]);
}

QWidget* CMainFrame::toolWindow(ToolWindow kind) const {
    return toolWindows_[static_cast<std::size_t>(kind)];
}

QWidget* CMainFrame::openToolWindow(ToolWindow kind) {
    const auto i = static_cast<std::size_t>(kind);
    if (!toolWindows_[i]) {
        if (!toolFactories_[i]) return nullptr;
        toolWindows_[i] = toolFactories_[i](this);
        if (!toolWindows_[i]) return nullptr;
    }
    toolWindows_[i]->show();
    toolWindows_[i]->raise();
    toolWindows_[i]->activateWindow();
    return toolWindows_[i];
}

void CMainFrame::addLayoutContributor(std::function<void(WorkspaceLayout&)> contributor) {
    layoutContributors_.push_back(std::move(contributor));
}

void CMainFrame::setOpenSelectionsProvider(
    std::function<std::vector<const LineList*>()> provider) {
    openSelections_ = std::move(provider);
}

void CMainFrame::openRegistryEditor(const QString& computer, const QString& keyPath, QWidget* parent) {
    if (!registryLaunch_) return;
    if (registryLaunch_->launch(parent ? parent : this, computer, keyPath)) return;
    command(cmd::RegistryEditor)->setEnabled(false);
    QString message = text(kRegistryEditorMissing);
    for (const QString& part : {QString::fromStdString(registryLaunch_->libraryPath()), registryLaunch_->error()})
        if (const qsizetype at = message.indexOf(QLatin1String("%s")); at >= 0) message.replace(at, 2, part);
    Messages::error(this, message);
}

void CMainFrame::setShutdownRunner(std::function<void()> runner) {
    shutdownRunner_ = std::move(runner);
    command(cmd::MultipleShutdown)->setEnabled(static_cast<bool>(shutdownRunner_));
}

void CMainFrame::setUpdateRunner(std::function<void(int)> runner) {
    updateRunner_ = std::move(runner);
    command(cmd::Update)->setEnabled(static_cast<bool>(updateRunner_));
}

// --- commands -------------------------------------------------------------------------------

QString CMainFrame::helpPath() const {
    return QString::fromStdString(values_.programFolder) + "/Doc/" + text(str::HelpFileName);
}

void CMainFrame::openHelp() {
    // The guide is opened as a document: no command line is built from its path. A guide that
    // is missing, or that no program can show, is said so.
    const QString path = helpPath();
    if (!QFileInfo::exists(path)) {
        Messages::error(this, text(str::HelpFileMissing).replace("%s", QDir::toNativeSeparators(path)));
        return;
    }
    if (!helpOpener_ || !helpOpener_(path))
        Messages::error(this, text(str::HelpNotShown).replace("%s", QDir::toNativeSeparators(path)));
}

void CMainFrame::askAndUpdate() {
    if (!updateRunner_) return;
    if (Messages::confirm(this, text(kUpdateQuestion))) updateRunner_(1);
}

// --- close ----------------------------------------------------------------------------------

WorkspaceLayout CMainFrame::collectLayout() const {
    WorkspaceLayout layout;
    for (const auto& contribute : layoutContributors_) contribute(layout);
    layout.paneCollapsed = bottomView_->paneCollapsed();
    layout.topPaneHeight = topView_->height();
    return layout;
}

void CMainFrame::saveProfile() {
    profile_->setValue(kGeometryKey, saveGeometry());
    profile_->setValue(kStateKey, saveState());
    profile_->setValue(kThemeKey, theme_);
    profile_->sync();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->ignore();
        return;
    }
    if (!closed_ && closeGuard_) {
        closing_ = true;
        const bool mayClose = closeGuard_();
        closing_ = false;
        if (!mayClose) {
            event->ignore();
            return;
        }
    }
    if (!closed_) {
        closed_ = true;
        const std::string& config = values_.configFolder;
        if (!config.empty()) {
            // Without the catalog library the built-in actions were not loaded: what the files
            // hold of them is kept for the next run.
            const bool partial = !catalog_.loaded();
            actions_.writeStates(values_.stateFilePath(), partial);
            writeViewPositions(config + "/View_pos.ini", collectLayout());
            // A file the start-up refused to read is left as it was.
            if (!selections_ || !selections_->openSelectionsRefused())
                writeOpenSelections(config + "/Select_Sav.ini",
                                    openSelections_ ? openSelections_()
                                                    : std::vector<const LineList*>{},
                                    actions_, partial,
                                    selections_ ? selections_->unreadOpenSelections()
                                                : std::vector<std::string>{});
            actions_.writePersonal(values_.personalFilePath());
            writeConf(config + "/conf.ini", updateSettings_);
        }
        catalog_.unload();
        saveProfile();
    }
    event->accept();
}

}  // namespace calimor
