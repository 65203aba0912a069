#pragma once
// A run's progress in rows: per table (an entry of the job's table list) its
// state, rows committed of its estimate, errors and rate; overall the rows
// committed of the total, the rate, the time elapsed and the time left.
// Fed by the engine's threads, read by the displays (a timer of the progress
// page, the terminal line). Rows and errors are atomic counters: feeding them
// takes no lock and allocates nothing, so it may happen at every commit;
// a table's start and end and the run's start and end take the lock.

#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class TRunProgress {
public:
    enum class TState { Waiting, Copying, Done, Failed, Stopped }; // Stopped: cut short by a stop

    struct TTableFigures {
        QString name;
        TState state = TState::Waiting;
        qint64 rowsDone = 0;
        qint64 rowsTotal = -1; // the estimate (never below rowsDone); negative, unknown
        qint64 errors = 0;
        double rowsPerSecond = 0;
    };

    struct TFigures {
        std::vector<TTableFigures> tables;
        qint64 rowsDone = 0;
        qint64 rowsTotal = -1; // known when every table not yet finished has an estimate
        qint64 errors = 0;     // every error of the run, also those of no table
        double rowsPerSecond = 0; // over the last seconds while running; the average after the end
        double elapsedSeconds = 0;
        double secondsLeft = -1; // negative, unknown
        bool started = false;    // a run began since the last clear
        bool running = false;
        bool stopped = false; // ended by a stop request
        bool resumable = false; // the run keeps a ledger: a stopped run can be resumed
        QString jobFile;
        int percent() const; // of rowsTotal; -1 when the total is unknown or zero
    };

    // Seconds of a monotonic clock; tests give their own.
    using TClock = double (*)();
    explicit TRunProgress(TClock clock = nullptr);
    // None restores the monotonic clock.
    void setClock(TClock clock);
    ~TRunProgress();
    TRunProgress(const TRunProgress&) = delete;
    TRunProgress& operator=(const TRunProgress&) = delete;

    // A new run of these entries, all waiting with unknown estimates.
    void beginRun(const QStringList& tables, const QString& jobFile);
    void endRun(bool stopped);
    // Whether the run keeps a ledger, so that a stopped run can be resumed. Any time.
    void setResumable(bool resumable);
    // Forgets the run (the figures say nothing was started).
    void clear();

    // The entry's estimate of rows; negative, unknown. Any time.
    void setEstimate(int table, qint64 rows);
    // How many parts (chunks) the entry is copied in; it is done when each
    // part ended. One unless said otherwise.
    void setParts(int table, int parts);
    void beginTable(int table);
    // One part ended; failed marks the entry failed, stopped cut short by a
    // stop request (failed wins).
    void endTable(int table, bool failed, bool stopped = false);

    // Rows committed, errors recorded: lock-free. Out-of-range entries count
    // only in the run's figures (errors) or not at all (rows).
    void addRows(int table, qint64 rows);
    void addErrors(int table, qint64 errors);

    TFigures figures() const;

private:
    struct TTable {
        QString name;
        TState state = TState::Waiting;
        int partsLeft = 1;
        bool failed = false;
        bool stopped = false;
        double started = -1;
        double ended = -1;
        std::atomic<qint64> estimate{-1};
        std::atomic<qint64> rows{0};
        std::atomic<qint64> errors{0};
    };
    struct TSample {
        double at;
        qint64 rows;
    };
    TTable* tableAt(int table) const;
    double now() const;

    TClock m_clock;
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<TTable>> m_tables; // replaced only by beginRun and clear
    std::atomic<qint64> m_runErrors{0};            // errors of no table
    bool m_started = false;
    bool m_running = false;
    bool m_stopped = false;
    double m_begun = 0;
    double m_ended = 0;
    bool m_resumable = false;
    QString m_jobFile;
    mutable std::deque<TSample> m_samples; // the rows done over the last seconds, for the rate
};

// The run of this process.
TRunProgress& runProgress();

// "1,234,567" style figures of the current language's locale, "1h 02m 03s"
// style durations; shared by the progress page and the terminal line.
QString rowsText(qint64 rows);
QString durationText(double seconds);
