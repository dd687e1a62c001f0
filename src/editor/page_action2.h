#pragma once

#include <QWizardPage>

#include "workspace/grid_cells.h"

class QComboBox;
class QLabel;

namespace calimor {

class CheckListComboEditor;
class CMyResizablePropertySheet;

// The check list of the systems an action is for: "All versions" then each system. Its click
// rules keep "All versions" alone and never leave the list without a checked item.
class CMyExtGridCellCheckListComboBoxOS : public CMyExtGridCellCheckListComboBox {
public:
    // The items of string 277; `osText` "All" (or a new action) checks "All versions" only,
    // any other text checks every item whose text it contains.
    explicit CMyExtGridCellCheckListComboBoxOS(const QString& osText = QStringLiteral("All"));
    // "All" when "All versions" is checked, else the checked texts joined by ",".
    static QString osTextOf(const CMyExtGridCellCheckListComboBox& cell);
};

// Second page, "Setting the type of action": the systems, the users and the type of action.
// Nothing is refused here.
class CPageAction2 : public QWizardPage {
    Q_OBJECT
public:
    explicit CPageAction2(CMyResizablePropertySheet& sheet);

    void initializePage() override;
    bool validatePage() override;

    CheckListComboEditor* osList() const { return os_; }
    QComboBox* usersBox() const { return users_; }
    QComboBox* typeBox() const { return type_; }
    QLabel* helpText() const { return help_; }

private:
    void showUsersHelp(int item);
    void showTypeHelp(int item);

    CMyResizablePropertySheet& sheet_;
    CheckListComboEditor* os_;
    QComboBox* users_;
    QComboBox* type_;
    QLabel* help_;
    bool initialised_ = false;
};

}  // namespace calimor
