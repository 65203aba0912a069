#pragma once
// The chunks a run copies, listed before any row moves. Each entry of the
// job's table list (and each custom statement) is one chunk, except a large
// table with a single-column numeric key, which is split into key ranges that
// are read in key order. The ledger keeps one row per chunk.

#include <QString>

#include <vector>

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
