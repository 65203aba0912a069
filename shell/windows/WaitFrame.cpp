/*
 * Shows a wait overlay. showOver moves the frame onto the page area, covers it and runs events so
 * it paints before returning. postHide queues a custom event, which event() turns into hide()
 * where the frame's events are handled. resizeEvent keeps the message band and the busy bar
 * placed.
 */
#include "shell/windows/WaitFrame.h"

#include "foundation/windows/ControlUtils.h"
#include "foundation/windows/OwnedWidgets.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TWaitFrame::TWaitFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wait_Frame"));
    markSelfLocalizing(this);
    paintWhite(this);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("Label_message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setMinimumHeight(89);
    QFont font = m_message->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    m_message->setFont(font);
    m_animation = new QProgressBar(this);
    m_animation->setObjectName(QStringLiteral("Animate_show"));
    m_animation->setRange(0, 0); // indeterminate
    m_animation->setTextVisible(false);
    m_animation->setFixedWidth(225);
    m_message->setGeometry(0, 0, width(), 89);
    hide();
}

void TWaitFrame::showOver(const QString& text, QWidget* pageArea)
{
    m_message->setText(text);
    // The overlay is reparented to the page area so that the area's rect() is valid as its
    // geometry.
    if (pageArea && parentWidget() != pageArea)
        setParent(pageArea);
    if (pageArea)
        setGeometry(pageArea->rect());
    show();
    raise();
    repaint();
    centreAnimation();
    // Eleven rounds of event processing let the show and the paint take effect before showOver
    // returns.
    for (int i = 0; i < 11; ++i)
        QCoreApplication::processEvents();
}

void TWaitFrame::postHide() { QCoreApplication::postEvent(this, new QEvent(kHideEvent)); }

bool TWaitFrame::event(QEvent* event)
{
    if (event->type() == kHideEvent) {
        hide();
        return true;
    }
    return QWidget::event(event);
}

void TWaitFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    centreAnimation();
}

void TWaitFrame::centreAnimation()
{
    m_message->setGeometry(0, 0, width(), 89);
    const int left = std::max(0, (width() - m_animation->width()) / 2);
    // Centred, but never above the 89-pixel message band: with a height of 300 and a bar 20 high,
    // top is 140; with a height of 100, top is 89.
    const int top = std::max(89, (height() - m_animation->sizeHint().height()) / 2);
    m_animation->setGeometry(left, top, m_animation->width(), m_animation->sizeHint().height());
}
