/*
 * Appends lines to the operation log and creates the settings file with its defaults. append
 * derives the path from the application folder each time, writes the title line when the file does
 * not exist yet, then opens it for appending, so a new file starts with the titles followed by the
 * line.
 */
#include "regedit/log_bdr.h"

#include <QFile>
#include <QLocale>
#include <QStringList>

#include "regedit/rovane_strings.h"

namespace calimor::regedit {
namespace {

QByteArray csvLine(const QStringList& fields) {
    return fields.join(QLatin1Char(';')).toUtf8() + "\r\n";
}

}  // namespace

CLogBdr::CLogBdr(QString appFolder) : appFolder_(std::move(appFolder)) {}

QString CLogBdr::path() const { return appFolder_ + QStringLiteral("/Files/registry_log.csv"); }

// Milliseconds are dropped first; when the short time format has no seconds, "mm" becomes "mm:ss",
// so a format of HH:mm prints as HH:mm:ss.
QString CLogBdr::dateText(const QDateTime& when) {
    // The user's short date and a time with seconds, as a date variant turns into text.
    const QLocale locale;
    const QDateTime whole = when.addMSecs(-when.time().msec());
    QString time = locale.timeFormat(QLocale::ShortFormat);
    if (!time.contains(QLatin1String("ss"))) time.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    return locale.toString(whole.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(whole.time(), time);
}

void CLogBdr::append(const Line& line) const {
    QFile file(path());
    if (!QFile::exists(path())) {
        QStringList titles;
        // The nine titles are the consecutive string numbers HeaderDate through HeaderDate + 8,
        // one per field of a line.
        for (int n = rstr::HeaderDate; n <= rstr::HeaderDate + 8; ++n) titles << rs(n);
        QFile header(path());
        if (header.open(QIODevice::WriteOnly)) header.write(csvLine(titles));
    }
    // When the file cannot be opened for appending, the line is lost without any message.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    file.write(csvLine({dateText(QDateTime::currentDateTime()), line.computer, line.key, line.value,
                        line.content, rs(line.access), line.oldValue, line.oldContent, rs(line.result)}));
}

void ensureSettingsFile(const QString& appFolder) {
    const QString path = appFolder + QStringLiteral("/Config/confbdr.ini");
    if (QFile::exists(path)) return;
    QFile file(path);
    // NewOnly makes the open fail if the file appeared after the check, so an existing file is
    // never overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return;
    file.write("<leftpos>150\r\n<toppos>150\r\n<sizex>600\r\n<sizey>400\r\n");
}

}  // namespace calimor::regedit
