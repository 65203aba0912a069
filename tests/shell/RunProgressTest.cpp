// The run's figures in rows, on a clock the test moves: the total while
// estimates are missing or stale, a table copied in parts, and a rate that
// follows a change of pace so that the time left is not the average's.

#include "shell/RunProgress.h"

#include <gtest/gtest.h>

namespace {

double g_now = 100;
double fakeClock() { return g_now; }

using TState = TRunProgress::TState;

TEST(RunProgress, TotalsStatesRateAndTimeLeft)
{
    g_now = 100;
    TRunProgress progress(&fakeClock);
    EXPECT_FALSE(progress.figures().started);
    progress.beginRun({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, QStringLiteral("job.Tvcfg"));
    progress.setEstimate(0, 20000);
    progress.setEstimate(1, 1000); // stale: the table holds more
    progress.setParts(1, 2);
    // C has no estimate: no total, no time left.
    progress.beginTable(0);
    for (int second = 1; second <= 20; ++second) { // 1,000 rows a second
        g_now = 100 + second;
        progress.addRows(0, 1000);
        progress.figures(); // the displays poll: the rate's samples
    }
    TRunProgress::TFigures f = progress.figures();
    EXPECT_EQ(f.rowsDone, 20000);
    EXPECT_EQ(f.rowsTotal, -1);
    EXPECT_EQ(f.percent(), -1);
    EXPECT_LT(f.secondsLeft, 0);
    EXPECT_NEAR(f.rowsPerSecond, 1000, 1);

    progress.endTable(0, false);
    progress.setEstimate(2, 500);
    progress.beginTable(1);
    progress.addErrors(1, 2);
    progress.addErrors(-1, 1); // an error of no table
    for (int second = 1; second <= 12; ++second) { // then 100 rows a second
        g_now = 120 + second;
        progress.addRows(1, 100);
        progress.figures();
    }
    f = progress.figures();
    ASSERT_EQ(f.tables.size(), 3u);
    EXPECT_EQ(f.tables[0].state, TState::Done);
    EXPECT_EQ(f.tables[0].rowsTotal, 20000);
    EXPECT_NEAR(f.tables[0].rowsPerSecond, 1000, 1);
    EXPECT_EQ(f.tables[1].state, TState::Copying);
    EXPECT_EQ(f.tables[1].rowsTotal, 1200); // never below the rows done
    EXPECT_EQ(f.tables[1].errors, 2);
    EXPECT_EQ(f.errors, 3);
    EXPECT_EQ(f.rowsTotal, 21700);
    EXPECT_EQ(f.percent(), 21200 * 100 / 21700);
    // The last ten seconds, not the run's average of about 660.
    EXPECT_NEAR(f.rowsPerSecond, 100, 1);
    EXPECT_NEAR(f.secondsLeft, 5, 0.1);
    EXPECT_NEAR(f.elapsedSeconds, 32, 0.01);

    progress.endTable(1, false); // one part of two: still copying
    EXPECT_EQ(progress.figures().tables[1].state, TState::Copying);
    progress.endTable(1, false, true);
    g_now = 140;
    progress.endRun(true);
    g_now = 200; // the figures of an ended run stand still
    f = progress.figures();
    EXPECT_EQ(f.tables[1].state, TState::Stopped);
    EXPECT_EQ(f.tables[2].state, TState::Waiting);
    EXPECT_FALSE(f.running);
    EXPECT_TRUE(f.stopped);
    EXPECT_EQ(f.jobFile, QStringLiteral("job.Tvcfg"));
    EXPECT_NEAR(f.elapsedSeconds, 40, 0.01);
    EXPECT_NEAR(f.rowsPerSecond, 21200.0 / 40, 0.1);
    EXPECT_LT(f.secondsLeft, 0); // nothing moves any more
    EXPECT_EQ(f.rowsTotal, 21700);
}

TEST(RunProgress, FiguresAsTheDisplaysWriteThem)
{
    EXPECT_EQ(rowsText(1234567), QStringLiteral("1,234,567"));
    EXPECT_EQ(durationText(0), QStringLiteral("0:00"));
    EXPECT_EQ(durationText(59.6), QStringLiteral("1:00"));
    EXPECT_EQ(durationText(3723), QStringLiteral("1:02:03"));
}

} // namespace
