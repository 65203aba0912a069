#pragma once
// The ledger of a job's runs: a table in the destination server with one row
// per chunk of a run (job, run, entry and part, range, state, rows committed,
// errors recorded, the last committed key, start and end). A chunk's row is
// written in the same transaction as each batch of its rows, so that it says
// what the destination holds; a later run resumes from it. It holds no
// connection settings and no password.

#include "dbaccess/TableEngine.h"
#include "migration/RunPlan.h"
#include "shell/IImportTable.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DbParamList;
class DbQuery;
class TDBConnection;
class TStringList;

namespace ledger {
inline const QString kPending = QStringLiteral("pending");
inline const QString kRunning = QStringLiteral("running");
inline const QString kDone = QStringLiteral("done");
inline const QString kFailed = QStringLiteral("failed");
} // namespace ledger

// A chunk's row as stored.
struct TLedgerRow {
    int entry = -1;
    int part = 0;
    QString state = ledger::kPending;
    qint64 rowsCommitted = 0;
    qint64 errorsRecorded = 0; // the chunk's errors at its last commit
    qint64 runErrors = 0;      // the run's errors at that commit; -1 when several workers recorded them
    std::optional<qint64> lastKey; // of the rows read in key order, up to which every row is written or refused
    QString keyColumn;
    int tableReset = 0; // 1: the run emptied (or dropped) the chunk's table, 2: it created it
    // A part of a table split by key: key >= rangeLow and key < rangeHigh (<= for the entry's last part).
    std::optional<qint64> rangeLow;
    std::optional<qint64> rangeHigh;
    // Of a plan shared by worker processes: who holds (or last held) the
    // chunk, where its work folder is, and whether its lease ran out.
    QString worker;
    QString workerFolder;
    bool leaseExpired = false;
    QStringList formerFolders; // of workers whose lease on it ran out
    // Rows a later holder read again: in the folder of the worker that lost
    // the chunk, its records of the chunk's rows after the key (every one
    // without a key) no longer count.
    struct TSuperseded {
        QString folder;
        std::optional<qint64> after;
    };
    std::vector<TSuperseded> superseded;
    QString source; // the chunk's source table
    bool ofPlan = false; // a chunk of a plan shared by workers, not of a run of its own
    std::optional<qint64> rowsEstimated; // the plan's estimate of the chunk's rows
};

// One destination table of a run as the ledger has it, for --status.
struct TLedgerTableStatus {
    QString destination;
    int done = 0;
    int running = 0;
    int pending = 0;
    int failed = 0;
    qint64 rows = 0;
    qint64 errors = 0;
    QStringList workers;
    double seconds = 0; // from its first start to its last commit or end
    bool complete() const { return running == 0 && pending == 0 && failed == 0; }
};

// One run of the job as the ledger has it.
struct TLedgerRunRecord {
    QString runId;
    QString workFolder;
    std::vector<TLedgerRow> rows;
    bool finished() const;
    TLedgerRow* find(int entry, int part);
    const TLedgerRow* find(int entry, int part) const;
    // Whether several workers copied the run (their errors interleave).
    bool ofWorkers() const;
    // Whether --plan wrote it, for worker processes (not a run of the job's own).
    bool isPlan() const;
};


class TRunLedger {
public:
    static const QString kTableName; // in the ledger's database

    // connection: the destination (not owned); the ledger's statements run on it.
    TRunLedger(TDBConnection& connection, const QString& database, const QString& jobGuid);
    ~TRunLedger();
    TRunLedger(const TRunLedger&) = delete;
    TRunLedger& operator=(const TRunLedger&) = delete;

    // Creates the database and the table when missing; false with the server's reason.
    bool open(QString& why);
    QString tableForm() const;
    // The job's latest run; none when the job has no run in the ledger. Raises.
    std::optional<TLedgerRunRecord> latestRun();
    // A new run: one pending row per chunk. Raises.
    void beginRun(const QString& runId, const QString& workFolder, const TRunPlan& plan);
    // Goes on with the rows of an earlier run.
    void continueRun(const QString& runId) { m_runId = runId; }
    // Removes the rows of the run begun here, which copied nothing (cancelled
    // before any row moved): the ledger then names no run to resume. Raises.
    void forgetRun();
    const QString& runId() const { return m_runId; }

    // A plan shared by worker processes: its rows, begun under a lock of the
    // server, so that of two plans of one job at once one wins. False with
    // why when the job has an unfinished run already. Raises.
    bool beginPlan(const QString& runId, const QString& workFolder, const TRunPlan& plan, QString& why);
    // The worker's name and its lease in seconds: each commit renews the
    // lease, and fails when another worker took the chunk over.
    void setWorker(const QString& worker, int leaseSeconds);
    // Claims also chunks that failed before this worker's first claim: one
    // failed again since is not claimed again by it.
    void setRetryFailed(bool retry) { m_retryFailed = retry; }
    // Takes one pending chunk of the run, or one whose lease ran out, for this
    // worker (its folder named in the row): a transaction that locks the row
    // and skips those other workers are claiming. None when nothing is left
    // to claim. The row as it stood before the claim. rereads: whether this
    // worker reads the rows after the row's last key again; then the former
    // holder's records of them are noted superseded in the same transaction.
    // Raises.
    std::optional<TLedgerRow> claimChunk(const QString& workFolder,
                                         const std::function<bool(const TLedgerRow&)>& rereads = {});
    // This worker's chunk, stopped: its lease ends now, so that another
    // worker claims it and goes on after its last key. Raises.
    void releaseChunk(int entry, int part);
    // Chunks of the run some worker holds now. Raises.
    int chunksRunning();
    // Whether the server skips locked rows (MariaDB 10.6, MySQL 8.0); an older
    // one serialises the claims under a named lock instead.
    bool skipsLockedRows();
    // Overrides the version check: a server whose version text misleads, and tests of the older way.
    void setSkipsLockedRows(bool skips) { m_skipsLocked = skips; }
    // The run's chunks as they stand now. Raises.
    std::vector<TLedgerRow> rowsOf(const QString& runId);
    // Per destination table, in entry order. Raises.
    std::vector<TLedgerTableStatus> status(const QString& runId);

    // Raises.
    void startChunk(const TLedgerRow& row);
    // The chunk's row after a commit; runs inside the destination's open
    // transaction, so that it commits with the rows; with withCommit (not
    // owned) the update is left there to go in the commit's round trip. Raises.
    void recordCommit(const TLedgerRow& row, TCommitStatement* withCommit = nullptr);
    void endChunk(const TLedgerRow& row); // state, counts and end; raises
    // A chunk that failed keeps the counts its last commit wrote: only its
    // state and end change. Raises.
    void failChunk(int entry, int part);
    // What the plan's setup did to an entry's table, in each of its chunks' rows. Raises.
    void noteTableReset(int entry, int reset);

private:
    QString updateStatement(const QString& extra) const;
    void bindRow(DbParamList& params, const TLedgerRow& row) const;
    void updateRow(const TLedgerRow& row, const QString& extra);
    // The statement's job, run, entry and part bound (and this worker, when it names one).
    DbParamList chunkParams(const QString& sql, int entry, int part) const;
    QString serverLockName(const QString& purpose) const;
    bool takeServerLock(const QString& name, int seconds);
    void releaseServerLock(const QString& name);

    TDBConnection& m_connection;
    QString m_database;
    QString m_jobGuid;
    QString m_runId;
    // The update of every commit, prepared once (again after a reconnect).
    std::unique_ptr<DbQuery> m_commitUpdate;
    TCommitStatement m_commitStatement; // the same update, to go with the commit
    QString m_worker;     // blank: not a worker of a shared plan
    int m_leaseSeconds = 0;
    std::optional<bool> m_skipsLocked;
    bool m_retryFailed = false;
    QString m_retrySince; // the server's time at the first claim
};

// A text of the string tables' section of plans shared by workers, in the
// current language, formatted with the arguments.
QString sharedPlanText(const QString& key, const QVariantList& args = {});
