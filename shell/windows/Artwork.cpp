/*
 * Paints the program's pictures with QPainter at run time from four fixed colours and two private
 * helpers: paintDrum draws a shaded cylinder and paintArrow a right-pointing arrow, and
 * cornerPicture and programIconPixmap combine both into transparent pixmaps. Only
 * paintStepPanelBackground saves and restores the painter, so the other functions leave their last
 * pen and brush set.
 */
#include "shell/windows/Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

const QColor kDeepBlue(0x12, 0x3a, 0x6b);
const QColor kMidBlue(0x1f, 0x5f, 0xa8);
const QColor kTeal(0x2a, 0x9d, 0x8f);
const QColor kAmber(0xf4, 0xa2, 0x61);

// A database drum: a cylinder with a top ellipse and two rings.
void paintDrum(QPainter& p, const QRectF& r, const QColor& body)
{
    // The caps are 22% of the height, so a drum 86 high has caps about 19 high. The side path runs
    // down the left edge, along the lower half of the bottom ellipse and up the right edge; the
    // cap drawn afterwards hides the closing line across the top.
    const qreal cap = r.height() * 0.22;
    QPainterPath side;
    side.moveTo(r.left(), r.top() + cap / 2);
    side.lineTo(r.left(), r.bottom() - cap / 2);
    side.arcTo(QRectF(r.left(), r.bottom() - cap, r.width(), cap), 180, 180);
    side.lineTo(r.right(), r.top() + cap / 2);
    side.closeSubpath();
    QLinearGradient shade(r.topLeft(), r.topRight());
    shade.setColorAt(0, body.lighter(130));
    shade.setColorAt(1, body.darker(130));
    p.setPen(QPen(body.darker(160), 1.5));
    p.setBrush(shade);
    p.drawPath(side);
    p.setBrush(body.lighter(150));
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), cap));
    p.setBrush(Qt::NoBrush);
    for (qreal f : {0.42, 0.68}) {
        const qreal y = r.top() + (r.height() - cap) * f;
        // drawArc takes sixteenths of a degree, unlike arcTo above; each ring is a lower
        // half-ellipse placed at 42% and 68% of the height less one cap.
        p.drawArc(QRectF(r.left(), y, r.width(), cap), 180 * 16, 180 * 16);
    }
}

void paintArrow(QPainter& p, QPointF from, QPointF to, qreal width, const QColor& color)
{
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    // Only horizontal arrows work: the shaft stops 1.6 widths short of the tip in x. Width 7 gives
    // a head about 11 long and 21 high.
    const QPointF shaft = to - QPointF(width * 1.6, 0);
    p.drawLine(from, shaft);
    QPainterPath head;
    head.moveTo(to);
    head.lineTo(shaft + QPointF(0, -width * 1.5));
    head.lineTo(shaft + QPointF(0, width * 1.5));
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(head);
}

} // namespace

void paintStepPanelBackground(QPainter& p, const QRect& area)
{
    QLinearGradient g(area.topLeft(), area.bottomLeft());
    g.setColorAt(0, kMidBlue);
    g.setColorAt(1, kDeepBlue);
    p.fillRect(area, g);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 22), 14));
    // Starting at minus the height lets diagonals that begin left of the area still cross it; each
    // rises at 45°, 46 pixels apart.
    for (int x = -area.height(); x < area.width(); x += 46)
        p.drawLine(area.left() + x, area.bottom(), area.left() + x + area.height(), area.top());
    p.restore();
}

QPixmap cornerPicture()
{
    QPixmap pixmap(180, 200);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(QPointF(100, 90), 90);
    glow.setColorAt(0, QColor(0x1f, 0x5f, 0xa8, 40));
    glow.setColorAt(1, QColor(0x1f, 0x5f, 0xa8, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(100, 90), 90, 90);
    paintDrum(p, QRectF(18, 40, 56, 86), kMidBlue);
    paintDrum(p, QRectF(112, 74, 56, 86), kTeal);
    // The arrow spans the gap between the drums, from just inside the first drum's right edge (74)
    // to past the second's left edge (112).
    paintArrow(p, QPointF(70, 112), QPointF(118, 112), 7, kAmber);
    return pixmap;
}

void paintButtonStripBackground(QPainter& p, const QRect& area)
{
    QLinearGradient g(area.topLeft(), area.topRight());
    g.setColorAt(0, QColor(0xe3, 0xee, 0xfa));
    g.setColorAt(1, QColor(0xff, 0xff, 0xff));
    p.fillRect(area, g);
}

QPixmap programIconPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawing happens in a 64-unit square scaled to the size, so size 16 uses a factor of 0.25.
    p.scale(size / 64.0, size / 64.0);
    QLinearGradient g(0, 0, 0, 64);
    g.setColorAt(0, kMidBlue);
    g.setColorAt(1, kDeepBlue);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
    paintDrum(p, QRectF(8, 14, 18, 30), QColor(0xdd, 0xe8, 0xf5));
    paintDrum(p, QRectF(38, 22, 18, 30), kTeal.lighter(120));
    paintArrow(p, QPointF(25, 36), QPointF(41, 36), 3.5, kAmber);
    return pixmap;
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addPixmap(programIconPixmap(size));
    return icon;
}
