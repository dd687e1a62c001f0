#include "workspace/dialog_sec.h"

#include <QAction>
#include <QPointer>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "actions/selection_file.h"
#include "actions/text_file.h"
#include "resources/main_strings.h"
#include "workspace/command_pictures.h"
#include "workspace/dialog_select_option.h"
#include "engine/messages.h"
#include "workspace/file_dialogs.h"
#include "workspace/job_replies.h"
#include "workspace/pictures.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_grid.h"

namespace calimor {
namespace {

QString text(int number) { return QString::fromStdString(mainString(number)); }

constexpr int kTabPicture = 63;

bool startsWithSelect(std::string_view line) { return line.substr(0, 8) == "<Select>"; }

}  // namespace

CDialogSec::CDialogSec(const WorkspaceContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      pictures_(programPictures()),
      toolBar_(new QToolBar(this)),
      tabs_(new QTabWidget(this)) {
    setObjectName(QStringLiteral("CDialogSec"));
    toolBar_->setObjectName(QStringLiteral("toolbar4091"));
    tabs_->setObjectName(QStringLiteral("selectionTabs"));
    tabs_->setDocumentMode(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(tabs_, 1);

    toolBar_->setIconSize(QSize(16, 16));
    addToolCommand(selcmd::Apply, QStyle::SP_DialogApplyButton);
    toolBar_->addSeparator();
    addToolCommand(selcmd::Check, QStyle::SP_FileDialogContentsView);
    toolBar_->addSeparator();
    addToolCommand(selcmd::NewSelection, QStyle::SP_FileDialogNewFolder);
    toolBar_->addSeparator();
    addToolCommand(selcmd::Delete, QStyle::SP_TrashIcon);
    addToolCommand(selcmd::Clear, QStyle::SP_DialogResetButton);
    toolBar_->addSeparator();
    addToolCommand(selcmd::Save, QStyle::SP_DialogSaveButton);
    addToolCommand(selcmd::Load, QStyle::SP_DialogOpenButton);
    toolBar_->addSeparator();
    addToolCommand(selcmd::PrintPreview, QStyle::SP_FileDialogDetailedView);
    addToolCommand(selcmd::Print, QStyle::SP_FileIcon);

    connect(tabs_, &QTabWidget::currentChanged, this, &CDialogSec::updateCommands);
    updateCommands();

    // Logged-on users are resolved by a job of the program's queue.
    if (context_.jobs) {
        replies_ = new JobReplies(*context_.jobs, this);
        hooks_.resolveLoggedUsers = [this](const LoggedUsersRequest& request, QObject* context,
                                           std::function<void(const QString&)> reply) {
            engine::Job job;
            job.type = engine::JobLoggedUsers;
            job.computer = request.computer.toStdString();
            job.users = request.userKinds.toStdString();
            job.result = request.wantedValue.toStdString();
            job.actionId = request.actionId;
            job.titleId = request.titleId;
            job.descriptionId = request.descriptionId;
            QPointer<QObject> alive(context);
            replies_->send(job, engine::msg::JobReady,
                           [alive, reply](const engine::EngineMessage& message) {
                               if (alive) reply(QString::fromStdString(message.job->users));
                               message.job->done = 1;
                           });
        };
    }
}

CDialogSec::~CDialogSec() {
    // The tabs go after this part of the object: their signals must not reach it.
    QObject::disconnect(tabs_, nullptr, this, nullptr);
    for (int i = 0; i < tabCount(); ++i) QObject::disconnect(tab(i)->grid(), nullptr, this, nullptr);
}

void CDialogSec::addToolCommand(int id, int icon) {
    const QIcon picture = commandPicture(id);
    QAction* action = toolBar_->addAction(
        picture.isNull() ? style()->standardIcon(QStyle::StandardPixmap(icon)) : picture, text(id));
    action->setToolTip(commandToolTip(id));
    action->setStatusTip(text(id));
    action->setObjectName(QStringLiteral("command%1").arg(id));
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
    commands_[id] = action;
}

QAction* CDialogSec::command(int id) const {
    auto it = commands_.find(id);
    return it == commands_.end() ? nullptr : it->second;
}

void CDialogSec::updateCommands() {
    // Load is always there; everything else needs a selected row of the current tab.
    const CDialogSelectOption* current = currentTab();
    const bool selected = current && current->grid()->hasSelectedRow();
    for (const auto& [id, action] : commands_) action->setEnabled(id == selcmd::Load || selected);
}

int CDialogSec::tabCount() const { return tabs_->count(); }

CDialogSelectOption* CDialogSec::tab(int index) const {
    return qobject_cast<CDialogSelectOption*>(tabs_->widget(index));
}

CDialogSelectOption* CDialogSec::currentTab() const {
    return qobject_cast<CDialogSelectOption*>(tabs_->currentWidget());
}

void CDialogSec::newSelectionTab() {
    if (openPane_) openPane_();
    auto* tab = new CDialogSelectOption(context_, *this, tabs_);
    connect(tab->grid(), &WorkspaceGrid::rowStateChanged, this, &CDialogSec::updateCommands);
    const int index = tabs_->addTab(tab, pictures_.value(kTabPicture),
                                    text(str::SelectedActionsHeading));
    tabs_->setCurrentIndex(index);
    updateCommands();
    emit tabsChanged();
}

void CDialogSec::addLineToCurrentTab(const ActionLine& line) {
    CDialogSelectOption* current = currentTab();
    if (!current) return;
    current->addLineRow(current->lines().copy(line));
}

void CDialogSec::refreshCurrentTab() {
    if (CDialogSelectOption* current = currentTab()) current->grid()->viewport()->update();
}

QString CDialogSec::askSelectionFile() {
    FileDialogs::Request request;
    request.caption = text(str::SelectionFileKind);
    request.filter = CDialogSelectOption::fileFilter();
    request.defaultSuffix = QStringLiteral("fso");
    request.readOnlyChecked = true;
    return FileDialogs::openFileName(this, request);
}

void CDialogSec::runCommand(int command) {
    if (CDialogSelectOption* current = currentTab()) {
        current->grid()->runCommand(command);
        return;
    }
    if (command != selcmd::Load) return;
    const QString path = askSelectionFile();
    if (path.isEmpty()) return;
    newSelectionTab();
    if (CDialogSelectOption* opened = currentTab()) opened->loadFile(path);
}

void CDialogSec::loadOpenSelections(const std::string& path) {
    unreadOpenSelections_.clear();
    openSelectionsRefused_ = false;
    const int firstNew = tabCount();
    CDialogSelectOption* last = nullptr;
    std::size_t lines = 0, bytes = 0;
    int tabs = 0;
    bool cut = false;  // a bound was reached: every line from there on is kept aside
    const LinesRead read = readLines(path, [&](std::string_view line) {
        const bool opensTab = startsWithSelect(line);
        cut = cut || lines >= kMaxOpenSelectionLines || bytes + line.size() > kMaxOpenSelectionBytes ||
              (opensTab && tabs >= kMaxOpenSelectionTabs);
        if (cut) {
            unreadOpenSelections_.emplace_back(line);
            return;
        }
        ++lines;
        bytes += line.size();
        if (opensTab) {
            newSelectionTab();
            last = tab(tabCount() - 1);
            ++tabs;
        } else if (last) {
            appendSelectionLine(last->lines(), line);
        }
    });
    openSelectionsRefused_ = read == LinesRead::Refused;
    for (int i = firstNew; i < tabCount(); ++i)
        for (const auto& line : tab(i)->lines()) tab(i)->addLineRow(*line);
}

std::vector<const LineList*> CDialogSec::openSelections() {
    std::vector<const LineList*> lists;
    for (int i = 0; i < tabCount(); ++i) {
        tab(i)->syncLinesFromGrid();
        lists.push_back(&tab(i)->lines());
    }
    return lists;
}

}  // namespace calimor
