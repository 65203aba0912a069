#pragma once
// The statement of an error in an editor: "Run SQL" runs what the user made
// of it against the destination, Apply keeps that it ran.

#include <QDialog>

#include <functional>

class QPushButton;
class QTextEdit;
class QToolButton;

class TFrom_EditSQLAndRun : public QDialog {
    Q_OBJECT
public:
    // run executes a statement and gives the failure's text, or blank when it ran.
    TFrom_EditSQLAndRun(const QString& statement, std::function<QString(const QString&)> run,
                        QWidget* parent = nullptr);
    ~TFrom_EditSQLAndRun() override;
    void localize();

    QTextEdit* editor() const { return m_editor; }
    QToolButton* runButton() const { return m_run; }
    QPushButton* applyButton() const { return m_apply; }
    // Runs the editor's statement and says how it went; Apply is enabled once one ran.
    void runStatement();

private:
    std::function<QString(const QString&)> m_runner;
    QTextEdit* m_editor;
    QToolButton* m_run;
    QPushButton* m_apply;
};
