/*
 * A modal Qt dialog for editing one boot menu line: a single-line field filled with the given
 * line, and OK and Cancel buttons under it. OK accepts and Cancel rejects; after an accepted
 * `exec` the caller reads the edited text through `line()`.
 */
#include "network/boot_line_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "resources/main_strings.h"

namespace calimor {

namespace {
constexpr int kOkText = 9418;
constexpr int kCancelText = 9419;

// Looks up a text by its number in the program's string resources.
QString text(int number) {
    return QString::fromStdString(mainString(number));
}
}  // namespace

CDialogLigneBoot::CDialogLigneBoot(const QString& caption, const QString& line, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("CDialogLigneBoot"));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("edit1000"));
    // Typing or setting text is limited to `kMaxLength` characters.
    field_->setMaxLength(kMaxLength);
    field_->setText(line);
    field_->setMinimumWidth(480);
    layout->addWidget(field_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(text(kOkText), this);
    ok->setObjectName(QStringLiteral("button1"));
    // As the default button, OK is pressed by Enter in the field.
    ok->setDefault(true);
    auto* cancel = new QPushButton(text(kCancelText), this);
    cancel->setObjectName(QStringLiteral("button2"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    field_->setFocus();
}

// The field's current text, whether the dialog was accepted or not.
QString CDialogLigneBoot::line() const {
    return field_->text();
}

}  // namespace calimor
