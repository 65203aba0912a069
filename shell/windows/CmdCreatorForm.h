#pragma once
// The command-file generator: writes "Varnoke<N>.sh" in the data folder, a
// shell script that starts the program with the chosen switches.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TRadioGroup;

class TForm_CmdCreator : public QDialog {
    Q_OBJECT
public:
    explicit TForm_CmdCreator(QWidget* parent = nullptr);
    // Checks, writes the file and closes; the name of the file, or empty when
    // a check kept the dialog open.
    QString generate();
    QString lastFile() const { return m_lastFile; }

    QLineEdit* configEdit() const { return m_configEdit; }
    QLineEdit* dumpEdit() const { return m_dumpEdit; }
    TRadioGroup* operation() const { return m_operation; }
    QCheckBox* runNow() const { return m_runNow; }

private:
    void chooseFile(QLineEdit* edit, const QString& kind, const QString& extension);
    QString initialFolder() const;

    QLineEdit* m_configEdit;
    QLineEdit* m_dumpEdit;
    TRadioGroup* m_operation;
    QCheckBox* m_runNow;
    QString m_lastFile;
};

// Operation "cmdcreater".
void runCmdCreator();
