#pragma once

#include <QIcon>
#include <QString>

namespace calimor {

// The pictures of the commands of the workspace's toolbars, drawn for this program in one
// style: a dark outline, flat fills and one accent per kind of command (green sends changes to
// computers or adds, blue reads or restores, red deletes, grey prints). One picture serves
// every command of the same meaning, whatever its number in a window. A null icon for a command
// that has none.
QIcon commandPicture(int command);

// The tip of a toolbar command: the text of its number, but for the print preview, whose text
// is the same as printing's and which is told apart here.
QString commandToolTip(int command);

}  // namespace calimor
