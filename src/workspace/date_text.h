#pragma once

#include <QDateTime>
#include <QString>

namespace calimor {

// The text of a line's date: the local date and time in the program's one format, the same
// the grids' date cells show.
QString dateText(const QDateTime& when);
QString currentDateText();
// The date a line's text stands for; invalid when the text is not a date of that format (or
// of the ISO form).
QDateTime dateFromText(const QString& text);

}  // namespace calimor
