// The plan announced to the run's progress: an entry split into chunks is
// one table of the list, with the sum of its chunks' estimates, done only
// when its last chunk ended; an entry without an estimate leaves the run's
// total unknown.

#include "migration/PlanProgress.h"
#include "migration/RunPlan.h"
#include "shell/RunProgress.h"

#include <gtest/gtest.h>

namespace {

TPlanChunk chunk(int entry, int part, int parts, qint64 rows)
{
    TPlanChunk c;
    c.entry = entry;
    c.part = part;
    c.parts = parts;
    c.estimatedRows = rows;
    return c;
}

TEST(PlanProgress, ChunksOfAnEntryAddUpAndEndTogether)
{
    TRunPlan plan;
    plan.chunks = {chunk(0, 0, 3, 500000), chunk(0, 1, 3, 500000), chunk(0, 2, 3, 499999), chunk(1, 0, 1, 100),
                   chunk(2, 0, 1, -1)};
    TRunProgress progress;
    progress.beginRun({QStringLiteral("BIG"), QStringLiteral("SMALL"), QStringLiteral("SQL@SUMMARY")}, QString());
    announcePlan(progress, plan);
    TRunProgress::TFigures f = progress.figures();
    EXPECT_EQ(f.tables[0].rowsTotal, 1499999);
    EXPECT_EQ(f.tables[1].rowsTotal, 100);
    EXPECT_EQ(f.tables[2].rowsTotal, -1);
    EXPECT_EQ(f.rowsTotal, -1);

    for (int part = 0; part < 3; ++part) {
        progress.beginTable(0);
        progress.addRows(0, 500000);
        progress.endTable(0, false);
        EXPECT_EQ(progress.figures().tables[0].state,
                  part < 2 ? TRunProgress::TState::Copying : TRunProgress::TState::Done);
    }
    progress.beginTable(2);
    progress.addRows(2, 7);
    progress.endTable(2, false);
    f = progress.figures();
    EXPECT_EQ(f.tables[0].rowsTotal, 1500000);
    EXPECT_EQ(f.rowsTotal, 1500000 + 100 + 7);
}

} // namespace
