#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

namespace calimor::regedit {

// Controls of a resizable dialog that move and grow with it. Each control is placed at its
// rectangle for the dialog's first size; when the dialog grows by (dx, dy), the control's
// top-left corner moves by the given percentages of dx and dy, and its bottom-right corner
// likewise (or keeps the control's size). Controls not added keep their place.
class DialogAnchors {
public:
    static constexpr int kSameSize = -1;

    // `base` is the dialog's client size the rectangles are given for.
    explicit DialogAnchors(QSize base) : base_(base) {}

    // Places `control` at `rect` and anchors its corners: left and top percentages for the
    // top-left corner, right and bottom ones for the bottom-right corner (kSameSize for both
    // to keep the control's size).
    void add(QWidget* control, const QRect& rect, int left, int top, int right = kSameSize,
             int bottom = kSameSize);
    // A control that keeps its place and size.
    void fix(QWidget* control, const QRect& rect) { add(control, rect, 0, 0); }

    // Lays every control out for the dialog's client size `size` (no smaller than the base).
    void apply(QSize size) const;

private:
    struct Anchor {
        QPointer<QWidget> control;
        QRect rect;
        int left, top, right, bottom;
    };
    QSize base_;
    QList<Anchor> anchors_;
};

}  // namespace calimor::regedit
