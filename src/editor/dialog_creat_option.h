#pragma once

#include <QDialog>
#include <functional>

#include "editor/property_sheet.h"
#include "workspace/grid_owner.h"

class QToolBar;

namespace calimor {

struct ActionRecord;
class WorkspaceGrid;
struct WorkspaceContext;
struct WorkspaceLayout;

// The actions editor: the personal actions of the action list, one row each, created and
// changed through the three definition pages, deleted, saved to a file of personal actions and
// added from one. Modeless; made on first use and kept until the program ends.
class CDialogCreatOption : public QDialog, public GridOwner {
    Q_OBJECT
public:
    enum Column { ColId, ColDisplay, ColAction, ColDescription, ColOs, ColUsers, ColKey, ColValueName,
                  ColStatus, ColumnCount };

    CDialogCreatOption(WorkspaceContext& context, QWidget* parent = nullptr);
    ~CDialogCreatOption() override;

    WorkspaceGrid* grid() const { return grid_; }
    QToolBar* toolBar() const { return toolBar_; }
    // The key browser handed to every run of the definition pages.
    void setKeyBrowser(CMyResizablePropertySheet::KeyBrowser browser) { keyBrowser_ = std::move(browser); }

    void contributeLayout(WorkspaceLayout& layout) const;

    // GridOwner
    void createAction() override;
    void editAction() override;
    void deleteSelected() override;
    void save() override;
    void load() override;
    void checkToggled(int row, int column, bool checked) override;

signals:
    // A personal action was added, changed or removed: the windows that list actions show it.
    void personalActionsChanged();

private:
    void buildControls();
    void enableCommands();
    void fill();
    void showRow(int row, const ActionRecord& action);
    // Runs the pages on `definition`; true on Finish.
    bool runSheet(const QString& caption, ActionDefinition* definition);
    std::string stateFilePath() const;

    WorkspaceContext& context_;
    QToolBar* toolBar_;
    WorkspaceGrid* grid_;
    CMyResizablePropertySheet::KeyBrowser keyBrowser_;
};

}  // namespace calimor
