#pragma once
// The welcome page: introduction, configuration file and dump package, the
// operation; its Next checks the files and has the main window build the
// job's pages. Started with "/run" it presses Next by itself once.

#include "shell/RunParam.h"

#include <QEvent>
#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TMainForm;
class TRadioGroup;

// What the page says of a chosen job file: the lines it can tell at once
// (raises when the job cannot be read); a later line (its last run) comes
// through `later`, called from the UI thread's event loop, never before the
// describer has returned.
using TJobDescriber = std::function<QString(const QString& configFile, std::function<void(const QString&)> later)>;

class TWelcome_Frame : public QWidget {
    Q_OBJECT
    Q_PROPERTY(void* frameOnwerObject READ ownerObject WRITE setOwnerObject)
    Q_PROPERTY(void* frameOnwerUIFrame READ ownerPage WRITE setOwnerPage)
    Q_PROPERTY(QObject* frameOwnerObject READ ownerForm WRITE setOwnerForm)
public:
    static constexpr QEvent::Type kAutoNextEvent = QEvent::Type(QEvent::User + 2105);

    explicit TWelcome_Frame(QWidget* parent = nullptr);
    ~TWelcome_Frame() override;

    // The main window, untyped (as the older property hands it over) and typed.
    void* ownerObject() const { return m_form; }
    void setOwnerObject(void* form);
    QObject* ownerForm() const;
    void setOwnerForm(QObject* form);
    void* ownerPage() const { return m_page; }
    void setOwnerPage(void* page) { m_page = page; }

    void enterPage();
    void refresh();
    bool nextCheck();
    bool checkFiles();
    void updateVisibility();
    // The line on what Next does, the chosen job's description and the recent jobs.
    void describeChoice();

    // Installed by the layer that reads jobs; without one the page describes no job.
    static void setJobDescriber(TJobDescriber describer);

    TRadioGroup* operation() const { return m_operation; }
    QLineEdit* configEdit() const { return m_configEdit; }
    QLineEdit* dumpEdit() const { return m_dumpEdit; }
    QPushButton* configButton() const { return m_configButton; }
    QPushButton* dumpButton() const { return m_dumpButton; }
    QLabel* nextActionLabel() const { return m_nextAction; }
    QLabel* descriptionLabel() const { return m_description; }
    QGroupBox* recentJobsBox() const { return m_recentBox; }
    const TRunParam& ownParams() const { return m_params; }

protected:
    bool event(QEvent* event) override;

private:
    void reportOnce(const QString& text);
    void chooseConfigFile();
    void chooseDumpFile();
    QString initialFolder() const;
    void describeJob(bool force);
    void fillRecentJobs();

    TRunParam m_params;
    bool m_firstEntry = true;
    bool m_showMessages = true;
    TMainForm* m_form = nullptr; // not owned
    void* m_page = nullptr;      // the welcome page, not owned
    QLabel* m_corner;
    QLabel* m_label1;
    QLabel* m_label2;
    QLabel* m_label3;
    QPushButton* m_configButton;
    QPushButton* m_dumpButton;
    QLineEdit* m_configEdit;
    QLineEdit* m_dumpEdit;
    TRadioGroup* m_operation;
    QLabel* m_nextAction;
    QLabel* m_description;
    QGroupBox* m_recentBox;
    QString m_describedFile;
    int m_describeRound = 0; // a late line of an earlier round is dropped
};
