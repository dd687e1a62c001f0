#pragma once

#include <QDialog>
#include <cstdint>

#include "regedit/editor_context.h"
#include "regedit/value_texts.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace calimor::regedit {

// Adds a value to a key, or modifies (and renames) one. The value is written, and the change
// logged, when OK is pressed; a failed write keeps the dialog open.
class CDialogValeurBdr : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Modify };
    // Type choices in list order; a value of another type is shown read-only.
    enum Choice { Binary = 0, Dword, MultiSz, ExpandSz, Sz, Qword, ChoiceCount };
    static std::uint32_t choiceType(int choice);

    CDialogValeurBdr(const EditorContext& context, Mode mode, const QString& keyPath,
                     const QString& valueName, int typeChoice, QWidget* parent = nullptr);

    // Reads the value (modify mode) and runs the dialog; Rejected when it could not be opened.
    int run();

    QString writtenName() const { return writtenName_; }
    int typeChoice() const;

    void accept() override;

private:
    bool prepare();
    void showEditFor(int choice);
    void baseChosen(bool decimal);
    bool buildData(int choice, Bytes* data, QString* newText);
    void logLine(const QString& value, const QString& content, int access, const QString& oldValue,
                 const QString& oldContent, int result);

    EditorContext context_;
    Mode mode_;
    QString keyPath_;
    QString initialName_;
    int initialChoice_;
    QLineEdit* nameEdit_;
    QComboBox* typeList_;
    QLineEdit* dataLine_;
    QPlainTextEdit* dataText_;
    QGroupBox* baseGroup_;
    QRadioButton* hexButton_;
    QRadioButton* decimalButton_;
    QPushButton* okButton_;
    bool decimal_ = false;
    bool readOnly_ = false;
    QString oldName_;
    QString oldText_;
    Bytes oldData_;
    std::uint32_t oldType_ = 0;
    QString writtenName_;
};

}  // namespace calimor::regedit
