#pragma once

#include <QDateTime>
#include <QString>

namespace calimor::regedit {

// The operation log "<appFolder>/Files/registry_log.csv": one line per change or failed
// attempt, nine ";"-separated fields ended by CR LF, the column titles as the first line of a
// file the writer creates. Titles and words are those of the interface language at the time of
// writing. A file that cannot be opened loses the line silently.
class CLogBdr {
public:
    struct Line {
        QString computer, key, value, content;
        int access = 0;  // string number of the access word
        QString oldValue, oldContent;
        int result = 0;  // string number of the result word
    };

    explicit CLogBdr(QString appFolder);

    QString path() const;
    void append(const Line& line) const;
    // The date text of a log line.
    static QString dateText(const QDateTime& when);

private:
    QString appFolder_;
};

// "<appFolder>/Config/confbdr.ini": created with the four default lines when missing, never
// read.
void ensureSettingsFile(const QString& appFolder);

}  // namespace calimor::regedit
