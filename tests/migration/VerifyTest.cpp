// quenlor-run --verify and --then-verify end to end: the real executables
// against the real MariaDB and the Oracle stand-in, with differences made on
// the destination after a run.

#include "ProgramTest.h"

#include <QLockFile>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace {

using TRun = TProgramRun;

// Fixture for tests that run the quenlor-run executable as a child process and pick apart its
// English output. Each test checks the exit code, the per-table count lines on standard output,
// and any report or log file the program writes.
class QuenlorVerify : public TProgramTest {
protected:
    // Always appends "--lang EN" so the text assertions match English messages, and waits up to
    // 300000 ms for the process to end.
    TRun quenlorRun(const QStringList& arguments)
    {
        QProcess process;
        start(process, QStringLiteral(QUENLOR_RUN_EXE), arguments + QStringList{QStringLiteral("--lang"), QStringLiteral("EN")});
        return finish(process, 300000);
    }

    // The verification line of a table: "SOURCE -> dest: source ..., extra N (how)".
    static QString tableLine(const TRun& run, const QString& source)
    {
        // MultilineOption with the leading '^' matches only a line that begins with the escaped
        // source name followed by " -> ". Escaping keeps a name such as "SQL@DEMO_DEPT_SUMMARY"
        // literal. When no line matches, captured(0) is an empty string, so the caller's
        // contains() fails instead of crashing.
        const QRegularExpression pattern(u'^' + QRegularExpression::escape(source) + QStringLiteral(" -> .*$"),
                                         QRegularExpression::MultilineOption);
        return pattern.match(run.out).captured(0);
    }
    static QString counts(qint64 source, qint64 dest, qint64 equal, qint64 differing, qint64 recorded, qint64 missing,
                          qint64 extra)
    {
        // The fields come in the program's printed order. The trailing " (" pins the last number:
        // "extra 1 (" does not match a line reading "extra 10 (".
        return QStringLiteral("source %1, destination %2, equal %3, differing %4, missing recorded %5, missing "
                              "unrecorded %6, extra %7 (")
            .arg(source).arg(dest).arg(equal).arg(differing).arg(recorded).arg(missing).arg(extra);
    }
    static QString fileText(const QString& path)
    {
        QFile file(path);
        // An unreadable or missing file gives empty text, so the checks on its content fail
        // instead of the test stopping.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

};

TEST_F(QuenlorVerify, DemoJobIsProvedExceptTheFiveRecordedRefusals)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // Keeps the lock from lockDemoTables until the test ends, when the pointer is destroyed, so
    // the demo tables hold only this test's run while it checks them.
    const std::unique_ptr<QLockFile> demoTables = lockDemoTables();
    const QString config = writeJob(demoJobText());

    // The run refuses five payments (exit 1); the verification proves the rest: the worse status.
    const TRun run = quenlorRun({config, QStringLiteral("--then-verify"), QStringLiteral("--report"),
                                 tmp.filePath(QStringLiteral("report.txt"))});
    EXPECT_EQ(run.exitCode, 1) << run.all().toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Errors recorded: 5\n"))) << run.out.toStdString();
    // 3000 source rows = 2995 equal rows in the destination + 5 refused rows. The refused rows
    // count as missing but recorded, never as unrecorded.
    EXPECT_TRUE(tableLine(run, QStringLiteral("DEMO_PAYMENTS")).contains(counts(3000, 2995, 2995, 0, 5, 0, 0)))
        << run.out.toStdString();
    EXPECT_TRUE(tableLine(run, QStringLiteral("DEMO_EMPLOYEES")).contains(counts(5000, 5000, 5000, 0, 0, 0, 0)))
        << run.out.toStdString();
    EXPECT_TRUE(tableLine(run, QStringLiteral("DEMO_CUSTOMERS")).contains(counts(2000, 2000, 2000, 0, 0, 0, 0)));
    EXPECT_TRUE(tableLine(run, QStringLiteral("SQL@DEMO_DEPT_SUMMARY")).contains(counts(12, 12, 12, 0, 0, 0, 0)));
    EXPECT_TRUE(run.out.contains(QStringLiteral("Verdict: proved: every row of the 6 entries is equal, except 5 refused "
                                                "rows that the error files record")))
        << run.out.toStdString();
    const QString report = fileText(tmp.filePath(QStringLiteral("report.txt")));
    EXPECT_EQ(report.count(QStringLiteral("missing, refused and recorded: PAY_ID=")), 5) << report.toStdString();
    // Tests the whole permission set for equality, so any group or other bit left on by the umask
    // fails.
    EXPECT_EQ(QFile::permissions(tmp.filePath(QStringLiteral("report.txt"))),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser)
        << "the owner's only, whatever the umask";

    // Alone it finds the same run by itself and proves it.
    const TRun verify = quenlorRun({config, QStringLiteral("--verify")});
    // Exits 0 here where the combined run exited 1: verifying alone carries none of the run's own
    // refusals.
    EXPECT_EQ(verify.exitCode, 0) << verify.all().toStdString();
    EXPECT_TRUE(tableLine(verify, QStringLiteral("DEMO_PAYMENTS")).contains(counts(3000, 2995, 2995, 0, 5, 0, 0)));
    // Its log is a log like a run's, beside the run's.
    const QString logFile =
        QRegularExpression(QStringLiteral("saved to \"([^\"]+)\"")).match(verify.out).captured(1);
    const QString log = fileText(logFile);
    EXPECT_TRUE(log.contains(QStringLiteral("Verdict: proved"))) << logFile.toStdString();
    // The database password from the test environment must not reach the log.
    EXPECT_FALSE(log.contains(testEnv("QUENLOR_MYSQL_PASSWORD")));
}

TEST_F(QuenlorVerify, InjectedDifferencesAreFoundWithTheirKind)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // VF_KEYED holds 300 keyed rows: amount g*1.25, multibyte names, timestamps one minute apart
    // with microseconds, and 4-byte blobs built from g. VF_HEAP has no key and 200 rows whose N
    // repeats every 50.
    oracleExec({QStringLiteral("drop table if exists \"VF_KEYED\", \"VF_HEAP\""),
                QStringLiteral("create table \"VF_KEYED\" (\"ID\" numeric(9,0) not null primary key, "
                               "\"AMOUNT\" numeric(12,2), \"NAME\" varchar2(40), \"STAMP\" timestamp(6), \"PIC\" bytea)"),
                QStringLiteral("insert into \"VF_KEYED\" select g, g * 1.25, '名前 ' || g, "
                               "timestamp '2024-01-01 00:00:00.000001' + g * interval '1 minute', "
                               "decode(lpad(to_hex(g), 8, '0'), 'hex') from generate_series(1, 300) g"),
                QStringLiteral("create table \"VF_HEAP\" (\"N\" numeric(9,0), \"T\" varchar2(20))"),
                QStringLiteral("insert into \"VF_HEAP\" select g % 50, 'row ' || g from generate_series(1, 200) g")});
    mysqlExec({QStringLiteral("drop table if exists vf_keyed, vf_heap")});
    const QString config = writeJob(jobText(QStringLiteral("[Config/Tables]\nVF_KEYED=vf_keyed\nVF_HEAP=vf_heap\n")));
    const TRun run = quenlorRun({config});
    ASSERT_EQ(run.exitCode, 0) << run.all().toStdString();

    // Each statement injects one kind of difference into the copy. In the keyed table it changes
    // AMOUNT, NAME, STAMP and PIC in rows 3, 5, 7 and 9, deletes row 11 and adds row 1000. In the
    // keyless table it changes two rows and deletes one.
    mysqlExec({QStringLiteral("update vf_keyed set AMOUNT = AMOUNT + 0.01 where ID = 3"),
               QStringLiteral("update vf_keyed set NAME = left(NAME, 3) where ID = 5"),
               QStringLiteral("update vf_keyed set STAMP = STAMP + interval 1 second where ID = 7"),
               QStringLiteral("update vf_keyed set PIC = unhex('00000010') where ID = 9"),
               QStringLiteral("delete from vf_keyed where ID = 11"),
               QStringLiteral("insert into vf_keyed (ID, AMOUNT) values (1000, 1)"),
               QStringLiteral("update vf_heap set T = 'changed' where T in ('row 1', 'row 2')"),
               QStringLiteral("delete from vf_heap where T = 'row 3'")});
    const QString reportFile = tmp.filePath(QStringLiteral("report.txt"));
    const TRun verify = quenlorRun({config, QStringLiteral("--verify"), QStringLiteral("--report"), reportFile});
    EXPECT_EQ(verify.exitCode, 1) << verify.all().toStdString();
    // Destination 300 = 300 - 1 deleted + 1 inserted. Equal 295 = 300 - 4 differing - 1 missing.
    EXPECT_TRUE(tableLine(verify, QStringLiteral("VF_KEYED")).contains(counts(300, 300, 295, 4, 0, 1, 1)))
        << verify.out.toStdString();
    EXPECT_TRUE(tableLine(verify, QStringLiteral("VF_KEYED")).endsWith(QStringLiteral("(merged by key ID)")));
    // Without a key, rows are matched by hash. Destination 199 = 200 - 1 deleted; the two changed
    // rows count as differing and the deleted one as missing, so equal is 197 = 200 - 3.
    EXPECT_TRUE(tableLine(verify, QStringLiteral("VF_HEAP")).contains(counts(200, 199, 197, 2, 0, 1, 0)))
        << verify.out.toStdString();
    EXPECT_TRUE(tableLine(verify, QStringLiteral("VF_HEAP")).contains(QStringLiteral("compared by row hashes")));

    const QString report = fileText(reportFile);
    // Worked values: row 3's amount is 3 * 1.25 = 3.75, and +0.01 makes 3.76. Row 5's name is cut
    // to its first three characters. Row 7's stamp is the base plus 7 minutes, then plus one
    // second.
    const QStringList expected{
        QStringLiteral("  differs: ID=3, column AMOUNT: source 3.75, destination 3.76"),
        QStringLiteral("  differs: ID=5, column NAME: source 名前 5, destination 名前 "),
        QStringLiteral("  differs: ID=7, column STAMP: source 2024-01-01 00:07:00.000001, destination "
                       "2024-01-01 00:07:01.000001"),
        QStringLiteral("  missing, no record: ID=11"),
        QStringLiteral("  only in the destination: ID=1000"),
    };
    for (const QString& line : expected)
        EXPECT_TRUE(report.contains(line + u'\n')) << line.toStdString() << "\n" << report.toStdString();
    // Only the prefix of the PIC line is checked; the printed form of the bytes is left open.
    EXPECT_TRUE(report.contains(QStringLiteral("  differs: ID=9, column PIC: source ")))
        << report.toStdString();
    // Nothing else: six lines for the keyed table, none for the other.
    EXPECT_EQ(report.count(QStringLiteral("\n  ")), 6) << report.toStdString();
    // Totals span both tables: 6 differing = 4 keyed + 2 keyless, 2 missing = ID 11 + 'row 3', and
    // 1 extra = ID 1000.
    EXPECT_TRUE(report.contains(QStringLiteral("Verdict: NOT proved: 6 differing rows, 2 rows missing without a record, "
                                               "1 extra rows, 0 columns too narrow, 0 entries not compared")))
        << report.toStdString();
}

TEST_F(QuenlorVerify, RepresentationOnlyIsEqualAndNarrowColumnsAreNamed)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // VF_FORMS covers values the destination stores in another form: an unbounded numeric, a date,
    // padded char, microsecond timestamps, a text key, and zoned timestamps whose offset g % 24 -
    // 12 runs from -12 to +11. VF_NARROW has a text key, three-decimal amounts and half-second
    // stamps.
    oracleExec({QStringLiteral("drop table if exists \"VF_FORMS\", \"VF_NARROW\""),
                QStringLiteral("create table \"VF_FORMS\" (\"ID\" numeric(9,0) not null primary key, \"FREE\" numeric, "
                               "\"DAY\" oracle.date, \"CODE\" char(6), \"STAMP\" timestamp(6), \"TEXT_KEY\" varchar2(10), "
                               "\"ZONED\" timestamp(6) with time zone)"),
                QStringLiteral("insert into \"VF_FORMS\" select g, g * 10 + 0.5, timestamp '2020-02-29 13:14:15' + g * "
                               "interval '1 day', 'C' || g, timestamp '2024-01-01 00:00:00.000001' + g * interval "
                               "'1.000001 seconds', 'k' || g, (timestamp '2024-03-01 10:00:00.123456' + g * interval '7 hours') "
                               "at time zone ('UTC' || to_char(g % 24 - 12, 'S00')) from generate_series(1, 100) g"),
                QStringLiteral("create table \"VF_NARROW\" (\"NAME\" varchar2(20) not null primary key, "
                               "\"AMOUNT\" numeric(12,3), \"STAMP\" timestamp(6))"),
                QStringLiteral("insert into \"VF_NARROW\" select 'Ä' || g || chr(128512), g + 0.125, timestamp "
                               "'2024-01-01 00:00:00.5' + g * interval '1 minute' from generate_series(1, 40) g")});
    mysqlExec({QStringLiteral("drop table if exists vf_forms, vf_narrow")});
    TJobOptions options;
    options.dropDestTable = false;
    QString text = jobText(QStringLiteral("[Config/Tables]\nVF_FORMS=vf_forms\n"), options);
    text.replace(QStringLiteral("TimeSuffix=False"), QStringLiteral("TimeSuffix=True"));
    const TRun forms = quenlorRun({writeJob(text, QStringLiteral("forms")), QStringLiteral("--then-verify")});
    EXPECT_EQ(forms.exitCode, 0) << forms.all().toStdString();
    // The time suffix is found through the run's manifest.
    const QString formsLine = tableLine(forms, QStringLiteral("VF_FORMS"));
    // All 100 rows are equal: every value differs at most in form.
    EXPECT_TRUE(formsLine.contains(counts(100, 100, 100, 0, 0, 0, 0))) << forms.all().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^VF_FORMS -> vf_forms_[^:]+: ")).match(formsLine).hasMatch())
        << formsLine.toStdString();

    // A run refuses what the destination would store changed; a column made
    // narrower after the run holds the source's values only changed.
    const QString narrowJob =
        writeJob(jobText(QStringLiteral("[Config/Tables]\nVF_NARROW=vf_narrow\n"), options), QStringLiteral("narrow"));
    const TRun copied = quenlorRun({narrowJob});
    ASSERT_EQ(copied.exitCode, 0) << copied.all().toStdString();
    // Narrowing after the run changes stored values: an amount such as 1.125 cannot stay at scale
    // 2, and the half second cannot stay in a datetime without fraction. All 40 rows then differ
    // and none is equal.
    mysqlExec({QStringLiteral("alter table vf_narrow modify AMOUNT decimal(12,2), modify STAMP datetime")});
    const TRun run = quenlorRun({narrowJob, QStringLiteral("--verify")});
    EXPECT_EQ(run.exitCode, 1) << run.all().toStdString();
    const QString narrow = tableLine(run, QStringLiteral("VF_NARROW"));
    EXPECT_TRUE(narrow.contains(counts(40, 40, 0, 40, 0, 0, 0))) << run.out.toStdString();
    // Each narrowed column is named with the count of source values it cannot hold.
    EXPECT_TRUE(run.out.contains(QStringLiteral("  column AMOUNT (")) && run.out.contains(QStringLiteral(") cannot hold 40 source values exactly")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("  column STAMP ("))) << run.out.toStdString();
    // The 2 columns are AMOUNT and STAMP. No row is reported missing or extra, since only values
    // changed.
    EXPECT_TRUE(run.out.contains(QStringLiteral("0 rows missing without a record, 0 extra rows, 2 columns too narrow")))
        << run.out.toStdString();
}

TEST_F(QuenlorVerify, LatestRunOrTheRunNamedGivesTheTables)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    oracleExec({QStringLiteral("drop table if exists \"VF_PICK\""),
                QStringLiteral("create table \"VF_PICK\" (\"ID\" numeric(9,0) not null primary key, \"V\" numeric(9,0))"),
                QStringLiteral("insert into \"VF_PICK\" select g, g from generate_series(1, 50) g")});
    QString text = jobText(QStringLiteral("[Config/Tables]\nVF_PICK=vf_pick\n"));
    text.replace(QStringLiteral("TimeSuffix=False"), QStringLiteral("TimeSuffix=True"));
    const QString config = writeJob(text);
    // Captures the folder of the first run, later passed to --run.
    const QRegularExpression against(QStringLiteral("Verifying against the run in \"([^\"]+)\""));
    // Captures the suffixed destination name that each run printed.
    const QRegularExpression table(QStringLiteral("^VF_PICK -> (\\S+):"), QRegularExpression::MultilineOption);
    const TRun first = quenlorRun({config, QStringLiteral("--then-verify")});
    const TRun second = quenlorRun({config, QStringLiteral("--then-verify")});
    ASSERT_EQ(first.exitCode, 0) << first.all().toStdString();
    ASSERT_EQ(second.exitCode, 0) << second.all().toStdString();
    const QString firstFolder = against.match(first.out).captured(1);
    const QString firstTable = table.match(first.out).captured(1);
    const QString secondTable = table.match(second.out).captured(1);
    ASSERT_FALSE(firstTable.isEmpty());
    ASSERT_NE(firstTable, secondTable) << "a time suffix never names a table twice";
    // Only the first run's table loses a row. Verifying the latest run sees the untouched second
    // table and exits 0. Verifying the named first run finds 50 source rows, 49 destination rows
    // and one unrecorded missing row.
    mysqlExec({QStringLiteral("delete from %1 where ID = 7").arg(firstTable)});

    const TRun latest = quenlorRun({config, QStringLiteral("--verify")});
    EXPECT_EQ(latest.exitCode, 0) << latest.all().toStdString();
    EXPECT_EQ(table.match(latest.out).captured(1), secondTable);
    const TRun named = quenlorRun({config, QStringLiteral("--verify"), QStringLiteral("--run"), firstFolder});
    EXPECT_EQ(named.exitCode, 1) << named.all().toStdString();
    EXPECT_TRUE(tableLine(named, QStringLiteral("VF_PICK")).contains(counts(50, 49, 49, 0, 0, 1, 0)))
        << named.out.toStdString();
    // A folder that holds no run cannot be verified against.
    const TRun none = quenlorRun({config, QStringLiteral("--verify"), QStringLiteral("--run"), tmp.path()});
    // tmp.path() holds the job file but no run, so the program fails with exit code 2 and a
    // message on standard error instead of giving a verdict.
    EXPECT_EQ(none.exitCode, 2) << none.all().toStdString();
    EXPECT_TRUE(none.err.contains(QStringLiteral("Cannot read the run in"))) << none.all().toStdString();
}

TEST_F(QuenlorVerify, InterruptStopsTheVerificationCleanly)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // Equal tables made on both sides directly: no run, so the names come from the job.
    oracleExec({QStringLiteral("drop table if exists \"VF_LONG\""),
                QStringLiteral("create table \"VF_LONG\" (\"ID\" numeric(9,0) not null primary key, \"V\" varchar2(20))"),
                QStringLiteral("insert into \"VF_LONG\" select g, 'v' || g from generate_series(1, 600000) g")});
    // seq_1_to_600000 is a MariaDB sequence table, so both sides get the same 600000 rows without
    // a run.
    mysqlExec({QStringLiteral("drop table if exists vf_long"),
               QStringLiteral("create table vf_long (ID int not null primary key, V varchar(20))"),
               QStringLiteral("insert into vf_long select seq, concat('v', seq) from seq_1_to_600000")});
    const QString config = writeJob(jobText(QStringLiteral("[Config/Tables]\nVF_LONG=vf_long\n")));
    // Started by hand rather than through quenlorRun so the output can be read while it runs and
    // the process can be signalled. The fixture's environment and "--lang EN" are therefore set
    // here too.
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--verify"), QStringLiteral("--lang"),
                                                   QStringLiteral("EN")});
    ASSERT_TRUE(process.waitForStarted());
    // Interrupted once the rows flow.
    QString out;
    // Polls at most 600 times for 100 ms each, about 60 seconds. If "Verifying table" never shows,
    // the loop ends and the signal is still sent.
    for (int i = 0; i < 600 && !out.contains(QStringLiteral("Verifying table")); ++i) {
        process.waitForReadyRead(100);
        out += QString::fromUtf8(process.readAllStandardOutput());
    }
    // Waits so the comparison is reading rows when SIGINT arrives.
    QThread::msleep(500);
    ::kill(pid_t(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(60000));
    out += QString::fromUtf8(process.readAllStandardOutput());
    // NormalExit means the program handled SIGINT and returned by itself; exit code 1 is the
    // not-proved status.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1) << out.toStdString();
    // The tables were made directly, so there is no run and the table names come from the job.
    EXPECT_TRUE(out.contains(QStringLiteral("No run of this job was found"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("  stopped before its end\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Verdict: NOT proved: stopped on request"))) << out.toStdString();
    // Stopped is not "missing": the rows not read are not counted as differences.
    EXPECT_TRUE(out.contains(QStringLiteral("missing unrecorded 0, extra 0"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("The log file has been saved to"))) << out.toStdString();
}

} // namespace
