#pragma once

#include <QWizardPage>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace calimor {

class CMyResizablePropertySheet;
class WorkspaceGrid;
struct KeyPageInput;

// Last page, "Setting the registry key": the key, the value name and type, and the data of the
// action's type (enabling and disabling values, minimum and maximum, or a list of states).
// Finish runs the checks in their order; the first that fails shows its message and keeps the
// wizard open.
class CPageAction3 : public QWizardPage {
    Q_OBJECT
public:
    static constexpr int kMaxKey = 255;
    enum StateColumn { StateId, StateData, StateDescription };

    explicit CPageAction3(CMyResizablePropertySheet& sheet);

    void initializePage() override;
    bool validatePage() override;

    QLineEdit* keyField() const { return key_; }
    QPushButton* browseButton() const { return browse_; }
    QLineEdit* valueNameField() const { return valueName_; }
    QComboBox* valueTypeBox() const { return valueType_; }
    QLabel* decimalHint() const { return hint_; }
    WorkspaceGrid* statesGrid() const { return states_; }
    QLabel* helpText() const { return help_; }

    // Adds an empty state row (both cells editable); removes the selected rows.
    void addState();
    void deleteSelectedStates();

private:
    void firstInitialisation();
    void adaptToType();
    void showDecimalHint();
    void browseKeys();
    void addStateRow(const QString& data, const QString& description);
    KeyPageInput input() const;

    CMyResizablePropertySheet& sheet_;
    QLineEdit* key_;
    QPushButton* browse_;
    QLineEdit* valueName_;
    QComboBox* valueType_;
    QLabel* hint_;
    QLabel* dataLabel_;
    QLabel* firstLabel_;
    QLabel* secondLabel_;
    QLineEdit* enable_;
    QLineEdit* disable_;
    QLineEdit* minimum_;
    QLineEdit* maximum_;
    WorkspaceGrid* states_;
    QPushButton* add_;
    QPushButton* delete_;
    QLabel* help_;
    bool initialised_ = false;
    int nextStateRow_ = 1;
};

}  // namespace calimor
