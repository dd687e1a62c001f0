#pragma once

#include <QDialog>

class QCheckBox;

namespace calimor {

// The start-up question (template 440): whether to check for updates now, with a check box
// that stops the question at the next starts. "&Yes" and "&No" close it with their answer.
class CMESS_MAJ : public QDialog {
    Q_OBJECT
public:
    explicit CMESS_MAJ(QWidget* parent = nullptr);

    // Runs the dialog: 1 for "&Yes", 0 for "&No" or a close. `askUpdate` becomes 1 when the
    // check box is left unchecked and 0 when it is checked, whatever the answer.
    static int ask(QWidget* parent, int* askUpdate);

    bool doNotAskAgain() const;

private:
    QCheckBox* doNotAsk_;
};

}  // namespace calimor
