#include "workspace/strip_menu.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyle>

#include "resources/main_strings.h"

namespace calimor {

StripMenu::StripMenu(QWidget* parent) : QMenu(parent) { init(); }

StripMenu::StripMenu(const QString& title, QWidget* parent) : QMenu(title, parent) { init(); }

void StripMenu::init() {
    // The menu lays its items out to the right of the strip.
    setContentsMargins(kStripWidth, 0, 0, 0);
}

QFont StripMenu::stripFont() {
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(14);
    font.setWeight(QFont::Black);
    return font;
}

QString StripMenu::stripText() { return QString::fromStdString(mainString(str::ProductName)); }

void StripMenu::paintEvent(QPaintEvent* event) {
    QMenu::paintEvent(event);

    const int frame = style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, this);
    const QRect strip(frame, frame, kStripWidth, height() - 2 * frame);
    QPainter painter(this);
    QLinearGradient gradient(strip.topLeft(), strip.bottomLeft());
    gradient.setColorAt(0.0, Qt::black);
    gradient.setColorAt(1.0, QColor(100, 100, 255));
    painter.fillRect(strip, gradient);

    // The name reads upwards from the bottom of the strip. The shadow copy is drawn first in
    // black; the white copy sits one pixel to the left and two pixels higher on the screen.
    painter.setFont(stripFont());
    const QString text = stripText();
    const int baseline = strip.left() + (strip.width() + painter.fontMetrics().ascent()) / 2 - 2;
    auto drawAt = [&](const QColor& colour, int dx, int dy) {
        painter.save();
        painter.translate(baseline + dx, strip.bottom() - 6 + dy);
        painter.rotate(-90);
        painter.setPen(colour);
        painter.drawText(0, 0, text);
        painter.restore();
    };
    drawAt(Qt::black, 0, 0);
    drawAt(Qt::white, -1, -2);
}

}  // namespace calimor
