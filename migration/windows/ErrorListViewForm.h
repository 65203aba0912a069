#pragma once
// The error list viewer: the errors of one run, one error list file at a
// time, the tables with errors and each table's errors, an error's message,
// statement, kind, code and failed row; with a loaded job, the row can be
// run again, its statement edited and run, and its values checked against
// the destination table.

#include "migration/ErrorRetry.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class IDBConnection;
class IDBConvert;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTableView;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;
class TErrGroup;
class TErrInfo;
class TErrInfoList;
class TErrorGridFilter;
class TErrorGridModel;
class TErrorRecordEditors;
class TRunManifest;
class TSharedSources;

class TErrorListView_Form : public QDialog {
    Q_OBJECT
public:
    // list: not owned, outlives the window; job: not owned, may be none (the
    // user may load one then).
    TErrorListView_Form(TErrInfoList* list, IDBConvert* job, QWidget* parent = nullptr);
    ~TErrorListView_Form() override;

    void localize();
    void refresh();

    // File navigation, drill-down and the tools, as the buttons run them.
    void firstFile();
    void priorFile();
    void nextFile();
    void lastFile();
    void openSelected(); // a table: its errors; an error: shows it
    void leaveTable();
    void loadConfiguration();
    void reexecute();
    void runSql();
    void checkFields();

    // The grid of every error of the run.
    QTableView* grid() const { return m_gridView; }
    TErrorGridModel& gridModel() const { return *m_grid; }
    TErrorGridFilter& gridFilter() const { return *m_filter; }
    // Chooses the table filter's entry of a table (blank: every table).
    void filterTable(const QString& name);
    // Runs the errors selected in the grid (those still waiting) or every
    // waiting insert error of the table chosen in the filter again, on a
    // thread of its own, with progress; the states follow at the end.
    void reexecuteSelected();
    void reexecuteTable();
    bool reexecuting() const { return m_retryThread.joinable(); }

    QListWidget* listBox() const { return m_listBox; }
    TErrorRecordEditors& editors() const { return *m_editors; }
    const TErrInfo* shownError() const { return m_error; }
    bool hasJob() const { return job() != nullptr; }

protected:
    // Return in the grid opens the error, in a filter goes to the grid: it
    // never reaches the window's default button (Close).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IDBConvert* job() const;
    void navigate(const std::function<void()>& move);
    void buildGrid(QWidget* box);
    void localizeGrid();
    void gridFilesRead();
    void readGridSlice();
    void fillTableFilter();
    void updateGridCount();
    void showGridRow(const QModelIndex& index);
    QString groupItemText(const TErrGroup* group) const;
    int runCountOf(const TErrGroup* group) const;
    void startRetry(const TRetryChoice& choice, int skipped);
    void pollRetry();
    // Joins the retry and keeps the states of the rows that arrived; report: say what happened.
    void finishRetry(bool report);
    void showSelected();
    void showError(TErrInfo* error, int number);
    void showGroup(TErrGroup* group);
    // error: the one shown, whose own table it is where entries share the group.
    void fillTableInfo(const TErrGroup* group, const TErrInfo* error = nullptr, int number = 0);
    void updateTools();
    void clearErrorKind();
    // The shown error's new state, kept in the states file.
    void keepState(int state);
    // The destination table of the group as the run created it; where several
    // entries of the job read its source, the tables of them all.
    QString createdTable(const TErrGroup* group) const;
    // The table the error's row goes into: its own entry's where entries
    // share the group, else the group's.
    QString errorTable(const TErrInfo& error, int number) const;
    // The group's one table, as the run created it.
    QString groupTable(const TErrGroup& group) const;
    // The job's entries by source, for the job shown now; none without a job.
    const TSharedSources* sharing() const;
    QString text(const QString& key) const;
    // The destination of the job, connected once; raises with the reason.
    IDBConnection& destination();
    QString runOnDestination(const QString& statement, bool bindRecord);

    TErrInfoList* m_list; // not owned
    IDBConvert* m_givenJob; // not owned
    std::unique_ptr<IDBConvert> m_ownJob;
    std::unique_ptr<IDBConnection> m_destination;
    std::unique_ptr<TRunManifest> m_manifest; // none for a folder without one
    mutable std::unique_ptr<TSharedSources> m_sharing; // of job(); dropped when another is loaded
    std::unique_ptr<TErrorRecordEditors> m_editors;
    TErrInfo* m_error = nullptr; // not owned
    int m_errorNumber = 0;
    bool m_drilled = false;
    QString m_table;

    QLabel* m_fileInfo;
    QLabel* m_errorCount;
    QListWidget* m_listBox;
    QToolButton* m_up;
    QToolButton* m_open;
    QTabWidget* m_pages;
    QWidget* m_tablePage;
    QWidget* m_errorPage;
    QLabel* m_groupName;
    QLabel* m_groupErrors;
    QLabel* m_destName;
    QPlainTextEdit* m_mapping;
    QPlainTextEdit* m_metadata;
    QPlainTextEdit* m_message;
    QWidget* m_kindPanel;
    QLabel* m_kind;
    QLabel* m_code;
    QPlainTextEdit* m_sql;
    QToolButton* m_reexecute;
    QToolButton* m_runSql;
    QToolButton* m_checkField;
    QLabel* m_state;
    QPushButton* m_config;

    std::unique_ptr<TErrorGridModel> m_grid;
    std::unique_ptr<TErrorGridFilter> m_filter;
    QTimer m_gridTimer;
    QTableView* m_gridView;
    QComboBox* m_tableFilter;
    QLineEdit* m_textFilter;
    QComboBox* m_stateFilter;
    QLabel* m_gridCount;
    QLabel* m_gridNotes;
    QPushButton* m_retrySelected;
    QPushButton* m_retryTable;
    QProgressBar* m_retryProgress;
    QPushButton* m_retryStop;

    // The retry's thread and what it shares with the window.
    std::thread m_retryThread;
    QTimer m_retryPoll;
    std::atomic<bool> m_retryCancel{false};
    std::atomic<bool> m_retryFinished{false};
    std::atomic<int> m_retryPhase{0};
    std::atomic<int> m_retryDone{0};
    std::atomic<int> m_retryTotal{0};
    int m_retrySkipped = 0;
    std::mutex m_retryLock; // guards the three below
    std::vector<TRetryResult> m_retryResults;
    QStringList m_retryNotes;
    QString m_retryFailure;
};

// The viewer over a run's errors, modal through the seam; the time suffix of
// table names is off while it is open.
void showErrorList(TErrInfoList* list, IDBConvert* job);
