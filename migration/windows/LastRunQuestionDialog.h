#pragma once
// The questions about a job's last run before the wizard runs it again:
// resume the last run, which did not finish, or start anew; go on with a run
// that appends to the tables of a completed run, or cancel it. Shown through
// the modal seam.

#include <QDialog>

class QLabel;
class QPushButton;

class TLastRunQuestion_Form : public QDialog {
    Q_OBJECT
public:
    enum TKind { Resume, Rerun };
    // Result codes: Escape and closing give kNo (start anew, or cancel the run).
    enum { kNo = 0, kYes = 1 };

    // text: what the ledger says about the last run.
    TLastRunQuestion_Form(TKind kind, const QString& text, QWidget* parent = nullptr);
    ~TLastRunQuestion_Form() override;

    void localize();
    TKind kind() const { return m_kind; }
    QLabel* textLabel() const { return m_text; }
    QPushButton* yesButton() const { return m_yes; }
    QPushButton* noButton() const { return m_no; }

private:
    TKind m_kind;
    QString m_said;
    QLabel* m_text;
    QLabel* m_question;
    QPushButton* m_yes;
    QPushButton* m_no;
};

// Ask through the modal seam; true for the Yes button (resume, go on).
bool askResumeLastRun(const QString& question);
bool askRerunCompleted(const QString& warning);
