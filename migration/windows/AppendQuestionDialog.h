#pragma once
// The question before a run that would append rows to destination tables
// that already hold some: the tables with their rows (and whether a key
// keeps rows copied again out), and three answers: append, empty them
// first, or cancel the run. Shown through the modal seam.

#include "migration/ExecuteConvert.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TAppendQuestion_Form : public QDialog {
    Q_OBJECT
public:
    // Result codes of the three buttons; Escape and closing cancel.
    enum { kCancel = 0, kAppend = 1, kEmptyFirst = 2 };

    explicit TAppendQuestion_Form(const std::vector<THeldRows>& tables, QWidget* parent = nullptr);
    ~TAppendQuestion_Form() override;

    void localize();
    QPlainTextEdit* tablesMemo() const { return m_tables; }
    QPushButton* appendButton() const { return m_append; }
    QPushButton* emptyButton() const { return m_empty; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    std::vector<THeldRows> m_held;
    QLabel* m_question;
    QPlainTextEdit* m_tables;
    QPushButton* m_append;
    QPushButton* m_empty;
    QPushButton* m_cancel;
};

// Asks through the modal seam; the answer of the button pressed.
TAppendAnswer askAppendQuestion(const std::vector<THeldRows>& tables);
