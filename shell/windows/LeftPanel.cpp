/*
 * Tracks which of the five wizard steps are shown and which one is current, and pushes that state
 * onto the labels it was given. The three show modes switch the three middle steps and the run
 * step, then call refresh. refresh bolds the current step and shows only that step's detail. The
 * current index starts at -1, so no step is bold and setStepDetail does nothing until the first
 * setStep.
 */
#include "shell/windows/LeftPanel.h"

#include <QLabel>

TLeftPanel::TLeftPanel(const std::array<TStep, kStepCount>& steps) : m_steps(steps) { refresh(); }

void TLeftPanel::setMiddleSteps(bool visible)
{
    // Only steps 1 to 3 change here; the caller runs refresh afterwards.
    for (int i = 1; i <= 3; ++i)
        m_steps[std::size_t(i)].visible = visible;
}

void TLeftPanel::showRunOnly()
{
    setMiddleSteps(false);
    m_steps[4].visible = true;
    refresh();
}

void TLeftPanel::showConfigSteps()
{
    setMiddleSteps(true);
    m_steps[4].visible = false;
    refresh();
}

void TLeftPanel::showAllSteps()
{
    setMiddleSteps(true);
    m_steps[4].visible = true;
    refresh();
}

void TLeftPanel::setStep(int index)
{
    // Setting the same index again skips the refresh pass.
    if (index == m_current)
        return;
    m_current = index;
    refresh();
}

void TLeftPanel::setStepDetail(const QString& text)
{
    // While the index is still -1, or out of range, the text is dropped.
    if (m_current < 0 || m_current >= kStepCount)
        return;
    TStep& step = m_steps[std::size_t(m_current)];
    if (step.detail)
        step.detail->setText(QStringLiteral(" ") + text);
    else if (step.title)
        step.title->setText(text);
}

// The labels sit in a vertical layout in step order, so showing and hiding
// them restacks them from the top with the current detail under its title.
void TLeftPanel::refresh()
{
    // Step 0 stays visible in every mode.
    m_steps[0].visible = true;
    for (int i = 0; i < kStepCount; ++i) {
        TStep& step = m_steps[std::size_t(i)];
        if (!step.title)
            continue;
        QFont font = step.title->font();
        font.setBold(i == m_current);
        step.title->setFont(font);
        step.title->setVisible(step.visible);
        if (step.detail) {
            step.detail->setFont(font);
            step.detail->setVisible(step.visible && i == m_current);
        }
    }
}
