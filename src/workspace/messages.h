#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

class QWidget;

namespace calimor {

// Every message box of the program goes through here. Errors carry the caption "Error" and the
// error icon, confirmations the caption "Warning", the warning icon and Yes/No.
//
// Tests queue answers with setNextAnswer(); a box asked while an answer is queued is not shown,
// it takes the answer at the head of the queue. Whatever was asked is recorded and can be read
// back with asked().
class Messages {
public:
    struct Asked {
        QString text;
        QString caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
    };

    // "Error" caption, error icon, OK.
    static void error(QWidget* parent, const QString& text);
    // "Warning" caption, warning icon, Yes and No (No is the default). True only for Yes.
    static bool confirm(QWidget* parent, const QString& text);
    // Information icon, OK; the caption defaults to the program's "Information".
    static void information(QWidget* parent, const QString& text, const QString& caption = {});
    // Any other box; `labels` names buttons other than by their standard texts.
    using ButtonLabels = QList<QPair<QMessageBox::StandardButton, QString>>;
    static QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon,
                                            const QString& caption, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton,
                                            const ButtonLabels& labels = {});

    static QString errorCaption();
    static QString warningCaption();

    // Test side.
    static void setNextAnswer(QMessageBox::StandardButton answer);
    static int pendingAnswers();
    static const QList<Asked>& asked();
    static void reset();  // forget queued answers and the record

private:
    Messages() = delete;
};

}  // namespace calimor
