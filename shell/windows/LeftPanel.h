#pragma once
// The step panel on the left of the main window: five steps (welcome,
// source, destination, mapping, run), each a title label and an optional
// detail label, in one of three modes, with the current step in bold.

#include <QString>

#include <array>

class QLabel;

class ILeftPanel {
public:
    virtual ~ILeftPanel() = default;
    virtual void showRunOnly() = 0;
    virtual void showConfigSteps() = 0;
    virtual void showAllSteps() = 0;
};

class TLeftPanel : public ILeftPanel {
public:
    struct TStep {
        QLabel* title = nullptr;  // not owned (the main window's)
        QLabel* detail = nullptr; // none for step 0
        bool visible = true;
    };
    static constexpr int kStepCount = 5;

    explicit TLeftPanel(const std::array<TStep, kStepCount>& steps);

    void showRunOnly() override;
    void showConfigSteps() override;
    void showAllSteps() override;
    void setStep(int index);
    int step() const { return m_current; }
    // The current step's detail label gets a blank and the text; step 0,
    // which has none, takes the text as its title.
    void setStepDetail(const QString& text);
    const TStep& stepAt(int index) const { return m_steps.at(std::size_t(index)); }
    void refresh();

private:
    void setMiddleSteps(bool visible);

    std::array<TStep, kStepCount> m_steps;
    int m_current = -1;
};
