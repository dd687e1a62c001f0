#include "network/dialog_sel_ordi.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/computer_list.h"
#include "network/computer_choice.h"
#include "resources/main_strings.h"
#include "workspace/workspace_grid.h"

namespace calimor {
namespace {

constexpr int kEditTip = 237;  // "Change the selection of computers"
constexpr int kLoadTip = 302;  // "Load the selection of computers"
// The tab's grid is no list window of the workspace: no commands are routed from it.
constexpr int kNoListMode = -1;
constexpr int kHeaderHeight = 20;

QString text(int number) { return QString::fromStdString(mainString(number)); }

}  // namespace

CDialogSelOrdi::CDialogSelOrdi(platform::Platform& platform, engine::JobQueue& jobs,
                               std::string configFolder, std::string localComputerName, QWidget* parent)
    : QWidget(parent), platform_(platform), jobs_(jobs), configFolder_(std::move(configFolder)) {
    setObjectName(QStringLiteral("CDialogSelOrdi"));

    grid_ = new WorkspaceGrid(kNoListMode, nullptr, this);
    grid_->setObjectName(QStringLiteral("grid241"));
    grid_->setColumns({{QStringLiteral("ID"), 0},
                       {QStringLiteral("Apply to computers (default selection):"), 320}});
    grid_->horizontalHeader()->setFixedHeight(kHeaderHeight);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setContextMenuPolicy(Qt::NoContextMenu);
    grid_->viewport()->setContextMenuPolicy(Qt::NoContextMenu);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->appendRow(0);
    grid_->setFixedHeight(kHeaderHeight + grid_->rowHeight(0) + 2 * grid_->frameWidth());

    editButton_ = new QPushButton(QStringLiteral("&Edit"), this);
    editButton_->setObjectName(QStringLiteral("button6058"));
    editButton_->setToolTip(text(kEditTip));
    loadButton_ = new QPushButton(QStringLiteral("&Load"), this);
    loadButton_->setObjectName(QStringLiteral("button6057"));
    loadButton_->setToolTip(text(kLoadTip));
    connect(editButton_, &QPushButton::clicked, this, &CDialogSelOrdi::editComputers);
    connect(loadButton_, &QPushButton::clicked, this, &CDialogSelOrdi::loadComputers);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(editButton_);
    buttons->addWidget(loadButton_);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();

    std::string list;
    readStaForTab(defaultComputerFile(configFolder_), &list, &defaultFileCut_);
    if (list.empty()) list = localComputerName;
    defaultComputers_ = QString::fromStdString(list);
    setComputers(defaultComputers_);
}

CDialogSelOrdi::~CDialogSelOrdi() = default;

QString CDialogSelOrdi::checkedComputers() const {
    // Equal cells share their items while no check mark changed: the comparison is then one
    // pointer, not a walk over the list.
    CMyExtGridCellCheckListComboBox cell = grid_->checkList(0, kCheckListColumn);
    if (cell == checkedCell_ && !checkedText_.isNull()) return checkedText_;
    std::vector<std::string> names;
    for (const QString& name : cell.checkedTexts()) names.push_back(name.toStdString());
    checkedText_ = QString::fromStdString(joinComputerList(takeEachOnce(names)));
    checkedCell_ = std::move(cell);
    return checkedText_;
}

void CDialogSelOrdi::setComputers(const QString& computers) {
    CMyExtGridCellCheckListComboBox cell(CMyExtGridCellCheckListComboBox::Rules::Computers);
    for (const std::string& name : splitComputerList(computers.toStdString()))
        cell.addItem(QString::fromStdString(name), true);
    grid_->setCheckList(0, kCheckListColumn, cell);
}

void CDialogSelOrdi::editComputers() {
    const auto chosen = chooseComputers(platform_, jobs_, configFolder_, this, defaultComputers_, QString(),
                                        QString(), /*saveDefault=*/true);
    if (!chosen) return;
    defaultComputers_ = *chosen;
    setComputers(defaultComputers_);
    emit defaultComputersChanged();
}

void CDialogSelOrdi::loadComputers() {
    // A file that cannot be read, or holds no computer, leaves the list as it was: the tab
    // always has a computer to offer. The default file is not rewritten.
    const QString list = loadComputerListFile(this);
    if (list.isEmpty()) return;
    defaultComputers_ = list;
    setComputers(defaultComputers_);
    emit defaultComputersChanged();
}

}  // namespace calimor
