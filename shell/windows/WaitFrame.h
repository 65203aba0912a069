#pragma once
// The wait display over the page area while a page loads in the worker: a
// message and a busy indicator. Hiding only posts an event, so any thread
// may ask for it.

#include <QEvent>
#include <QWidget>

class QLabel;
class QProgressBar;

class TWaitFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr QEvent::Type kHideEvent = QEvent::Type(QEvent::User + 2024);

    explicit TWaitFrame(QWidget* parent = nullptr);
    // Covers the page area, shows the text and starts the indicator.
    void showOver(const QString& text, QWidget* pageArea);
    void postHide();
    QLabel* message() const { return m_message; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void centreAnimation();
    QLabel* m_message;
    QProgressBar* m_animation;
};
