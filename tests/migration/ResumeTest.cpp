// The run ledger and quenlor-run --resume end to end: a run killed (SIGKILL)
// inside a chosen commit and resumed leaves the destination a clean run
// leaves, with every refused row recorded once; without a ledger a run goes
// on as before.

#include "ProgramTest.h"

#include "dbaccess/DBConnection.h"
#include "migration/RunManifest.h"
#include "migration/RunResume.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QProcess>
#include <QRegularExpression>
#include <QLockFile>
#include <QThread>
#include <QUuid>

#include <csignal>

namespace {

using TRun = TProgramRun;

const QString kSharedGuid = QStringLiteral("{5E0D4C1A-7B2E-4F0A-9C3D-2A1B0C9D8E7F}");

class ResumeTest : public TProgramTest {
protected:
    void SetUp() override
    {
        TProgramTest::SetUp();
        // The cases share their source and destination tables: one at a time.
        m_lock.lock();
        REQUIRE_MYSQL();
        REQUIRE_ORACLE();
        // A job and a ledger of its own: other tests run beside this one.
        guid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
        ledger = QStringLiteral("qs_ledger_") + QString::number(QCoreApplication::applicationPid());
    }
    void TearDown() override
    {
        if (!ledger.isEmpty() && !guid.isEmpty())
            mysqlExec({QStringLiteral("drop database if exists ") + ledger});
    }

    // KEYED (ID key, every 7th row refused by the destination's check, into a
    // table the test made) and LOOSE (no key, every 7th time stamp beyond the
    // destination, into a table the run creates).
    // plan: the Config/Init lines of workers and chunks; one worker, no split, when blank.
    // tables: the job's table list instead of RES_KEYED and RES_LOOSE; res_keyed2 is made like res_keyed.
    QString twoTableJob(int keyedRows, int looseRows, const QString& plan = QString(), const QString& tables = QString())
    {
        oracleExec({QStringLiteral("drop table if exists \"RES_KEYED\""),
                    QStringLiteral("create table \"RES_KEYED\" (\"ID\" numeric(9,0) not null primary key, \"V\" numeric(9,0))"),
                    QStringLiteral("insert into \"RES_KEYED\" select g, case when g % 7 = 0 then -g else g end "
                                   "from generate_series(1, %1) g")
                        .arg(keyedRows),
                    QStringLiteral("drop table if exists \"RES_LOOSE\""),
                    QStringLiteral("create table \"RES_LOOSE\" (\"ID\" numeric(9,0), \"TS\" timestamp(0))"),
                    QStringLiteral("insert into \"RES_LOOSE\" select g % 1000, case when g % 7 = 0 then "
                                   "'10000-01-01'::timestamp else '2024-01-01'::timestamp + g * interval '1 minute' end "
                                   "from generate_series(1, %1) g")
                        .arg(looseRows)});
        mysqlExec({QStringLiteral("drop table if exists res_keyed"), QStringLiteral("drop table if exists res_loose"),
                   QStringLiteral("create table res_keyed (ID int primary key, V int check (V >= 0))"),
                   QStringLiteral("drop table if exists res_keyed2"),
                   QStringLiteral("create table res_keyed2 like res_keyed")});
        TJobOptions options = oneWorker();
        if (!plan.isEmpty())
            options.extraInit = plan;
        options.dropDestTable = false;
        options.extraInit += QStringLiteral("LedgerDatabase=%1\n").arg(ledger);
        QString text = jobText(QStringLiteral("[Config/Tables]\n")
                                   + (tables.isEmpty() ? QStringLiteral("RES_KEYED=res_keyed\nRES_LOOSE=res_loose\n") : tables)
                                   + QStringLiteral("[Config/FieldMatch/RES_KEYED]\nID=ID\nV=V\n"
                                              "[Config/FieldMatch/RES_LOOSE]\nID=ID\nTS=TS\n"),
                               options);
        text.replace(kSharedGuid, guid);
        return writeJob(text);
    }

    TRun runKilledAt(const QString& config, int commit)
    {
        QProcess process;
        QProcessEnvironment killing = environment;
        killing.insert(QStringLiteral("QUENLOR_TEST_KILL_AT_COMMIT"), QString::number(commit));
        process.setProcessEnvironment(killing);
        process.start(QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--lang=EN")});
        EXPECT_TRUE(process.waitForStarted());
        TRun run = finish(process);
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << run.all().toStdString();
        return run;
    }

    static QString workFolderOf(const TRun& run)
    {
        return QRegularExpression(QStringLiteral("quenlor-errors show \"([^\"]+)\"")).match(run.out).captured(1);
    }

    // Refused rows as "group|ID" with the times each is recorded, errors
    // marked superseded left out.
    QMap<QString, int> recordedRows(const QString& workFolder)
    {
        const TRun shown = runTool(QStringLiteral(QUENLOR_ERRORS_EXE), {QStringLiteral("show"), workFolder});
        EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
        QMap<QString, int> rows;
        const QStringList blocks = shown.out.split(QStringLiteral("\nError "));
        for (qsizetype i = 1; i < blocks.size(); ++i) {
            const QString& block = blocks.at(i);
            if (block.contains(QStringLiteral("\n  State: Superseded")))
                continue;
            const QString group = QRegularExpression(QStringLiteral("\n  Group: ([^\n]*)")).match(block).captured(1);
            const QString id = QRegularExpression(QStringLiteral("\n    ID=(\\d+)")).match(block).captured(1);
            ++rows[group + u'|' + id];
        }
        return rows;
    }

    // The refused rows not recorded as often as a clean run records them (once).
    static QStringList recordedDifferently(const QMap<QString, int>& clean, const QMap<QString, int>& recorded)
    {
        QStringList differing;
        for (const QString& row : QSet<QString>(clean.keyBegin(), clean.keyEnd()) + QSet<QString>(recorded.keyBegin(), recorded.keyEnd()))
            if (recorded.value(row) != clean.value(row))
                differing << QStringLiteral("%1 recorded %2 times").arg(row).arg(recorded.value(row));
        differing.sort();
        return differing;
    }

    QStringList keyedRows() const
    {
        return mysqlRows(QStringLiteral("select concat_ws('|', ID, V) from res_keyed order by ID"));
    }
    QStringList looseRows() const
    {
        return mysqlRows(QStringLiteral(
            "select concat_ws('|', ID, date_format(TS, '%Y-%m-%d %H:%i')) from res_loose order by ID, TS"));
    }
    // The rows each source's chunks committed, as the ledger of the job's last run says.
    QMap<QString, qint64> ledgerCommitted() const
    {
        QMap<QString, qint64> committed;
        for (const QString& line : mysqlRows(QStringLiteral("select concat_ws('|', source, sum(rows_committed)) from %1.run_ledger "
                                                            "where job_guid = '%2' and run_id = (select max(run_id) from "
                                                            "%1.run_ledger where job_guid = '%2') group by source")
                                                 .arg(ledger, guid)))
            committed[line.section(u'|', 0, 0)] = line.section(u'|', 1).toLongLong();
        return committed;
    }

    void interruptAndResume(const QString& plan);

    // Per source: the rows a resume of the job's last run expects its chunks
    // to read (their plan estimates, as the progress total counts them), plus
    // the rows they read before, committed or refused.
    QMap<QString, qint64> resumedEstimatesAndRowsRead()
    {
        startEngine();
        std::unique_ptr<TDBConnection> dest = openMySql();
        TErrInfoList errors(nullptr);
        TRunResume resume(*dest, *dest, errors.tracker());
        TRunPlan plan;
        for (const QString& source : {QStringLiteral("RES_KEYED"), QStringLiteral("RES_LOOSE")}) {
            TPlanChunk chunk;
            chunk.entry = int(plan.chunks.size());
            chunk.source = source;
            plan.chunks.push_back(chunk);
        }
        QStringList lines;
        bool warning = false;
        EXPECT_TRUE(resume.start(ledger, guid, plan, true, false, false, QString(), lines, warning)) << lines.join(u'\n').toStdString();
        resume.resumedPlan(plan);
        QMap<QString, qint64> rows;
        for (const TPlanChunk& chunk : plan.chunks) {
            EXPECT_GE(chunk.estimatedRows, 0) << chunk.source.toStdString() << " part " << chunk.part;
            rows[chunk.source] += chunk.estimatedRows;
        }
        // A chunk that goes on does not read again what it read before; one copied again does.
        for (const QString& line : mysqlRows(QStringLiteral("select concat_ws('|', source, rows_committed + errors_recorded) "
                                                            "from %1.run_ledger where job_guid = '%2' and key_column is not null and run_id = "
                                                            "(select max(run_id) from %1.run_ledger where job_guid = '%2')")
                                                 .arg(ledger, guid)))
            rows[line.section(u'|', 0, 0)] += line.section(u'|', 1).toLongLong();
        return rows;
    }

    QString guid;
    QString ledger;

private:
    QLockFile m_lock{QDir::temp().filePath(QStringLiteral("quenlor-resume-tables.lock"))};
};

// Killed at five moments (in either table, before the first commit, at a
// table's last commit), then resumed: the destination is what a clean run
// gives, every refused row is recorded once, and the log says it resumed.
TEST_F(ResumeTest, AKilledRunResumedEqualsACleanRun)
{
    const int keyedRows = 3000;
    const int looseRows = 2100;
    // What a clean run leaves.
    const QString config = twoTableJob(keyedRows, looseRows);
    const TRun clean = runTool(QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--lang=EN")});
    ASSERT_EQ(clean.exitCode, 1) << clean.all().toStdString();
    const QStringList keyed = mysqlRows(QStringLiteral("select concat_ws('|', ID, V) from res_keyed order by ID"));
    const QStringList loose = mysqlRows(QStringLiteral(
        "select concat_ws('|', ID, date_format(TS, '%Y-%m-%d %H:%i')) from res_loose order by ID, TS"));
    const QMap<QString, int> refused = recordedRows(workFolderOf(clean));
    ASSERT_EQ(keyed.size(), keyedRows - keyedRows / 7);
    ASSERT_EQ(loose.size(), looseRows - looseRows / 7);
    ASSERT_EQ(refused.size(), keyedRows / 7 + looseRows / 7);

    // Commits: KEYED's 10 (every 300 rows), then LOOSE's 7.
    for (const int commit : {1, 4, 10, 12, 17}) {
        SCOPED_TRACE(commit);
        const QString job = twoTableJob(keyedRows, looseRows);
        runKilledAt(job, commit);
        const TRun resumed = runTool(QStringLiteral(QUENLOR_RUN_EXE), {job, QStringLiteral("--resume"), QStringLiteral("--lang=EN")});
        EXPECT_EQ(resumed.exitCode, 1) << resumed.all().toStdString();
        EXPECT_TRUE(resumed.out.contains(QStringLiteral(" of its 2 chunks were done"))) << resumed.out.toStdString();
        // The rows its tables hold are its own: it goes on after them or empties the table first.
        EXPECT_FALSE(resumed.out.contains(QStringLiteral("already holds"))) << resumed.out.toStdString();
        EXPECT_EQ(mysqlRows(QStringLiteral("select concat_ws('|', ID, V) from res_keyed order by ID")), keyed);
        EXPECT_EQ(mysqlRows(QStringLiteral("select concat_ws('|', ID, date_format(TS, '%Y-%m-%d %H:%i')) "
                                           "from res_loose order by ID, TS")),
                  loose);
        const QStringList differing = recordedDifferently(refused, recordedRows(workFolderOf(resumed)));
        EXPECT_TRUE(differing.isEmpty()) << differing.mid(0, 10).join(u'\n').toStdString() << "\n"
                                         << differing.size() << " differ\n" << resumed.out.toStdString();
    }

    // Nothing left to resume: said, and nothing is copied.
    const TRun again = runTool(QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--resume"), QStringLiteral("--lang=EN")});
    EXPECT_EQ(again.exitCode, 2) << again.all().toStdString();
    EXPECT_TRUE(again.all().contains(QStringLiteral("nothing to resume"))) << again.all().toStdString();
}

// A table the run appends to without a key cannot be put back where it was:
// the resumed run leaves it for the user and says so; a completed job run
// again without drop or empty is warned about.
TEST_F(ResumeTest, AnAppendedKeylessTableIsLeftForTheUserAndARerunIsWarned)
{
    const QString config = twoTableJob(600, 2100);
    mysqlExec({QStringLiteral("create table res_loose (ID int, TS datetime)")});
    runKilledAt(config, 4); // in RES_LOOSE, which the run found and appended to
    // What the wizard asks when it opens the job.
    startEngine();
    std::unique_ptr<TDBConnection> dest = openMySql();
    EXPECT_TRUE(unfinishedRunQuestion(*dest, ledger, guid).contains(QStringLiteral("did not finish")));
    EXPECT_TRUE(completedRerunWarning(*dest, ledger, guid, {QStringLiteral("res_loose")}).isEmpty());
    const QString held = mysqlRows(QStringLiteral("select count(*) from res_loose")).value(0);
    const TRun resumed = runTool(QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--resume"), QStringLiteral("--lang=EN")});
    EXPECT_EQ(resumed.exitCode, 1);
    EXPECT_TRUE(resumed.out.contains(QStringLiteral("Entry \"RES_LOOSE\" cannot resume exactly"))) << resumed.out.toStdString();
    EXPECT_TRUE(resumed.out.contains(QStringLiteral("entries that cannot resume exactly: RES_LOOSE")));
    EXPECT_TRUE(resumed.out.contains(QStringLiteral("Entry \"RES_KEYED\" was copied by the resumed run: skipped")));
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from res_loose")).value(0), held);

    mysqlExec({QStringLiteral("delete from res_loose")});
    const TRun complete = runTool(QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--lang=EN")});
    const TRun rerun = runTool(QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--lang=EN")});
    EXPECT_FALSE(complete.out.contains(QStringLiteral("The last run of this job"))) << complete.out.toStdString();
    EXPECT_TRUE(rerun.out.contains(QStringLiteral("The last run of this job ("))) << rerun.out.toStdString();
    EXPECT_TRUE(unfinishedRunQuestion(*dest, ledger, guid).isEmpty());
    EXPECT_TRUE(completedRerunWarning(*dest, ledger, guid, {QStringLiteral("res_loose")}).contains(QStringLiteral("res_loose")));
}

// A destination table outside transactions (MyISAM) keeps rows the ledger
// cannot vouch for: the log says so, and the resumed run copies it again from
// its start into the table the run empties.
TEST_F(ResumeTest, ATableOutsideTransactionsIsCopiedAgainFromItsStart)
{
    // Keyed, read in key order, no refused row: only the engine keeps it from going on after its key.
    twoTableJob(3000, 0);
    mysqlExec({QStringLiteral("drop table res_keyed"),
               QStringLiteral("create table res_keyed (ID int primary key, V int) engine=MyISAM")});
    QFile file(tmp.filePath(QStringLiteral("job.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    text.replace(QStringLiteral("ClearDestTable=False"), QStringLiteral("ClearDestTable=True"));
    const QString config = writeJob(text, QStringLiteral("clearing"));
    runKilledAt(config, 4);
    const QDir logs(tmp.filePath(QStringLiteral("data/Varnoke/Quenlor/Export")));
    QString logged;
    for (const QString& name : logs.entryList({QStringLiteral("*.log")}, QDir::Files))
        logged += fileLines(logs.filePath(name)).join(u'\n');
    EXPECT_TRUE(logged.contains(QStringLiteral("does not keep its rows in transactions (engine MyISAM)"))) << logged.toStdString();

    const TRun resumed = runTool(QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--resume"), QStringLiteral("--lang=EN")});
    EXPECT_EQ(resumed.exitCode, 0) << resumed.all().toStdString();
    EXPECT_TRUE(resumed.out.contains(QStringLiteral("Entry \"RES_KEYED\" cannot continue where it stopped")))
        << resumed.out.toStdString();
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from res_keyed")).value(0).toInt(), 3000);
    EXPECT_EQ(mysqlRows(QStringLiteral("select sum(abs(V)) from res_keyed")).value(0).toLongLong(), 3000LL * 3001 / 2);
}

// A ledger the destination's login may not create (a database it has no
// right to): the run copies as before, and its log and summary say there is
// no resume; --resume has nothing to go on.
TEST_F(ResumeTest, WithoutTheLedgerARunGoesOnAsBefore)
{
    ledger = QStringLiteral("information_schema");
    const QString config = twoTableJob(600, 700);
    const TRun run = runTool(QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--lang=EN")});
    ledger.clear();
    EXPECT_EQ(run.exitCode, 1) << run.all().toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("No run ledger in \"information_schema\" (Access denied")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("no resume: the run ledger could not be used")));
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from res_keyed")).value(0).toInt(), 600 - 600 / 7);
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from res_loose")).value(0).toInt(), 700 - 700 / 7);
    const TRun resume = runTool(QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--resume"), QStringLiteral("--lang=EN")});
    EXPECT_EQ(resume.exitCode, 2) << resume.all().toStdString();
    EXPECT_TRUE(resume.all().contains(QStringLiteral("Resume needs the run ledger"))) << resume.all().toStdString();
}

// Two workers, RES_KEYED split into three ranges and RES_LOOSE (no key, a
// table the run creates) beside them, killed at a chosen commit of either
// worker, then resumed on two workers: the destination is a clean run's,
// every refused row recorded once; done ranges are skipped, the others go
// on after their last key. Two workers without a split, resumed on one
// (entry after entry), choose the errors of rows read again the same way.
TEST_F(ResumeTest, AKilledParallelSplitRunResumedEqualsACleanRun)
{
    const int keyed = 3000;
    const int loose = 2100;
    const struct {
        QString plan;
        QStringList resumeOptions;
        std::vector<int> commits; // about 19 in all: four per range, seven of RES_LOOSE
    } cases[] = {{QStringLiteral("Parallel=2\nChunkRows=1000\n"), {}, {1, 3, 7, 12, 18}},
                 {QStringLiteral("Parallel=2\n"), {QStringLiteral("--parallel"), QStringLiteral("1")}, {5, 9}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plan.toStdString());
        const QString config = twoTableJob(keyed, loose, c.plan);
        const TRun clean = runTool(QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--lang=EN")});
        ASSERT_EQ(clean.exitCode, 1) << clean.all().toStdString();
        const QStringList keyedClean = keyedRows();
        const QStringList looseClean = looseRows();
        const QMap<QString, int> refused = recordedRows(workFolderOf(clean));
        ASSERT_EQ(keyedClean.size(), keyed - keyed / 7);
        ASSERT_EQ(looseClean.size(), loose - loose / 7);
        ASSERT_EQ(refused.size(), keyed / 7 + loose / 7);
        const bool split = c.plan.contains(QStringLiteral("ChunkRows"));
        // The ledger follows the run's chunks: three ranges and the whole keyless table, all done.
        if (split) {
            EXPECT_EQ(mysqlRows(QStringLiteral("select concat_ws('|', source, part, state, range_low, range_high, key_column) "
                                               "from %1.run_ledger where job_guid = '%2' order by entry, part")
                                    .arg(ledger, guid)),
                      (QStringList{QStringLiteral("RES_KEYED|0|done|1|1001|ID"), QStringLiteral("RES_KEYED|1|done|1001|2001|ID"),
                                   QStringLiteral("RES_KEYED|2|done|2001|3000|ID"), QStringLiteral("RES_LOOSE|0|done")}));
        }

        QString resumedLogs;
        for (const int commit : c.commits) {
            SCOPED_TRACE(commit);
            const QString job = twoTableJob(keyed, loose, c.plan);
            runKilledAt(job, commit);
            {
                // The killed run named the tables it had set up: a retry and a verification find them.
                const QString folder = mysqlRows(QStringLiteral("select min(work_folder) from %1.run_ledger where job_guid = '%2'")
                                                     .arg(ledger, guid))
                                           .value(0);
                const std::unique_ptr<TRunManifest> manifest = TRunManifest::readIfAny(folder);
                ASSERT_TRUE(manifest) << folder.toStdString();
                EXPECT_FALSE(manifest->entries.empty());
                for (const TManifestEntry& entry : manifest->entries)
                    EXPECT_TRUE(entry.destination == QStringLiteral("res_keyed") || entry.destination == QStringLiteral("res_loose"))
                        << entry.destination.toStdString();
            }
            if (split) {
                // Each range holds 1,000 rows, as planned; RES_LOOSE, copied again unless done, its 2,100 or none.
                const QMap<QString, qint64> expected = resumedEstimatesAndRowsRead();
                EXPECT_EQ(expected.value(QStringLiteral("RES_KEYED")), keyed);
                EXPECT_TRUE(expected.value(QStringLiteral("RES_LOOSE")) == loose
                            || expected.value(QStringLiteral("RES_LOOSE")) == 0)
                    << expected.value(QStringLiteral("RES_LOOSE"));
            }
            const TRun resumed = runTool(QStringLiteral(QUENLOR_RUN_EXE),
                                         QStringList{job, QStringLiteral("--resume"), QStringLiteral("--lang=EN")} + c.resumeOptions);
            EXPECT_EQ(resumed.exitCode, 1) << resumed.all().toStdString();
            EXPECT_TRUE(resumed.out.contains(QStringLiteral("Resuming the run "))) << resumed.out.toStdString();
            EXPECT_FALSE(resumed.out.contains(QStringLiteral("already holds"))) << resumed.out.toStdString();
            resumedLogs += resumed.out;
            EXPECT_EQ(keyedRows(), keyedClean);
            EXPECT_EQ(looseRows(), looseClean);
            const QStringList differing = recordedDifferently(refused, recordedRows(workFolderOf(resumed)));
            EXPECT_TRUE(differing.isEmpty()) << differing.mid(0, 10).join(u'\n').toStdString() << "\n"
                                             << differing.size() << " differ\n" << resumed.out.toStdString();
            const QMap<QString, qint64> committed = ledgerCommitted();
            EXPECT_EQ(committed.value(QStringLiteral("RES_KEYED")), keyedClean.size());
            EXPECT_EQ(committed.value(QStringLiteral("RES_LOOSE")), looseClean.size());
        }
        // The resumes went on where the ranges stopped, on two workers, not from the start.
        // Whether a kill lands inside the keyless table depends on the workers' pace, so
        // its copy-again line is not asked for; its rows are checked after every resume.
        if (split) {
            for (const QString& line : {QStringLiteral("on 2 workers"), QStringLiteral("continues after ID = "),
                                        QStringLiteral(" of its 4 chunks were done"),
                                        QStringLiteral("was copied by the resumed run: skipped")})
                EXPECT_TRUE(resumedLogs.contains(line)) << line.toStdString() << "\n" << resumedLogs.toStdString();
        }
    }
}

// RES_KEYED listed twice, into two tables: both entries record into one
// error group. Killed while one entry is done or further on than the other,
// and resumed, each refused row is recorded once per entry: the errors of
// the entry that goes on are superseded, never those of the other.
TEST_F(ResumeTest, TwoEntriesOfOneSourceSupersedeOnlyTheirOwnErrors)
{
    const int rows = 3000;
    const QString tables = QStringLiteral("RES_KEYED=res_keyed\nRES_KEYED=res_keyed2\n");
    const struct {
        QString plan;
        QStringList resumeOptions;
        std::vector<int> commits; // ten per entry unsplit, four per range split in three
    } cases[] = {{QStringLiteral("Parallel=2\n"), {}, {4, 13, 17}},
                 {QStringLiteral("Parallel=2\nChunkRows=1000\n"), {QStringLiteral("--parallel"), QStringLiteral("1")}, {6, 15}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plan.toStdString());
        const QString config = twoTableJob(rows, 0, c.plan, tables);
        const TRun clean = runTool(QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--lang=EN")});
        ASSERT_EQ(clean.exitCode, 1) << clean.all().toStdString();
        const QStringList keyedClean = keyedRows();
        const QMap<QString, int> refused = recordedRows(workFolderOf(clean));
        ASSERT_EQ(keyedClean.size(), rows - rows / 7);
        ASSERT_EQ(mysqlRows(QStringLiteral("select concat_ws('|', ID, V) from res_keyed2 order by ID")), keyedClean);
        ASSERT_EQ(refused.size(), rows / 7);
        ASSERT_EQ(refused.first(), 2); // once for each entry
        for (const int commit : c.commits) {
            SCOPED_TRACE(commit);
            const QString job = twoTableJob(rows, 0, c.plan, tables);
            runKilledAt(job, commit);
            const TRun resumed = runTool(QStringLiteral(QUENLOR_RUN_EXE),
                                         QStringList{job, QStringLiteral("--resume"), QStringLiteral("--lang=EN")} + c.resumeOptions);
            EXPECT_EQ(resumed.exitCode, 1) << resumed.all().toStdString();
            EXPECT_EQ(keyedRows(), keyedClean);
            EXPECT_EQ(mysqlRows(QStringLiteral("select concat_ws('|', ID, V) from res_keyed2 order by ID")), keyedClean);
            const QStringList differing = recordedDifferently(refused, recordedRows(workFolderOf(resumed)));
            EXPECT_TRUE(differing.isEmpty()) << differing.mid(0, 10).join(u'\n').toStdString() << "\n"
                                             << differing.size() << " differ\n" << resumed.out.toStdString();
        }
    }
}

// A resumed run reads the tables its resumed run finished only for their
// keys, and still makes the foreign keys at its end: here the child's key to
// the parent, which was done before the kill.
TEST_F(ResumeTest, AResumedRunMakesTheForeignKeysOfTablesDoneBefore)
{
    oracleExec({QStringLiteral("drop table if exists \"RES_CHILD\""), QStringLiteral("drop table if exists \"RES_PARENT\""),
                QStringLiteral("create table \"RES_PARENT\" (\"ID\" numeric(9,0) not null primary key, \"V\" numeric(9,0))"),
                QStringLiteral("insert into \"RES_PARENT\" select g, g from generate_series(1, 200) g"),
                QStringLiteral("create table \"RES_CHILD\" (\"ID\" numeric(9,0) not null primary key, "
                               "\"P\" numeric(9,0) constraint \"RES_CHILD_P\" references \"RES_PARENT\")"),
                QStringLiteral("insert into \"RES_CHILD\" select g, g % 200 + 1 from generate_series(1, 3000) g")});
    mysqlExec({QStringLiteral("drop table if exists res_child"), QStringLiteral("drop table if exists res_parent")});
    TJobOptions options = oneWorker();
    options.extraInit += QStringLiteral("LedgerDatabase=%1\n").arg(ledger);
    QString text = jobText(QStringLiteral("[Config/Tables]\nRES_PARENT=res_parent\nRES_CHILD=res_child\n"
                                          "[Config/FieldMatch/RES_PARENT]\nID=ID\nV=V\n"
                                          "[Config/FieldMatch/RES_CHILD]\nID=ID\nP=P\n"),
                           options);
    text.replace(kSharedGuid, guid);
    const QString config = writeJob(text);
    runKilledAt(config, 4); // RES_PARENT's one commit, then three of RES_CHILD's ten
    // The table the run created holds its own rows, which the ledger counts: said as a count would say it.
    const QString held = mysqlRows(QStringLiteral("select count(*) from res_child")).value(0);
    ASSERT_EQ(held, QStringLiteral("600"));
    const TRun resumed = runTool(QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--resume"), QStringLiteral("--lang=EN")});
    EXPECT_EQ(resumed.exitCode, 0) << resumed.all().toStdString();
    EXPECT_TRUE(resumed.out.contains(QStringLiteral("Entry \"RES_PARENT\" was copied by the resumed run: skipped")))
        << resumed.out.toStdString();
    EXPECT_TRUE(resumed.out.contains(QStringLiteral("Table \"res_child\" already held 600 rows before this run")))
        << resumed.out.toStdString();
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from res_child")), QStringList{QStringLiteral("3000")});
    EXPECT_EQ(mysqlRows(QStringLiteral("select concat_ws('|', table_name, referenced_table_name) from "
                                       "information_schema.referential_constraints where constraint_schema = database() "
                                       "and table_name = 'res_child'")),
              QStringList{QStringLiteral("res_child|res_parent")})
        << resumed.out.toStdString();
    mysqlExec({QStringLiteral("drop table if exists res_child"), QStringLiteral("drop table if exists res_parent")});
}

// SIGINT mid-copy, on one worker and on two with the table split: the run
// commits what it has and stops; the ledger holds exactly the rows the
// destination holds, and resuming ends the copy.
TEST_F(ResumeTest, AnInterruptedRunsLedgerEqualsTheDestination)
{
    for (const QString& plan : {QString(), QStringLiteral("Parallel=2\nChunkRows=30000\n")}) {
        SCOPED_TRACE(plan.toStdString());
        interruptAndResume(plan);
    }
}

// A run stopped in a table it created makes that table's indexes on the rows
// it kept; the resumed run, copying the table again, must not make them twice.
TEST_F(ResumeTest, AResumedTableGetsItsIndexesOnce)
{
    const int looseRows = 150000;
    const QString config = twoTableJob(10, looseRows);
    oracleExec({QStringLiteral("create index \"RES_LOOSE_ID\" on \"RES_LOOSE\" (\"ID\")")});
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--lang=EN")});
    ASSERT_TRUE(process.waitForStarted());
    const QString looseCount = QStringLiteral("select count(*) from information_schema.tables where "
                                              "table_schema = database() and table_name = 'res_loose'");
    for (int i = 0; i < 3000; ++i) {
        if (mysqlRows(looseCount).value(0).toInt() > 0
            && mysqlRows(QStringLiteral("select count(*) from res_loose")).value(0).toInt() > 600)
            break;
        QThread::msleep(5);
    }
    ::kill(pid_t(process.processId()), SIGINT);
    const TRun stopped = finish(process);
    ASSERT_LT(mysqlRows(QStringLiteral("select count(*) from res_loose")).value(0).toInt(), looseRows - looseRows / 7)
        << "the run ended before the signal: " << stopped.all().toStdString();

    const TRun resumed = runTool(QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--resume"), QStringLiteral("--lang=EN")});
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from res_loose")),
              QStringList{QString::number(looseRows - looseRows / 7)})
        << resumed.all().toStdString();
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(distinct index_name) from information_schema.statistics where "
                                       "table_schema = database() and table_name = 'res_loose'")),
              QStringList{QStringLiteral("1")})
        << resumed.all().toStdString();
}

void ResumeTest::interruptAndResume(const QString& plan)
{
    const int keyedRows = 120000; // not a multiple of 7: its last row arrives
    const QString config = twoTableJob(keyedRows, 700, plan);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--lang=EN")});
    ASSERT_TRUE(process.waitForStarted());
    // Some transactions of the keyed table in, then the signal.
    for (int i = 0; i < 3000 && mysqlRows(QStringLiteral("select count(*) from res_keyed")).value(0).toInt() < 900; ++i)
        QThread::msleep(5);
    ::kill(pid_t(process.processId()), SIGINT);
    const TRun stopped = finish(process);
    const int kept = mysqlRows(QStringLiteral("select count(*) from res_keyed")).value(0).toInt();
    ASSERT_GT(kept, 0) << stopped.all().toStdString();
    ASSERT_LT(kept, keyedRows - keyedRows / 7) << "the run ended before the signal";
    EXPECT_EQ(ledgerCommitted().value(QStringLiteral("RES_KEYED")), kept) << stopped.all().toStdString();
    EXPECT_TRUE(stopped.err.contains(QStringLiteral("To go on from here: quenlor-run \"%1\" --resume").arg(config)))
        << stopped.err.toStdString();

    const TRun resumed = runTool(QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--resume"), QStringLiteral("--lang=EN")});
    EXPECT_EQ(resumed.exitCode, 1) << resumed.all().toStdString();
    // Every row but the refused ones (each 7th), each once.
    EXPECT_EQ(mysqlRows(QStringLiteral("select concat_ws('|', count(*), count(distinct ID), min(ID), max(ID)) "
                                       "from res_keyed")),
              QStringList{QStringLiteral("%1|%1|1|%2").arg(keyedRows - keyedRows / 7).arg(keyedRows)});
}

} // namespace
