#pragma once
// The wizard context of the main window: navigation, messages, buttons and
// the wait display act on the window; the state is the base's.

#include "shell/UIContext.h"

#include <QPointer>

class TMainForm;
class TWaitFrame;

class TMyUIContext : public TAbsUIContext {
public:
    explicit TMyUIContext(TMainForm* form); // not owned
    ~TMyUIContext() override;

    ILeftPanel* getLeftPanel() const override { return m_leftPanel; }
    void setLeftPanel(ILeftPanel* panel) override { m_leftPanel = panel; }
    void goNext(int steps) override;
    void goPrior(int steps) override;
    void reportMessage(const QString& text) override;
    void showMessage(const QString& text) override;
    int getLastAction() const override;
    void clearEvents() override { TAbsUIContext::clearEvents(); }
    void showWait(const QString& text) override;
    void hideWait() override;
    void refreshButtons() override;
    void disableButtons() override;
    void restoreButtons() override;
    QWidget* getHelpImage() const override { return nullptr; } // the online help is left out
    QWidget* getCornerImage() const override;
    void closeWithoutAsking() override;
    void finishWizard() override;
    void cancelWizard() override;

    // The close request came while no stop had been asked for (a clean
    // command-line run closing itself).
    bool closedAfterRun() const { return m_closedAfterRun; }
    TWaitFrame* waitFrame() const;

private:
    TMainForm* m_form;                 // not owned
    ILeftPanel* m_leftPanel = nullptr; // not owned
    bool m_closedAfterRun = false;
    QPointer<TWaitFrame> m_wait;       // owned; a widget, guarded against its parent going first
};
