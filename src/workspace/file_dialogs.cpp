#include "workspace/file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QQueue>

namespace calimor {
namespace {

constexpr qsizetype kRecordLimit = 200;

QQueue<QString>& names() {
    static QQueue<QString> queue;
    return queue;
}

QList<FileDialogs::Asked>& record() {
    static QList<FileDialogs::Asked> list;
    return list;
}

QString withDefaultSuffix(const QString& name, const QString& suffix) {
    if (name.isEmpty() || suffix.isEmpty() || !QFileInfo(name).suffix().isEmpty()) return name;
    return name + QLatin1Char('.') + suffix;
}

}  // namespace

QString FileDialogs::ask(QWidget* parent, Kind kind, const Request& request) {
    Asked entry{kind, request, {}};
    if (!names().isEmpty()) {
        entry.answer = withDefaultSuffix(names().dequeue(), request.defaultSuffix);
    } else {
        QFileDialog dialog(parent, request.caption, request.directory, request.filter);
        dialog.setDefaultSuffix(request.defaultSuffix);
        if (kind == Kind::Open) {
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
        }
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            entry.answer = dialog.selectedFiles().constFirst();
    }
    if (record().size() >= kRecordLimit) record().removeFirst();
    record().append(entry);
    return entry.answer;
}

QString FileDialogs::openFileName(QWidget* parent, const Request& request) {
    return ask(parent, Kind::Open, request);
}

QString FileDialogs::saveFileName(QWidget* parent, const Request& request) {
    return ask(parent, Kind::Save, request);
}

void FileDialogs::setNextFileName(const QString& fileName) { names().enqueue(fileName); }
int FileDialogs::pendingFileNames() { return static_cast<int>(names().size()); }
const QList<FileDialogs::Asked>& FileDialogs::asked() { return record(); }

void FileDialogs::reset() {
    names().clear();
    record().clear();
}

}  // namespace calimor
