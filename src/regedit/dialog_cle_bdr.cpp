/*
 * Builds the add-key dialog: a field for the new key's name, the parent key's path shown
 * read-only, and OK and Cancel in a column beside them. OK goes through the overridden accept,
 * which stores the trimmed name for keyName and lets the dialog close only when that name is not
 * empty.
 */
#include "regedit/dialog_cle_bdr.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "regedit/rovane_strings.h"

namespace calimor::regedit {

CDialogCleBdr::CDialogCleBdr(const QString& computerName, const QString& parentPath, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("CDialogCleBdr"));
    setWindowTitle(rformat(rstr::AddKeyTitle, {computerName}));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(rs(rstr::KeyNameLabel)), 0, 0);
    nameEdit_ = new QLineEdit;
    nameEdit_->setObjectName(QStringLiteral("keyName"));
    grid->addWidget(nameEdit_, 1, 0);
    grid->addWidget(new QLabel(rs(rstr::InLabel)), 2, 0);
    pathEdit_ = new QPlainTextEdit(parentPath);
    pathEdit_->setObjectName(QStringLiteral("keyPath"));
    pathEdit_->setReadOnly(true);
    grid->addWidget(pathEdit_, 3, 0);
    auto* buttons = new QVBoxLayout;
    auto* ok = new QPushButton(rs(rstr::OkButton));
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(rs(rstr::CancelButton));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    // The button column sits in grid column 1 and spans rows 0 to 3, beside the labels and fields;
    // the stretch keeps the buttons at its top.
    grid->addLayout(buttons, 0, 1, 4, 1);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 170);
    nameEdit_->setFocus();
}

// name_ is written only when a non-empty name is accepted, so after Cancel keyName still returns
// the empty string a new dialog starts with.
void CDialogCleBdr::accept() {
    const QString name = nameEdit_->text().trimmed();
    if (name.isEmpty()) {
        nameEdit_->clear();
        return;
    }
    name_ = name;
    QDialog::accept();
}

}  // namespace calimor::regedit
