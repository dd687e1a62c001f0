#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

namespace calimor::regedit {

// Asks for the name of a new key under a given key. OK with an empty (or all-space) name clears
// the field and keeps the dialog open.
class CDialogCleBdr : public QDialog {
    Q_OBJECT
public:
    CDialogCleBdr(const QString& computerName, const QString& parentPath, QWidget* parent = nullptr);
    // The name typed, without leading and trailing spaces.
    QString keyName() const { return name_; }

    void accept() override;

private:
    QLineEdit* nameEdit_;
    QPlainTextEdit* pathEdit_;
    QString name_;
};

}  // namespace calimor::regedit
