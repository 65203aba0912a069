// quenlor-errors retry end to end: a real run refuses rows, the cause is
// removed on the real MariaDB, and the refused rows are written again.

#include "ProgramTest.h"

#include <QLockFile>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

using TTool = TProgramRun;

// Test fixture that runs a real job with the run tool so that rows are refused and recorded, then
// drives the errors tool's retry and show commands against the work folder that run leaves behind.
// The member job is shared state. Both run() and the tests overwrite it, and retry() always passes
// the job file written last as --config, so each test must set job before it retries.
class ErrorRetry : public TProgramTest {
protected:
    // Runs the job of the table; returns its work folder.
    QString run(const QString& source, const QString& dest, const QString& fields, const TJobOptions& options = {})
    {
        // The destination tables are created by the tests with CHECK constraints that refuse rows.
        // If the run dropped and recreated them, the constraint would vanish and nothing would be
        // refused.
        TJobOptions keep = options;
        keep.dropDestTable = false;
        // With source RETRY_PAY, destination retry_pay and fields "ID=ID\nAMOUNT=AMOUNT\n", the
        // job reads
        // "[Config/Tables]\nRETRY_PAY=retry_pay\n[Config/FieldMatch/RETRY_PAY]\nID=ID\nAMOUNT=AMOUNT\n".
        // The destination name also names the written job file.
        job = writeJob(jobText(QStringLiteral("[Config/Tables]\n%1=%2\n[Config/FieldMatch/%1]\n%3").arg(source, dest, fields),
                               keep),
                       dest);
        // Exit code 1 is expected because the run recorded refused rows. Its output then carries
        // the hint line from which the folder is taken.
        const TTool result = runTool(QStringLiteral(QUENLOR_RUN_EXE), {job, QStringLiteral("--lang"), QStringLiteral("EN")});
        EXPECT_EQ(result.exitCode, 1) << result.out.toStdString() << result.err.toStdString();
        // Takes the quoted folder from the "quenlor-errors show" hint, or an empty string when
        // there is no hint, which callers assert against. Later code appends file names such as
        // "error/" straight onto this value.
        return QRegularExpression(QStringLiteral("quenlor-errors show \"([^\"]+)\"")).match(result.out).captured(1);
    }

    // Runs "retry <folder> --config <job>" plus any extra arguments, such as --table, --error,
    // --force or --dry-run.
    TTool retry(const QString& folder, const QStringList& more = {})
    {
        return runTool(QStringLiteral(QUENLOR_ERRORS_EXE),
                       QStringList{QStringLiteral("retry"), folder, QStringLiteral("--config"), job} + more);
    }
    // Lists the folder's errors. The tests count its "State: Reexecuted" lines to see which errors
    // have arrived.
    TTool show(const QString& folder)
    {
        return runTool(QStringLiteral(QUENLOR_ERRORS_EXE), {QStringLiteral("show"), folder});
    }

    // Path of the job file written last. It is what retry() hands over as the configuration.
    QString job;
};

// Ten payments the destination's check refuses, like the demo's negative ones.
QString refusedPayments(const QString& table)
{
    // The source holds IDs 1 to 30, with AMOUNT = g up to 20 and -g above. So IDs 21 to 30 carry
    // the ten negative amounts that the destination's check refuses, and a run copies only 20
    // rows.
    oracleExec({QStringLiteral("drop table if exists \"%1\"").arg(table.toUpper()),
                QStringLiteral("create table \"%1\" (\"ID\" numeric(9,0) not null primary key, \"AMOUNT\" numeric(12,2))")
                    .arg(table.toUpper()),
                QStringLiteral("insert into \"%1\" select g, case when g > 20 then -g else g end "
                               "from generate_series(1, 30) g")
                    .arg(table.toUpper())});
    // The constraint is named "<table>_positive" so that tests can drop it by that name once the
    // refused rows should arrive.
    mysqlExec({QStringLiteral("drop table if exists %1").arg(table),
               QStringLiteral("create table %1 (ID int primary key, AMOUNT decimal(12,2), "
                              "constraint %1_positive check (AMOUNT >= 0))")
                   .arg(table)});
    return QStringLiteral("ID=ID\nAMOUNT=AMOUNT\n");
}

// One error folder is retried four times while the destination changes between retries. Each
// error's state must carry over from one retry to the next.
TEST_F(ErrorRetry, RefusedRowsArriveOnceTheCauseIsGoneAndTheirStatesAreKept)
{
    // The test needs both database servers.
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    const QString folder = run(QStringLiteral("RETRY_PAY"), QStringLiteral("retry_pay"), refusedPayments(QStringLiteral("retry_pay")));
    ASSERT_FALSE(folder.isEmpty());
    // 20 of the 30 rows arrive; the ten negative ones, IDs 21 to 30, become errors.
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from retry_pay")), QStringList{QStringLiteral("20")});

    // Still refused: nothing arrives, every state stays 0 and the server's text is named.
    TTool again = retry(folder);
    // Exit code 1 means at least one retried error failed again.
    EXPECT_EQ(again.exitCode, 1) << again.out.toStdString() << again.err.toStdString();
    // One output line per retried error, all ten of them, each one failing.
    EXPECT_EQ(again.out.count(QStringLiteral("retry_pay: ")), 10);
    // Errors are numbered with four digits from 0001, and the server's message naming the violated
    // constraint is passed through.
    EXPECT_TRUE(again.out.contains(QStringLiteral("0001 retry_pay: ")) && again.out.contains(QStringLiteral("retry_pay_positive")))
        << again.out.toStdString();
    EXPECT_TRUE(again.out.endsWith(QStringLiteral("Retried 10 errors: 0 arrived, 10 failed\n")));

    // The check dropped, one row still held by a duplicate key: nine arrive, the tenth is named.
    mysqlExec({QStringLiteral("alter table retry_pay drop constraint retry_pay_positive"),
               QStringLiteral("insert into retry_pay values (25, 0)")});
    // With the check gone, ID 25 is already taken by the row inserted just before. Errors 0001 to
    // 0010 follow IDs 21 to 30, so error 0005 (ID 25) hits the duplicate key and the other nine
    // arrive.
    again = retry(folder);
    EXPECT_EQ(again.exitCode, 1) << again.out.toStdString() << again.err.toStdString();
    EXPECT_EQ(again.out.count(QStringLiteral(": ok\n")), 9) << again.out.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\n0005 retry_pay: .*Duplicate entry '25'")).match(again.out).hasMatch())
        << again.out.toStdString();
    EXPECT_TRUE(again.out.endsWith(QStringLiteral("Retried 10 errors: 9 arrived, 1 failed\n")));
    // 25:0.00 is the row inserted by the test. The refused -25 never overwrites it.
    EXPECT_EQ(mysqlRows(QStringLiteral("select group_concat(concat(ID, ':', AMOUNT) order by ID) from retry_pay where ID > 20")),
              QStringList{QStringLiteral("21:-21.00,22:-22.00,23:-23.00,24:-24.00,25:0.00,26:-26.00,27:-27.00,28:-28.00,"
                                         "29:-29.00,30:-30.00")});

    // Only the waiting one is tried next; then nothing is left.
    mysqlExec({QStringLiteral("delete from retry_pay where ID = 25")});
    // Only error 0005 is still waiting. The nine that arrived are skipped, and exit code 0 means
    // every tried error arrived.
    again = retry(folder);
    EXPECT_EQ(again.exitCode, 0) << again.out.toStdString() << again.err.toStdString();
    EXPECT_EQ(again.out, QStringLiteral("0005 retry_pay: ok\nRetried 1 errors: 1 arrived, 0 failed\n"));
    // With no waiting error left, retry reports "Nothing to retry" and still exits 0.
    again = retry(folder);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.out.startsWith(QStringLiteral("Nothing to retry"))) << again.out.toStdString();
    // 20 rows from the run plus 10 from the retries.
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from retry_pay")), QStringList{QStringLiteral("30")});

    // All ten errors end as Reexecuted, including the one that arrived only on the third retry.
    const TTool listed = show(folder);
    EXPECT_EQ(listed.out.count(QStringLiteral("  State: Reexecuted\n")), 10) << listed.out.toStdString();
}

// RETRY_TWICE listed twice, into two tables that each refuse other rows:
// both entries record into one error group, named after the first, and each
// refused row goes back into its own entry's table, one worker or two, also
// when chosen by that table's name. An error whose entry cannot be told is
// left alone and said, rather than written into a table that may be wrong.
TEST_F(ErrorRetry, RowsOfTwoEntriesOfOneSourceGoBackIntoTheirOwnTables)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // The source has IDs 1 to 30, with negative amounts for 28 to 30.
    oracleExec({QStringLiteral("drop table if exists \"RETRY_TWICE\""),
                QStringLiteral("create table \"RETRY_TWICE\" (\"ID\" numeric(9,0) not null primary key, \"AMOUNT\" numeric(12,2))"),
                QStringLiteral("insert into \"RETRY_TWICE\" select g, case when g > 27 then -g else g end "
                               "from generate_series(1, 30) g")});
    // Every source ID in group_concat form, so that expected contents of a table can be cut out of
    // it as prefixes or suffixes.
    const QString all = QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30");
    // Returns the table's IDs joined by commas in ascending order, in the same form as all.
    const auto ids = [](const QString& table) {
        return mysqlRows(QStringLiteral("select group_concat(ID order by ID) from %1").arg(table)).value(0);
    };
    // The same checks run with one worker and with two, passed as an extra Init setting.
    for (const QString& plan : {QStringLiteral("Parallel=1\n"), QStringLiteral("Parallel=2\n")}) {
        SCOPED_TRACE(plan.toStdString());
        // a refuses the negative amounts (28-30), b the first two rows.
        mysqlExec({QStringLiteral("drop table if exists retry_twice_a"), QStringLiteral("drop table if exists retry_twice_b"),
                   QStringLiteral("create table retry_twice_a (ID int primary key, AMOUNT decimal(12,2), "
                                  "constraint retry_twice_a_check check (AMOUNT >= 0))"),
                   QStringLiteral("create table retry_twice_b (ID int primary key, AMOUNT decimal(12,2), "
                                  "constraint retry_twice_b_check check (ID > 2))")});
        // The test created the destination tables with their refusing checks, so the run must keep
        // them.
        TJobOptions options;
        options.dropDestTable = false;
        options.extraInit = plan;
        job = writeJob(jobText(QStringLiteral("[Config/Tables]\nRETRY_TWICE=retry_twice_a\nRETRY_TWICE=retry_twice_b\n"
                                              "[Config/FieldMatch/RETRY_TWICE]\nID=ID\nAMOUNT=AMOUNT\n"),
                               options),
                       QStringLiteral("twice"));
        // Exit code 1 follows from 5 refused rows: IDs 28 to 30 in retry_twice_a and IDs 1 and 2
        // in retry_twice_b.
        const TTool ran = runTool(QStringLiteral(QUENLOR_RUN_EXE), {job, QStringLiteral("--lang"), QStringLiteral("EN")});
        ASSERT_EQ(ran.exitCode, 1) << ran.all().toStdString();
        const QString folder = QRegularExpression(QStringLiteral("quenlor-errors show \"([^\"]+)\"")).match(ran.out).captured(1);
        ASSERT_FALSE(folder.isEmpty());
        // With both checks gone, every refused row can now arrive. The cases below test only which
        // table each one goes into.
        mysqlExec({QStringLiteral("alter table retry_twice_a drop constraint retry_twice_a_check"),
                   QStringLiteral("alter table retry_twice_b drop constraint retry_twice_b_check")});

        // Copies of the folder whose notes are gone, damaged or in the way, or
        // name the other entry: without a note the statement names the table
        // (one of the entries'); against the statement nothing runs.
        const QString notes = folder + QStringLiteral("entry-errors.txt");
        // Raw content of the run's entry notes, or empty if the file cannot be read.
        const QByteArray noted = [&] {
            QFile file(notes);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        // One line per recorded error, 3 from the first entry and 2 from the second. Each line
        // ends in the entry index 0 or 1, which the swap below relies on.
        ASSERT_EQ(noted.count('\n'), 5) << noted.toStdString();
        QByteArray swapped = noted;
        // Exchanges the entry indexes through a placeholder so the two replacements cannot undo
        // each other. For example, "4 0\n" becomes "4 x\n", is left alone by the second step, and
        // ends as "4 1\n".
        swapped.replace(" 0\n", " x\n").replace(" 1\n", " 0\n").replace(" x\n", " 1\n");
        // How the copied notes file is provided: left out, written from bytes, or replaced by a
        // named pipe.
        enum Kind { Missing, Text, Fifo };
        // Per case, the expected note on stderr, if any, and whether every error is held back
        // instead of being written.
        const struct {
            const char* name;
            Kind kind;
            QByteArray notes;
            const char* note;     // in a note on the file, or none
            bool refused;         // every error left, none run
        } cases[] = {
            {"no notes", Missing, {}, nullptr, false},
            {"damaged notes", Text, "1 7\n2 -1\n3 x\n4 99999999999\n5 2 3\n" + QByteArray(100, '7') + " 1\n",
             "are damaged: 5 lines are skipped", false},
            {"a FIFO", Fifo, {}, "not a regular file", false},
            {"the other entry noted", Text, swapped, nullptr, true},
        };
        // Each case works on a fresh copy of the folder, so the original folder keeps its error
        // states for the retries that follow the loop.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // The copy lives under the fixture's tmp folder. It is removed first so that no notes
            // file from an earlier case remains.
            const QString copy = tmp.filePath(QStringLiteral("unknown/"));
            QDir(copy).removeRecursively();
            // Only the error files and the manifest are copied, so without a case-specific step
            // the copy has no notes file at all.
            ASSERT_TRUE(QDir().mkpath(copy + QStringLiteral("error")));
            for (const QString& name : QDir(folder + QStringLiteral("error")).entryList(QDir::Files))
                ASSERT_TRUE(QFile::copy(folder + QStringLiteral("error/") + name, copy + QStringLiteral("error/") + name));
            ASSERT_TRUE(QFile::copy(folder + QStringLiteral("run.manifest"), copy + QStringLiteral("run.manifest")));
            const QString copiedNotes = copy + QStringLiteral("entry-errors.txt");
            // Text cases write the given bytes as the notes.
            if (c.kind == Text) {
                QFile file(copiedNotes);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(c.notes);
            } else if (c.kind == Fifo) {
                // A named pipe with no writer would block a plain read, so the tool has to notice
                // that it is not a regular file.
                ASSERT_EQ(::mkfifo(QFile::encodeName(copiedNotes).constData(), 0600), 0);
            }
            // The retry runs against the same job as the original run, so both entries are known.
            const TTool retried = retry(copy);
            // The note goes to stderr and names both the notes file's full path and the cause.
            if (c.note) {
                EXPECT_TRUE(retried.err.contains(QStringLiteral("Note: ")) && retried.err.contains(copiedNotes)
                            && retried.err.contains(QString::fromLatin1(c.note)))
                    << retried.err.toStdString();
            }
            // When each note points at the other entry, the recorded statement disagrees with it,
            // so none of the 5 errors runs and the exit code is 2.
            if (c.refused) {
                EXPECT_EQ(retried.exitCode, 2) << retried.all().toStdString();
                EXPECT_EQ(retried.out.count(QStringLiteral(": not run: which entry of the job recorded it is not known")), 5)
                    << retried.out.toStdString();
                // The tables are untouched. retry_twice_a still holds 1 to 27 (all up to ",28"),
                // and retry_twice_b holds 3 to 30, since all.mid starts at the first '3'
                // character, which is the ID 3.
                EXPECT_EQ(ids(QStringLiteral("retry_twice_a")), all.left(all.indexOf(QStringLiteral(",28"))));
                EXPECT_EQ(ids(QStringLiteral("retry_twice_b")), all.mid(all.indexOf(u'3')));
            } else {
                // Without usable notes, each statement's own table decides. All 5 arrive, 3 into
                // retry_twice_a and 2 into retry_twice_b.
                EXPECT_EQ(retried.exitCode, 0) << retried.all().toStdString();
                EXPECT_EQ(retried.out.count(QStringLiteral(" retry_twice_a: ok\n")), 3) << retried.out.toStdString();
                EXPECT_EQ(retried.out.count(QStringLiteral(" retry_twice_b: ok\n")), 2) << retried.out.toStdString();
                EXPECT_EQ(ids(QStringLiteral("retry_twice_a")), all);
                EXPECT_EQ(ids(QStringLiteral("retry_twice_b")), all);
                // Removes the rows that just arrived, so the next case starts from the same
                // refused state.
                mysqlExec({QStringLiteral("delete from retry_twice_a where ID > 27"),
                           QStringLiteral("delete from retry_twice_b where ID < 3")});
            }
        }

        // A destination chosen by name takes only its own entry's errors.
        TTool result = retry(folder, {QStringLiteral("--table"), QStringLiteral("retry_twice_b")});
        // --table retry_twice_b selects only that entry's two errors in the original folder.
        EXPECT_EQ(result.exitCode, 0) << result.all().toStdString();
        EXPECT_TRUE(result.out.endsWith(QStringLiteral("Retried 2 errors: 2 arrived, 0 failed\n"))) << result.out.toStdString();
        EXPECT_EQ(result.out.count(QStringLiteral(" retry_twice_b: ok\n")), 2) << result.out.toStdString();
        EXPECT_EQ(ids(QStringLiteral("retry_twice_b")), all);
        // A plain retry now finds only retry_twice_a's three errors waiting, since b's two are
        // already reexecuted.
        result = retry(folder);
        EXPECT_EQ(result.exitCode, 0) << result.all().toStdString();
        EXPECT_EQ(result.out.count(QStringLiteral(" retry_twice_a: ok\n")), 3) << result.out.toStdString();
        EXPECT_TRUE(result.out.endsWith(QStringLiteral("Retried 3 errors: 3 arrived, 0 failed\n"))) << result.out.toStdString();
        EXPECT_EQ(ids(QStringLiteral("retry_twice_a")), all);
        EXPECT_EQ(ids(QStringLiteral("retry_twice_b")), all);
        // All five errors of the original folder end as Reexecuted.
        EXPECT_EQ(show(folder).out.count(QStringLiteral("  State: Reexecuted\n")), 5);
    }
}

TEST_F(ErrorRetry, TheDemosRefusedPaymentsArriveOnceTheCheckIsGone)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // The lock is held for as long as the pointer lives, which keeps other tests away from the
    // shared demo tables during this test.
    const std::unique_ptr<QLockFile> demoTables = lockDemoTables();
    job = writeJob(demoJobText(), QStringLiteral("demo"));
    const TTool ran = runTool(QStringLiteral(QUENLOR_RUN_EXE), {job, QStringLiteral("--lang"), QStringLiteral("EN")});
    // Exit code 1 comes from the payments that the destination's check refuses.
    ASSERT_EQ(ran.exitCode, 1) << ran.out.toStdString();
    const QString folder = QRegularExpression(QStringLiteral("quenlor-errors show \"([^\"]+)\"")).match(ran.out).captured(1);

    // The check belongs to the column: defining the column again without it drops it.
    mysqlExec({QStringLiteral("alter table demo_payments modify AMOUNT decimal(12,2) not null")});
    // The five refused payments all arrive once the column no longer carries the check.
    const TTool result = retry(folder);
    EXPECT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
    EXPECT_TRUE(result.out.endsWith(QStringLiteral("Retried 5 errors: 5 arrived, 0 failed\n"))) << result.out.toStdString();
    EXPECT_EQ(show(folder).out.count(QStringLiteral("  State: Reexecuted\n")), 5);
    // Every source row is in the destination now, value for value.
    const TTool verified = runTool(QStringLiteral(QUENLOR_RUN_EXE), {job, QStringLiteral("--verify")});
    // The verify run compares the 3000 source rows value by value with the destination.
    EXPECT_TRUE(verified.out.contains(QStringLiteral("DEMO_PAYMENTS -> demo_payments: source 3000, destination 3000, equal 3000,")))
        << verified.out.toStdString();
}

TEST_F(ErrorRetry, AnotherJobIsRefusedUnlessForcedAndChosenErrorsOnly)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    const QString folder = run(QStringLiteral("RETRY_GUID"), QStringLiteral("retry_guid"), refusedPayments(QStringLiteral("retry_guid")));
    ASSERT_FALSE(folder.isEmpty());
    // The recording job is saved so it can be restored after the other jobs below are tried.
    const QString own = job;
    mysqlExec({QStringLiteral("alter table retry_guid drop constraint retry_guid_positive")});
    // Same tables, but a different job identifier. The folder records the first job's identifier,
    // so retry has to notice the mismatch.
    job = writeJob(jobText(QStringLiteral("[Config/Tables]\nRETRY_GUID=retry_guid\n"))
                       .replace(QStringLiteral("{5E0D4C1A-7B2E-4F0A-9C3D-2A1B0C9D8E7F}"),
                                QStringLiteral("{11111111-2222-3333-4444-555555555555}")),
                   QStringLiteral("other"));
    TTool result = retry(folder);
    // Exit code 2 means a refusal before any error ran, and the table still holds its 20 rows.
    EXPECT_EQ(result.exitCode, 2) << result.out.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("is not the job that recorded the errors"))) << result.err.toStdString();
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from retry_guid")), QStringList{QStringLiteral("20")});

    // --force accepts the other job, and each --error picks one error. Errors follow IDs 21 to 30,
    // so 3 and 4 are IDs 23 and 24.
    result = retry(folder, {QStringLiteral("--force"), QStringLiteral("--error"), QStringLiteral("3"),
                            QStringLiteral("--error"), QStringLiteral("4")});
    EXPECT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
    EXPECT_EQ(result.out, QStringLiteral("0003 retry_guid: ok\n0004 retry_guid: ok\nRetried 2 errors: 2 arrived, 0 failed\n"));
    EXPECT_EQ(mysqlRows(QStringLiteral("select group_concat(ID order by ID) from retry_guid where ID > 20")),
              QStringList{QStringLiteral("23,24")});

    // A destination that would ask for a login fails without asking.
    job = writeJob(jobText(QStringLiteral("[Config/Tables]\nRETRY_GUID=retry_guid\n"))
                       .replace(QStringLiteral("[Config/DestConnect]\n"),
                                QStringLiteral("[Config/DestConnect]\nMainProperty_LoginPrompt=True\n")),
                   QStringLiteral("prompt"));
    // A job whose destination would prompt for a login is refused with exit code 2 instead of
    // waiting for input.
    result = retry(folder);
    EXPECT_EQ(result.exitCode, 2) << result.out.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("asks for a login"))) << result.err.toStdString();

    // Back to the recording job for the --table checks.
    job = own;
    // A table name that matches no error selects nothing, which still exits 0.
    result = retry(folder, {QStringLiteral("--table"), QStringLiteral("no_such_table")});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.startsWith(QStringLiteral("Nothing to retry")));
    // The source name selects the errors too. Eight remain, since 3 and 4 already arrived.
    result = retry(folder, {QStringLiteral("--table"), QStringLiteral("RETRY_GUID")});
    EXPECT_EQ(result.exitCode, 0) << result.out.toStdString();
    EXPECT_EQ(result.out.count(QStringLiteral(": ok\n")), 8);
}

TEST_F(ErrorRetry, TheRetriedRowEqualsTheSourceValueExactly)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // Values chosen for exactness: microseconds, a 40-digit decimal, the double 0.1+0.2, and
    // 1e-300.
    oracleExec({QStringLiteral("drop table if exists \"RETRY_EXACT\""),
                QStringLiteral("create table \"RETRY_EXACT\" (\"ID\" numeric(9,0) not null primary key, "
                               "\"STAMP\" timestamp(6), \"AMOUNT\" numeric(40,10), \"RATIO\" double precision)"),
                QStringLiteral("insert into \"RETRY_EXACT\" values (1, timestamp '2100-01-01 12:34:56.123456', "
                               "123456789012345678901234567890.1234567891, 0.1::float8 + 0.2::float8), "
                               "(2, timestamp '2024-02-29 00:00:00.000001', -0.0000000001, 1e-300)")});
    // The check ID < 0 refuses every row, so both rows become errors that carry their full values.
    mysqlExec({QStringLiteral("drop table if exists retry_exact"),
               QStringLiteral("create table retry_exact (ID int primary key, STAMP datetime(6), AMOUNT decimal(40,10), "
                              "RATIO double, constraint retry_exact_none check (ID < 0))")});
    const QString folder = run(QStringLiteral("RETRY_EXACT"), QStringLiteral("retry_exact"),
                               QStringLiteral("ID=ID\nSTAMP=STAMP\nAMOUNT=AMOUNT\nRATIO=RATIO\n"));
    ASSERT_FALSE(folder.isEmpty());
    const TTool listed = show(folder);
    // show prints the recorded values without loss: six fraction digits of the timestamp, every
    // digit of the decimal, and the double's round-trip text.
    EXPECT_TRUE(listed.out.contains(QStringLiteral("    STAMP=2100-01-01T12:34:56.123456\n"))) << listed.out.toStdString();
    EXPECT_TRUE(listed.out.contains(QStringLiteral("    AMOUNT=123456789012345678901234567890.1234567891\n")));
    EXPECT_TRUE(listed.out.contains(QStringLiteral("    RATIO=0.30000000000000004\n")));

    // With the check gone, both rows can arrive.
    mysqlExec({QStringLiteral("alter table retry_exact drop constraint retry_exact_none")});
    const TTool result = retry(folder);
    EXPECT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
    // No warning, because the exact values are available for both rows.
    EXPECT_FALSE(result.err.contains(QStringLiteral("Warning"))) << result.err.toStdString();
    // Each row's RATIO must compare equal to its own source double and unequal to the other row's.
    EXPECT_EQ(mysqlRows(QStringLiteral("select concat_ws('|', ID, date_format(STAMP, '%Y-%m-%d %H:%i:%s.%f'), "
                                       "cast(AMOUNT as char), RATIO = 0.1e0 + 0.2e0, RATIO = 1e-300) "
                                       "from retry_exact order by ID")),
              (QStringList{QStringLiteral("1|2100-01-01 12:34:56.123456|123456789012345678901234567890.1234567891|1|0"),
                           QStringLiteral("2|2024-02-29 00:00:00.000001|-0.0000000001|0|1")}));
}

TEST_F(ErrorRetry, ADryRunNamesEveryFieldTheTableWouldRefuseAndChangesNothing)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // One row whose values later break each altered destination column in a different way.
    oracleExec({QStringLiteral("drop table if exists \"RETRY_CHECK\""),
                QStringLiteral("create table \"RETRY_CHECK\" (\"ID\" numeric(9,0) not null primary key, "
                               "\"NAME\" varchar2(20), \"AMOUNT\" numeric(12,2), \"NOTE\" varchar2(10), "
                               "\"GONE\" numeric(3,0), \"STAMP\" timestamp(0))"),
                QStringLiteral("insert into \"RETRY_CHECK\" values (1, 'twelve chars', 12345.67, null, 1, "
                               "timestamp '2100-01-01 00:00:00')")});
    mysqlExec({QStringLiteral("drop table if exists retry_check"),
               QStringLiteral("create table retry_check (ID int primary key, NAME varchar(20), AMOUNT decimal(12,2), "
                              "NOTE varchar(10), GONE int, STAMP datetime, constraint retry_check_none check (ID < 0))")});
    const QString folder = run(QStringLiteral("RETRY_CHECK"), QStringLiteral("retry_check"),
                               QStringLiteral("ID=ID\nNAME=NAME\nAMOUNT=AMOUNT\nNOTE=NOTE\nGONE=GONE\nSTAMP=STAMP\n"));
    ASSERT_FALSE(folder.isEmpty());
    // After the run, each column is changed so that one field of the recorded row no longer fits:
    // NAME becomes too short, AMOUNT too narrow, NOTE NOT NULL, GONE is dropped, and STAMP becomes
    // TIMESTAMP.
    mysqlExec({QStringLiteral("alter table retry_check drop constraint retry_check_none"),
               QStringLiteral("alter table retry_check modify NAME varchar(5), modify AMOUNT decimal(5,2), "
                              "modify NOTE varchar(10) not null, drop column GONE, modify STAMP timestamp null")});
    // Exit code 1 from a dry run means at least one error would not fit.
    const TTool checked = retry(folder, {QStringLiteral("--dry-run")});
    EXPECT_EQ(checked.exitCode, 1) << checked.out.toStdString() << checked.err.toStdString();
    for (const QString& reason : {QStringLiteral("NAME: 12 characters, the column holds 5"),
                                  QStringLiteral("AMOUNT: 5 integer digits, DECIMAL(5,2) holds 3"),
                                  QStringLiteral("NOTE: NULL into a NOT NULL column"),
                                  QStringLiteral("GONE: the column \"GONE\" no longer exists in \"retry_check\""),
                                  QStringLiteral("STAMP: 2100-01-01 00:00:00 is outside TIMESTAMP")})
        EXPECT_TRUE(checked.out.contains(reason)) << reason.toStdString() << "\n" << checked.out.toStdString();
    // The summary states what the check left out: keys, constraints and triggers.
    EXPECT_TRUE(checked.out.endsWith(QStringLiteral("Checked 1 errors against the destination columns: 0 fit the columns, "
                                                    "1 do not (keys, CHECK constraints and triggers are not checked)\n")))
        << checked.out.toStdString();
    // A dry run writes nothing and changes no error state.
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from retry_check")), QStringList{QStringLiteral("0")});
    EXPECT_FALSE(show(folder).out.contains(QStringLiteral("Reexecuted")));
}

// Side files replaced by what a damaged or hostile folder may hold: each is
// a note naming it; nothing hangs, memory stays bounded (the programs run
// under a 2 GB address-space limit), and a row whose exact value is no
// longer known arrives only with a warning naming the field.
TEST_F(ErrorRetry, HostileSideFilesAreNotesAndNoValueChangesSilently)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // Two rows whose microseconds only the exact-values file preserves.
    oracleExec({QStringLiteral("drop table if exists \"RETRY_SIDE\""),
                QStringLiteral("create table \"RETRY_SIDE\" (\"ID\" numeric(9,0) not null primary key, \"STAMP\" timestamp(6))"),
                QStringLiteral("insert into \"RETRY_SIDE\" values (1, timestamp '2024-01-01 00:00:00.000500'), "
                               "(2, timestamp '2024-01-02 00:00:00.000500')")});
    mysqlExec({QStringLiteral("drop table if exists retry_side"),
               QStringLiteral("create table retry_side (ID int primary key, STAMP datetime(6), "
                              "constraint retry_side_none check (ID < 0))")});
    const QString folder = run(QStringLiteral("RETRY_SIDE"), QStringLiteral("retry_side"), QStringLiteral("ID=ID\nSTAMP=STAMP\n"));
    ASSERT_FALSE(folder.isEmpty());
    mysqlExec({QStringLiteral("alter table retry_side drop constraint retry_side_none")});
    // The run's exact-values file. At least 40 bytes are needed so that the cut and garbage
    // variants still keep a valid start.
    const QByteArray exact = [&] {
        QFile file(folder + QStringLiteral("error/error.errexact"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // Both Cut (size minus 12 bytes) and Garbage (first 20 bytes) rely on this length.
    ASSERT_GT(exact.size(), 40);

    // Damage kinds: a shortened file, filler bytes after a valid start, a named pipe, and a large
    // file.
    enum Damage { Cut, Garbage, Fifo, Huge };
    const struct {
        const char* file;
        Damage damage;
        const char* note; // in the note on the file
        // Number of rows retried without their exact value. Damage reaches the rows from its
        // position to the end.
        int warned;       // rows whose exact value is lost: the last ones, from the damage on
    } cases[] = {
        {"error.errexact", Cut, "is damaged", 1},
        {"error.errexact", Garbage, "is damaged", 2},
        {"error.errexact", Fifo, "not a regular file", 2},
        {"error.errexact", Huge, "more than the", 2},
        {"error.errstate", Fifo, "not a regular file", 0},
        {"error.errstate", Huge, "more than the", 0},
        {"error.errinfo", Fifo, "not a regular file", 0},
    };
    // Each case damages one file in a fresh copy of the folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(int(c.damage)));
        // A fresh copy of the run's folder, then the damage.
        const QString copy = tmp.filePath(QStringLiteral("hostile/"));
        // Clears the previous case's copy so that only this case's damage is present.
        QDir(copy).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(copy + QStringLiteral("error")));
        for (const QString& name : QDir(folder + QStringLiteral("error")).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(folder + QStringLiteral("error/") + name, copy + QStringLiteral("error/") + name));
        QFile::copy(folder + QStringLiteral("run.manifest"), copy + QStringLiteral("run.manifest"));
        const QString target = copy + QStringLiteral("error/") + QString::fromLatin1(c.file);
        // Removed first, because mkfifo fails on an existing path and the writes should start from
        // an empty file.
        QFile::remove(target);
        QFile file(target);
        switch (c.damage) {
        case Cut:
        case Garbage:
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Cut loses the file's last 12 bytes, so only the second row's value is lost (warned
            // 1). Garbage keeps 20 bytes and then adds 64 filler bytes, so both rows lose theirs.
            file.write(c.damage == Cut ? exact.left(exact.size() - 12) : exact.left(20) + QByteArray(64, '\xA5'));
            file.close();
            break;
        case Fifo: ASSERT_EQ(::mkfifo(QFile::encodeName(target).constData(), 0600), 0); break;
        case Huge:
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // qint64(300) << 20 is 314,572,800 bytes. The size is reached by resizing, not by
            // writing data.
            ASSERT_TRUE(file.resize(qint64(300) << 20)); // sparse: no disk needed
            file.close();
            break;
        }
        // Empties the destination so each case retries both rows from nothing.
        mysqlExec({QStringLiteral("delete from retry_side")});

        // Runs the errors tool through bash with ulimit -v 2000000 KiB of address space. exec
        // replaces the shell, so the exit code and output are the tool's own, with $0 as the tool
        // path and $@ as its arguments.
        const auto bounded = [&](const QStringList& arguments) {
            return runTool(QStringLiteral("/bin/bash"),
                           QStringList{QStringLiteral("-c"), QStringLiteral("ulimit -v 2000000; exec \"$0\" \"$@\""),
                                       QStringLiteral(QUENLOR_ERRORS_EXE)}
                               + arguments);
        };
        // Even with damaged side files, show exits 0 and only adds a note.
        const TTool listed = bounded({QStringLiteral("show"), copy});
        EXPECT_EQ(listed.exitCode, 0) << listed.all().toStdString();
        // The note must name the damaged file's full path, escaped here because it is used as
        // regex text, followed by the case's cause.
        const QRegularExpression note(QStringLiteral("Note: .*%1.*%2").arg(QRegularExpression::escape(target),
                                                                          QString::fromLatin1(c.note)));
        EXPECT_TRUE(note.match(listed.err).hasMatch()) << listed.err.toStdString();

        const TTool retried = bounded({QStringLiteral("retry"), copy, QStringLiteral("--config"), job});
        // Both rows arrive in every case. Damage changes only whether a warning is given.
        EXPECT_EQ(retried.exitCode, 0) << retried.all().toStdString();
        EXPECT_TRUE(note.match(retried.err).hasMatch()) << retried.err.toStdString();
        EXPECT_TRUE(retried.out.endsWith(QStringLiteral("Retried 2 errors: 2 arrived, 0 failed\n"))) << retried.out.toStdString();
        // The exact warning text for a row whose exact STAMP value could not be read.
        const QString warning = QStringLiteral("the exact value of STAMP is unknown (the file of exact values \"%1\" is damaged)")
                                    .arg(target);
        // One warning per row whose exact value was lost, and none when the damaged file is not
        // the exact-values file.
        EXPECT_EQ(retried.err.count(warning), c.warned) << retried.err.toStdString();
        if (c.warned > 0) {
            // The last row, error 0002, is always among the warned ones.
            EXPECT_TRUE(retried.err.contains(QStringLiteral("Warning: error 0002: ") + warning)) << retried.err.toStdString();
        }
        // Every row not warned about arrives exactly.
        const QStringList stamps =
            mysqlRows(QStringLiteral("select date_format(STAMP, '%H:%i:%s.%f') from retry_side order by ID"));
        ASSERT_EQ(stamps.size(), 2);
        // Rows before the damage, the first 2 - warned of them, keep their exact microseconds.
        for (int row = 0; row < 2 - c.warned; ++row)
            EXPECT_EQ(stamps.at(row), QStringLiteral("00:00:00.000500")) << row;
    }
}

// The run named its table with a time suffix: the check looks at that table
// (the run's manifest names it) and says what it covers. The refusal: keys
// distinct on the source ('a', 'A') are one in MariaDB's collation, which
// the key keeps with a blank KeyCollation.
TEST_F(ErrorRetry, ADryRunChecksTheTableTheRunCreatedAndClaimsNoMore)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // 'a' and 'A' are distinct keys on the source.
    oracleExec({QStringLiteral("drop table if exists \"RETRY_SUFFIX\""),
                QStringLiteral("create table \"RETRY_SUFFIX\" (\"NAME\" varchar2(20) not null primary key, \"N\" numeric(9,0))"),
                QStringLiteral("insert into \"RETRY_SUFFIX\" values ('a', 1), ('A', 2)")});
    // The escaped underscores make LIKE match a literal "retry_suffix_" prefix, so only the tables
    // with a time suffix are listed.
    const QString listing = QStringLiteral("select table_name from information_schema.tables where "
                                           "table_schema = database() and table_name like 'retry\\_suffix\\_%'");
    // Drops leftover tables from earlier runs so that exactly one table can be expected after this
    // run.
    for (const QString& table : mysqlRows(listing))
        mysqlExec({QStringLiteral("drop table `%1`").arg(table)});
    // With TimeSuffix on and an empty KeyCollation, the created key keeps the server's default
    // collation, under which 'a' and 'A' collide.
    job = writeJob(jobText(QStringLiteral("[Config/Tables]\nRETRY_SUFFIX=retry_suffix\n"))
                       .replace(QStringLiteral("TimeSuffix=False"), QStringLiteral("TimeSuffix=True\nKeyCollation=")),
                   QStringLiteral("suffix"));
    const TTool ran = runTool(QStringLiteral(QUENLOR_RUN_EXE), {job, QStringLiteral("--lang"), QStringLiteral("EN")});
    // Exit code 1: the second key is refused as a duplicate.
    ASSERT_EQ(ran.exitCode, 1) << ran.all().toStdString();
    const QString folder = QRegularExpression(QStringLiteral("quenlor-errors show \"([^\"]+)\"")).match(ran.out).captured(1);
    const QStringList created = mysqlRows(listing);
    // The run created exactly one suffixed table, and the dry run must name it.
    ASSERT_EQ(created.size(), 1);

    // The dry run checks the suffixed table named by the run's manifest. The refused row fits its
    // columns, and keys are not checked, so the exit code is 0.
    const TTool checked = retry(folder, {QStringLiteral("--dry-run")});
    EXPECT_EQ(checked.exitCode, 0) << checked.all().toStdString();
    EXPECT_EQ(checked.out, QStringLiteral("0001 %1: fits the columns\nChecked 1 errors against the destination columns: "
                                          "1 fit the columns, 0 do not (keys, CHECK constraints and triggers are not "
                                          "checked)\n")
                               .arg(created.at(0)));
    // Removes the suffixed table this run created.
    mysqlExec({QStringLiteral("drop table `%1`").arg(created.at(0))});
}

} // namespace
