#pragma once
// What the welcome page tells of a saved job: where it copies from and to,
// how many tables and custom statements it holds, and its last run as the
// destination's run ledger has it.

#include "foundation/StringList.h"

#include <QString>

class TCopyContext;

// The job's lines, read from the file alone, and what reading its last run needs.
struct TJobSummary {
    QString text;              // "From: ...", "To: ...", the counts; one line each
    TStringList destSettings;  // with the password: it goes only to the destination
    QString ledgerDatabase;
    QString guid;
};

// Raises what loading the job raises.
TJobSummary summarizeJob(const QString& configFile);

// The job's last run as the ledger has it, without any text.
struct TLastRun {
    enum class TKind { NoRun, NeedsLogin, Unknown, Done, Failed, Unfinished };
    TKind kind = TKind::NoRun;
    QString runId;
    qint64 rows = 0;   // committed
    qint64 errors = 0; // recorded
};

// Connects the destination and reads the ledger; it waits as long as a
// connection does, so callers run it on a worker thread, with a context of
// that thread's own (its naming options, progress and stop). Reads no string
// table. Never asks for a login: a job saved without passwords is not read.
TLastRun readLastRun(const TJobSummary& job, const TCopyContext& context);
// Its line, in the language set now.
QString lastRunText(const TLastRun& run);
