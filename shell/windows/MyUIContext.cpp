/*
 * Forwards the wizard context's navigation, button, message and close calls to the main window. It
 * also owns a wait frame that is placed over the window's page area. closeWithoutAsking notes
 * whether a stop was already pending, then requests one, so the window closes without its
 * question.
 */
#include "shell/windows/MyUIContext.h"

#include "foundation/ModalSeam.h"
#include "shell/StopFlag.h"
#include "shell/windows/MainForm.h"
#include "shell/windows/WaitFrame.h"

// The wait frame is a child of the page area and is deleted explicitly here.
TMyUIContext::TMyUIContext(TMainForm* form) : m_form(form), m_wait(new TWaitFrame(form->pageArea())) {}

TMyUIContext::~TMyUIContext()
{
    // The QPointer is null if the page area deleted the frame first.
    if (m_wait)
        m_wait->hide();
    delete m_wait.data();
}

TWaitFrame* TMyUIContext::waitFrame() const { return m_wait.data(); }

void TMyUIContext::goNext(int steps) { m_form->next(steps); }
void TMyUIContext::goPrior(int steps) { m_form->prior(steps); }

void TMyUIContext::reportMessage(const QString& text)
{
    // Action 3 marks a reported message; getLastAction reads it back from the form.
    m_form->setLastAction(3);
    showMessage(text);
}

void TMyUIContext::showMessage(const QString& text) { modalSeam().showMessage(text, QStringLiteral("Varnoke")); }

int TMyUIContext::getLastAction() const { return m_form->lastAction(); }

void TMyUIContext::showWait(const QString& text)
{
    if (m_wait)
        m_wait->showOver(text, m_form->pageArea());
}

void TMyUIContext::hideWait()
{
    if (m_wait)
        m_wait->postHide();
}

void TMyUIContext::refreshButtons() { m_form->refreshButtons(); }
void TMyUIContext::disableButtons() { m_form->disableButtons(); }
void TMyUIContext::restoreButtons() { m_form->restoreButtons(); }
QWidget* TMyUIContext::getCornerImage() const { return m_form->cornerImage(); }

void TMyUIContext::closeWithoutAsking()
{
    // True only when no stop had been requested before this call.
    m_closedAfterRun = !stopRequested();
    requestStop();
    m_form->close();
}

void TMyUIContext::finishWizard() { m_form->finish(); }
void TMyUIContext::cancelWizard() { m_form->cancel(); }
