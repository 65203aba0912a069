#pragma once
// What the welcome page tells of a saved job: where it copies from and to,
// how many tables and custom statements it holds, and its last run as the
// destination's run ledger has it.

#include "foundation/StringList.h"

#include <QString>

// The job's lines, read from the file alone, and what reading its last run needs.
struct TJobSummary {
    QString text;              // "From: ...", "To: ...", the counts; one line each
    TStringList destSettings;  // with the password: it goes only to the destination
    QString ledgerDatabase;
    QString guid;
};

// Raises what loading the job raises.
TJobSummary summarizeJob(const QString& configFile);

// One line on the job's last run: connects the destination and reads the
// ledger; it waits as long as a connection does, so callers run it on a
// worker thread. Never asks for a login: a job saved without
// passwords is not read. Safe on a worker thread.
QString lastRunText(const TJobSummary& job);
