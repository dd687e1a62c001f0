#include "workspace/messages.h"

#include <QAbstractButton>
#include <QQueue>

#include "resources/main_strings.h"

namespace calimor {
namespace {

// Only the most recent boxes are kept, so a long session does not grow the record.
constexpr qsizetype kRecordLimit = 200;

QQueue<QMessageBox::StandardButton>& answers() {
    static QQueue<QMessageBox::StandardButton> queue;
    return queue;
}

QList<Messages::Asked>& record() {
    static QList<Messages::Asked> list;
    return list;
}

QString text(int number) { return QString::fromStdString(mainString(number)); }

}  // namespace

QString Messages::errorCaption() { return text(str::Error); }
QString Messages::warningCaption() { return text(str::Warning); }

QMessageBox::StandardButton Messages::show(QWidget* parent, QMessageBox::Icon icon,
                                           const QString& caption, const QString& body,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton,
                                           const ButtonLabels& labels) {
    Asked entry{body, caption, icon, buttons, QMessageBox::NoButton};
    if (!answers().isEmpty()) {
        entry.answer = answers().dequeue();
    } else {
        QMessageBox box(icon, caption, body, buttons, parent);
        box.setDefaultButton(defaultButton);
        for (const auto& [button, label] : labels)
            if (QAbstractButton* b = box.button(button)) b->setText(label);
        const int result = box.exec();
        entry.answer = static_cast<QMessageBox::StandardButton>(result);
        // Closing the box with Escape or the title bar gives its escape button.
        if (!(buttons & entry.answer)) {
            QAbstractButton* clicked = box.clickedButton();
            entry.answer = clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
        }
    }
    if (record().size() >= kRecordLimit) record().removeFirst();
    record().append(entry);
    return entry.answer;
}

void Messages::error(QWidget* parent, const QString& body) {
    show(parent, QMessageBox::Critical, errorCaption(), body, QMessageBox::Ok, QMessageBox::Ok);
}

bool Messages::confirm(QWidget* parent, const QString& body) {
    return show(parent, QMessageBox::Warning, warningCaption(), body,
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void Messages::information(QWidget* parent, const QString& body, const QString& caption) {
    show(parent, QMessageBox::Information, caption.isEmpty() ? text(str::Information) : caption,
         body, QMessageBox::Ok, QMessageBox::Ok);
}

void Messages::setNextAnswer(QMessageBox::StandardButton answer) { answers().enqueue(answer); }
int Messages::pendingAnswers() { return static_cast<int>(answers().size()); }
const QList<Messages::Asked>& Messages::asked() { return record(); }

void Messages::reset() {
    answers().clear();
    record().clear();
}

}  // namespace calimor
