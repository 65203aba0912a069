/*
 * Draws a two-pixel ring in the active highlight colour around focused controls, on top of
 * whatever the wrapped platform style paints. Each override first lets the proxied style draw and
 * then adds the ring when the element is one it handles and the option's state carries focus. The
 * platform's own dotted focus rectangle is replaced outright rather than drawn over.
 * installFocusRingStyle wraps the current application style once.
 */
#include "foundation/windows/FocusRingStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

namespace {

void drawRing(const QStyleOption* option, QPainter* painter, const QRect& rect)
{
    painter->save();
    // Antialiasing is off so the two-pixel pen stays on whole pixels, and the rectangle is pulled
    // in by one pixel on each side so the pen, which is centred on the path, stays inside the
    // control's bounds.
    painter->setRenderHint(QPainter::Antialiasing, false);
    QPen pen(option->palette.color(QPalette::Active, QPalette::Highlight), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect.adjusted(1, 1, -1, -1));
    painter->restore();
}

bool hasFocus(const QStyleOption* option) { return option->state & QStyle::State_HasFocus; }

} // namespace

void TFocusRingStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const
{
    // The platform's focus rectangle is never drawn: the ring takes its place and the base style
    // is not called for this element.
    if (element == PE_FrameFocusRect) {
        drawRing(option, painter, option->rect);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element == PE_FrameLineEdit && hasFocus(option))
        drawRing(option, painter, option->rect);
}

void TFocusRingStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element == CE_PushButton && hasFocus(option))
        drawRing(option, painter, option->rect);
}

void TFocusRingStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                         const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if ((control == CC_ToolButton || control == CC_ComboBox || control == CC_SpinBox) && hasFocus(option))
        drawRing(option, painter, option->rect);
}

void installFocusRingStyle()
{
    // Returning when the current style is already a TFocusRingStyle stops repeated calls from
    // wrapping proxy inside proxy.
    if (qobject_cast<TFocusRingStyle*>(QApplication::style()))
        return;
    QApplication::setStyle(new TFocusRingStyle(QApplication::style()->name()));
}
