// The current-progress object: forwarding to the display, percent arithmetic
// of tables and rows, and the row throttle.

#include "shell/CacheCurrentShowProcess.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// Checks TCacheCurrentShowProcess, which forwards progress calls to a display set with setDisplay
// and adds its own percent arithmetic. TRecordingDisplay logs each call as a line of text, so
// whole call sequences can be compared. The percent shown is basePercent plus a share of
// stepPercent for the units done, truncated to an integer. finishStep adds stepPercent to the base
// and clears stepUnits. Row reports pass through a throttle, and runKeepingIdle moves long work
// off a thread that has set an idle pump.
class TRecordingDisplay : public IShowProcess {
public:
    QStringList calls;
    void startProgress(int minimum, int maximum) override { calls << QStringLiteral("start %1 %2").arg(minimum).arg(maximum); }
    void setProgress(int position, const QString& text) override { calls << QStringLiteral("progress %1 %2").arg(position).arg(text); }
    void setCaption(const QString& text) override { calls << QStringLiteral("caption ") + text; }
    void setBottomText(const QString& text) override { calls << QStringLiteral("bottom ") + text; }
    void showStep(const QString& text) override { calls << QStringLiteral("step ") + text; }
    void addLine(const QString& text) override { calls << QStringLiteral("line ") + text; }
    void finishProgress() override { calls << QStringLiteral("finish"); }
};

TEST(CurrentProgress, ForwardsEveryOperationToTheDisplay)
{
    TCacheCurrentShowProcess progress;
    TRecordingDisplay display;
    progress.setDisplay(&display);
    progress.startProgress(0, 100);
    progress.setProgress(5, QStringLiteral("a"));
    progress.setCaption(QStringLiteral("b"));
    progress.setBottomText(QStringLiteral("c"));
    progress.showStep(QStringLiteral("d"));
    progress.addLine(QStringLiteral("e"));
    progress.finishProgress();
    EXPECT_EQ(display.calls, QStringList({"start 0 100", "progress 5 a", "caption b", "bottom c", "step d", "line e",
                                          "finish"}));
}

TEST(CurrentProgress, PercentOfFinishedTablesAndOfRows)
{
    TCacheCurrentShowProcess progress;
    TRecordingDisplay display;
    progress.setDisplay(&display);
    // Each table is worth 10%, so three finished tables leave the base at 30.
    progress.stepPercent = 100.0 / 10; // ten tables
    for (int table = 0; table < 3; ++table) {
        progress.stepUnits = 1000;
        progress.finishStep();
    }
    EXPECT_EQ(progress.stepUnits, 0);
    progress.showBase(QStringLiteral("third done"));
    progress.showUnits(999, QStringLiteral("rows not counted")); // stepUnits 0: the base only
    progress.stepUnits = 1000;
    progress.showUnits(999, QString()); // 30 + 9.99, truncated
    progress.stepPercent = 100.0 / 3;
    progress.basePercent = 2 * progress.stepPercent;
    // showBase prints the base alone: 2 × 33.33… is 66.67, which is truncated to 66.
    progress.stepUnits = -1;
    progress.showBase(QString());
    EXPECT_EQ(display.calls, QStringList({"progress 30 third done", "progress 30 rows not counted", "progress 39 ",
                                          "progress 66 "}));
}

TEST(CurrentProgress, RowReportsWithinThreeSecondsShowNothing)
{
    TCacheCurrentShowProcess progress;
    TRecordingDisplay display;
    progress.setDisplay(&display);
    progress.stepPercent = 50;
    progress.stepUnits = 1000;
    // All 1000 reports arrive well within three seconds, so none of them reaches the display.
    for (int row = 1; row <= 1000; ++row)
        progress.reportUnits(row, QStringLiteral("copying"));
    // After resetThrottle the next report is still held back, so resetting starts a new wait
    // rather than letting one report through.
    progress.resetThrottle();
    progress.reportUnits(1, QStringLiteral("next table"));
    EXPECT_TRUE(display.calls.isEmpty());
}

TEST(CurrentProgress, WithoutADisplayEverythingIsIgnored)
{
    TCacheCurrentShowProcess progress;
    progress.startProgress(0, 100);
    progress.stepPercent = 25;
    progress.stepUnits = 4;
    progress.reportUnits(1, QStringLiteral("row"));
    progress.showUnits(2, QStringLiteral("half"));
    progress.finishStep();
    progress.showBase(QStringLiteral("done"));
    progress.setCaption(QString());
    progress.finishProgress();
    // The percent arithmetic runs even with no display: one finishStep moves the base from 0 to
    // 25.
    EXPECT_EQ(progress.basePercent, 25);
    EXPECT_EQ(progress.display(), nullptr);
}

} // namespace

// A long statement runs beside the pump of the thread that set it, and its
// failure reaches the caller; without a pump it runs on the calling thread.
namespace {
std::atomic<int> g_pumped{0};
void countingPump() { g_pumped.fetch_add(1); }
} // namespace

TEST(CurrentProgress, LongWorkRunsBesideTheIdlePump)
{
    TCacheCurrentShowProcess progress;
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id ranOn;
    // With no idle pump set, the work runs on the caller's thread.
    progress.runKeepingIdle([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, caller);

    progress.setIdlePump(&countingPump);
    g_pumped = 0;
    progress.runKeepingIdle([&] {
        ranOn = std::this_thread::get_id();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    });
    EXPECT_NE(ranOn, caller);
    // The work runs on another thread for 200 ms, and the pump must be called at least five times
    // meanwhile.
    EXPECT_GE(g_pumped.load(), 5);

    // An exception thrown inside the work is rethrown to the caller of runKeepingIdle.
    EXPECT_THROW(progress.runKeepingIdle([] { throw std::runtime_error("alter failed"); }), std::runtime_error);

    // The pump belongs to its thread: work from another thread runs there, unpumped.
    g_pumped = 0;
    std::thread other([&] {
        progress.runKeepingIdle([&] { ranOn = std::this_thread::get_id(); });
        EXPECT_EQ(ranOn, std::this_thread::get_id());
    });
    other.join();
    // The pump set by the main thread was not called for work started on another thread.
    EXPECT_EQ(g_pumped.load(), 0);
}
