#include "workspace/date_text.h"

#include "workspace/grid_cells.h"

namespace calimor {

QString dateText(const QDateTime& when) { return when.toString(DateTimeCell().format); }

QString currentDateText() { return dateText(QDateTime::currentDateTime()); }

QDateTime dateFromText(const QString& text) {
    const QString trimmed = text.trimmed();
    QDateTime when = QDateTime::fromString(trimmed, DateTimeCell().format);
    if (!when.isValid()) when = QDateTime::fromString(trimmed, Qt::ISODate);
    return when;
}

}  // namespace calimor
