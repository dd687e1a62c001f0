#include "regedit/sort_header.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace calimor::regedit {

SortHeader::SortHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setObjectName(QStringLiteral("sortHeader"));
    setSectionsClickable(true);
    setHighlightSections(false);
}

void SortHeader::setSorted(int section, bool ascending) {
    section_ = section;
    ascending_ = ascending;
    viewport()->update();
}

void SortHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (logicalIndex != section_) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    painter->save();
    const QPalette& pal = palette();
    painter->fillRect(rect, pal.color(QPalette::Button));
    // The frame of a header button.
    painter->setPen(pal.color(QPalette::Light));
    painter->drawLine(rect.topLeft(), rect.topRight());
    painter->drawLine(rect.topLeft(), rect.bottomLeft());
    painter->setPen(pal.color(QPalette::Dark));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomRight());

    const QFontMetrics metrics(font());
    const int size = std::max(4, metrics.horizontalAdvance(QLatin1Char(' ')));
    const int margin = size;
    const QRect textRect = rect.adjusted(margin, 0, -(margin + 2 * size), 0);
    const QString title = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
    const QVariant align = model() ? model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole) : QVariant();
    const Qt::Alignment horizontal =
        align.isValid() ? (Qt::Alignment(align.toInt()) & Qt::AlignHorizontal_Mask) : Qt::Alignment(Qt::AlignLeft);
    painter->setPen(pal.color(QPalette::ButtonText));
    painter->drawText(textRect, int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine),
                      metrics.elidedText(title, Qt::ElideRight, textRect.width()));

    // The triangle: its point up for ascending, down for descending.
    const int right = rect.right() - margin;
    const int left = right - size;
    const int top = rect.center().y() - size / 2;
    const int bottom = top + size;
    const int middle = (left + right) / 2;
    if (ascending_) {
        painter->setPen(pal.color(QPalette::Light));
        painter->drawLine(right, bottom, middle, top);
        painter->drawLine(left, bottom, right, bottom);
        painter->setPen(pal.color(QPalette::Dark));
        painter->drawLine(middle, top, left, bottom);
    } else {
        painter->setPen(pal.color(QPalette::Light));
        painter->drawLine(middle, bottom, right, top);
        painter->setPen(pal.color(QPalette::Dark));
        painter->drawLine(left, top, right, top);
        painter->drawLine(left, top, middle, bottom);
    }
    painter->restore();
}

}  // namespace calimor::regedit
