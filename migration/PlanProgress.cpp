/*
 * Sums the plan's chunks per entry and hands each entry's chunk count and estimate to the run's
 * progress. planEstimates answers, for one entry, whether every one of its chunks has an estimate.
 */
#include "migration/PlanProgress.h"

#include "migration/RunPlan.h"
#include "shell/RunProgress.h"

#include <map>

void announcePlan(TRunProgress& progress, const TRunPlan& plan)
{
    struct TEntry {
        int parts = 0;
        qint64 rows = 0;
        bool unknown = false;
    };
    // The map keeps entries in ascending order, so progress is told entry by entry; an entry with
    // no chunk is never announced.
    std::map<int, TEntry> entries;
    for (const TPlanChunk& chunk : plan.chunks) {
        TEntry& entry = entries[chunk.entry];
        ++entry.parts;
        // One chunk without an estimate makes the whole entry unknown: chunks of 100, -1 and 50
        // rows announce -1, not 150.
        if (chunk.estimatedRows < 0)
            entry.unknown = true;
        else
            entry.rows += chunk.estimatedRows;
    }
    for (const auto& [index, entry] : entries) {
        progress.setParts(index, entry.parts);
        progress.setEstimate(index, entry.unknown ? -1 : entry.rows);
    }
}

bool planEstimates(const TRunPlan& plan, int entry)
{
    bool found = false;
    for (const TPlanChunk& chunk : plan.chunks) {
        if (chunk.entry != entry)
            continue;
        if (chunk.estimatedRows < 0)
            return false;
        found = true;
    }
    // An entry that no chunk copies gives false.
    return found;
}
