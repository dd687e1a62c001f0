#include "workspace/pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace calimor {
namespace {

constexpr int kSize = 16;
constexpr int kCount = 100;

QPixmap blank() {
    QPixmap p(kSize, kSize);
    p.fill(Qt::transparent);
    return p;
}

// A folder in a hue of its own: one per theme.
QIcon folder(int index) {
    QPixmap p = blank();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor body = QColor::fromHsv((index * 47) % 360, 140, 230);
    g.setPen(body.darker(160));
    g.setBrush(body.darker(115));
    g.drawRect(1, 3, 6, 3);
    g.setBrush(body);
    g.drawRoundedRect(QRectF(1, 5, 13, 9), 1.5, 1.5);
    return QIcon(p);
}

// An action's state: a disc (grey not applied, green applied, red failed), with a gold star
// corner for a favourite.
QIcon state(int index) {
    QPixmap p = blank();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const int kind = (index - 63) % 3;
    const QColor colours[] = {QColor(150, 150, 150), QColor(40, 170, 60), QColor(210, 45, 40)};
    g.setPen(colours[kind].darker(150));
    g.setBrush(colours[kind]);
    g.drawEllipse(QRectF(2, 2, 11, 11));
    if (index >= 66) {
        QPainterPath star;
        const QPointF c(11.5, 4.5);
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? 1.8 : 4.2;
            const double a = -M_PI / 2 + i * M_PI / 5;
            const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
            i ? star.lineTo(pt) : star.moveTo(pt);
        }
        star.closeSubpath();
        g.setPen(QColor(150, 110, 0));
        g.setBrush(QColor(255, 200, 0));
        g.drawPath(star);
    }
    return QIcon(p);
}

QIcon mark(bool enable) {
    QPixmap p = blank();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(enable ? QColor(30, 150, 50) : QColor(200, 40, 40), 2.2));
    if (enable) {
        g.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 3)}));
    } else {
        g.drawLine(4, 4, 12, 12);
        g.drawLine(12, 4, 4, 12);
    }
    return QIcon(p);
}

QIcon symbol(const QColor& colour, const QString& letter) {
    QPixmap p = blank();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(colour.darker(150));
    g.setBrush(colour);
    g.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    QFont f = g.font();
    f.setPixelSize(10);
    f.setBold(true);
    g.setFont(f);
    g.setPen(Qt::white);
    g.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, letter);
    return QIcon(p);
}

}  // namespace

const QList<QIcon>& programPictures() {
    static const QList<QIcon> pictures = [] {
        QList<QIcon> list;
        for (int i = 0; i < kCount; ++i) {
            if (i == 0 || i == 1)
                list << mark(i == 0);
            else if (i >= 63 && i <= 68)
                list << state(i);
            else if (i == 74)
                list << symbol(QColor(60, 110, 190), "C");
            else if (i == 85)
                list << symbol(QColor(200, 130, 30), "S");
            else if (i == 87)
                list << symbol(QColor(90, 150, 90), "T");
            else if (i == 88)
                list << symbol(QColor(120, 120, 170), "D");
            else
                list << folder(i);
        }
        return list;
    }();
    return pictures;
}

}  // namespace calimor
