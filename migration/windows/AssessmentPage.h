#pragma once
// The wizard's summary page before a migration's progress page: what the run
// will do, found by the assessment (in the page's worker, under the wait
// display), in a grid with what it drops, empties, appends to or changes
// first; "Save report..." writes the HTML report, and Next runs the job even
// when rows will be refused.

#include "migration/Assessment.h"
#include "shell/windows/WizardPages.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;
class IUIFrame;
class ITitled;
class TCopyConvert;

class TAssessment_Frame : public QWidget {
    Q_OBJECT
public:
    explicit TAssessment_Frame(QWidget* parent = nullptr);
    ~TAssessment_Frame() override;

    // Shows the findings (changes first, then what will be refused, then notes).
    void showAssessment(const TAssessment& assessment);
    void retext();

    QLabel* verdict() const { return m_verdict; }
    QTableWidget* grid() const { return m_grid; }
    QPushButton* saveButton() const { return m_save; }

private:
    QLabel* m_verdict;
    QTableWidget* m_grid;
    QPushButton* m_save;
    const TAssessment* m_shown = nullptr; // not owned: the module's
};

class TAssessment_Module : public TFrameModule {
    Q_OBJECT
public:
    explicit TAssessment_Module(TCopyConvert& job); // not owned
    void load(TFrameModuleUIFrame* page) override;  // the page's worker
    void show(TFrameModuleUIFrame* page) override;
    // Asks for a file (through the modal seam) and writes the report there.
    void saveReport();
    // Shows a given assessment without asking the servers (pictures, tests).
    void setAssessment(TAssessment assessment);
    const TAssessment& assessment() const { return m_assessment; }
    TAssessment_Frame* assessmentFrame() const;

private:
    TCopyConvert& m_job;
    TAssessment m_assessment;
    bool m_given = false; // set by setAssessment: the servers are not asked
};

// The page around a job; the caller owns it.
std::unique_ptr<IUIFrame> makeAssessmentPage(TCopyConvert& job, ITitled* owner);
// Installs makeAssessmentPage as the job's summary page maker.
void registerAssessmentPage();
