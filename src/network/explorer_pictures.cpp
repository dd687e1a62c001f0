/*
 * Draws the explorer's and the report's pictures with QPainter, each on a 16-unit square, and
 * keeps them in lists built once, on first use. painterOf maps an item kind to a drawing function,
 * often built from shared pieces: monitor, tower and folder for the bodies, and unreachable or
 * unmanaged as overlays painted last, so that an unreachable server is the server picture with a
 * red cross on top. explorerPictures walks every kind from 0 to PictureCount and fills each index.
 * It draws the kinds that have a painter, takes the program's own pictures for most others, and
 * leaves the rest empty, so a kind is always its index. explorerPicture reads that list with a
 * bounds check, and reportPictures builds its five fixed pictures the same way.
 */
#include "network/explorer_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <functional>

#include "network/explorer_kinds.h"
#include "workspace/pictures.h"

namespace calimor {
namespace {

using Paint = std::function<void(QPainter&)>;

// Colours shared by several pictures, so that computers, domains and folders keep one outline and
// one case and screen colour.
const QColor kOutline(60, 70, 90);
const QColor kScreen(90, 160, 230);
const QColor kCase(215, 218, 225);
const QColor kFolder(240, 200, 90);

// A picture drawn on a 16-unit square, at 1x and 2x.
QIcon drawn(const Paint& paint) {
    // The same paint code serves both sizes: the device pixel ratio keeps the painter's
    // coordinates at 16 logical units, so at ratio 2 the pixmap is 32 by 32 pixels but a line to
    // (16, 16) still reaches its corner.
    QIcon icon;
    for (int ratio : {1, 2}) {
        QPixmap p(16 * ratio, 16 * ratio);
        p.setDevicePixelRatio(ratio);
        // A new QPixmap's content is undefined, so it is cleared to transparent before anything is
        // drawn.
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        paint(g);
        // The painter is ended before the pixmap is handed to the icon, so that every stroke is in
        // it; QIcon then chooses the 1x or 2x pixmap by the screen's density.
        g.end();
        icon.addPixmap(p);
    }
    return icon;
}

// With outlineOnly the case, screen and stand are drawn only as dotted outlines with no fill,
// which is the form used for a workstation account.
void monitor(QPainter& g, const QColor& screen, bool outlineOnly = false) {
    QPen pen(kOutline, 1);
    if (outlineOnly) pen.setStyle(Qt::DotLine);
    g.setPen(pen);
    g.setBrush(outlineOnly ? Qt::NoBrush : QBrush(kCase));
    g.drawRoundedRect(QRectF(1.5, 1.5, 13, 9.5), 1, 1);
    if (!outlineOnly) {
        g.setPen(Qt::NoPen);
        g.setBrush(screen);
        g.drawRect(QRectF(3, 3, 10, 6.5));
    }
    // The screen was drawn with no pen, so the outline pen and case brush are set again for the
    // stand and base.
    g.setPen(pen);
    g.setBrush(outlineOnly ? Qt::NoBrush : QBrush(kCase));
    g.drawRect(QRectF(6.5, 11, 3, 2));
    g.drawRoundedRect(QRectF(3.5, 13, 9, 2), 0.8, 0.8);
}

// The outline-only form stops after the dotted frame, with no drive slots and no light; it is used
// for a server account.
void tower(QPainter& g, const QColor& front, bool outlineOnly = false) {
    QPen pen(kOutline, 1);
    if (outlineOnly) pen.setStyle(Qt::DotLine);
    g.setPen(pen);
    g.setBrush(outlineOnly ? Qt::NoBrush : QBrush(front));
    g.drawRoundedRect(QRectF(3.5, 0.5, 9, 15), 1, 1);
    if (outlineOnly) return;
    g.setPen(QPen(front.darker(170), 1));
    // Two drive slots at y 3.5 and 5.5, drawn in a darker shade of the front colour so they show
    // on any front.
    for (double y : {3.5, 5.5}) g.drawLine(QPointF(5.5, y), QPointF(10.5, y));
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(80, 200, 90));
    g.drawEllipse(QRectF(7, 11.5, 2, 2));
}

// The tab is drawn first in a slightly darker shade, so the body drawn after it covers the tab's
// lower half.
void folder(QPainter& g, const QColor& body) {
    g.setPen(QPen(body.darker(170), 1));
    g.setBrush(body.darker(112));
    g.drawRoundedRect(QRectF(1.5, 2.5, 6, 3), 1, 1);
    g.setBrush(body);
    g.drawRoundedRect(QRectF(1.5, 4.5, 13, 9.5), 1.2, 1.2);
}

// Ten points alternate between the outer and the inner radius, 36 degrees apart. They start
// straight up at -90 degrees, so point 0 is the top tip, point 1 is the inner corner at -54
// degrees, and so on around.
void star(QPainter& g, QPointF centre, double outer, double inner) {
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? inner : outer;
        const double a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        i ? path.lineTo(pt) : path.moveTo(pt);
    }
    path.closeSubpath();
    g.setPen(QPen(QColor(160, 110, 0), 0.8));
    g.setBrush(QColor(255, 205, 40));
    g.drawPath(path);
}

// A head of diameter 4.4 × scale whose top is at `at`, and a rounded body starting 5 × scale below
// it. With scale 1.15 at y 2, the head spans y 2 to 7.06 and the body spans y 7.75 to 14.08.
void person(QPainter& g, QPointF at, double scale, const QColor& colour) {
    g.setPen(QPen(colour.darker(160), 0.8));
    g.setBrush(colour);
    g.drawEllipse(QRectF(at.x() - 2.2 * scale, at.y(), 4.4 * scale, 4.4 * scale));
    QPainterPath body;
    body.addRoundedRect(QRectF(at.x() - 3.8 * scale, at.y() + 5 * scale, 7.6 * scale, 5.5 * scale), 2.5 * scale,
                        2.5 * scale);
    g.drawPath(body);
}

// A red cross in the lower right corner: the computer did not answer.
void unreachable(QPainter& g) {
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(200, 30, 30));
    // The red disc sits in the lower right quarter and is painted after the computer, so it covers
    // that corner of the picture.
    g.drawEllipse(QRectF(8.5, 8.5, 7, 7));
    g.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(10.5, 10.5), QPointF(13.5, 13.5));
    g.drawLine(QPointF(13.5, 10.5), QPointF(10.5, 13.5));
}

// A yellow warning sign: its system is not managed.
void unmanaged(QPainter& g) {
    QPainterPath sign;
    sign.moveTo(12, 8);
    sign.lineTo(15.5, 15);
    sign.lineTo(8.5, 15);
    sign.closeSubpath();
    g.setPen(QPen(QColor(150, 100, 0), 0.8));
    g.setBrush(QColor(255, 210, 40));
    g.drawPath(sign);
    g.setPen(QPen(Qt::black, 1.1, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(12, 10.3), QPointF(12, 12.6));
    g.drawPoint(QPointF(12, 14));
}

void controller(QPainter& g) {
    tower(g, QColor(120, 150, 210));
    // A gold key: it holds the domain's accounts.
    g.setPen(QPen(QColor(150, 100, 0), 0.8));
    g.setBrush(QColor(250, 200, 50));
    // The key's bow lies partly outside the tower's left edge (the tower starts at x 3.5), so it
    // reads as a separate key.
    g.drawEllipse(QRectF(0.5, 9.5, 4, 4));
    g.drawRect(QRectF(4, 11, 5, 1.4));
}

void server(QPainter& g) { tower(g, kCase); }
void workstation(QPainter& g) { monitor(g, kScreen); }
void oldComputer(QPainter& g) { monitor(g, QColor(150, 150, 130)); }

void network(QPainter& g) {
    g.setPen(QPen(QColor(30, 90, 160), 1));
    g.setBrush(QColor(110, 180, 240));
    g.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    g.setBrush(Qt::NoBrush);
    g.drawEllipse(QRectF(5, 1.5, 6, 13));
    g.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
    g.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    g.setPen(QPen(QColor(40, 140, 60), 1));
    g.setBrush(QColor(90, 190, 90));
    g.drawEllipse(QRectF(3, 4, 3.5, 3));
    g.drawEllipse(QRectF(9, 9, 3.5, 3));
}

void domain(QPainter& g) {
    g.setPen(QPen(kOutline, 1));
    // The connecting lines are drawn before the boxes so that each box covers the line ends. The
    // drops at x 3.5 and 12.5 meet the centres of the two lower boxes.
    g.drawLine(QPointF(8, 5), QPointF(8, 9));
    g.drawLine(QPointF(3.5, 9), QPointF(12.5, 9));
    g.drawLine(QPointF(3.5, 9), QPointF(3.5, 11));
    g.drawLine(QPointF(12.5, 9), QPointF(12.5, 11));
    for (QRectF box : {QRectF(5, 0.5, 6, 4.5), QRectF(0.5, 11, 6, 4.5), QRectF(9.5, 11, 6, 4.5)}) {
        g.setBrush(kCase);
        g.drawRect(box);
        g.setBrush(kScreen);
        g.setPen(Qt::NoPen);
        // The screen is inset one unit on three sides and 1.2 at the bottom, and the pen is
        // restored afterwards for the next box's frame.
        g.drawRect(box.adjusted(1, 1, -1, -1.2));
        g.setPen(QPen(kOutline, 1));
    }
}

void hourglass(QPainter& g) {
    QPainterPath glass;
    glass.moveTo(4, 2);
    glass.lineTo(12, 2);
    glass.lineTo(8.6, 8);
    glass.lineTo(12, 14);
    glass.lineTo(4, 14);
    glass.lineTo(7.4, 8);
    glass.closeSubpath();
    g.setPen(QPen(kOutline, 1));
    g.setBrush(QColor(235, 240, 250));
    g.drawPath(glass);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(220, 180, 90));
    // Sand fills only the lower bulb, as a triangle whose tip points up toward the neck.
    g.drawPolygon(QPolygonF({QPointF(5.5, 13), QPointF(10.5, 13), QPointF(8, 10)}));
    g.setPen(QPen(kOutline, 1.4));
    g.drawLine(QPointF(3, 1.5), QPointF(13, 1.5));
    g.drawLine(QPointF(3, 14.5), QPointF(13, 14.5));
}

void shortcuts(QPainter& g) {
    folder(g, kFolder);
    g.setPen(QPen(QColor(30, 110, 40), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.drawLine(QPointF(5, 12), QPointF(10.5, 7.5));
    g.drawPolyline(QPolygonF({QPointF(7.5, 7.2), QPointF(10.8, 7.2), QPointF(10.8, 10.5)}));
}

void localComputer(QPainter& g) {
    // A local computer is the workstation monitor with a green screen and a white roof and walls
    // drawn on it.
    monitor(g, QColor(100, 190, 120));
    g.setPen(QPen(Qt::white, 1));
    g.setBrush(Qt::NoBrush);
    g.drawPolyline(QPolygonF({QPointF(5.5, 6.5), QPointF(8, 4), QPointF(10.5, 6.5)}));
    g.drawRect(QRectF(6.5, 6, 3, 2.5));
}

void actionsList(QPainter& g) {
    g.setPen(QPen(kOutline, 1));
    g.setBrush(QColor(250, 250, 245));
    g.drawRoundedRect(QRectF(2.5, 1.5, 11, 13.5), 1, 1);
    for (int i = 0; i < 3; ++i) {
        // Three rows 3.5 units apart, at y 4.5, 8 and 11.5, each with a green tick and a grey
        // line.
        const double y = 4.5 + i * 3.5;
        g.setPen(QPen(QColor(40, 160, 60), 1.3, Qt::SolidLine, Qt::RoundCap));
        g.drawPolyline(QPolygonF({QPointF(4, y), QPointF(5, y + 1), QPointF(6.6, y - 1)}));
        g.setPen(QPen(QColor(120, 120, 140), 1));
        g.drawLine(QPointF(8, y), QPointF(12, y));
    }
}

void users(QPainter& g) {
    person(g, QPointF(10.5, 1.5), 0.85, QColor(120, 150, 210));
    person(g, QPointF(6, 4), 1.0, QColor(90, 170, 110));
}

void user(QPainter& g) { person(g, QPointF(8, 2), 1.15, QColor(90, 170, 110)); }

void detail(QPainter& g) {
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(90, 110, 150));
    g.drawEllipse(QRectF(2.5, 6.5, 3, 3));
    g.setPen(QPen(QColor(120, 120, 140), 1.2));
    g.drawLine(QPointF(7, 8), QPointF(14, 8));
}

void information(QPainter& g) {
    g.setPen(QPen(QColor(30, 80, 160), 1));
    g.setBrush(QColor(70, 130, 220));
    g.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    g.setPen(Qt::NoPen);
    g.setBrush(Qt::white);
    g.drawEllipse(QRectF(7, 3.5, 2, 2));
    g.drawRoundedRect(QRectF(7, 6.5, 2, 6), 0.8, 0.8);
}

// A topic of the system information: a sheet with a band of the topic's colour.
void topic(QPainter& g, int index) {
    // The hue steps 45 degrees per topic from 200, wrapping at 360. Index 0 gives 200, index 3
    // gives 335, index 4 gives 380 mod 360 = 20 and index 5 gives 65, so the six topics get six
    // different bands.
    const QColor band = QColor::fromHsv((200 + index * 45) % 360, 150, 210);
    g.setPen(QPen(kOutline, 1));
    g.setBrush(QColor(250, 250, 245));
    QPainterPath sheet;
    // The sheet's top right corner is cut from (10, 1.5) to (13, 4.5), like a folded page.
    sheet.moveTo(3, 1.5);
    sheet.lineTo(10, 1.5);
    sheet.lineTo(13, 4.5);
    sheet.lineTo(13, 14.5);
    sheet.lineTo(3, 14.5);
    sheet.closeSubpath();
    g.drawPath(sheet);
    g.setPen(Qt::NoPen);
    g.setBrush(band);
    g.drawRect(QRectF(4, 6, 8, 3));
    g.setPen(QPen(QColor(130, 130, 140), 1));
    g.drawLine(QPointF(5, 11), QPointF(11, 11));
    g.drawLine(QPointF(5, 13), QPointF(9, 13));
}

void group(QPainter& g) {
    g.setPen(QPen(QColor(110, 80, 40), 1));
    g.setBrush(QColor(210, 170, 110));
    g.drawRect(QRectF(2.5, 5.5, 11, 9));
    g.setBrush(QColor(235, 200, 140));
    // The lid is a slanted quadrilateral above the box's top edge, in a lighter shade.
    g.drawPolygon(QPolygonF({QPointF(2.5, 5.5), QPointF(5, 2.5), QPointF(15.5, 2.5), QPointF(13.5, 5.5)}));
}

void registry(QPainter& g) {
    const QColor colours[] = {QColor(70, 130, 220), QColor(220, 90, 70), QColor(90, 180, 90)};
    const QRectF boxes[] = {QRectF(1.5, 7.5, 6.5, 6.5), QRectF(8, 7.5, 6.5, 6.5), QRectF(4.75, 1.5, 6.5, 6.5)};
    for (int i = 0; i < 3; ++i) {
        g.setPen(QPen(colours[i].darker(150), 1));
        g.setBrush(colours[i]);
        g.drawRect(boxes[i]);
    }
}

// A registry key is a plain folder in a slightly different yellow from the explorer's folders.
void registryKey(QPainter& g) { folder(g, QColor(230, 190, 80)); }

// Returns an empty function for a kind with no drawing of its own: the placeholder, the action
// states, and the numbers that no kind uses. The caller tests for this.
Paint painterOf(int kind) {
    using namespace explorer;
    switch (kind) {
    case NetworkRoot: return network;
    case Domain: return domain;
    case ServersFolder: return [](QPainter& g) { folder(g, kFolder); tower(g, kCase); };
    case WorkstationsFolder: return [](QPainter& g) { folder(g, kFolder); };
    case DomainController: return controller;
    case Server: return server;
    case Loading: return hourglass;
    case Workstation: return workstation;
    case WorkstationAccount: return [](QPainter& g) { monitor(g, kScreen, true); };
    case NonNtComputer: return oldComputer;
    case ServerAccount: return [](QPainter& g) { tower(g, kCase, true); };
    case UnreachableWorkstation: return [](QPainter& g) { workstation(g); unreachable(g); };
    case UnreachableController: return [](QPainter& g) { controller(g); unreachable(g); };
    case UnreachableServer: return [](QPainter& g) { server(g); unreachable(g); };
    case UnreachableNonNt: return [](QPainter& g) { oldComputer(g); unreachable(g); };
    case UnmanagedWorkstation: return [](QPainter& g) { workstation(g); unmanaged(g); };
    case UnmanagedController: return [](QPainter& g) { controller(g); unmanaged(g); };
    case UnmanagedServer: return [](QPainter& g) { server(g); unmanaged(g); };
    case UnmanagedNonNt: return [](QPainter& g) { oldComputer(g); unmanaged(g); };
    case Shortcuts: return shortcuts;
    case LocalComputer: return localComputer;
    case Favourites: return [](QPainter& g) { star(g, QPointF(8, 8.5), 7, 3); };
    case ComputerActions: return actionsList;
    case LoggedUsersNode: return users;
    case LoggedUser: return user;
    case DetailLine: return detail;
    case SystemInformation: return information;
    case InfoGroup: return group;
    case RegistryNode: return registry;
    case RegistryKey: return registryKey;
    default: break;
    }
    // The six info topics share one painter. The capture keeps the kind, and its offset from
    // FirstInfoTopic picks the band's colour: kind 106 draws topic 2.
    if (isInfoTopic(kind)) return [kind](QPainter& g) { topic(g, kind - FirstInfoTopic); };
    return {};
}

}  // namespace

const QList<QIcon>& explorerPictures() {
    // Built by a lambda on the first call only; the language runs the initialisation once even
    // when several threads call at the same time.
    static const QList<QIcon> pictures = [] {
        QList<QIcon> list;
        const QList<QIcon>& program = programPictures();
        for (int kind = 0; kind < explorer::PictureCount; ++kind) {
            // Each index gets exactly one entry, so the list always has PictureCount entries and
            // an icon's index is its kind.
            if (Paint paint = painterOf(kind))
                list.append(drawn(paint));
            else if (kind != explorer::Placeholder && kind < program.size())
                list.append(program.at(kind));  // themes and action states
            else
                list.append(QIcon());
        }
        return list;
    }();
    return pictures;
}

QIcon explorerPicture(int kind) {
    const QList<QIcon>& pictures = explorerPictures();
    // A negative kind or one of PictureCount or more gives an empty icon instead of reading
    // outside the list.
    return kind >= 0 && kind < pictures.size() ? pictures.at(kind) : QIcon();
}

const QList<QIcon>& reportPictures() {
    static const QList<QIcon> pictures = [] {
        // A filled disc with a white tick when `tick` is set and a white cross otherwise. The
        // border is a darker shade of the disc colour.
        auto mark = [](const QColor& colour, bool tick) {
            return drawn([colour, tick](QPainter& g) {
                g.setPen(QPen(colour.darker(150), 1));
                g.setBrush(colour);
                g.drawEllipse(QRectF(1.5, 1.5, 13, 13));
                g.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                if (tick) {
                    g.drawPolyline(QPolygonF({QPointF(4.5, 8.5), QPointF(7, 11), QPointF(11.5, 5.5)}));
                } else {
                    g.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
                    g.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
                }
            });
        };
        // A speech bubble with two text lines, filled with a light shade of the colour and
        // outlined with a darker one.
        auto message = [](const QColor& colour) {
            return drawn([colour](QPainter& g) {
                g.setPen(QPen(colour.darker(140), 1));
                g.setBrush(colour.lighter(170));
                g.drawRoundedRect(QRectF(1.5, 2.5, 13, 9), 2, 2);
                g.drawPolygon(QPolygonF({QPointF(4, 11.5), QPointF(4, 14.5), QPointF(7.5, 11.5)}));
                g.setPen(QPen(colour.darker(140), 1));
                g.drawLine(QPointF(4, 5.5), QPointF(12, 5.5));
                g.drawLine(QPointF(4, 8.5), QPointF(10, 8.5));
            });
        };
        // A calendar sheet with a red band along the top and two rows of four day squares, 3 units
        // apart.
        auto date = drawn([](QPainter& g) {
            g.setPen(QPen(kOutline, 1));
            g.setBrush(Qt::white);
            g.drawRect(QRectF(1.5, 2.5, 13, 12));
            g.setBrush(QColor(200, 60, 60));
            g.drawRect(QRectF(1.5, 2.5, 13, 3.5));
            g.setPen(Qt::NoPen);
            g.setBrush(QColor(90, 90, 110));
            for (int row = 0; row < 2; ++row)
                for (int column = 0; column < 4; ++column)
                    g.drawRect(QRectF(3 + column * 3, 7.5 + row * 3, 2, 2));
        });
        // The order fixes the indices the header names: 0 green tick, 1 green message, 2 date, 3
        // red cross, 4 red message.
        return QList<QIcon>{mark(QColor(40, 160, 60), true), message(QColor(40, 160, 60)), date,
                            mark(QColor(200, 40, 40), false), message(QColor(200, 40, 40))};
    }();
    return pictures;
}

}  // namespace calimor
