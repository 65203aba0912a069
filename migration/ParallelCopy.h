#pragma once
// Copying the run's plan on several worker threads. Each worker has its own
// source and destination connection, copy context and table writer, and
// records into the run's one error list under one lock. A table is set up
// (dropped, emptied, created) by the worker that takes its first chunk before
// any other chunk of it writes, and its indexes are made by that worker after
// its last chunk committed. The calling thread waits, keeping a window
// answering when it has one.

#include <QString>

#include <functional>
#include <vector>

class TExecProcess_Convert;

// What became of one entry of the plan.
struct TEntryOutcome {
    int entry = -1;
    QString source;      // the table line's source
    QString destination; // the destination as the engine names it
    bool started = false;
    bool skipped = false;     // a resumed run found it done
    bool left = false;        // a resumed run cannot go on with it exactly: left for the user
    bool created = false;     // this run created the table
    bool setUp = false;       // its writer was prepared: the table is there
    int errors = 0;           // errors recorded for it
    bool failed = false;      // an error beyond refused rows, or the link lost
    bool incomplete = false;  // chunks left when the run stopped
    qint64 copied = 0;        // rows committed
    qint64 refused = 0;       // rows refused and recorded
    qint64 heldBefore = 0;    // rows the table held when the run appended to it
    bool heldKeyed = true;
};

// Whether the run copies its plan on workers: more than one worker and one
// chunk, or a table split into ranges (each range has its own writer, also on
// one worker); a copy of rows (not structure only), and none of the options
// whose steps follow a table as a whole (emptying the source, a time suffix).
bool copiesInParallel(const TExecProcess_Convert& run, int workers);
// The same, asked of the plan before the run has its table writer.
bool planCopiesInParallel(const TExecProcess_Convert& run, int workers);

// Told on a worker's thread, one call at a time, when an entry's table is
// set up (its outcome so far: source and destination).
using TTableSetUpHook = std::function<void(const TEntryOutcome& outcome)>;

// Copies every chunk of the run's plan; one outcome per entry, in entry order.
std::vector<TEntryOutcome> copyPlanInParallel(TExecProcess_Convert& run, int workers,
                                              const TTableSetUpHook& setUp = {});
