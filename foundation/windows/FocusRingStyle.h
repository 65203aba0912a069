#pragma once
// The style of the program's windows: the platform's, with a focus ring that
// shows on the white pages (two pixels in the highlight colour around the
// control that has the keyboard focus).

#include <QProxyStyle>

class TFocusRingStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

// Makes it the application's style (once; the application owns it).
void installFocusRingStyle();
