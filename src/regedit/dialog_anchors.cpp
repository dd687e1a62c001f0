/*
 * Records each control's starting rectangle and corner percentages in add, then apply moves every
 * control that still exists by those percentages of the growth past the base size. A size smaller
 * than the base counts as no growth.
 */
#include "regedit/dialog_anchors.h"

#include <QWidget>
#include <algorithm>

namespace calimor::regedit {

void DialogAnchors::add(QWidget* control, const QRect& rect, int left, int top, int right, int bottom) {
    anchors_.append({control, rect, left, top, right, bottom});
    control->setGeometry(rect);
}

void DialogAnchors::apply(QSize size) const {
    const int dx = std::max(0, size.width() - base_.width());
    const int dy = std::max(0, size.height() - base_.height());
    for (const Anchor& a : anchors_) {
        if (!a.control) continue;
        // With dx 100 and left 50 the corner moves 50 pixels; the integer division truncates, so
        // 33% of 10 moves 3.
        const QPoint topLeft = a.rect.topLeft() + QPoint(dx * a.left / 100, dy * a.top / 100);
        QSize controlSize = a.rect.size();
        if (a.right != kSameSize) {
            // QRect's bottomRight is inclusive, so adding one gives the exclusive end, and the end
            // minus the moved top-left is the new width and height.
            const QPoint end = a.rect.bottomRight() + QPoint(1, 1) +
                               QPoint(dx * a.right / 100, dy * a.bottom / 100);
            controlSize = QSize(end.x() - topLeft.x(), end.y() - topLeft.y());
        }
        a.control->setGeometry(QRect(topLeft, controlSize));
    }
}

}  // namespace calimor::regedit
