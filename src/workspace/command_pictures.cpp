#include "workspace/command_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>
#include <map>

#include "resources/main_strings.h"
#include "workspace/grid_commands.h"

namespace calimor {
namespace {

// Everything is drawn on a 32 by 32 grid and scaled to the sizes a toolbar asks for.
constexpr double kGrid = 32.0;
const QColor kOutline(52, 62, 80);
const QColor kPaper(252, 252, 250);
const QColor kScreen(214, 228, 244);
const QColor kGreen(46, 157, 74);
const QColor kBlue(52, 116, 206);
const QColor kRed(208, 62, 52);
const QColor kAmber(232, 176, 64);
const QColor kGrey(150, 158, 170);

using Drawing = std::function<void(QPainter&)>;

QPen outline(double width = 1.6) {
    return QPen(kOutline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPen stroke(const QColor& colour, double width) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QIcon render(const Drawing& draw) {
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / kGrid, size / kGrid);
        draw(painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// --- parts ------------------------------------------------------------------------------------

void monitor(QPainter& g) {
    g.setPen(outline());
    g.setBrush(kScreen);
    g.drawRoundedRect(QRectF(2, 4, 22, 16), 2, 2);
    g.drawLine(QPointF(13, 20), QPointF(13, 25));
    g.drawLine(QPointF(8, 26), QPointF(18, 26));
}

void page(QPainter& g, const QRectF& r, bool lines) {
    const double fold = r.width() * 0.3;
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    g.setPen(outline());
    g.setBrush(kPaper);
    g.drawPath(path);
    g.drawPolyline(QPolygonF({QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold),
                              QPointF(r.right(), r.top() + fold)}));
    if (!lines) return;
    g.setPen(stroke(kGrey, 1.6));
    for (double y = r.top() + fold + 3; y < r.bottom() - 2; y += 4)
        g.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

// A round badge in the lower right corner with a white sign.
void badge(QPainter& g, const QColor& colour, bool plus) {
    const QPointF c(24, 24);
    g.setPen(stroke(colour.darker(140), 1.4));
    g.setBrush(colour);
    g.drawEllipse(c, 7, 7);
    g.setPen(stroke(Qt::white, 2.4));
    if (plus) {
        g.drawLine(c + QPointF(-3.5, 0), c + QPointF(3.5, 0));
        g.drawLine(c + QPointF(0, -3.5), c + QPointF(0, 3.5));
    } else {
        g.drawLine(c + QPointF(-3, -3), c + QPointF(3, 3));
        g.drawLine(c + QPointF(3, -3), c + QPointF(-3, 3));
    }
}

// A thick arrow pointing right, its tip at `tip`.
void arrowRight(QPainter& g, const QPointF& tip, const QColor& colour) {
    const QPolygonF arrow({tip, tip + QPointF(-7, -7), tip + QPointF(-7, -3.5), tip + QPointF(-14, -3.5),
                           tip + QPointF(-14, 3.5), tip + QPointF(-7, 3.5), tip + QPointF(-7, 7)});
    g.setPen(stroke(colour.darker(150), 1.4));
    g.setBrush(colour);
    g.drawPolygon(arrow);
}

// An arc of `span` degrees from `start` with an arrow head at its end.
void curvedArrow(QPainter& g, const QPointF& centre, double radius, double start, double span,
                 const QColor& colour) {
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath arc;
    arc.arcMoveTo(box, start);
    arc.arcTo(box, start, span);
    g.setPen(stroke(colour, 3.2));
    g.setBrush(Qt::NoBrush);
    g.drawPath(arc);
    // The head points along the arc's direction at its end.
    const QPointF end = arc.currentPosition();
    const double angle = arc.angleAtPercent(1.0);
    QTransform turn;
    turn.translate(end.x(), end.y());
    turn.rotate(-angle);
    const QPolygonF head = turn.map(QPolygonF({QPointF(4.5, 0), QPointF(-2.5, -5), QPointF(-2.5, 5)}));
    g.setPen(stroke(colour, 1.0));
    g.setBrush(colour);
    g.drawPolygon(head);
}

void magnifier(QPainter& g, const QPointF& centre, double radius) {
    g.setPen(stroke(kOutline, 3.4));
    const QPointF handle = centre + QPointF(radius * 0.72, radius * 0.72);
    g.drawLine(handle, handle + QPointF(6, 6));
    g.setPen(stroke(kOutline, 2.0));
    g.setBrush(QColor(200, 224, 250, 220));
    g.drawEllipse(centre, radius, radius);
}

// --- pictures ---------------------------------------------------------------------------------

void apply(QPainter& g) {
    monitor(g);
    arrowRight(g, QPointF(31, 22), kGreen);
}

void restore(QPainter& g) {
    monitor(g);
    curvedArrow(g, QPointF(21, 21), 7, -60, 270, kBlue);
}

void check(QPainter& g) {
    g.setPen(outline());
    g.setBrush(kPaper);
    g.drawRoundedRect(QRectF(5, 5, 20, 25), 2, 2);
    g.setBrush(kGrey);
    g.drawRoundedRect(QRectF(10, 2, 10, 6), 1.5, 1.5);
    g.setPen(stroke(kBlue, 3.2));
    g.setBrush(Qt::NoBrush);
    g.drawPolyline(QPolygonF({QPointF(9.5, 18), QPointF(13.5, 22.5), QPointF(21, 12.5)}));
}

void addToSelection(QPainter& g) {
    page(g, QRectF(3, 2, 20, 25), true);
    badge(g, kGreen, true);
}

void newSelection(QPainter& g) {
    page(g, QRectF(3, 2, 20, 25), false);
    g.setPen(stroke(kAmber, 2.2));
    const QPointF c(12, 14);
    for (int i = 0; i < 4; ++i) {
        QTransform turn;
        turn.rotate(i * 45);
        g.drawLine(c + turn.map(QPointF(-5, 0)), c + turn.map(QPointF(5, 0)));
    }
    badge(g, kGreen, true);
}

void deleteSelected(QPainter& g) {
    page(g, QRectF(3, 2, 20, 25), true);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(kRed.red(), kRed.green(), kRed.blue(), 70));
    g.drawRect(QRectF(4, 13, 18, 5));
    badge(g, kRed, false);
}

void eraseAll(QPainter& g) {
    g.save();
    g.translate(16, 17);
    g.rotate(-35);
    g.setPen(outline());
    g.setBrush(QColor(236, 128, 146));
    g.drawRoundedRect(QRectF(-12, -6, 13, 12), 2, 2);
    g.setBrush(kPaper);
    g.drawRoundedRect(QRectF(1, -6, 11, 12), 2, 2);
    g.restore();
    g.setPen(stroke(kGrey, 2.0));
    g.drawLine(QPointF(4, 29), QPointF(28, 29));
}

void deleteHistory(QPainter& g) {
    g.setPen(outline());
    g.setBrush(kScreen);
    g.drawPolygon(QPolygonF({QPointF(8, 10), QPointF(24, 10), QPointF(22, 29), QPointF(10, 29)}));
    g.drawLine(QPointF(13, 14), QPointF(13.5, 26));
    g.drawLine(QPointF(16, 14), QPointF(16, 26));
    g.drawLine(QPointF(19, 14), QPointF(18.5, 26));
    g.setBrush(kGrey);
    g.drawRoundedRect(QRectF(5, 6, 22, 4), 1.5, 1.5);
    g.setBrush(Qt::NoBrush);
    g.drawRoundedRect(QRectF(12.5, 2.5, 7, 3.5), 1.2, 1.2);
}

void refresh(QPainter& g) {
    curvedArrow(g, QPointF(16, 16), 10, 100, 150, kGreen);
    curvedArrow(g, QPointF(16, 16), 10, 280, 150, kGreen);
}

void save(QPainter& g) {
    g.setPen(outline());
    g.setBrush(kBlue);
    g.drawRoundedRect(QRectF(4, 4, 24, 24), 2.5, 2.5);
    g.setBrush(kPaper);
    g.drawRect(QRectF(9, 4, 14, 9));
    g.setBrush(kScreen);
    g.drawRect(QRectF(9, 18, 14, 10));
    g.setBrush(kOutline);
    g.drawRect(QRectF(18, 6, 3, 5));
}

void load(QPainter& g) {
    g.setPen(outline());
    g.setBrush(kAmber.darker(115));
    g.drawPolygon(QPolygonF({QPointF(3, 7), QPointF(11, 7), QPointF(13.5, 10), QPointF(26, 10),
                             QPointF(26, 27), QPointF(3, 27)}));
    g.setBrush(kAmber);
    g.drawPolygon(QPolygonF({QPointF(7, 15), QPointF(30, 15), QPointF(26, 27), QPointF(3, 27)}));
}

void printer(QPainter& g) {
    g.setPen(outline());
    g.setBrush(kPaper);
    g.drawRect(QRectF(9, 3, 14, 10));
    g.setBrush(kGrey);
    g.drawRoundedRect(QRectF(3, 11, 26, 12), 2.5, 2.5);
    g.setBrush(kPaper);
    g.drawRect(QRectF(9, 19, 14, 10));
    g.setPen(stroke(kGrey, 1.4));
    g.drawLine(QPointF(12, 23), QPointF(20, 23));
    g.drawLine(QPointF(12, 26), QPointF(20, 26));
    g.setPen(Qt::NoPen);
    g.setBrush(kGreen);
    g.drawEllipse(QPointF(25, 15), 1.6, 1.6);
}

void preview(QPainter& g) {
    page(g, QRectF(3, 2, 20, 26), true);
    magnifier(g, QPointF(19, 19), 6.5);
}

const std::map<int, Drawing>& drawings() {
    static const std::map<int, Drawing> table = {
        {5017, apply},  {5046, apply},  {5059, apply},
        {5023, restore},
        {5047, check},  {5060, check},  {5081, check},
        {5040, addToSelection},  {5061, addToSelection},
        {5039, newSelection},    {5062, newSelection},
        {5020, deleteSelected},  {5030, deleteSelected},  {5041, deleteSelected},
        {5022, eraseAll},  {5036, eraseAll},  {5042, eraseAll},
        {5029, deleteHistory},
        {5048, refresh},
        {5043, save},  {5044, load},
        {gridcmd::PrintPreview, preview},
        {gridcmd::Print, printer},
    };
    return table;
}

}  // namespace

QIcon commandPicture(int command) {
    static std::map<int, QIcon> made;
    auto it = made.find(command);
    if (it != made.end()) return it->second;
    const auto& table = drawings();
    const auto drawing = table.find(command);
    QIcon icon = drawing == table.end() ? QIcon() : render(drawing->second);
    made.emplace(command, icon);
    return icon;
}

QString commandToolTip(int command) {
    const int number = command == gridcmd::PrintPreview ? str::PrintPreviewTip : command;
    return QString::fromStdString(mainString(number));
}

}  // namespace calimor
