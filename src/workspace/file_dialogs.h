#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace calimor {

// Every open and save file dialog of the program goes through here.
//
// Tests queue file names with setNextFileName(); a dialog asked while a name is queued is not
// shown, it returns the name at the head of the queue (an empty name stands for Cancel). The
// default suffix is added to a queued name without a suffix, as the real dialog does for a
// typed one. Whatever was asked is recorded and can be read back with asked().
class FileDialogs {
public:
    enum class Kind { Open, Save };

    struct Request {
        QString caption;
        QString directory;
        QString filter;         // Qt form: "Computer lists (*.sta)"
        QString defaultSuffix;  // without the dot: "sta"
        // The "open as read-only" box shown checked. Qt's dialog has no such box: only recorded.
        bool readOnlyChecked = false;
    };

    struct Asked {
        Kind kind = Kind::Open;
        Request request;
        QString answer;
    };

    // The chosen existing file, or empty on Cancel.
    static QString openFileName(QWidget* parent, const Request& request);
    // The chosen file name (an existing file is replaced only after the dialog's question), or
    // empty on Cancel.
    static QString saveFileName(QWidget* parent, const Request& request);

    // Test side.
    static void setNextFileName(const QString& fileName);
    static int pendingFileNames();
    static const QList<Asked>& asked();
    static void reset();

private:
    FileDialogs() = delete;
    static QString ask(QWidget* parent, Kind kind, const Request& request);
};

}  // namespace calimor
