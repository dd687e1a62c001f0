#include "app/main_frame.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QStatusBar>

#include "actions/action_list.h"
#include "app/about_box.h"
#include "app/action_store.h"
#include "resources/main_strings.h"

namespace calimor {

CMainFrame::CMainFrame(const ProgramValues& values, CListeOption& actions, QWidget* parent)
    : QMainWindow(parent), values_(values), actions_(actions) {
    setObjectName("CMainFrame");
    setWindowTitle(QString::fromStdString(values_.productName));
    buildMenus();
    fillActionList(values_, catalog_, actions_);
    statusBar()->showMessage(tr("Ready"));
    resize(1100, 750);
}

CMainFrame::~CMainFrame() = default;

QAction* CMainFrame::addCommand(QMenu* menu, int id, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QStringLiteral("command%1").arg(id));
    action->setData(id);
    action->setStatusTip(QString::fromStdString(mainString(id)));
    return action;
}

QAction* CMainFrame::command(int id) const {
    return findChild<QAction*>(QStringLiteral("command%1").arg(id));
}

void CMainFrame::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    connect(addCommand(file, cmd::Exit, tr("&Exit")), &QAction::triggered, this,
            &QWidget::close);
    QMenu* help = menuBar()->addMenu(tr("&?"));
    connect(addCommand(help, cmd::About, tr("&About %1").arg(windowTitle())),
            &QAction::triggered, this, &CMainFrame::showAbout);
}

void CMainFrame::showAbout() {
    CAboutBox box(this);
    box.exec();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!saved_) {
        saveActionList(values_, actions_);
        catalog_.unload();
        saved_ = true;
    }
    event->accept();
}

}  // namespace calimor
