#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

class QWidget;

namespace calimor::regedit {

// Every message box of the editor goes through here. Tests queue answers with setNextAnswer();
// a box asked while an answer is queued is not shown and takes the answer at the head of the
// queue. Whatever was asked is recorded (asked()).
class RegMessages {
public:
    struct Asked {
        QString text;
        QString caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
    };

    static QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                            const QString& text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton);
    // Caption "Error" (string 5), error icon, OK.
    static void error(QWidget* parent, const QString& text);
    // The system's text of a registry or file error code, as an error box.
    static void systemError(QWidget* parent, int code);
    // Warning icon, Yes and No; true only for Yes.
    static bool confirm(QWidget* parent, const QString& caption, const QString& text);
    static void information(QWidget* parent, const QString& text);

    static void setNextAnswer(QMessageBox::StandardButton answer);
    static int pendingAnswers();
    static const QList<Asked>& asked();
    static void reset();

private:
    RegMessages() = delete;
};

// The editor's open and save file dialogs. Tests queue names with setNextFileName() (empty
// stands for Cancel); a dialog asked while a name is queued is not shown.
class RegFileDialogs {
public:
    // `filter` in Qt's form ("Registry Files (*.reg);;All files (*.*)"), `suffix` without dot.
    static QString openFileName(QWidget* parent, const QString& filter, const QString& suffix);
    // `initial`: the file name the dialog proposes.
    static QString saveFileName(QWidget* parent, const QString& filter, const QString& suffix,
                                const QString& initial = {});

    static void setNextFileName(const QString& name);
    static int pendingFileNames();
    static void reset();

private:
    RegFileDialogs() = delete;
};

}  // namespace calimor::regedit
