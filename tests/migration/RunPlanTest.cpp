// The run's plan: how a large keyed table is cut into key ranges, and that a
// run of split tables leaves the destination and the error records a run
// without split leaves.

#include "RunTestSupport.h"

#include "foundation/KwStringsComponent.h"
#include "foundation/KwTextForm.h"
#include "foundation/ModalSeam.h"
#include "migration/CopyConvert.h"
#include "migration/ExecuteConvert.h"
#include "migration/FilePathDBDumpData.h"
#include "migration/HeadlessUIContext.h"
#include "migration/RunPlan.h"
#include "records/ErrInfo.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "foundation/CommonUtils.h"
#include "shell/StopFlag.h"

#include <QDir>
#include <QDirIterator>
#include <QLockFile>
#include <QTemporaryDir>

#include <limits>

namespace {

struct TRange {
    qint64 low;
    qint64 high;
    bool operator==(const TRange&) const = default;
};

// Splits one whole chunk and checks that every piece knows the total count and that only the final
// one is flagged last (compared by address). Ranges are collected only when there is more than one
// piece, so an unsplit result comes back empty, as the cases below expect.
std::vector<TRange> rangesOf(qint64 low, qint64 high, qint64 rows, qint64 chunkRows)
{
    TPlanChunk whole;
    whole.source = QStringLiteral("T");
    std::vector<TRange> ranges;
    const std::vector<TPlanChunk> chunks = splitByKey(whole, low, high, rows, chunkRows);
    for (const TPlanChunk& chunk : chunks) {
        EXPECT_EQ(chunk.parts, int(chunks.size()));
        // Only the element at the address of chunks.back() may carry lastPart.
        EXPECT_EQ(chunk.lastPart, &chunk == &chunks.back());
        if (chunks.size() > 1)
            ranges.push_back({chunk.low, chunk.high});
    }
    return ranges;
}

TEST(RunPlan, EqualWidthRangesCoverEveryKeyOnce)
{
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    // The expected cuts fit this rule: parts = rows / chunkRows rounded up, capped at the number
    // of key values; width = (high - low + 1) / parts rounded up. Each range starts where the
    // previous one ended, and the last ends at high. Example: 1..30, 30 rows, 7 per chunk gives 5
    // parts of width 6, so 1, 7, 13, 19, 25, ending at 30. The widest key has 2^64 values, so 4
    // parts are 2^62 wide: kMin, kMin / 2, 0, kMax / 2 + 1.
    const struct {
        qint64 low, high, rows, chunkRows;
        std::vector<TRange> expected; // empty: one chunk, not split
    } cases[] = {
        {1, 30, 30, 7, {{1, 7}, {7, 13}, {13, 19}, {19, 25}, {25, 30}}},
        {1, 30, 30, 30, {}},                       // not above the chunk size
        {5, 6, 1000, 10, {{5, 6}, {6, 6}}},        // no more parts than key values
        {7, 7, 1000, 10, {}},                      // one key value
        {-10, 9, 40, 10, {{-10, -5}, {-5, 0}, {0, 5}, {5, 9}}},
        {kMin, kMax, 4, 1, {{kMin, kMin / 2}, {kMin / 2, 0}, {0, kMax / 2 + 1}, {kMax / 2 + 1, kMax}}},
        {1, 10, 100, 40, {{1, 5}, {5, 9}, {9, 10}}}, // width rounded up: 3 parts of 4, the last shorter
    };
    // Streaming the bounds labels a failing case.
    for (const auto& c : cases)
        EXPECT_EQ(rangesOf(c.low, c.high, c.rows, c.chunkRows), c.expected) << c.low << ".." << c.high;
}

// A stale statistic of 10^15 rows, ChunkRows 1 and the widest key: a bounded
// number of chunks, still covering every key once.
TEST(RunPlan, ChunksPerTableAreBounded)
{
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    TPlanChunk whole;
    // 10^15 rows at 1 row per chunk would ask for 10^15 chunks, so the count must stop at
    // kMostChunksPerTable.
    const std::vector<TPlanChunk> chunks = splitByKey(whole, kMin, kMax, 1000000000000000LL, 1);
    ASSERT_EQ(chunks.size(), size_t(kMostChunksPerTable));
    EXPECT_EQ(chunks.front().low, kMin);
    EXPECT_EQ(chunks.back().high, kMax);
    // Adjacent chunks must share a bound, which leaves no gap between the first low and the last
    // high.
    for (size_t i = 1; i < chunks.size(); ++i)
        ASSERT_EQ(chunks[i].low, chunks[i - 1].high) << i;
    EXPECT_EQ(chunks.back().parts, kMostChunksPerTable);
}

// Same fixture, several plans: the destination and the error records must not
// depend on how the rows were cut.
class PlannedRun : public ::testing::Test {
protected:
    // Both servers are needed. A skip leaves the test before the lock or any table is touched.
    void SetUp() override
    {
        REQUIRE_MYSQL();
        REQUIRE_ORACLE();
        // The cases share their source and destination tables: one at a time.
        m_lock.lock();
        startEngine();
        ASSERT_TRUE(dataDir.isValid());
        setDataFolderSetting(dataDir.path());
        setModalSeam(&seam);
        context.setConfigFileName(QStringLiteral("/jobs/plan.Tvcfg"));
        QStringList rows;
        // 30 keyed rows: row 12 carries a NULL into a NOT NULL column, rows 20
        // and 27 repeat row 5's unique value (refused), rows 5 and 25, in different
        // chunks, are longer than their column (each widens it).
        for (int id = 1; id <= 30; ++id)
            rows << QStringLiteral("(%1, %2, '%3', %4)")
                        .arg(id)
                        .arg(id == 20 || id == 27 ? 5 : id)
                        .arg(id == 25   ? QStringLiteral("a longer text")
                                 : id == 5 ? QStringLiteral("text five is longer")
                                           : QStringLiteral("t%1").arg(id))
                        .arg(id == 12 ? QStringLiteral("null") : QString::number(id * 10));
        // PLN_KEYED holds the 30 rows built above and has a primary key ID to split on. PLN_FLAT
        // has no key and gets 12 rows.
        oracleExec({QStringLiteral("drop table if exists \"PLN_KEYED\""),
                    QStringLiteral("drop table if exists \"PLN_FLAT\""),
                    QStringLiteral("create table \"PLN_KEYED\" (\"ID\" numeric(9,0) not null primary key, "
                                   "\"U\" numeric(9,0), \"TXT\" varchar2(20), \"N\" numeric(9,0))"),
                    QStringLiteral("insert into \"PLN_KEYED\" values ") + rows.join(u','),
                    QStringLiteral("create table \"PLN_FLAT\" (\"A\" numeric(9,0), \"B\" varchar2(10))"),
                    QStringLiteral("insert into \"PLN_FLAT\" select g, 'b' || g from generate_series(1, 12) g")});
        // The destination tables are not dropped by the job, so the stricter pln_keyed that run()
        // creates stays in place and produces the refusals and repairs.
        TJobOptions options;
        options.dropDestTable = false;
        TKwStringsComponent table;
        // The SQL source keeps IDs up to 6, so pln_sql gets 6 rows. With 28 accepted keyed rows
        // and 12 flat rows, that makes the 46 the first test expects.
        kwTableFromText(table,
                        jobText(QStringLiteral("[Config/Tables]\nPLN_KEYED=pln_keyed\nPLN_FLAT=pln_flat\n"
                                               "SQL@PLN_SQL=pln_sql\n[Config/SQL/SQL@PLN_SQL]\n"
                                               "select \"ID\", \"TXT\" from \"PLN_KEYED\" where \"ID\" <= 6\n"),
                                options));
        job.loadConfig(table);
    }

    // The stop flag, modal seam and data folder are reset even for a skipped test. The lock is
    // released when QLockFile is destroyed.
    void TearDown() override
    {
        clearStopForTests();
        setModalSeam(nullptr);
        setDataFolderSetting(QString());
        if (IsSkipped())
            return; // no servers: nothing was made
        mysqlExec({QStringLiteral("drop table if exists pln_keyed"), QStringLiteral("drop table if exists pln_flat"),
                   QStringLiteral("drop table if exists pln_sql")});
    }

    struct TOutcome {
        QStringList destination;
        QStringList errors; // table, type, code and message of each, sorted
        // Stays -1 until run() copies it from the last run result.
        int errorTotal = -1;
        QString log;
    };

    // Every run starts from an empty destination. pln_keyed is recreated with TXT varchar(5), a
    // unique U and a NOT NULL N, so the long texts, the repeated U and the NULL row all collide
    // with it. The other two tables are left for the job to create.
    TOutcome run(qint64 chunkRows, int parallel)
    {
        mysqlExec({QStringLiteral("drop table if exists pln_keyed"), QStringLiteral("drop table if exists pln_flat"),
                   QStringLiteral("drop table if exists pln_sql"),
                   QStringLiteral("create table pln_keyed (ID int not null primary key, U int unique, "
                                  "TXT varchar(5), N int not null)")});
        job.chunkRows = chunkRows;
        job.parallel = parallel;
        executeCopyConvert(job, &context, false, true);
        TOutcome outcome;
        outcome.errorTotal = lastRunResult().errorTotal;
        outcome.log = fileLines(lastRunResult().logFile).join(u'\n');
        // concat_ws skips NULLs, so a row whose N stays NULL shows only three fields, as 12|12|t12
        // does in the first test.
        outcome.destination =
            mysqlRows(QStringLiteral("select concat_ws('|', ID, U, TXT, N) from pln_keyed order by ID"))
            + mysqlRows(QStringLiteral("select concat_ws('|', A, B) from pln_flat order by A"))
            + mysqlRows(QStringLiteral("select concat_ws('|', ID, TXT) from pln_sql order by ID"));
        TFilePathDBDumpData folder(lastRunResult().workFolder);
        TErrInfoList errors(&folder);
        // Error files are read only after a run that reported errors. The files are numbered from
        // 1, and each load replaces the list that errorCount and errorAt walk.
        if (outcome.errorTotal > 0) {
            errors.tracker().openErrorInfo();
            for (int file = 1; file <= errors.tracker().fileCount(); ++file) {
                errors.tracker().loadErrorFile(file);
                for (int i = 0; i < errors.errorCount(); ++i) {
                    const TErrInfo& error = *errors.errorAt(i);
                    outcome.errors << QStringLiteral("%1|%2|%3|%4").arg(error.group ? error.group->name : QString())
                                          .arg(error.errorType)
                                          .arg(error.errorCode)
                                          .arg(error.message);
                }
            }
        }
        // Sorting removes any dependence on the order in which chunks or workers wrote their
        // errors.
        outcome.errors.sort();
        return outcome;
    }

    QTemporaryDir dataDir;
    THeadlessModalSeam seam;
    THeadlessUIContext context;
    TCopyConvert job;

private:
    QLockFile m_lock{QDir::temp().filePath(QStringLiteral("quenlor-planned-run-tables.lock"))};
};

TEST_F(PlannedRun, SplitGivesTheDestinationAndErrorsOfAWholeRead)
{
    // ChunkRows 0 with one worker is the unsplit baseline that every other plan is compared with.
    const TOutcome whole = run(0, 1);
    // The fixture shows what it must: two refused rows, the repairs let the others in.
    ASSERT_EQ(whole.errorTotal, 2) << whole.errors.join(u'\n').toStdString();
    ASSERT_EQ(whole.destination.size(), 28 + 12 + 6);
    EXPECT_TRUE(whole.destination.contains(QStringLiteral("12|12|t12")));
    EXPECT_TRUE(whole.destination.contains(QStringLiteral("25|25|a longer text|250")));
    EXPECT_TRUE(whole.destination.contains(QStringLiteral("5|5|text five is longer|50")));

    const struct {
        qint64 chunkRows;
        int parallel;
    } cases[] = {{7, 1}, {1, 1}, {0, 2}, {7, 2}};
    for (const auto& c : cases) {
        const TOutcome outcome = run(c.chunkRows, c.parallel);
        const std::string label = "ChunkRows=" + std::to_string(c.chunkRows) + " Parallel=" + std::to_string(c.parallel);
        EXPECT_EQ(outcome.destination, whole.destination) << label;
        EXPECT_EQ(outcome.errors, whole.errors) << label;
        EXPECT_EQ(outcome.errorTotal, whole.errorTotal) << label;
        // Cut and spread as asked, not quietly read whole.
        if (c.chunkRows > 0) {
            // The expected range count is 30 rows divided by ChunkRows, rounded up. ChunkRows 7
            // gives 5 ranges and ChunkRows 1 gives 30.
            EXPECT_TRUE(outcome.log.contains(QStringLiteral("\"PLN_KEYED\" is read in %1 ranges of its key ID")
                                                 .arg((30 + c.chunkRows - 1) / c.chunkRows)))
                << label << outcome.log.toStdString();
        }
        if (c.parallel > 1) {
            EXPECT_TRUE(outcome.log.contains(QStringLiteral("workers"))) << label;
        }
    }
}

// The runner's --parallel wins over the job's Parallel; a count it cannot use is refused before anything runs.
TEST_F(PlannedRun, TheRunnerTakesItsWorkersFromTheCommandLine)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    mysqlExec({QStringLiteral("drop table if exists pln_keyed"), QStringLiteral("drop table if exists pln_flat"),
               QStringLiteral("drop table if exists pln_sql")});
    TJobOptions options;
    // Here the job creates its own destination from the source, so no column refuses a row and all
    // 30 keyed and 12 flat rows are expected.
    options.dropDestTable = true;
    // Parallel=1 is stored in the job so that the --parallel 2 given below has to override it.
    // ChunkRows=10 cuts the 30 keyed rows into 3 chunks, and the flat table adds 1, which makes
    // the 4 chunks the log must report.
    options.extraInit = QStringLiteral("Parallel=1\nChunkRows=10\n");
    const QString text = writeTextFile(home.path(), QStringLiteral("plan.txt"),
                                       jobText(QStringLiteral("[Config/Tables]\nPLN_KEYED=pln_keyed\nPLN_FLAT=pln_flat\n"),
                                               options));
    const QString config = home.filePath(QStringLiteral("plan.Tvcfg"));
    // The text job is packed into a Tvcfg file first, and the runner below reads only that file.
    ASSERT_EQ(QProcess::execute(QStringLiteral(QUENLOR_CONFIG_EXE), {QStringLiteral("pack"), text, config}), 0);
    const TProgramRun refused = runProgram(QStringLiteral(QUENLOR_RUN_EXE),
                                           {config, QStringLiteral("--parallel"), QStringLiteral("0")}, home.path());
    // Exit code 2 and the message show that the worker count was refused before the run began.
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--parallel takes"))) << refused.all().toStdString();

    const TProgramRun run = runProgram(QStringLiteral(QUENLOR_RUN_EXE),
                                       {config, QStringLiteral("--parallel"), QStringLiteral("2"), QStringLiteral("--lang=EN")},
                                       home.path());
    EXPECT_EQ(run.exitCode, 0) << run.all().toStdString();
    QString log;
    // Log files are searched in all folders under the home folder, because the run is started
    // there.
    for (QDirIterator it(home.path(), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        log += fileLines(it.next()).join(u'\n');
    EXPECT_TRUE(log.contains(QStringLiteral("Copying 4 chunks of 2 tables on 2 workers"))) << log.toStdString();
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from pln_keyed")), QStringList{QStringLiteral("30")});
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from pln_flat")), QStringList{QStringLiteral("12")});
}

} // namespace
