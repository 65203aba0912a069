#pragma once
// The run's plan handed to its progress before rows move: per entry of the
// job's table list, how many chunks copy it and the sum of their estimates
// (unknown when any of its chunks has none), so that the run's total is known
// from the start and an entry is done when its last chunk ended.

class TRunProgress;
struct TRunPlan;

void announcePlan(TRunProgress& progress, const TRunPlan& plan);

// Whether the plan has an estimate for the entry (then the count a source
// reading makes need not replace it).
bool planEstimates(const TRunPlan& plan, int entry);
