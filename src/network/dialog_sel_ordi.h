#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "workspace/grid_cells.h"

class QPushButton;

namespace calimor {

namespace engine {
class JobQueue;
}

namespace platform {
class Platform;
}

class WorkspaceGrid;

// The "Computers" tab of the action browser: the default computer list as a one-cell drop-down
// check list, "&Edit" (the selection dialog, which also rewrites the default list file) and
// "&Load" (a computer list file in place of the default list, the default file untouched).
//
// The list starts from the default computer list file of the configuration folder, or the
// local computer's name when that gives nothing. Every name is checked when the list is
// (re)filled; the only checked name cannot be unchecked.
class CDialogSelOrdi : public QWidget {
    Q_OBJECT
public:
    CDialogSelOrdi(platform::Platform& platform, engine::JobQueue& jobs, std::string configFolder,
                   std::string localComputerName, QWidget* parent = nullptr);
    ~CDialogSelOrdi() override;

    // The checked names in list order, each taken once, joined by ",". Every row the browser
    // adds asks for it: the text is made again only when the check marks changed.
    QString checkedComputers() const;
    // Empties the drop-down and adds every name of the list, checked.
    void setComputers(const QString& computers);
    // The tab's current default list.
    const QString& defaultComputers() const { return defaultComputers_; }
    // Whether the default list file held more names than were read at start.
    bool defaultFileCut() const { return defaultFileCut_; }

    WorkspaceGrid* grid() const { return grid_; }

    static constexpr int kCheckListColumn = 1;

public slots:
    void editComputers();
    void loadComputers();

signals:
    // The default list was replaced (Edit or Load).
    void defaultComputersChanged();

private:
    platform::Platform& platform_;
    engine::JobQueue& jobs_;
    std::string configFolder_;
    QString defaultComputers_;
    bool defaultFileCut_ = false;
    WorkspaceGrid* grid_ = nullptr;
    // The cell checkedComputers last read (its items shared with the grid's) and its text.
    mutable CMyExtGridCellCheckListComboBox checkedCell_;
    mutable QString checkedText_;
    QPushButton* editButton_ = nullptr;
    QPushButton* loadButton_ = nullptr;
};

}  // namespace calimor
