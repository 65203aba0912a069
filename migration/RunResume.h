#pragma once
// What a run does with its ledger: opens it (or says why the run goes on
// without one), lists the run's chunks, decides for a resumed run what each
// entry does, and keeps each chunk's row in step with the commits of its
// rows: the commit hook writes the row inside the transaction, with the key
// up to which every row read in key order is written or refused.

#include "migration/ChunkLedger.h"
#include "migration/RunLedger.h"
#include "shell/IDBConnection.h"
#include "shell/IImportTable.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TAbsDBDumpData;
class TDBConnection;
class TErrTrack;
class TStringList;

// The job's and the run's wish: continue the last unfinished run (quenlor-run --resume).
void setResumeRequested(bool resume);
bool resumeRequested();

// A step of a plan that several worker processes share through the ledger:
// --plan sets the tables up and writes the plan, --work claims and copies
// its chunks, --finish makes the indexes once every chunk is done.
struct TSharedStep {
    enum TKind { None, Plan, Work, Finish };
    TKind kind = None;
    QString planId;       // blank: the job's latest plan
    QString worker;       // this process's name in the ledger; each thread adds its number
    int leaseSeconds = 300;
    bool retryFailed = false; // --work claims failed chunks too
};
void setSharedStep(const TSharedStep& step);
const TSharedStep& sharedStep();

// Marks superseded, in the folders found on this machine of workers that lost
// a chunk of a shared plan (rows: the plan's ledger rows), their records of
// the rows a later holder read again. A folder the chunk's holder writes into
// now (its own process took the chunk back) is left: a row then counts twice
// rather than not at all. Returns the records marked now; a folder that
// cannot be read or its states not written is named in problems. Each later
// --work and --finish sweeps again, so a mark lost to another process's
// sweep of the same folder at the same moment is made then.
int supersedeTakenOverRecords(const std::vector<TLedgerRow>& rows, QStringList& problems);

// What one entry of the job does in this run.
struct TEntryStart {
    enum TAction { Copy, Skip, Leave };
    TAction action = Copy;
    TKeyOrder order;                        // read in key order; after a key when it continues
    std::optional<TImportTableOptions> options; // instead of the job's: emptied, or continued into
    QString note;                           // for the log and the window
};

// What one chunk of a run on workers does, decided before they start.
struct TChunkStart {
    TEntryStart::TAction action = TEntryStart::Copy;
    // The key the chunk's rows are read in the order of, and after which
    // key it goes on; blank column: the worker looks for one.
    TKeyOrder order;
    // For the chunk that sets its table up, instead of the job's.
    std::optional<TImportTableOptions> options;
    TLedgerRow row; // the ledger row the chunk begins from
    QString note;   // for the log, before any row moves
};

// The single whole-number key column of a source table among the columns
// read (its primary key, else a unique index over a NOT NULL column); blank
// when it has none. Asks the source's dictionary.
QString singleNumericKey(IDBConnection& source, const QString& table, const QStringList& fields);

// The warning for a run of a job whose last run completed, when the run
// neither drops nor empties its tables; blank when there is none.
QString rerunOfCompletedText(const QString& runId, const QStringList& tables);
// For the wizard before it starts a run: looks the job up in the ledger of
// the destination (the connection not owned). Blank when there is nothing to
// warn about or the ledger cannot be read.
QString completedRerunWarning(TDBConnection& destination, const QString& database, const QString& jobGuid,
                              const QStringList& appendedTables);

// For the wizard when it opens a job: the question whether to resume the
// job's last run, when that run did not finish (destination not owned);
// blank when there is none or the ledger cannot be read. A yes is
// setResumeRequested(true) before the run.
QString unfinishedRunQuestion(TDBConnection& destination, const QString& database, const QString& jobGuid);

class TRunResume {
public:
    static constexpr int kTableKept = 0;
    static constexpr int kTableEmptied = 1;
    static constexpr int kTableCreated = 2;

    // None owned; each outlives this.
    TRunResume(TDBConnection& destination, IDBConnection& source, TErrTrack& tracker);
    ~TRunResume();

    // Opens the ledger in database and starts the run's rows (a row per chunk
    // of the plan), or finds the job's last unfinished run when resume is asked. False when the run
    // must stop (resume asked and not possible). Every line for the log in
    // lines; warning set when one of them is a warning.
    bool start(const QString& database, const QString& jobGuid, const TRunPlan& plan, bool resume,
               bool timeSuffix, bool dropsOrEmpties, const QString& workFolder, QStringList& lines,
               bool& warning);
    bool available() const { return m_ledger != nullptr; }
    bool resuming() const { return m_resumed.has_value(); }
    QString resumedFolder() const { return m_resumed ? m_resumed->workFolder : QString(); }
    // The run's errors at the last commit of the resumed run.
    qint64 resumedRunErrors() const;
    // Why there is no ledger; blank when there is one.
    const QString& unavailableReason() const { return m_unavailable; }
    // Entries left for the user: "cannot resume exactly".
    const QStringList& leftEntries() const { return m_left; }
    // The errors of the resumed run whose rows this run reads again: those
    // recorded after its last ledger write (found: the errors its files hold)
    // and those of each entry copied again from its start. Ranges of numbers.
    std::vector<std::pair<int, int>> supersededErrors(int found) const;

    // The chunks of a run on workers: the resumed run's ranges replace the
    // plan's entry (the table is not cut again).
    void resumedPlan(TRunPlan& plan);
    // What each chunk of the plan does (one per chunk, in plan order); an
    // entry left for the user is named among leftEntries().
    std::vector<TChunkStart> chunkStarts(const TRunPlan& plan);
    // The errors in folder of the resumed run whose rows this run reads
    // again, chosen by chunk: every error of an entry copied from its start,
    // and of a chunk that goes on, those whose key lies beyond its last key
    // within its range (and index errors of its unfinished table). Raises
    // when the files cannot be read. found: the errors the folder holds, as
    // the resumed run numbers on from them.
    std::vector<int> supersededChunkErrors(TAbsDBDumpData* folder, const TRunPlan& plan, int found) const;
    // The resumed run was copied by several workers: its errors interleave.
    bool resumedOnWorkers() const { return m_resumed && m_resumed->ofWorkers(); }
    // The ledger of this run on another destination connection (a worker's, not owned).
    // A worker of a shared plan names itself (worker) and holds its chunks on a lease.
    std::unique_ptr<TRunLedger> ledgerOn(TDBConnection& connection, const QString& worker = QString()) const;
    // What a chunk claimed by a worker of a shared plan does: the plan set
    // its table up, so no chunk drops, empties or creates it; claimed: its
    // row before the claim, from the worker whose lease ran out when it had one.
    TChunkStart claimedStart(const TLedgerRow& claimed, const TPlanChunk& chunk) const;
    // The chunks of the shared plan not done, one line each; empty when all are.
    QStringList chunksNotDone(const TRunPlan& plan) const;
    const TLedgerRunRecord* resumedRun() const { return m_resumed ? &*m_resumed : nullptr; }
    // Whether this run writes the entry's rows beside those its table holds:
    // in a resumed run only an entry not started before; one that goes on, is
    // emptied, skipped or left adds none to rows of others.
    bool appendsTo(int entry) const { return entryStep(entry) == TResumeStep::Fresh; }
    // Every chunk of the entry was done by the resumed run.
    bool entryDone(int entry) const { return entryStep(entry) == TResumeStep::Skip; }

    // Decides the entry's start (source: the table, fields: the columns read).
    TEntryStart entryStart(int entry, const QString& source, const QStringList& fields, bool custom);
    // Wraps the reading's callbacks of the entry just started: the table start
    // sets the commit hook (importer asked for after the table was set up) and
    // notes whether the run created or emptied the table; the record one
    // follows the keys.
    TBeginTableCallback beginCallback(TBeginTableCallback inner, std::function<IImportTable*()> importer,
                                      std::function<int()> tableReset, std::function<QString()> destination);
    TRecordCallback recordCallback(TRecordCallback inner);
    // The entry ended: done when complete, else failed; committed: its rows committed in this run.
    void entryEnded(bool complete, qint64 committed);
    // The run was cancelled before any row moved: a new run leaves no trace
    // in the ledger (a resumed one keeps its rows as they were). Raises.
    void cancelledBeforeRows();

private:
    enum class TResumeStep { Fresh, Skip, Continue, Again, Leave };
    static TResumeStep stepOf(const TLedgerRow& row);
    // The step of an entry of any number of chunks: it goes on only when each
    // of its unfinished chunks can.
    TResumeStep entryStep(int entry) const;
    int entryTableReset(int entry) const;
    // The rows the entry's table holds by the ledger, when they are all the
    // resumed run's own: it created or emptied the table, and no other entry writes it.
    std::optional<qint64> rowsOwned(int entry) const;
    // What this run reads of the entry's chunks (rows: their ledger rows) by
    // the plan's estimates; negative when not known.
    qint64 rowsLeft(int entry, const std::vector<const TLedgerRow*>& rows) const;

    TDBConnection& m_destination;
    IDBConnection& m_source;
    TErrTrack& m_tracker;
    QString m_database;
    QString m_jobGuid;
    std::unique_ptr<TRunLedger> m_ledger;
    std::optional<TLedgerRunRecord> m_resumed;
    std::vector<int> m_unsplit; // entries whose ledger ranges could not be trusted
    std::map<int, QString> m_destinations; // of the plan's entries, upper case
    QString m_unavailable;
    QStringList m_left;
    // The entry being copied.
    bool m_inEntry = false;
    std::unique_ptr<TChunkLedger> m_chunk;
};
