/*
 * Keeps icons by index and paints a built-in set of pictograms with QPainter, so no image files
 * are needed. AddDefaultPictograms asks Pictogram for each index and stores the non-null results
 * through SetIcon. Pictogram prepares a transparent pixmap and a painter scaled to a 24 x 24 grid,
 * and Draw then composes the picture from Sheet, Lines and Badge. Those helpers leave their pen
 * and brush set, so the order of calls inside a picture matters.
 */
#include "platform/TImageList.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

TImageList::TImageList(QSize size, QObject* parent) : QObject(parent), m_size(size) {}

int TImageList::Add(const QIcon& icon)
{
    m_icons.push_back(icon);
    return Count() - 1;
}

// Replaces the icon at an index and ignores a negative one. Past the end, the gap fills with null
// icons: on an empty list SetIcon(5, icon) makes Count() 6 with 0 to 4 null, and the next Add
// returns 6.
void TImageList::SetIcon(int index, const QIcon& icon)
{
    if (index < 0)
        return;
    if (index >= Count())
        m_icons.resize(static_cast<size_t>(index) + 1);
    m_icons[static_cast<size_t>(index)] = icon;
}

QIcon TImageList::Icon(int index) const
{
    if (index < 0 || index >= Count())
        return QIcon();
    return m_icons[static_cast<size_t>(index)];
}

void TImageList::AddDefaultPictograms()
{
    // Indexes without a pictogram, such as 5 to 7, keep whatever icon they had. As 20 is drawn
    // last, a list with a non-empty size holds at least 21 entries afterwards. A pictogram above
    // 20 would need this limit raised.
    for (int index = 0; index <= 20; ++index) {
        const QIcon icon = Pictogram(index, m_size);
        if (!icon.isNull())
            SetIcon(index, icon);
    }
}

namespace {

// Pictograms are drawn on a 24 x 24 design grid and scaled to the list's size.
void Sheet(QPainter& p, const QColor& fill)
{
    QPainterPath page;
    page.moveTo(5, 2.5);
    page.lineTo(15, 2.5);
    page.lineTo(19.5, 7);
    page.lineTo(19.5, 21.5);
    page.lineTo(5, 21.5);
    page.closeSubpath();
    p.setPen(QPen(QColor(0x55, 0x5B, 0x66), 1.2));
    p.setBrush(fill);
    p.drawPath(page);
    p.drawLine(QPointF(15, 2.5), QPointF(15, 7));
    p.drawLine(QPointF(15, 7), QPointF(19.5, 7));
}

void Lines(QPainter& p, int count)
{
    p.setPen(QPen(QColor(0x9A, 0xA3, 0xAE), 1.2));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(8, 10.5 + 3 * i), QPointF(16.5, 10.5 + 3 * i));
}

void Badge(QPainter& p, const QColor& color, const QPointF& centre, qreal radius = 5)
{
    // The pen stays off after this call, so a caller must set a new one before it draws a symbol
    // on the badge, or the strokes won't show.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(centre, radius, radius);
}

// Paints one pictogram in design-grid units. Its cases must match HasPictogram: an index listed
// only there would yield a blank but non-null icon, and one handled only here would never be
// drawn.
void Draw(QPainter& p, int index)
{
    const QColor blue(0x2D, 0x6C, 0xC0), green(0x2E, 0x9E, 0x48), red(0xD2, 0x3C, 0x32), paper(0xFD, 0xFD, 0xFD);
    const QPen white(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (index) {
    case 0:  // delete: a red cross on a sheet
        Sheet(p, paper);
        Lines(p, 3);
        Badge(p, red, {16.5, 17.5});
        p.setPen(white);
        p.drawLine(QPointF(14.5, 15.5), QPointF(18.5, 19.5));
        p.drawLine(QPointF(18.5, 15.5), QPointF(14.5, 19.5));
        break;
    case 1:  // verify: a green tick
        Sheet(p, paper);
        Lines(p, 3);
        Badge(p, green, {16.5, 17.5});
        p.setPen(white);
        p.drawPolyline(QPolygonF({QPointF(14.3, 17.6), QPointF(16, 19.3), QPointF(18.8, 15.8)}));
        break;
    case 2:  // unverify: a crossed-out tick
        Sheet(p, paper);
        Lines(p, 3);
        Badge(p, QColor(0xE0, 0x8A, 0x1E), {16.5, 17.5});
        p.setPen(white);
        p.drawLine(QPointF(14, 17.5), QPointF(19, 17.5));
        break;
    case 3: {  // close: a door with an arrow
        p.setPen(QPen(QColor(0x55, 0x5B, 0x66), 1.2));
        p.setBrush(QColor(0xE8, 0xD9, 0xB8));
        p.drawRect(QRectF(4.5, 3.5, 10, 17));
        p.setPen(QPen(red, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(11, 12), QPointF(20.5, 12));
        p.drawPolyline(QPolygonF({QPointF(17.5, 9), QPointF(20.5, 12), QPointF(17.5, 15)}));
        break;
    }
    case 4:  // copy: two sheets
        // Translations add up: the back sheet sits at (-2.5, -1.5) and the front one at (+2.5,
        // +1.5). The pair spans x 2.5 to 22 and y 1 to 23, inside the grid. The shift needs no
        // undoing because each pixmap gets its own painter.
        p.translate(-2.5, -1.5);
        Sheet(p, QColor(0xE4, 0xEC, 0xF7));
        p.translate(5, 3);
        Sheet(p, paper);
        Lines(p, 3);
        break;
    case 8: {  // edit: a pencil over a sheet
        Sheet(p, paper);
        Lines(p, 2);
        p.setPen(QPen(QColor(0x55, 0x5B, 0x66), 1));
        p.setBrush(QColor(0xF2, 0xB7, 0x33));
        QPolygonF pencil({QPointF(10, 19), QPointF(19, 10), QPointF(21, 12), QPointF(12, 21), QPointF(9.5, 21.5)});
        p.drawPolygon(pencil);
        break;
    }
    case 9:  // export: a sheet with an outgoing arrow
        Sheet(p, paper);
        Lines(p, 2);
        Badge(p, green, {16.5, 17.5});
        p.setPen(white);
        p.drawLine(QPointF(14, 17.5), QPointF(19, 17.5));
        p.drawPolyline(QPolygonF({QPointF(17, 15.5), QPointF(19, 17.5), QPointF(17, 19.5)}));
        break;
    case 15:  // new: a sheet with a plus
        Sheet(p, paper);
        Lines(p, 2);
        Badge(p, blue, {16.5, 17.5});
        p.setPen(white);
        p.drawLine(QPointF(16.5, 15), QPointF(16.5, 20));
        p.drawLine(QPointF(14, 17.5), QPointF(19, 17.5));
        break;
    case 17:  // view / find: a magnifier
        p.setPen(QPen(QColor(0x55, 0x5B, 0x66), 2));
        p.setBrush(QColor(0xD6, 0xE8, 0xFA));
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.setPen(QPen(QColor(0x55, 0x5B, 0x66), 3.2, Qt::SolidLine, Qt::RoundCap));
        // The lens edge on the diagonal lies at 10 + 6 x 0.707 = 14.24, so the handle starts just
        // outside it.
        p.drawLine(QPointF(14.6, 14.6), QPointF(20.5, 20.5));
        break;
    case 19:  // print: a printer
        p.setPen(QPen(QColor(0x55, 0x5B, 0x66), 1.2));
        p.setBrush(paper);
        p.drawRect(QRectF(7, 3.5, 10, 6));
        // The body covers the lower edge of the feed paper, and the printed sheet is then painted
        // over the body.
        p.setBrush(QColor(0xB8, 0xC0, 0xCA));
        p.drawRoundedRect(QRectF(3.5, 9.5, 17, 8), 1.5, 1.5);
        p.setBrush(paper);
        p.drawRect(QRectF(7, 14.5, 10, 6.5));
        Badge(p, green, {17.8, 12}, 1);
        break;
    case 20: {  // refresh: a circular arrow
        p.setPen(QPen(blue, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The arc runs from 60 to 340 degrees, and the arrow head below covers its start near
        // (15.5, 5.9).
        p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(14.5, 2.5);
        head.lineTo(19.5, 6.8);
        head.lineTo(13.5, 9);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawPath(head);
        break;
    }
    default:
        break;
    }
}

bool HasPictogram(int index)
{
    switch (index) {
    case 0: case 1: case 2: case 3: case 4: case 8: case 9: case 15: case 17: case 19: case 20:
        return true;
    default:
        return false;
    }
}

}  // namespace

QIcon TImageList::Pictogram(int index, QSize size)
{
    if (!HasPictogram(index) || size.isEmpty())
        return QIcon();
    QIcon icon;
    // One pixmap for normal and one for double-density screens: a 24 x 24 icon gets 24 x 24 and 48
    // x 48 pixels. With the device pixel ratio set before painting starts, both use the same
    // logical coordinates.
    for (const qreal scale : {1.0, 2.0}) {
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Fits the square grid into the shorter side and centres it. For 32 x 24, side is 24, the
        // picture moves 4 to the right and the scale is 1.
        const qreal side = std::min(size.width(), size.height());
        p.translate((size.width() - side) / 2.0, (size.height() - side) / 2.0);
        p.scale(side / 24.0, side / 24.0);
        Draw(p, index);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
