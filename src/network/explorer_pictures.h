#pragma once

#include <QIcon>
#include <QList>

namespace calimor {

// The explorer's 113 pictures, indexed by item kind (explorer_kinds.h): the network, domains,
// folders and computers with their unreachable and unmanaged forms, the shortcuts, the nodes
// of a computer and the registry; the themes and action states are the program's own
// pictures. Each is drawn for 16 px and for twice that on high-density screens.
const QList<QIcon>& explorerPictures();
// The picture of a kind; an empty icon for a number outside the list.
QIcon explorerPicture(int kind);

// The report's five pictures: 0 successful step, 1 message of a success, 2 date, 3 failed
// step, 4 message of a failure.
const QList<QIcon>& reportPictures();

}  // namespace calimor
