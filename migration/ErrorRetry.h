#pragma once
// quenlor-errors retry: runs the failed statements of a run's errors again
// with their rows against the destination of the job, without a terminal
// dialog, and keeps the states of the rows that arrived.
//
//   quenlor-errors retry PATH --config JOB.Tvcfg [--error N]... [--table NAME]... [--dry-run] [--force]

#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <atomic>
#include <functional>
#include <vector>

class IDBConvert;
class TDBConnection;
class TErrInfoList;
class TRunManifest;

constexpr int kRetryAllDone = 0;
constexpr int kRetrySomeFailed = 1;
constexpr int kRetryNotRun = 2;

// arguments after "retry"; the exit status. Start-up must have run.
int runErrorRetry(const QStringList& arguments, QTextStream& out, QTextStream& err);

// The errors a retry takes: by number (whatever their type and state), of
// tables (source or destination name), else (also within the tables) every
// error of type 1 (insert) whose state is still 0.
struct TRetryChoice {
    QSet<int> errors;
    QStringList tables;
};

struct TRetryResult {
    int number = 0;
    QString table;   // the destination table the row goes into
    QString problem; // blank: the row arrived (a dry run: it fits the columns)
    bool ran = false; // it was sent (or checked); false: it could not be, or a stop came first
};

struct TRetryHooks {
    // "Note: ..." and "Warning: ..." lines, as they come.
    std::function<void(const QString& line)> note;
    // Reading the files (phase 0: files read of all), then running (phase 1:
    // rows done of those to run); called on the retry's thread.
    std::function<void(int phase, int done, int total)> progress;
    // Asked between files and between transactions; what is left is not run.
    const std::atomic<bool>* stop = nullptr;
};

// Runs (dryRun: checks against the columns) the chosen errors of the opened
// list with their rows against the destination, in transactions of 300; when
// one fails, its rows one by one. Results in number order, every chosen
// number included. States are not kept here: the caller keeps those that
// arrived. The list's loaded file changes.
std::vector<TRetryResult> retryErrors(TErrInfoList& list, IDBConvert& job, TDBConnection& destination,
                                      const TRunManifest* manifest, const TRetryChoice& choice, bool dryRun,
                                      const TRetryHooks& hooks = {});
