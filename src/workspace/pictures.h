#pragma once

#include <QIcon>
#include <QList>

namespace calimor {

// The program's 16 x 16 picture list, indexed as the action records and grids refer to it:
// 0 and 1 the Enable and Disable marks of a Status list, 24 to 62 and 89 to 99 the themes,
// 63 to 68 the six action states, 74 computers, 85 search, 87 themes, 88 a date.
// The pictures are drawn once, in the colours of their kind.
const QList<QIcon>& programPictures();

}  // namespace calimor
