/*
 * Routes the editor's message boxes and file dialogs through process-wide queues, so that tests
 * can answer them without a window. Each helper takes the head of its queue when an entry is
 * waiting and shows a real dialog only when the queue is empty; message boxes are recorded in a
 * bounded list either way. The queues and the record are function-local statics created on first
 * use, shared by all callers and emptied only by the reset functions.
 */
#include "regedit/reg_messages.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QQueue>

#include "platform/error_text.h"
#include "regedit/rovane_strings.h"

namespace calimor::regedit {
namespace {

// The record keeps the last 200 boxes; the oldest is dropped first.
constexpr qsizetype kRecordLimit = 200;

QQueue<QMessageBox::StandardButton>& answers() {
    static QQueue<QMessageBox::StandardButton> queue;
    return queue;
}

QList<RegMessages::Asked>& record() {
    static QList<RegMessages::Asked> list;
    return list;
}

QQueue<QString>& fileNames() {
    static QQueue<QString> queue;
    return queue;
}

QString askFile(QWidget* parent, bool save, const QString& filter, const QString& suffix,
                const QString& initial = {}) {
    if (!fileNames().isEmpty()) {
        QString name = fileNames().dequeue();
        // A queued name without an extension gets the default one, as setDefaultSuffix gives a
        // typed name: report with suffix reg becomes report.reg, while an empty name stays empty
        // and means Cancel.
        if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty() && !suffix.isEmpty())
            name += QLatin1Char('.') + suffix;
        return name;
    }
    QFileDialog dialog(parent);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!initial.isEmpty()) dialog.selectFile(initial);
    // Cancel, or no file selected, gives an empty name, as a queued empty name does.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace

QMessageBox::StandardButton RegMessages::show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                              const QString& text, QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton) {
    // The answer stays NoButton unless a queued answer or a clicked button replaces it.
    Asked entry{text, caption, icon, QMessageBox::NoButton};
    if (!answers().isEmpty()) {
        entry.answer = answers().dequeue();
    } else {
        QMessageBox box(icon, caption, text, buttons, parent);
        box.setDefaultButton(defaultButton);
        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        // A box closed without a button, for example by Escape with no escape button, is answered
        // NoButton.
        entry.answer = clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
    }
    // Queued and shown boxes are recorded alike, so tests can check what would have been asked.
    if (record().size() >= kRecordLimit) record().removeFirst();
    record().append(entry);
    return entry.answer;
}

void RegMessages::error(QWidget* parent, const QString& text) {
    show(parent, QMessageBox::Critical, rs(rstr::Error), text, QMessageBox::Ok, QMessageBox::Ok);
}

void RegMessages::systemError(QWidget* parent, int code) {
    error(parent, QString::fromStdString(platform::systemErrorText(code)));
}

// No is the default, so Enter or a box closed without an answer never counts as Yes.
bool RegMessages::confirm(QWidget* parent, const QString& caption, const QString& text) {
    return show(parent, QMessageBox::Warning, caption, text, QMessageBox::Yes | QMessageBox::No,
                QMessageBox::No) == QMessageBox::Yes;
}

void RegMessages::information(QWidget* parent, const QString& text) {
    show(parent, QMessageBox::Information, rs(rstr::Information), text, QMessageBox::Ok, QMessageBox::Ok);
}

// Answers are taken in order, one for each box of any kind.
void RegMessages::setNextAnswer(QMessageBox::StandardButton answer) { answers().enqueue(answer); }
int RegMessages::pendingAnswers() { return int(answers().size()); }
const QList<RegMessages::Asked>& RegMessages::asked() { return record(); }
// File names queued with RegFileDialogs stay; RegFileDialogs::reset clears them.
void RegMessages::reset() {
    answers().clear();
    record().clear();
}

QString RegFileDialogs::openFileName(QWidget* parent, const QString& filter, const QString& suffix) {
    return askFile(parent, false, filter, suffix);
}
QString RegFileDialogs::saveFileName(QWidget* parent, const QString& filter, const QString& suffix,
                                     const QString& initial) {
    return askFile(parent, true, filter, suffix, initial);
}
void RegFileDialogs::setNextFileName(const QString& name) { fileNames().enqueue(name); }
int RegFileDialogs::pendingFileNames() { return int(fileNames().size()); }
void RegFileDialogs::reset() { fileNames().clear(); }

}  // namespace calimor::regedit
