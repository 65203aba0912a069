#pragma once
// The execution engine of a copy job: connects both databases, copies every
// table of the job's "Config/Tables" (or only creates them), reports
// progress, logs the run, records failures in the run's error files, and at
// the end offers the error viewer.

#include "dbaccess/HeldRows.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class IDBConvert;
class IUIContext;
class TCopyConvert;
class TErrInfoList;

// Runs the job. context may be none (no configuration file name, no GUID,
// no close request). An exception that escapes the loop reaches the caller
// after the log was saved and the error files were finished.
void executeCopyConvert(TCopyConvert& job, IUIContext* context, bool structureOnly, bool quiet);

class TAbsDBDumpData;
class TExecProcess_Convert;
// The same loop for a run of another kind (export, import): make builds the
// run around the run's own new work folder.
using TMakeRun = std::function<std::unique_ptr<TExecProcess_Convert>(std::unique_ptr<TAbsDBDumpData> folder)>;
void executeCopyRun(const TMakeRun& make, bool quiet);

// What the last run of this process left behind, for callers that report it
// themselves (the headless runner).
struct TRunResult {
    QString workFolder;  // the run's folder; its "error" sub-folder holds the error files
    QString logFile;     // empty when no log file could be created
    QString logFailure;  // why the log could not be created or written: the run stopped
    bool connected = false; // both databases were opened
    QString connectFailure; // else why not
    int failedKind = -1;    // and the kind of the database that failed
    int createdTables = 0;
    int copiedTables = 0;
    int errorTotal = 0;  // every error the run recorded in its error files
    QString fileFailure; // an error file that could not be written: path and reason
    // Tables filled without drop or clear that held rows already (a rerun appends to them).
    struct TRowsHeldBefore {
        QString table;
        qint64 rows = 0;
    };
    std::vector<TRowsHeldBefore> rowsHeldBefore;
    // Tables among them without a key: they may now hold duplicates, and the run failed.
    QStringList duplicateRiskTables;
    bool cancelled = false; // the run was cancelled before any row moved
    bool keptLedger = false; // the run wrote its chunks into the ledger: it can be resumed
    QString ledgerFailure;  // a resume that could not be: nothing was copied
};
const TRunResult& lastRunResult();

// The run's destination tables that already hold rows and that it would
// append to, counted on its destination before any row moves; a table that
// cannot be counted is left out with a warning in the log.
class TExecProcess_Convert;
std::vector<THeldRows> tablesHoldingRows(TExecProcess_Convert& run);

// What to do about destination tables that already hold rows before a run
// appends to them.
enum class TAppendAnswer { Append, EmptyFirst, Cancel };
using TAppendQuestion = std::function<TAppendAnswer(const std::vector<THeldRows>& tables)>;
// Installed by the window that runs a job, for that run; without it (an
// unattended run) the run only warns in the log, once per table, and appends.
// Returns the previous one.
TAppendQuestion setAppendQuestion(TAppendQuestion question);

// Questions about the job's last run, as the ledger in the destination keeps
// it, asked before a run that keeps a ledger plans its chunks: whether to
// resume the last run, which did not finish (true: resume), and whether to go
// on with a run that appends to the tables of a completed one (false: the
// run is cancelled). Installed by the window that runs a job, for that run;
// without them (an unattended run) nothing is asked and the log warns.
struct TLastRunQuestions {
    std::function<bool(const QString& question)> resume;
    std::function<bool(const QString& warning)> rerun;
};
// Returns the previous ones.
TLastRunQuestions setLastRunQuestions(TLastRunQuestions questions);

// Opens the error list viewer with a run's errors and its job (either may be
// absent). Installed by the viewer; without it, accepting the offer to view
// the errors only reloads them.
using TErrorViewerHook = void (*)(TErrInfoList* errors, IDBConvert* job);
void setErrorViewerHook(TErrorViewerHook hook);
TErrorViewerHook errorViewerHook();

// The run description logged first: configuration file, both connections
// without passwords, operation and dump file.
QString runDescription(const TCopyConvert& job, const IUIContext* context, int operation);
