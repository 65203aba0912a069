#pragma once
// The chunks a run copies, listed before any row moves. Each entry of the
// job's table list (and each custom statement) is one chunk, except a large
// table with a single-column numeric key, which is split into key ranges that
// are read in key order. The ledger keeps one row per chunk.

#include <QString>

#include <vector>

class TCopyConvert;
class TCopyMapping;

struct TPlanChunk {
    int entry = -1;          // index of the job's table line
    int part = 0;            // 0..parts-1 within the entry
    int parts = 1;           // chunks of the entry
    QString source;          // the table line's source (a custom entry keeps its "SQL@" name)
    QString destination;     // the destination as the table line names it (no time suffix)
    bool custom = false;     // a custom statement: never split, never read in key order
    QString keyColumn;       // the single-column numeric key, empty when none
    bool ranged = false;     // reads WHERE key >= low AND key < high (<= high for the last part)
    qint64 low = 0;
    qint64 high = 0;
    bool lastPart = true;    // the range is closed at high
    qint64 estimatedRows = -1; // NUM_ROWS or a count; negative, unknown
};

struct TRunPlan {
    std::vector<TPlanChunk> chunks;
    qint64 estimatedRows() const
    {
        qint64 total = 0;
        for (const TPlanChunk& chunk : chunks)
            total += chunk.estimatedRows > 0 ? chunk.estimatedRows : 0;
        return total;
    }
};

// The chunk size a table must exceed to be split, and the workers of a run:
// the job's "Config/Init" value when it has one, else the global option, else
// the default (500,000 rows; the cores, at most 4).
constexpr qint64 kDefaultChunkRows = 500000;
constexpr int kMostDefaultWorkers = 4;
// The most chunks one table is split into, whatever its estimate and ChunkRows.
constexpr int kMostChunksPerTable = 10000;
qint64 runChunkRows(const TCopyConvert& job);
int runParallel(const TCopyConvert& job);

// The plan of the mapping's table lines over its open source connection.
// With split false (or a row limit per table, a structure-only run) every
// entry is one chunk and the source is asked nothing. Never raises: a table
// the source cannot judge is one chunk.
TRunPlan makeRunPlan(TCopyMapping& mapping, qint64 chunkRows, bool split);

// The equal-width ranges of [low, high] for the rows of a table: about
// rows/chunkRows parts, at most one per key value. Filled into chunk copies
// of the entry's chunk given.
std::vector<TPlanChunk> splitByKey(const TPlanChunk& whole, qint64 low, qint64 high, qint64 rows, qint64 chunkRows);

// One hint line in the log per split entry: its key, ranges and row estimate.
void logSplitTables(const TRunPlan& plan);
