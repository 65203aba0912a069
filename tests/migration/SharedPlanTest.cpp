// One plan shared by several quenlor-run processes through the run ledger:
// --plan sets up and writes it (of two at once one wins), --work processes
// claim its chunks, --finish refuses while chunks are missing and makes the
// indexes after, and a worker killed mid-chunk is taken over once its lease
// runs out.

#include "ProgramTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>

#include <memory>

namespace {

using TRun = TProgramRun;

const QString kSharedGuid = QStringLiteral("{5E0D4C1A-7B2E-4F0A-9C3D-2A1B0C9D8E7F}");

class SharedPlanTest : public TProgramTest {
protected:
    void SetUp() override
    {
        TProgramTest::SetUp();
        m_lock.lock();
        REQUIRE_MYSQL();
        REQUIRE_ORACLE();
        guid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
        ledger = QStringLiteral("qs_shared_") + QString::number(QCoreApplication::applicationPid());
    }
    void TearDown() override
    {
        if (!ledger.isEmpty() && !guid.isEmpty())
            mysqlExec({QStringLiteral("drop database if exists ") + ledger});
    }

    // KEYED (ID key, split into 3 ranges; every 7th row refused by the
    // destination's check, in a table kept as it is) and LOOSE (no key, an
    // index on ID, every 7th time stamp beyond the destination, in a table
    // the run creates).
    QString twoTableJob(int chunkRows = 1000)
    {
        oracleExec({QStringLiteral("drop table if exists \"WRK_KEYED\""),
                    QStringLiteral("create table \"WRK_KEYED\" (\"ID\" numeric(9,0) not null primary key, \"V\" numeric(9,0))"),
                    QStringLiteral("insert into \"WRK_KEYED\" select g, case when g % 7 = 0 then -g else g end "
                                   "from generate_series(1, 3000) g"),
                    QStringLiteral("drop table if exists \"WRK_LOOSE\""),
                    QStringLiteral("drop table if exists \"WRK_LOOSE_AWAY\""), // a failed test's
                    QStringLiteral("create table \"WRK_LOOSE\" (\"ID\" numeric(9,0), \"TS\" timestamp(0))"),
                    QStringLiteral("create index \"WRK_LOOSE_ID\" on \"WRK_LOOSE\" (\"ID\")"),
                    QStringLiteral("insert into \"WRK_LOOSE\" select g % 1000, case when g % 7 = 0 then "
                                   "'10000-01-01'::timestamp else '2024-01-01'::timestamp + g * interval '1 minute' end "
                                   "from generate_series(1, 2100) g")});
        mysqlExec({QStringLiteral("drop table if exists wrk_keyed"), QStringLiteral("drop table if exists wrk_loose"),
                   QStringLiteral("create table wrk_keyed (ID int primary key, V int check (V >= 0))")});
        TJobOptions options = oneWorker();
        options.extraInit = QStringLiteral("Parallel=2\nChunkRows=%1\nLedgerDatabase=%2\n").arg(chunkRows).arg(ledger);
        options.dropDestTable = false;
        QString text = jobText(QStringLiteral("[Config/Tables]\nWRK_KEYED=wrk_keyed\nWRK_LOOSE=wrk_loose\n"
                                              "[Config/FieldMatch/WRK_KEYED]\nID=ID\nV=V\n"
                                              "[Config/FieldMatch/WRK_LOOSE]\nID=ID\nTS=TS\n"),
                               options);
        text.replace(kSharedGuid, guid);
        return writeJob(text);
    }

    static QStringList destinationRows()
    {
        return mysqlRows(QStringLiteral("select concat_ws('|', ID, V) from wrk_keyed order by ID"))
            + mysqlRows(QStringLiteral("select concat_ws('|', ID, date_format(TS, '%Y-%m-%d %H:%i')) from wrk_loose "
                                       "order by ID, TS"));
    }

    static QString workFolderOf(const TRun& run)
    {
        return QRegularExpression(QStringLiteral("quenlor-errors show \"([^\"]+)\"")).match(run.out).captured(1);
    }

    // Refused rows as "group|ID" with the times each is recorded in the folders.
    QMap<QString, int> recordedRows(const QStringList& folders)
    {
        QMap<QString, int> rows;
        for (const QString& folder : folders) {
            if (folder.isEmpty())
                continue;
            const TRun shown = runTool(QStringLiteral(QUENLOR_ERRORS_EXE), {QStringLiteral("show"), folder});
            EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
            const QStringList blocks = shown.out.split(QStringLiteral("\nError "));
            for (qsizetype i = 1; i < blocks.size(); ++i) {
                const QString& block = blocks.at(i);
                if (block.contains(QStringLiteral("\n  State: Superseded")))
                    continue;
                const QString group = QRegularExpression(QStringLiteral("\n  Group: ([^\n]*)")).match(block).captured(1);
                const QString id = QRegularExpression(QStringLiteral("\n    ID=(\\d+)")).match(block).captured(1);
                if (!id.isEmpty()) // a refused row, not an error of the read
                    ++rows[group + u'|' + id];
            }
        }
        return rows;
    }

    std::unique_ptr<QProcess> startRun(const QString& config, const QStringList& arguments,
                                       const QProcessEnvironment& env)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->start(QStringLiteral(QUENLOR_RUN_EXE), QStringList{config} + arguments + QStringList{QStringLiteral("--lang=EN")});
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    TRun run(const QString& config, const QStringList& arguments)
    {
        return runTool(QStringLiteral(QUENLOR_RUN_EXE), QStringList{config} + arguments + QStringList{QStringLiteral("--lang=EN")});
    }

    QStringList ledgerStates()
    {
        return mysqlRows(QStringLiteral("select concat_ws('|', entry, part, state) from %1.run_ledger where job_guid = '%2' "
                                        "and run_id = (select max(run_id) from %1.run_ledger where job_guid = '%2') "
                                        "order by entry, part")
                             .arg(ledger, guid));
    }

    QString guid;
    QString ledger;

private:
    QLockFile m_lock{QDir::temp().filePath(QStringLiteral("quenlor-work-tables.lock"))};
};

// Two --plan at once: one plan. --finish before the work names what is
// missing. Three --work processes: every chunk copied once, the destination
// what one process leaves, each refused row recorded once over their error
// files; --finish then makes the indexes and --status says complete.
TEST_F(SharedPlanTest, ThreeWorkerProcessesOnOnePlanEqualOneProcess)
{
    const QString config = twoTableJob();
    const TRun clean = run(config, {});
    ASSERT_EQ(clean.exitCode, 1) << clean.all().toStdString();
    const QStringList expected = destinationRows();
    const QMap<QString, int> refused = recordedRows({workFolderOf(clean)});
    ASSERT_EQ(refused.size(), 3000 / 7 + 2100 / 7);
    ASSERT_EQ(expected.size(), 3000 - 3000 / 7 + 2100 - 2100 / 7);

    const QString shared = twoTableJob();
    // The job's own run, though done, is no plan: its tables were set up as it went.
    for (const QString& step : {QStringLiteral("--work"), QStringLiteral("--finish"), QStringLiteral("--status")}) {
        const TRun refused = run(shared, {step});
        EXPECT_NE(refused.exitCode, 0) << step.toStdString();
        EXPECT_TRUE(refused.err.contains(QStringLiteral("is a run of its own, not a plan"))) << refused.all().toStdString();
    }
    std::unique_ptr<QProcess> first = startRun(shared, {QStringLiteral("--plan")}, environment);
    std::unique_ptr<QProcess> second = startRun(shared, {QStringLiteral("--plan")}, environment);
    const TRun planA = finish(*first);
    const TRun planB = finish(*second);
    ASSERT_EQ(planA.exitCode + planB.exitCode, 1) << planA.all().toStdString() << planB.all().toStdString();
    const TRun& lost = planA.exitCode == 1 ? planA : planB;
    EXPECT_TRUE(lost.all().contains(QStringLiteral("A plan exists"))) << lost.all().toStdString();
    EXPECT_EQ(ledgerStates(), (QStringList{QStringLiteral("0|0|pending"), QStringLiteral("0|1|pending"),
                                           QStringLiteral("0|2|pending"), QStringLiteral("1|0|pending")}));
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from wrk_loose")).value(0), QStringLiteral("0"));
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from information_schema.statistics where table_schema = "
                                       "database() and table_name = 'wrk_loose'")).value(0),
              QStringLiteral("0")); // the indexes wait for --finish

    const TRun early = run(shared, {QStringLiteral("--finish")});
    EXPECT_EQ(early.exitCode, 1) << early.all().toStdString();
    EXPECT_TRUE(early.all().contains(QStringLiteral("4 of 4 chunks of plan"))) << early.all().toStdString();
    EXPECT_TRUE(early.all().contains(QStringLiteral("WRK_LOOSE: pending"))) << early.all().toStdString();
    EXPECT_EQ(run(shared, {QStringLiteral("--status")}).exitCode, 1);

    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 1; i <= 3; ++i)
        workers.push_back(startRun(shared, {QStringLiteral("--work"), QStringLiteral("--parallel"), QStringLiteral("1"),
                                            QStringLiteral("--worker"), QStringLiteral("w%1").arg(i)},
                                   environment));
    QStringList folders;
    for (auto& worker : workers) {
        const TRun done = finish(*worker);
        EXPECT_TRUE(done.exitCode == 0 || done.exitCode == 1) << done.all().toStdString();
        folders << workFolderOf(done);
    }
    EXPECT_EQ(ledgerStates(), (QStringList{QStringLiteral("0|0|done"), QStringLiteral("0|1|done"),
                                           QStringLiteral("0|2|done"), QStringLiteral("1|0|done")}));
    EXPECT_EQ(destinationRows(), expected);
    EXPECT_EQ(recordedRows(folders), refused);

    const TRun finished = run(shared, {QStringLiteral("--finish"), QStringLiteral("--then-verify")});
    EXPECT_EQ(finished.exitCode, 0) << finished.all().toStdString();
    EXPECT_TRUE(finished.out.contains(QStringLiteral("Table wrk_keyed: 2572 rows, 428 errors"))) << finished.out.toStdString();
    // The refused rows are recorded in the workers' folders.
    EXPECT_TRUE(finished.out.contains(QStringLiteral("except 728 refused rows that the error files record")))
        << finished.out.toStdString();
    EXPECT_NE(mysqlRows(QStringLiteral("select count(*) from information_schema.statistics where table_schema = "
                                       "database() and table_name = 'wrk_loose'")).value(0),
              QStringLiteral("0"));
    const TRun status = run(shared, {QStringLiteral("--status")});
    EXPECT_EQ(status.exitCode, 0) << status.all().toStdString();
    EXPECT_TRUE(status.out.contains(QStringLiteral("Complete"))) << status.out.toStdString();
}

// A worker killed (SIGKILL) inside a chunk: a second worker takes the chunk
// over once the lease runs out, goes on after its last committed key, and
// the destination is exact.
TEST_F(SharedPlanTest, AKilledWorkersChunkIsTakenOverAfterItsLease)
{
    const QString config = twoTableJob();
    const TRun clean = run(config, {});
    ASSERT_EQ(clean.exitCode, 1);
    const QStringList expected = destinationRows();
    const QMap<QString, int> refused = recordedRows({workFolderOf(clean)});

    const QString shared = twoTableJob();
    ASSERT_EQ(run(shared, {QStringLiteral("--plan")}).exitCode, 0);
    QProcessEnvironment killing = environment;
    killing.insert(QStringLiteral("QUENLOR_TEST_KILL_AT_COMMIT"), QStringLiteral("3"));
    std::unique_ptr<QProcess> doomed = startRun(shared, {QStringLiteral("--work"), QStringLiteral("--parallel"),
                                                         QStringLiteral("1"), QStringLiteral("--lease"),
                                                         QStringLiteral("3"), QStringLiteral("--worker"),
                                                         QStringLiteral("doomed")},
                                                killing);
    const TRun killed = finish(*doomed);
    ASSERT_EQ(doomed->exitStatus(), QProcess::CrashExit) << killed.all().toStdString();
    const QStringList held = mysqlRows(QStringLiteral("select concat_ws('|', entry, part, rows_committed) from %1.run_ledger "
                                                      "where job_guid = '%2' and state = 'running' and worker is not null")
                                           .arg(ledger, guid));
    ASSERT_EQ(held.size(), 1);
    EXPECT_NE(held.value(0).section(u'|', 2).toInt(), 0) << held.value(0).toStdString();

    const TRun heir = run(shared, {QStringLiteral("--work"), QStringLiteral("--lease"), QStringLiteral("3"),
                                   QStringLiteral("--worker"), QStringLiteral("heir")});
    EXPECT_EQ(heir.exitCode, 1) << heir.all().toStdString();
    EXPECT_EQ(ledgerStates(), (QStringList{QStringLiteral("0|0|done"), QStringLiteral("0|1|done"),
                                           QStringLiteral("0|2|done"), QStringLiteral("1|0|done")}));
    for (const QString& worker : mysqlRows(QStringLiteral("select distinct worker from %1.run_ledger where job_guid = '%2' "
                                                         "and worker is not null")
                                              .arg(ledger, guid)))
        EXPECT_TRUE(worker.startsWith(QStringLiteral("heir/"))) << worker.toStdString();
    const QDir logs(tmp.filePath(QStringLiteral("data/Varnoke/Quenlor/Export")));
    QString logged;
    for (const QString& name : logs.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Time))
        logged += fileLines(logs.filePath(name)).join(u'\n');
    EXPECT_TRUE(logged.contains(QStringLiteral("(lease of doomed/1 ran out)"))) << logged.toStdString();
    EXPECT_TRUE(logged.contains(QRegularExpression(QStringLiteral("continues after ID = \\d+ \\([1-9]\\d* rows committed before\\)"))))
        << logged.toStdString();
    EXPECT_EQ(destinationRows(), expected);
    // The killed worker recorded rows after its last commit that the heir
    // read again: over both folders each refused row counts once.
    QStringList folders;
    for (const QString& line : mysqlRows(QStringLiteral("select concat_ws(char(10), worker_folder, former_folders) from "
                                                        "%1.run_ledger where job_guid = '%2'")
                                             .arg(ledger, guid)))
        for (const QString& folder : line.split(u'\n', Qt::SkipEmptyParts))
            if (!folders.contains(folder))
                folders << folder;
    ASSERT_GE(folders.size(), 2) << folders.join(u' ').toStdString();
    QMap<QString, int> once;
    for (const QString& row : refused.keys())
        once[row] = 1;
    EXPECT_EQ(recordedRows(folders), once);
    // Value by value, the refused rows recorded in the workers' folders.
    const TRun verified = run(shared, {QStringLiteral("--finish"), QStringLiteral("--then-verify")});
    EXPECT_EQ(verified.exitCode, 0) << verified.all().toStdString();
    EXPECT_TRUE(verified.out.contains(QStringLiteral("Verdict: proved"))) << verified.out.toStdString();
    EXPECT_TRUE(verified.out.contains(QStringLiteral("Table wrk_keyed: 2572 rows, 428 errors"))) << verified.out.toStdString();
    // A retry of every folder into a table with neither key nor check inserts each refused row once.
    mysqlExec({QStringLiteral("drop table wrk_keyed"), QStringLiteral("create table wrk_keyed (ID int, V int)")});
    for (const QString& folder : folders)
        runTool(QStringLiteral(QUENLOR_ERRORS_EXE), {QStringLiteral("retry"), folder, QStringLiteral("--config"), shared,
                                                     QStringLiteral("--table"), QStringLiteral("WRK_KEYED")});
    EXPECT_EQ(mysqlRows(QStringLiteral("select concat(count(*), '|', count(distinct ID)) from wrk_keyed")),
              QStringList{QStringLiteral("428|428")});
}

// A chunk that failed (its source table gone) is not claimed again by a
// plain --work; --status and --finish say how to retry it, and once the
// table is back --work --retry-failed copies it. A retry while the cause
// lasts fails it again, once, and ends.
TEST_F(SharedPlanTest, AFailedChunkIsClaimedAgainOnlyWhenAsked)
{
    const QString config = twoTableJob();
    ASSERT_EQ(run(config, {}).exitCode, 1);
    const QStringList expected = destinationRows();

    const QString shared = twoTableJob();
    ASSERT_EQ(run(shared, {QStringLiteral("--plan")}).exitCode, 0);
    oracleExec({QStringLiteral("alter table \"WRK_LOOSE\" rename to \"WRK_LOOSE_AWAY\"")});
    const QStringList work{QStringLiteral("--work"), QStringLiteral("--parallel"), QStringLiteral("2")};
    EXPECT_EQ(run(shared, work).exitCode, 1);
    const QStringList failed{QStringLiteral("0|0|done"), QStringLiteral("0|1|done"), QStringLiteral("0|2|done"),
                             QStringLiteral("1|0|failed")};
    EXPECT_EQ(ledgerStates(), failed);
    EXPECT_EQ(run(shared, work).exitCode, 0); // nothing left to claim
    const TRun status = run(shared, {QStringLiteral("--status")});
    EXPECT_EQ(status.exitCode, 1);
    EXPECT_TRUE(status.out.contains(QStringLiteral("1 chunks failed: quenlor-run \"%1\" --work --retry-failed").arg(shared)))
        << status.out.toStdString();
    // In the language asked for, as the other run texts.
    const TRun chinese = runTool(QStringLiteral(QUENLOR_RUN_EXE), {shared, QStringLiteral("--status"), QStringLiteral("--lang=CN")});
    EXPECT_TRUE(chinese.out.contains(QStringLiteral("工作进程")) && chinese.out.contains(QStringLiteral("1 个分块失败")))
        << chinese.out.toStdString();
    const TRun early = run(shared, {QStringLiteral("--finish")});
    EXPECT_EQ(early.exitCode, 1);
    EXPECT_TRUE(early.err.contains(QStringLiteral("WRK_LOOSE: failed (worker "))) << early.all().toStdString();
    EXPECT_TRUE(early.err.contains(QStringLiteral("--work --retry-failed"))) << early.all().toStdString();

    EXPECT_EQ(run(shared, work + QStringList{QStringLiteral("--retry-failed")}).exitCode, 1);
    EXPECT_EQ(ledgerStates(), failed);

    oracleExec({QStringLiteral("alter table \"WRK_LOOSE_AWAY\" rename to \"WRK_LOOSE\"")});
    const TRun retried = run(shared, work + QStringList{QStringLiteral("--retry-failed")});
    EXPECT_EQ(retried.exitCode, 1) << retried.all().toStdString(); // its refused rows
    EXPECT_EQ(ledgerStates(), (QStringList{QStringLiteral("0|0|done"), QStringLiteral("0|1|done"),
                                           QStringLiteral("0|2|done"), QStringLiteral("1|0|done")}));
    EXPECT_EQ(destinationRows(), expected);
    const TRun verified = run(shared, {QStringLiteral("--finish"), QStringLiteral("--then-verify")});
    EXPECT_EQ(verified.exitCode, 0) << verified.all().toStdString();
    EXPECT_TRUE(verified.out.contains(QStringLiteral("Table wrk_loose: 1800 rows, 300 errors"))) << verified.out.toStdString();
}

// A chunk that failed after some of its commits (a source row that cannot
// be read): retried, it goes on after its last committed key as a chunk
// taken over does, and the failed worker's records of the rows read again
// are superseded.
TEST_F(SharedPlanTest, AChunkThatFailedMidwayGoesOnAfterItsLastKeyWhenRetried)
{
    const int whole = 100000; // each table one chunk
    const QString config = twoTableJob(whole);
    const TRun clean = run(config, {});
    ASSERT_EQ(clean.exitCode, 1);
    const QStringList expected = destinationRows();
    const QMap<QString, int> refused = recordedRows({workFolderOf(clean)});

    const QString shared = twoTableJob(whole);
    ASSERT_EQ(run(shared, {QStringLiteral("--plan")}).exitCode, 0);
    // Row 2500 cannot be read: the rows before it arrive, in transactions of their own.
    oracleExec({QStringLiteral("create or replace function wrk_unreadable(id numeric) returns boolean language plpgsql as "
                               "$$ begin if id = 2500 then raise exception 'row % cannot be read', id; end if; "
                               "return true; end $$"),
                QStringLiteral("create policy wrk_read on \"WRK_KEYED\" using (wrk_unreadable(\"ID\"))"),
                QStringLiteral("alter table \"WRK_KEYED\" enable row level security"),
                QStringLiteral("alter table \"WRK_KEYED\" force row level security")});
    const QStringList work{QStringLiteral("--work"), QStringLiteral("--parallel"), QStringLiteral("1")};
    const TRun broken = run(shared, work);
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_EQ(ledgerStates(), (QStringList{QStringLiteral("0|0|failed"), QStringLiteral("1|0|done")}));
    const QStringList held = mysqlRows(QStringLiteral("select concat_ws('|', rows_committed, last_key) from %1.run_ledger "
                                                      "where job_guid = '%2' and entry = 0 order by run_id desc limit 1")
                                           .arg(ledger, guid));
    ASSERT_EQ(held.size(), 1);
    EXPECT_GT(held.value(0).section(u'|', 0, 0).toInt(), 0) << held.value(0).toStdString();
    EXPECT_LT(held.value(0).section(u'|', 1).toInt(), 2500) << held.value(0).toStdString();

    oracleExec({QStringLiteral("alter table \"WRK_KEYED\" disable row level security")});
    const TRun retried = run(shared, work + QStringList{QStringLiteral("--retry-failed")});
    EXPECT_EQ(retried.exitCode, 1) << retried.all().toStdString(); // its refused rows
    EXPECT_EQ(ledgerStates(), (QStringList{QStringLiteral("0|0|done"), QStringLiteral("1|0|done")}));
    EXPECT_EQ(destinationRows(), expected);
    QMap<QString, int> once;
    for (const QString& row : refused.keys())
        once[row] = 1;
    EXPECT_EQ(recordedRows({workFolderOf(broken), workFolderOf(retried)}), once);
    const TRun verified = run(shared, {QStringLiteral("--finish"), QStringLiteral("--then-verify")});
    EXPECT_EQ(verified.exitCode, 0) << verified.all().toStdString();
    // The refused rows and the read error that failed the chunk, each once.
    EXPECT_TRUE(verified.out.contains(QStringLiteral("Table wrk_keyed: 2572 rows, 429 errors"))) << verified.out.toStdString();
}

} // namespace
