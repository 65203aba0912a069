#pragma once
// The main window: the step panel on the left, the current page on the
// right, Back / Next / Finish-or-Cancel below. It owns the wizard context,
// the step panel and the current job, builds the pages of an operation and
// asks before closing (naming changes to an edited job that were not saved).

#include <QWidget>

#include <memory>

class IDBConvert;
class QComboBox;
class QLabel;
class QPushButton;
class TEventUIFrame;
class TLeftPanel;
class TMyUIContext;
class TStepPanelWidget;
class TWelcome_Frame;

class TMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    void goTo(int index);
    void next(int steps = 1);
    void prior(int steps = 1);
    void finish();
    void cancel();
    void refreshButtons();
    void disableButtons();
    void restoreButtons();
    // Builds the job and the pages of an operation; raises what loading raises.
    void startOperation(int operation, const QString& configFile, const QString& dumpFile);
    void refreshCaptions();
    // The job being edited differs from what was loaded or last saved.
    bool hasUnsavedChanges() const;

    int lastAction() const { return m_lastAction; }
    void setLastAction(int action) { m_lastAction = action; }
    QWidget* pageArea() const { return m_pageArea; }
    QWidget* cornerImage() const;
    TMyUIContext* context() const { return m_context.get(); }
    TLeftPanel* leftPanel() const { return m_leftPanel.get(); }
    IDBConvert* currentJob() const { return m_job.get(); }
    TEventUIFrame* welcomePage() const { return m_welcomePage; }
    TWelcome_Frame* welcomeFrame() const { return m_welcomeFrame; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* lastButton() const { return m_last; }
    QComboBox* languageSelector() const { return m_language; }

    // A configuration file named on the command line that could not be loaded
    // (until a later Next loads one): the program then ends with status 2.
    bool commandLineFileFailed = false;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* makeStepLabel(const char* name, QWidget* parent);
    void buildConfigPages();
    void buildRunPages(int operation, const QString& dumpFile);
    void onLanguageChosen(int index);

    int m_lastAction = 0;
    bool m_editing = false;     // the job's pages edit it (operation modify)
    bool m_escapeTaken = false; // the last Escape belonged to a popup or dialog
    bool m_shown = false;
    int m_entering = 0;        // a page's entry (a run happens inside it) is under way
    bool m_closeAsked = false; // the close question of a page at work is open
    QWidget* m_stepArea;
    QWidget* m_pageArea;
    QLabel* m_corner;
    QPushButton* m_back;
    QPushButton* m_next;
    QPushButton* m_last;
    QComboBox* m_language;
    bool m_savedEnabled[3] = {true, true, true};
    TWelcome_Frame* m_welcomeFrame = nullptr; // owned by its page
    TEventUIFrame* m_welcomePage = nullptr;   // owned by the wizard's list
    std::unique_ptr<TLeftPanel> m_leftPanel;
    std::unique_ptr<TMyUIContext> m_context;
    std::unique_ptr<IDBConvert> m_job;
};
