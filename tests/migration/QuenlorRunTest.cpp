// quenlor-run end to end: the real executables against the real MariaDB and
// the Oracle stand-in, with a throwaway data folder.

#include "ScopedUmask.h"

#include "ProgramTest.h"

#include "foundation/AES.h"
#include "foundation/CommonUtils.h"
#include "foundation/KwStringsComponent.h"
#include "foundation/KwTextForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <QSettings>
#include <QTime>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TRun = TProgramRun;

// Fixture for end-to-end runs of quenlor-run. It builds jobs whose destination tables refuse
// chosen rows, starts or runs the program, and reads the log path and the work folder out of the
// program's standard output. It also reads the names and file modes of the files a run leaves
// under the data folder.
class QuenlorRun : public TProgramTest {
protected:
    // A stand-in table SOURCE of `rows` rows whose every `every`-th row the
    // destination's check refuses, and the job that copies it into the lower-case
    // table without dropping it.
    QString refusingJob(const QString& source, int rows, int every)
    {
        // The destination is the source name lower-cased, so RUN_FULL_ROWS becomes run_full_rows,
        // which is the name the tests later count rows in.
        const QString dest = source.toLower();
        // Source IDs run from 1 to rows, and V is negated on each multiple of `every`. With
        // rows=30000 and every=3, IDs 3, 6, 9, … up to 30000 carry negative values, which makes
        // 10000 rows for the destination to refuse.
        oracleExec({QStringLiteral("drop table if exists \"%1\"").arg(source),
                    QStringLiteral("create table \"%1\" (\"ID\" numeric(9,0) not null primary key, \"V\" numeric(9,0))")
                        .arg(source),
                    QStringLiteral("insert into \"%1\" select g, case when g % %2 = 0 then -g else g end "
                                   "from generate_series(1, %3) g")
                        .arg(source)
                        .arg(every)
                        .arg(rows)});
        // The destination is made here, before the run, so that its check V >= 0 exists. That
        // check is what refuses the negated rows; the source side has no such rule.
        mysqlExec({QStringLiteral("drop table if exists %1").arg(dest),
                   QStringLiteral("create table %1 (ID int primary key, V int check (V >= 0))").arg(dest)});
        // dropDestTable is set to false below so that the run keeps the pre-made table and its
        // check instead of replacing them with a table of its own.
        TJobOptions options;
        options.dropDestTable = false;
        // The %1 placeholder is used twice, once in the Tables entry and once in the FieldMatch
        // section header, so both name the same source table. ID and V map one to one.
        return writeJob(jobText(QStringLiteral("[Config/Tables]\n%1=%2\n[Config/FieldMatch/%1]\nID=ID\nV=V\n")
                                    .arg(source, dest),
                                options));
    }

    // Starts quenlor-run copying the 200,000 rows of STREAM_ROWS into `table`
    // and returns its job file once the first transaction committed (or the run ended).
    QString startStreamCopy(QProcess& process, const QString& table)
    {
        // The table is dropped first so that the existence poll below can only see rows written by
        // this run.
        mysqlExec({QStringLiteral("drop table if exists ") + table});
        // The job file is named after the table, as in run_sig_stream.Tvcfg, so tests that stream
        // into different tables do not overwrite each other's job.
        const QString config =
            writeJob(jobText(QStringLiteral("[Config/Tables]\nSTREAM_ROWS=") + table + u'\n'), table);
        // --lang EN makes the run print and log the English texts that the tests match.
        start(process, QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--lang"), QStringLiteral("EN")});
        // The loop keeps polling while the count text is "0", so this start value means "nothing
        // committed yet".
        QString copied = QStringLiteral("0");
        // The poll runs at most 600 times with 50 ms sleeps, about 30 seconds. It ends early on
        // the first nonzero count or once the process stops. Callers then check the process state
        // to tell "caught mid-table" from "already finished".
        for (int i = 0; i < 600 && copied == QLatin1String("0") && process.state() == QProcess::Running; ++i) {
            QThread::msleep(50);
            // The count query is sent only once the table exists. Before that, the query would
            // fail on a missing table.
            if (mysqlTableExists(table))
                copied = mysqlRows(QStringLiteral("select count(*) from ") + table).value(0);
        }
        return config;
    }

    // Runs quenlor-run to completion in the fixture's environment and returns its exit code and
    // output.
    TRun quenlorRun(const QStringList& arguments) { return runTool(QStringLiteral(QUENLOR_RUN_EXE), arguments); }

    // Returns the first capture group of the pattern's first match in text, or an empty string
    // when nothing matches. Callers test for that empty string.
    static QString captured(const QString& text, const QString& pattern)
    {
        return QRegularExpression(pattern).match(text).captured(1);
    }
    // The log path is the quoted text after `saved to` in standard output. It stays empty when the
    // run printed no such line, as happens when the log could not be written.
    static QString logFileOf(const TRun& run) { return captured(run.out, QStringLiteral("saved to \"([^\"]+)\"")); }
    // The work folder is read from the `quenlor-errors show "…"` hint the run prints. It is empty
    // when the run printed no hint.
    static QString workFolderOf(const TRun& run)
    {
        return captured(run.out, QStringLiteral("quenlor-errors show \"([^\"]+)\""));
    }
    // Compares only the ends of lines, so each log line's leading part, which comes before the
    // level tag and differs between lines, is never matched against.
    static bool hasLine(const QStringList& lines, const QString& tail)
    {
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.endsWith(tail); });
    }

    // The log files of this test's runs in the default data folder.
    QStringList exportLogs() const
    {
        // The folder lies under this test's temporary directory, so it holds only this test's
        // runs. Only *.log files are listed, sorted by name; per-run subfolders are skipped.
        const QString folder = tmp.filePath(QStringLiteral("data/Varnoke/Quenlor/Export/"));
        QStringList logs;
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name))
            logs << folder + name;
        return logs;
    }
    // Runs that must fall into one minute start early enough in it.
    static void waitForFreshMinute()
    {
        // Waits while the second is 45 or later, so at least 15 seconds of the minute remain.
        // Tests whose folder or table names carry the minute need their two runs to fall into the
        // same minute.
        while (QTime::currentTime().second() >= 45)
            QThread::msleep(200);
    }
    // Masks with 07777 so only the permission, setuid/setgid and sticky bits remain, without the
    // file type. lstat reads a link's own mode. A failed call yields 0, which never equals an
    // expected mode such as 0700.
    static mode_t modeOf(const QString& path)
    {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

};

// Source and destination columns as one comparable text per row.
const char kOrdersSource[] =
    "select concat_ws('|', \"ID\", \"DEPT_NO\", \"CODE\", \"AMOUNT\"::text, "
    "to_char(\"CREATED\", 'YYYY-MM-DD HH24:MI:SS'), to_char(\"STAMP\", 'YYYY-MM-DD HH24:MI:SS.US'), "
    "\"NOTE\", \"BODY\", encode(\"PIC\", 'hex'), coalesce(\"SPARE\"::text, 'NULL')) "
    "from \"RUN_MV_ORDERS\" order by \"ID\"";
// The MariaDB counterpart of kOrdersSource. Each column is formatted to the same text as on the
// source side: AMOUNT as text, dates to the microsecond, PIC as lower-case hex and a NULL SPARE as
// 'NULL'. Two equal lists therefore mean equal values row for row.
const char kOrdersDest[] =
    "select concat_ws('|', ID, DEPT_NO, CODE, cast(AMOUNT as char), date_format(CREATED, '%Y-%m-%d %H:%i:%s'), "
    "date_format(STAMP, '%Y-%m-%d %H:%i:%s.%f'), NOTE, BODY, lower(hex(PIC)), coalesce(SPARE, 'NULL')) "
    "from run_mv_orders order by ID";

// One job that moves plain tables, mixed column types and a custom SQL entry, where the
// destination refuses exactly two payment rows. It checks the copied data, the error files and the
// log.
TEST_F(QuenlorRun, MovesEveryRowAndRecordsExactlyTheFailingRows)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // Source data: 5 departments; 1000 orders spread over DEPT_NO 1 to 5, with every tenth SPARE
    // null; and 10 payments where IDs 4 and 9 are negative.
    oracleExec({
        QStringLiteral("drop table if exists \"RUN_MV_DEPT\", \"RUN_MV_ORDERS\", \"RUN_MV_PAY\""),
        QStringLiteral("create table \"RUN_MV_DEPT\" (\"DEPT_NO\" numeric(4,0) not null primary key, "
                       "\"NAME\" nvarchar2(40))"),
        QStringLiteral("insert into \"RUN_MV_DEPT\" select g, '部门 ' || g || ' Ünit' from generate_series(1, 5) g"),
        QStringLiteral("create table \"RUN_MV_ORDERS\" (\"ID\" numeric(9,0) not null primary key, "
                       "\"DEPT_NO\" numeric(4,0), \"CODE\" varchar2(20), \"AMOUNT\" numeric(12,2), "
                       "\"CREATED\" oracle.date, \"STAMP\" timestamp(6), \"NOTE\" nvarchar2(60), \"BODY\" clob, "
                       "\"PIC\" bytea, \"SPARE\" numeric(9,0))"),
        QStringLiteral("create index \"IX_RUN_MV_ORDERS_DEPT\" on \"RUN_MV_ORDERS\" (\"DEPT_NO\")"),
        QStringLiteral("insert into \"RUN_MV_ORDERS\" select g, 1 + g % 5, 'C' || lpad(g::text, 6, '0'), "
                       "(g * 37 % 100000) / 100.0, timestamp '1999-12-31 23:00:00' + g * interval '61 minutes', "
                       "timestamp '2024-02-29 12:00:00.000001' + g * interval '1.5 seconds', "
                       "'注文 ' || g || ' ÄÖÜ 😀', repeat('long text ' || g || ' ', 50), "
                       "decode(lpad(to_hex(g), 8, '0'), 'hex'), case when g % 10 = 0 then g end "
                       "from generate_series(1, 1000) g"),
        QStringLiteral("create table \"RUN_MV_PAY\" (\"ID\" numeric(9,0) not null primary key, "
                       "\"AMOUNT\" numeric(12,2))"),
        QStringLiteral("insert into \"RUN_MV_PAY\" select g, case when g in (4, 9) then -g else g end "
                       "from generate_series(1, 10) g"),
    });
    // The job keeps destination tables; only run_mv_pay exists beforehand, refusing negative amounts.
    mysqlExec({QStringLiteral("drop table if exists run_mv_dept, run_mv_orders, run_mv_pay, run_mv_totals"),
               QStringLiteral("create table run_mv_pay (ID int primary key, AMOUNT decimal(12,2) check (AMOUNT >= 0))")});
    // Only run_mv_pay exists before the run; the other three destinations are created by it. That
    // split shows up as create=True or create=False in the End lines below.
    TJobOptions options = oneWorker(); // the log lines of one table after another
    options.dropDestTable = false;
    // Three tables plus one SQL@ entry whose statement lives in its own [Config/SQL/…] section.
    // NAME is renamed to DEPT_NAME on the way to the destination.
    const QString config = writeJob(jobText(
        QStringLiteral("[Config/Tables]\nRUN_MV_DEPT=run_mv_dept\nRUN_MV_ORDERS=run_mv_orders\nRUN_MV_PAY=run_mv_pay\n"
                       "SQL@dept_totals=run_mv_totals\n"
                       "[Config/FieldMatch/RUN_MV_DEPT]\nDEPT_NO=DEPT_NO\nNAME=DEPT_NAME\n"
                       "[Config/FieldMatch/RUN_MV_ORDERS]\nID=ID\nDEPT_NO=DEPT_NO\nCODE=CODE\nAMOUNT=AMOUNT\n"
                       "CREATED=CREATED\nSTAMP=STAMP\nNOTE=NOTE\nBODY=BODY\nPIC=PIC\nSPARE=SPARE\n"
                       "[Config/SQL/SQL@dept_totals]\nselect \"DEPT_NO\", count(*) as \"N\" from \"RUN_MV_ORDERS\" "
                       "group by \"DEPT_NO\"\n"),
        options));

    // Run to completion; the output holds the log path and the work folder used below.
    const TRun run = quenlorRun({config, QStringLiteral("--lang"), QStringLiteral("EN")});
    // Exit status 1: the run ended, but refused rows mean it was not a success.
    ASSERT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
    // Exactly two errors are recorded: payments 4 and 9, which the destination's check refuses.
    EXPECT_TRUE(run.out.contains(QStringLiteral("Errors recorded: 2\n"))) << run.out.toStdString();

    // Every row arrives with equal values.
    const QStringList sourceOrders = oracleRows(QString::fromLatin1(kOrdersSource));
    // Guards the comparison below, which would also pass on two empty lists.
    EXPECT_EQ(sourceOrders.size(), 1000);
    // Both lists are ordered by ID, so equality checks each of the 1000 rows column by column.
    EXPECT_EQ(mysqlRows(QString::fromLatin1(kOrdersDest)), sourceOrders);
    EXPECT_EQ(mysqlRows(QStringLiteral("select concat(DEPT_NO, '|', DEPT_NAME) from run_mv_dept order by 1")),
              oracleRows(QStringLiteral("select \"DEPT_NO\" || '|' || \"NAME\" from \"RUN_MV_DEPT\" order by 1")));
    // The 1000 orders split evenly over the 5 departments (1 + g % 5), so the custom statement
    // yields 5 rows of 200 each. That matches copy record=5 in the log check below.
    EXPECT_EQ(mysqlRows(QStringLiteral("select concat(DEPT_NO, '|', N) from run_mv_totals order by DEPT_NO")),
              oracleRows(QStringLiteral("select \"DEPT_NO\" || '|' || count(*) from \"RUN_MV_ORDERS\" "
                                        "group by \"DEPT_NO\" order by \"DEPT_NO\"")));
    // Of IDs 1 to 10, only 4 and 9 are missing: 8 rows arrive.
    EXPECT_EQ(mysqlRows(QStringLiteral("select group_concat(ID order by ID) from run_mv_pay")),
              QStringList{QStringLiteral("1,2,3,5,6,7,8,10")});

    // The error files hold exactly the two refused rows.
    const QString folder = workFolderOf(run);
    // Without the hint there is no folder to show, so later steps would run quenlor-errors on
    // nothing; the test stops here instead.
    ASSERT_FALSE(folder.isEmpty()) << run.out.toStdString();
    // quenlor-errors show lists each recorded error. Its text is parsed below for row IDs and
    // entry headings.
    const TRun errors = runTool(QStringLiteral(QUENLOR_ERRORS_EXE), {QStringLiteral("show"), folder});
    ASSERT_EQ(errors.exitCode, 0) << errors.err.toStdString();
    QSet<QString> failedIds;
    // Each error entry lists the row's fields as indented lines; the ID line gives the refused
    // row.
    for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("\n    ID=(\\d+)\n")).globalMatch(errors.out))
        failedIds.insert(m.captured(1));
    EXPECT_EQ(failedIds, (QSet<QString>{QStringLiteral("4"), QStringLiteral("9")})) << errors.out.toStdString();
    // Counts the entry headings too: the ID set alone would not notice the same row recorded
    // twice.
    EXPECT_EQ(errors.out.count(QStringLiteral(": Insert record error\n")), 2);
    // The error files record which job file the run used.
    EXPECT_TRUE(errors.out.contains(QStringLiteral("ConfigFileName=") + config));

    // The log has the run's lines and no password.
    const QStringList log = fileLines(logFileOf(run));
    ASSERT_FALSE(log.isEmpty()) << run.out.toStdString();
    // The log's first line names the job file that was run.
    EXPECT_TRUE(log.first().endsWith(QStringLiteral("[Info]:Configuration  file name =\"") + config + u'"'));
    EXPECT_TRUE(log.contains(QStringLiteral(" type=\"Oracle\"")));
    EXPECT_TRUE(log.contains(QStringLiteral("  Operation=move")));
    EXPECT_TRUE(hasLine(log, QStringLiteral("[Hint]:Starting copy table \"RUN_MV_ORDERS\"")));
    // create=True versus create=False follows from whether the destination existed: run_mv_orders
    // was made by the run, run_mv_pay beforehand.
    EXPECT_TRUE(hasLine(log, QStringLiteral("[Info]:End copy table \"RUN_MV_ORDERS\", error=0,copy record=1000,create=True")));
    EXPECT_TRUE(hasLine(log, QStringLiteral("[Info]:End copy table \"RUN_MV_PAY\", error=2,copy record=8,create=False")));
    // A custom statement is logged under its SQL@ key, not under a table name.
    EXPECT_TRUE(hasLine(log, QStringLiteral("[Info]:End copy table \"SQL@dept_totals\", error=0,copy record=5,create=True")));
    // Refused rows make the table incomplete, and the summary says so.
    EXPECT_TRUE(hasLine(log, QStringLiteral("[Warning]:Data migration ended with 2 errors, created 3 tables, copied 4 "
                                            "tables; incomplete tables: RUN_MV_PAY")));
    // One [Error] line per refused row.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const QString& l) { return l.contains(QStringLiteral("[Error]:(Insert record error)\t")); }),
              2);
    // The database passwords, read from the environment, must appear on no log line.
    for (const QString& line : log)
        EXPECT_FALSE(line.contains(testEnv("QUENLOR_ORACLE_PASSWORD")) || line.contains(testEnv("QUENLOR_MYSQL_PASSWORD")))
            << line.toStdString();
}

// --struct creates destination tables without copying table rows, while custom statements still
// copy. clearSourceTable must not empty a source whose rows were not moved.
TEST_F(QuenlorRun, StructCreatesTablesWithoutRowsAndKeepsTheSource)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    oracleExec({QStringLiteral("drop table if exists \"RUN_ST_A\""),
                QStringLiteral("create table \"RUN_ST_A\" (\"ID\" numeric(9,0) not null primary key, \"V\" varchar2(10))"),
                QStringLiteral("insert into \"RUN_ST_A\" values (1, 'a'), (2, 'b'), (3, 'c')")});
    mysqlExec({QStringLiteral("drop table if exists run_st_a, run_st_sql")});
    TJobOptions options;
    options.clearSourceTable = true; // must not empty a source whose rows were not copied
    const QString config = writeJob(jobText(
        QStringLiteral("[Config/Tables]\nRUN_ST_A=run_st_a\nSQL@st=run_st_sql\n"
                       "[Config/FieldMatch/RUN_ST_A]\nID=ID\nV=V\n"
                       "[Config/SQL/SQL@st]\nselect \"ID\", \"V\" from \"RUN_ST_A\"\n"),
        options));

    // --lang=EN is the one-argument form of the option used elsewhere as two arguments.
    const TRun run = quenlorRun({config, QStringLiteral("--struct"), QStringLiteral("--lang=EN")});
    // Exit status 0: a structure-only run with no refused rows counts as a success.
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(mysqlTableExists(QStringLiteral("run_st_a")));
    // The table exists (checked above) yet holds no rows.
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from run_st_a")), QStringList{QStringLiteral("0")});
    // A custom statement has no structure-only read: its rows are copied.
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from run_st_sql")), QStringList{QStringLiteral("3")});
    // The source still holds its 3 rows, so clearSourceTable was not applied to it.
    EXPECT_EQ(oracleRows(QStringLiteral("select count(*) from \"RUN_ST_A\"")), QStringList{QStringLiteral("3")});
    const QStringList log = fileLines(logFileOf(run));
    EXPECT_TRUE(log.contains(QStringLiteral("  Operation=struct")));
    // copy record=0 for the table that was only created.
    EXPECT_TRUE(hasLine(log, QStringLiteral("[Info]:End copy table \"RUN_ST_A\", error=0,copy record=0,create=True")));
}

// SIGINT in mid-copy: the run ends with status 1, reports the stop, and leaves the destination
// with exactly the rows its log counts.
TEST_F(QuenlorRun, InterruptStopsAfterTheCurrentRowAndSavesTheLog)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // The process is kept here so the test can signal it while it runs.
    QProcess process;
    // Interrupted once the first rows have been committed.
    startStreamCopy(process, QStringLiteral("run_sig_stream"));
    // If the process already ended, the whole table was copied and there is nothing to interrupt.
    ASSERT_EQ(process.state(), QProcess::Running) << "the table was copied before it could be interrupted";
    ::kill(pid_t(process.processId()), SIGINT);
    // Waits for the interrupted run to end and collects its output.
    const TRun run = finish(process);

    // Exit status 1, as for a run with errors.
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Stopped on request")));
    const QStringList log = fileLines(logFileOf(run));
    // The number of rows the End line says were copied. Its absence fails the next assertion.
    const QString end = captured(log.join(u'\n'), QStringLiteral("End copy table \"STREAM_ROWS\", error=0,copy record=(\\d+)"));
    ASSERT_FALSE(end.isEmpty()) << log.join(u'\n').toStdString();
    // Fewer than the 200000 source rows: the stop came mid-table, not after it.
    EXPECT_LT(end.toInt(), 200000);
    // The stop came between rows: every row counted as copied is in the destination.
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from run_sig_stream")), QStringList{end});
    // A stopped run is no success: the table it stopped in is incomplete.
    EXPECT_TRUE(hasLine(log, QStringLiteral("[Warning]:Data migration ended with 0 errors, created 1 tables, copied 1 "
                                            "tables; incomplete tables: STREAM_ROWS")));
}

// Without QuoteFieldName a table name holding SQL is still one name: the
// read selects from that table and the statement after ';' never runs.
TEST_F(QuenlorRun, ASourceNameIsNeverReadAsSql)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // A single table name that contains a semicolon followed by a delete statement. It is created
    // quoted on the source, so there it is one real table, next to run_h_victim with 3 rows.
    const QString hostile = QStringLiteral("run_h_lower; delete from run_h_victim");
    oracleExec({QStringLiteral("drop table if exists \"%1\", run_h_victim").arg(hostile),
                QStringLiteral("create table \"%1\" (id numeric(9,0) not null primary key, v varchar2(10))").arg(hostile),
                QStringLiteral("insert into \"%1\" values (1, 'a'), (2, 'b')").arg(hostile),
                QStringLiteral("create table run_h_victim (id numeric(9,0))"),
                QStringLiteral("insert into run_h_victim values (1), (2), (3)")});
    // Any run_h_dest left from an earlier run is dropped, so the row checks below see only this
    // run's rows.
    mysqlExec({QStringLiteral("drop table if exists run_h_dest")});
    // The name becomes the key of the Tables entry exactly as written.
    QString text = jobText(QStringLiteral("[Config/Tables]\n%1=run_h_dest\n").arg(hostile));
    // jobText writes QuoteFieldName=True; switching it to False means the job asks for no quoting
    // of names.
    text.replace(QStringLiteral("QuoteFieldName=True"), QStringLiteral("QuoteFieldName=False"));
    const QString config = writeJob(text);

    // A run to completion; the assertions check both databases afterwards.
    const TRun run = quenlorRun({config, QStringLiteral("--lang=EN")});
    // Exit status 0: the oddly named table copies like any other.
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    // run_h_victim still holds 3 rows, so the delete inside the name was never run.
    EXPECT_EQ(oracleRows(QStringLiteral("select count(*) from run_h_victim")), QStringList{QStringLiteral("3")});
    // Rows of the oddly named table arrive as "1a,2b": ID joined to V, ordered by ID.
    EXPECT_EQ(mysqlRows(QStringLiteral("select group_concat(concat(id, v) order by id) from run_h_dest")),
              QStringList{QStringLiteral("1a,2b")});
    // The End line names the table with its whole name, semicolon included.
    EXPECT_TRUE(hasLine(fileLines(logFileOf(run)),
                        QStringLiteral("[Info]:End copy table \"%1\", error=0,copy record=2,create=True").arg(hostile)));
    // Cleanup of both source tables.
    oracleExec({QStringLiteral("drop table \"%1\", run_h_victim").arg(hostile)});
}

// Date-times that are not real dates are refused rows carrying the text the
// source gave, never a stand-in date; time-zone values arrive in UTC whatever
// the source session's zone, and the log says so once for the column. (The
// stand-in's driver itself turns year 10000 into "0000-00-00 00:00:00" and
// -infinity into "9999-01-01 00:00:00 BC": that is the text there is.)
TEST_F(QuenlorRun, DateTimesAreExactOrRefusedWithTheSourceText)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // Row 1 is ordinary with a +05:30 zone. Row 2 is in year 10000. Row 4 is -infinity. Row 5 is
    // BC. Row 6 is ordinary but has a year-1 zone value at +01. Row 7 is the largest value. There
    // is no row 3.
    oracleExec({QStringLiteral("drop table if exists \"RUN_DT\""),
                QStringLiteral("create table \"RUN_DT\" (\"ID\" numeric(9,0) not null primary key, "
                               "\"TS\" timestamp(6), \"TZ\" timestamp(6) with time zone)"),
                QStringLiteral("insert into \"RUN_DT\" values "
                               "(1, '2024-02-29 12:00:00.000001', '2024-02-29 23:30:00.25+05:30'), "
                               "(2, '10000-01-01 00:00:00', null), (4, '-infinity', null), "
                               "(5, '0044-03-15 00:00:00 BC', null), (6, '1850-01-01 00:00:00', '0001-01-01 00:30:00+01'), "
                               "(7, '9999-12-31 23:59:59.999999', '2000-01-01 00:30:00-01:00')")});
    // run_dt is dropped so the run creates it fresh.
    mysqlExec({QStringLiteral("drop table if exists run_dt")});
    // A job with the single table RUN_DT; its connection line is rewritten below.
    QString text = jobText(QStringLiteral("[Config/Tables]\nRUN_DT=run_dt\n"));
    // The source session starts in a zone of its own: the values must not depend on it.
    const QRegularExpression connection(QStringLiteral("(\n[^\n]*ConnectionString=[^\n]*)"));
    // Without this match the replace below would change nothing and the time-zone setting would
    // silently be missing.
    ASSERT_TRUE(connection.match(text).hasMatch());
    // The \1 back-reference keeps the whole ConnectionString line and appends a ConnSettings part,
    // so the source session runs in a +05:30 zone.
    text.replace(connection, QStringLiteral("\\1;ConnSettings={SET TIME ZONE 'Asia/Kolkata'}"));
    const QString config = writeJob(text);

    const TRun run = quenlorRun({config, QStringLiteral("--lang=EN")});
    // Exit status 1 because four rows are refused.
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
    // Only rows 1 and 7 arrive. For row 1, 23:30:00.25 at +05:30 becomes 18:00:00.25 in UTC; for
    // row 7, 00:30 at -01:00 becomes 01:30. Neither depends on the session zone set above.
    EXPECT_EQ(mysqlRows(QStringLiteral("select concat_ws('|', ID, date_format(TS, '%Y-%m-%d %H:%i:%s.%f'), "
                                       "coalesce(date_format(TZ, '%Y-%m-%d %H:%i:%s.%f'), 'NULL')) "
                                       "from run_dt order by ID")),
              (QStringList{QStringLiteral("1|2024-02-29 12:00:00.000001|2024-02-29 18:00:00.250000"),
                           QStringLiteral("7|9999-12-31 23:59:59.999999|2000-01-01 01:30:00.000000")}));

    // Row 6's time-zone value is before year 1 in UTC.
    const TRun errors = runTool(QStringLiteral(QUENLOR_ERRORS_EXE), {QStringLiteral("show"), workFolderOf(run)});
    // quenlor-errors must read the work folder, or the refused IDs cannot be checked.
    ASSERT_EQ(errors.exitCode, 0) << errors.err.toStdString();
    // Refused IDs are gathered from the indented ID lines of the shown errors.
    QSet<QString> refused;
    for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("\n    ID=(\\d+)\n")).globalMatch(errors.out))
        refused.insert(m.captured(1));
    // IDs 2, 4, 5 and 6 are refused; row 1 and row 7 are stored.
    EXPECT_EQ(refused, (QSet<QString>{QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")}))
        << errors.out.toStdString();
    // Each refused value is shown as the text the source gave. For row 6, the value 00:30 at +01
    // in year 1 moves back one hour in UTC, crossing into the year before, which is shown as BC.
    for (const char* source : {"TS=\"0000-00-00 00:00:00\"", "TS=\"9999-01-01 00:00:00 BC\"",
                               "TS=\"0044-03-15 00:00:00 BC\"", "TZ=\"0001-12-31 23:30:00 BC\""})
        EXPECT_TRUE(errors.out.contains(QStringLiteral("Field ") + QString::fromLatin1(source))) << source;

    // The log is checked for the zone note and for the table's End line.
    const QStringList log = fileLines(logFileOf(run));
    // One "converted to UTC" line for the TZ column, however many of its rows were converted.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const QString& l) { return l.contains(QStringLiteral("converted to UTC")); }),
              1);
    // error=4 and copy record=2 add up to the six source rows.
    EXPECT_TRUE(hasLine(log, QStringLiteral("[Info]:End copy table \"RUN_DT\", error=4,copy record=2,create=True")));
    // Cleanup of the source table.
    oracleExec({QStringLiteral("drop table \"RUN_DT\"")});
}

// Tables the read cannot start: one the dictionary does not have, one whose
// name holds a dot, one whose field list is empty. Each is one metadata error
// naming the table, counted in its line; nothing is selected or created for
// it, and the next table is copied.
TEST_F(QuenlorRun, TablesWithoutReadableFieldsAreMetadataErrors)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // RUN_E_NOPE is never created, RUN_E.DOT has a dot in its name, RUN_E_EMPTY gets an empty
    // field list from the job, and RUN_E_OK is the control with 2 rows.
    oracleExec({QStringLiteral("drop table if exists \"RUN_E.DOT\", \"RUN_E_EMPTY\", \"RUN_E_OK\""),
                QStringLiteral("create table \"RUN_E.DOT\" (\"ID\" numeric(9,0))"),
                QStringLiteral("insert into \"RUN_E.DOT\" values (1)"),
                QStringLiteral("create table \"RUN_E_EMPTY\" (\"ID\" numeric(9,0))"),
                QStringLiteral("create table \"RUN_E_OK\" (\"ID\" numeric(9,0))"),
                QStringLiteral("insert into \"RUN_E_OK\" values (1), (2)")});
    // All four destinations are dropped, so any that exist afterwards were made by this run.
    mysqlExec({QStringLiteral("drop table if exists run_e_nope, run_e_dot, run_e_empty, run_e_ok")});
    // The FieldMatch section for RUN_E_EMPTY has a header and no entries, which gives that table
    // an empty field list.
    const QString config = writeJob(jobText(QStringLiteral(
        "[Config/Tables]\nRUN_E_NOPE=run_e_nope\nRUN_E.DOT=run_e_dot\nRUN_E_EMPTY=run_e_empty\nRUN_E_OK=run_e_ok\n"
        "[Config/FieldMatch/RUN_E_EMPTY]\n")));

    const TRun run = quenlorRun({config, QStringLiteral("--lang=EN")});
    // Exit status 1: three metadata errors.
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
    // The control table after the three failures is still copied in full.
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from run_e_ok")), QStringList{QStringLiteral("2")});
    // No destination is created for any of the three failing tables.
    for (const char* table : {"run_e_nope", "run_e_dot", "run_e_empty"})
        EXPECT_FALSE(mysqlTableExists(QString::fromLatin1(table))) << table;

    // The log is read as lines for the End checks and joined into one text for the message checks.
    const QStringList log = fileLines(logFileOf(run));
    const QString logText = log.join(u'\n');
    // Each failing table is one error with nothing copied and nothing created.
    for (const char* table : {"RUN_E_NOPE", "RUN_E.DOT", "RUN_E_EMPTY"})
        EXPECT_TRUE(hasLine(log, QStringLiteral("[Info]:End copy table \"%1\", error=1,copy record=0,create=False")
                                     .arg(QString::fromLatin1(table))))
            << logText.toStdString();
    EXPECT_TRUE(logText.contains(QStringLiteral("(Read matadata error)\tTable metadata not found,table name is \"RUN_E_NOPE")));
    EXPECT_TRUE(logText.contains(QStringLiteral("(Read matadata error)\tTable metadata not found,table name is \"RUN_E.DOT")));
    EXPECT_TRUE(logText.contains(
        QStringLiteral("(Read matadata error)\tTable \"RUN_E_EMPTY\" has no readable fields, it is not created")));
    // No log line holds a table-creation statement, in any letter case.
    EXPECT_FALSE(logText.contains(QStringLiteral("CREATE TABLE"), Qt::CaseInsensitive));

    // quenlor-errors is run on the work folder to see how the failures were recorded.
    const TRun errors = runTool(QStringLiteral(QUENLOR_ERRORS_EXE), {QStringLiteral("show"), workFolderOf(run)});
    ASSERT_EQ(errors.exitCode, 0) << errors.err.toStdString();
    // Three error entries, one per failing table.
    EXPECT_EQ(errors.out.count(QStringLiteral(": Read matadata error\n")), 3) << errors.out.toStdString();
    // No statement was tried: the errors name none.
    EXPECT_FALSE(errors.out.contains(QStringLiteral("select"), Qt::CaseInsensitive)) << errors.out.toStdString();
    // Cleanup; RUN_E_NOPE was never made.
    oracleExec({QStringLiteral("drop table \"RUN_E.DOT\", \"RUN_E_EMPTY\", \"RUN_E_OK\"")});
}

// Every file of a folder and below, as bytes.
QByteArray folderBytes(const QString& path)
{
    // Concatenates file contents depth first in the order entryInfoList gives. The result is only
    // searched for byte strings, so the order does not matter.
    QByteArray bytes;
    // Lists files and subfolders of the given path, without the . and .. entries.
    const QDir dir(path);
    // Each entry is handled once: subfolders recurse, files are appended.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.isDir()) {
            // Recursion gathers the files of each subfolder as well.
            bytes += folderBytes(entry.filePath());
            // A folder contributes only through the recursion; nothing else is read for it.
            continue;
        }
        // Each file is read whole.
        QFile file(entry.filePath());
        // A file that cannot be opened adds nothing instead of failing the search.
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    // The bytes of all readable files, suitable for searching for a given string.
    return bytes;
}

// The driver manager cannot parse a "Driver={" without its brace and quotes
// the connection string in its message: the passwords in it, in every form,
// reach neither the console nor the log nor the error files.
TEST_F(QuenlorRun, PasswordsOfTheConnectionStringAreMaskedEverywhere)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // Three literal secrets, one per way the connection string spells a password, plus the Oracle
    // password from the environment.
    const QStringList secrets = {QStringLiteral("Braced;pw"), QStringLiteral("plain-pw-4711"),
                                 QStringLiteral("lower-pw-0815"), testEnv("QUENLOR_ORACLE_PASSWORD")};
    // The job's connection string is rewritten below before packing.
    QString plain = jobText(QStringLiteral("[Config/Tables]\nRUN_PW_A=run_pw_a\n"));
    // The text inside Driver={…} is kept as \1, and a braced PWD holding a semicolon is appended
    // inside the braces. Password= and lower-case pwd= parts follow it, so every spelling of the
    // key is present.
    plain.replace(QRegularExpression(QStringLiteral("ConnectionString=Driver=\\{([^}]*)\\}")),
                  QStringLiteral("ConnectionString=Driver={\\1;PWD={Braced;pw}}};Password=plain-pw-4711;pwd=lower-pw-0815"));
    // Confirms the rewrite matched; otherwise the secrets would not be in the job and the test
    // would prove nothing.
    ASSERT_TRUE(plain.contains(QStringLiteral("pwd=lower-pw-0815"))) << plain.toStdString();
    // The rewritten text is packed into an enciphered job.
    const QString config = writeJob(plain);

    const TRun run = quenlorRun({config, QStringLiteral("--lang=EN")});
    // Exit status 2: the source link cannot be opened, so no table is tried.
    ASSERT_EQ(run.exitCode, 2) << run.out.toStdString() << run.err.toStdString();
    // The log path and work folder come from stdout, as for a normal run.
    const QString logFile = logFileOf(run);
    const QString folder = workFolderOf(run);
    // Both paths must be printed even though the run failed to connect.
    ASSERT_FALSE(logFile.isEmpty()) << run.out.toStdString();
    ASSERT_FALSE(folder.isEmpty()) << run.out.toStdString();
    // The log is read as raw bytes.
    QFile log(logFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The raw bytes of the log file.
    const QByteArray logBytes = log.readAll();
    // The raw bytes of every error file in the work folder.
    const QByteArray errorBytes = folderBytes(folder);
    // The error entries as quenlor-errors prints them.
    const TRun shown = runTool(QStringLiteral(QUENLOR_ERRORS_EXE), {QStringLiteral("show"), folder});
    // quenlor-errors must read the folder, or its output cannot be searched.
    ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    // The driver's message with the connection string did reach all of them.
    for (const QString& text : {QString::fromUtf8(logBytes), shown.out, run.err})
        EXPECT_TRUE(text.contains(QStringLiteral("Can't open lib 'PostgreSQL Unicode;")) &&
                    text.contains(QStringLiteral("PWD=******")))
            << text.toStdString();

    // Each secret is searched in stdout, stderr, the log, the shown errors and the raw error-file
    // bytes.
    for (const QString& secret : secrets) {
        // SCOPED_TRACE names the secret in any failure message.
        SCOPED_TRACE(secret.toStdString());
        // Standard output must not hold the secret.
        EXPECT_FALSE(run.out.contains(secret)) << run.out.toStdString();
        // Standard error must not hold the secret.
        EXPECT_FALSE(run.err.contains(secret)) << run.err.toStdString();
        // The log's bytes must not hold the secret's UTF-8 bytes.
        EXPECT_FALSE(logBytes.contains(secret.toUtf8())) << logBytes.toStdString();
        // The shown errors must not hold the secret.
        EXPECT_FALSE(shown.out.contains(secret)) << shown.out.toStdString();
        // The error files store text as UTF-8 or UTF-16: neither form may be there.
        const QByteArray utf16(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2);
        // The UTF-8 form must not be in the raw error files.
        EXPECT_FALSE(errorBytes.contains(secret.toUtf8()));
        // The UTF-16 form is built from the string's code units in host byte order, two bytes
        // each, and must not be in the raw error files.
        EXPECT_FALSE(errorBytes.contains(utf16));
    }
}

// The run's destination connection is killed while it inserts; the run must reconnect and still
// deliver all 200000 rows.
TEST_F(QuenlorRun, KilledDestinationLinkIsRestoredAndEveryRowArrives)
{
    REQUIRE_ORACLE();
    // The table is dropped so the final count is this run's alone.
    mysqlExec({QStringLiteral("drop table if exists run_rc_stream")});
    // Default options; the table is created by the run.
    const QString config = writeJob(jobText(QStringLiteral("[Config/Tables]\nSTREAM_ROWS=run_rc_stream\n")));

    // The process is kept so its connection can be caught while it runs.
    QProcess process;
    // The run is started, not waited for.
    start(process, QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--lang"), QStringLiteral("EN")});
    // The run's own link, caught while it inserts.
    QString id;
    // Polls every 50 ms, at most 600 times, for a server connection whose current statement is an
    // insert into `run_rc_stream`. The row's ID is that connection's id.
    for (int i = 0; i < 600 && id.isEmpty() && process.state() == QProcess::Running; ++i) {
        QThread::msleep(50);
        // The process list shows each connection's statement.
        id = mysqlRows(QStringLiteral("select ID from information_schema.PROCESSLIST "
                                      "where INFO like 'insert into `run_rc_stream`%'"))
                 .value(0);
    }
    // Without a caught connection there is nothing to kill, so the test stops.
    ASSERT_FALSE(id.isEmpty()) << "the run was not caught inserting";
    // Ends that server connection while the run inserts.
    mysqlExec({QStringLiteral("kill ") + id});
    // Allows 300 s, time for the reconnect plus the rest of the copy.
    const TRun run = finish(process, 300000);

    // Exit status 0: a link restored within the tries leaves the run a success.
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    // The log is read as one text for the reconnect messages.
    const QString log = fileLines(logFileOf(run)).join(u'\n');
    // The log names the reconnect attempt.
    EXPECT_TRUE(log.contains(QStringLiteral("reconnecting"))) << log.toStdString();
    // The first of five tries succeeded.
    EXPECT_TRUE(log.contains(QStringLiteral("Reconnected to the destination (try 1 of 5)")));
    // The End line counts all 200000 rows and no error.
    EXPECT_TRUE(log.contains(QStringLiteral("End copy table \"STREAM_ROWS\", error=0,copy record=200000,create=True")));
    // 200000 rows in the destination: none lost or doubled across the reconnect.
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from run_rc_stream")), QStringList{QStringLiteral("200000")});
    // Cleanup of the destination table.
    mysqlExec({QStringLiteral("drop table if exists run_rc_stream")});
}

TEST_F(QuenlorRun, ErrorFilesThatCannotBeWrittenStopTheRun)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // With every third row refused, 10000 of the 30000 rows go to the error files and 20000 can be
    // copied.
    const int rows = 30000;
    // Builds the source and destination and returns the packed job.
    const QString config = refusingJob(QStringLiteral("RUN_FULL_ROWS"), rows, 3);
    // A file-size limit stands in for a full disk: writes past 16 KiB fail
    // with EFBIG (the signal is ignored, so the program sees the failure).
    QProcess process;
    // bash ignores SIGXFSZ and caps files at 16 KiB (ulimit -f counts 1024-byte blocks), then
    // execs quenlor-run with $0 as the executable and $1 as the job. The process therefore
    // inherits the limit and the ignored signal.
    start(process, QStringLiteral("/bin/bash"),
          {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$1\" --lang EN"),
           QStringLiteral(QUENLOR_RUN_EXE), config});
    // Allows 300 s for the run to stop.
    const TRun run = finish(process, 300000);

    // Exit status 1 when the error files cannot be written.
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
    // The message names the file that could not be written, here an .errlist file.
    EXPECT_TRUE(run.err.contains(QStringLiteral("Cannot write file"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral(".errlist"))) << run.err.toStdString();
    // The stop is not reported as one on request.
    EXPECT_FALSE(run.err.contains(QStringLiteral("Stopped on request")));
    // It stopped soon after the failure instead of copying on without a record of the refused rows.
    const int copied = mysqlRows(QStringLiteral("select count(*) from run_full_rows")).value(0).toInt();
    EXPECT_GT(copied, 0);
    // rows * 2 / 3 is 20000, the number of acceptable rows. Staying below it shows the run stopped
    // instead of finishing the table.
    EXPECT_LT(copied, rows * 2 / 3);
    // No success text in standard output.
    EXPECT_FALSE(run.out.contains(QStringLiteral("successfully"))) << run.out.toStdString();
    // Cleanup of the destination.
    mysqlExec({QStringLiteral("drop table if exists run_full_rows")});
    // Cleanup of the source.
    oracleExec({QStringLiteral("drop table if exists \"RUN_FULL_ROWS\"")});
}

// The data folder on a full file system (a 1 MB tmpfs) while rows are
// refused, in a run and in an export: the run stops with exit status 1 and
// names the file it could not write, and "Errors recorded" is what the error
// files hold. Root only (a mount); skipped elsewhere.
TEST_F(QuenlorRun, AFullDataFolderStopsTheRunAndCountsOnlyTheWrittenErrors)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // The data folder under the temporary directory; the tmpfs is mounted over it.
    const QString data = tmp.filePath(QStringLiteral("data"));
    // The mount point must exist before mount.
    ASSERT_TRUE(QDir().mkpath(data));
    // Mounts a 1 MiB tmpfs, mode 0700, over the data folder. It returns true only when mount exits
    // with 0.
    const auto mountFull = [&] {
        return QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                          QStringLiteral("size=1m,mode=0700"), QStringLiteral("tmpfs"), data})
            == 0;
    };
    // Unmounts the data folder, ignoring the exit status.
    const auto unmount = [&] { QProcess::execute(QStringLiteral("umount"), {data}); };
    // For a non-root user, mountFull is not called at all, thanks to the short-circuit. For root,
    // a failed mount also skips the test.
    if (::geteuid() != 0 || !mountFull())
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    // The probe mount is removed right away; each case below mounts a fresh, empty one.
    unmount();

    // Every third row has a date no destination holds and a negative value the check refuses.
    oracleExec({QStringLiteral("drop table if exists \"RUN_DISK_FULL\""),
                QStringLiteral("create table \"RUN_DISK_FULL\" (\"ID\" numeric(9,0) not null primary key, \"V\" numeric(9,0), "
                               "\"TS\" timestamp(0), \"TXT\" varchar2(600))"),
                QStringLiteral("insert into \"RUN_DISK_FULL\" select g, case when g % 3 = 0 then -g else g end, "
                               "case when g % 3 = 0 then timestamp '10000-01-01 00:00:00' else timestamp '2024-01-01 00:00:00' end, "
                               "repeat('x', 500) from generate_series(1, 9000) g")});
    // The check V >= 0 refuses the negated rows. The year-10000 timestamps on those same rows also
    // cannot be stored. TXT makes each row large, so error files fill the 1 MiB quickly.
    mysqlExec({QStringLiteral("drop table if exists run_disk_full"),
               QStringLiteral("create table run_disk_full (ID int primary key, V int check (V >= 0), TS datetime, "
                              "TXT varchar(600))")});
    // Options for the job.
    TJobOptions options;
    // Keeps the table made above and its check.
    options.dropDestTable = false;
    // A job with the single table RUN_DISK_FULL.
    const QString config = writeJob(jobText(QStringLiteral("[Config/Tables]\nRUN_DISK_FULL=run_disk_full\n"), options));

    // Two cases with the same job: a plain run, and --export to a dump file outside the mounted
    // folder.
    const struct {
        const char* what;
        QStringList arguments;
    } cases[] = {
        {"run", {config, QStringLiteral("--lang=EN")}},
        {"export", {config, QStringLiteral("--export"), tmp.filePath(QStringLiteral("full.Tvdump")), QStringLiteral("--lang=EN")}},
    };
    // Each case mounts, runs, checks and unmounts, so the second starts on an empty file system.
    for (const auto& c : cases) {
        // SCOPED_TRACE names the case in failure messages.
        SCOPED_TRACE(c.what);
        // ASSERT inside the loop ends the whole test if a remount fails.
        ASSERT_TRUE(mountFull());
        QProcess process;
        // The run is started against the full file system.
        start(process, QStringLiteral(QUENLOR_RUN_EXE), c.arguments);
        // Allows 300 s for the run to stop.
        const TRun run = finish(process, 300000);
        // Status 1, not a crash; run.all() shows both streams on failure.
        EXPECT_EQ(run.exitCode, 1) << "no crash: " << run.all().toStdString();
        // Looks for a quoted path inside the data folder, followed on the same line by "No space
        // left on device". The folder is escaped because temporary paths may hold regex
        // characters.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("\"%1/[^\"]+\"[^\n]*No space left on device").arg(QRegularExpression::escape(data)))
                        .match(run.err)
                        .hasMatch())
            << run.err.toStdString();
        // The count line may be missing; then the comparison is skipped.
        const QString recorded = captured(run.out, QStringLiteral("Errors recorded: (\\d+)\n"));
        // Only a printed count can be compared with the error files.
        if (!recorded.isEmpty()) {
            // quenlor-errors shows the work folder of this case.
            const TRun listed = runTool(QStringLiteral(QUENLOR_ERRORS_EXE), {QStringLiteral("show"), workFolderOf(run)});
            // The SumCount the error files report must equal the count the run printed.
            EXPECT_EQ(captured(listed.out, QStringLiteral("SumCount=(\\d+)\n")), recorded) << listed.err.toStdString();
            // The number of error entries must equal that count too.
            EXPECT_EQ(QString::number(listed.out.count(QStringLiteral("\nError "))), recorded);
        }
        // Unmounts so the next case starts on an empty file system.
        unmount();
    }
    // Cleanup of the destination.
    mysqlExec({QStringLiteral("drop table if exists run_disk_full")});
    // Cleanup of the source.
    oracleExec({QStringLiteral("drop table if exists \"RUN_DISK_FULL\"")});
}

// kill -9 mid-table: every refused row of a committed transaction is in the
// error files, which quenlor-errors reads without the index the run never wrote.
TEST_F(QuenlorRun, AKilledRunLeavesTheErrorsOfEveryCommittedTransaction)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // Every seventh of 100000 rows is refused.
    const int rows = 100000;
    // Builds the source and destination and returns the packed job.
    const QString config = refusingJob(QStringLiteral("RUN_K9_ROWS"), rows, 7);
    QProcess process;
    // The run is started, not waited for.
    start(process, QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--lang"), QStringLiteral("EN")});
    // Holds the latest count of rows seen in the destination.
    int copied = 0;
    // Polls every 25 ms, at most 1200 times, until at least 3000 rows are visible or the process
    // ends.
    for (int i = 0; i < 1200 && copied < 3000 && process.state() == QProcess::Running; ++i) {
        QThread::msleep(25);
        // The destination count as last seen.
        copied = mysqlRows(QStringLiteral("select count(*) from run_k9_rows")).value(0).toInt();
    }
    // If the run already ended, the table is complete and the kill would test nothing.
    ASSERT_EQ(process.state(), QProcess::Running) << "the table was copied before it could be killed";
    ::kill(pid_t(process.processId()), SIGKILL);
    // Waits up to 30 s for the killed process to go.
    process.waitForFinished(30000);

    // IDs in the destination, ascending.
    const QStringList destIds = mysqlRows(QStringLiteral("select ID from run_k9_rows order by ID"));
    // At least one row must have been committed before the kill.
    ASSERT_FALSE(destIds.isEmpty());
    // The highest stored ID bounds the range checked below; rows after it are not checked.
    const int committed = destIds.last().toInt();
    // Below 100000: the kill came mid-table.
    ASSERT_LT(committed, rows);
    // The default data folder's Export directory under this test's temporary directory.
    const QDir exportDir(tmp.filePath(QStringLiteral("data/Varnoke/Quenlor/Export")));
    // Lists the run folders there.
    const QStringList runs = exportDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Exactly one run folder: this run's.
    ASSERT_EQ(runs.size(), 1) << runs.join(u' ').toStdString();
    // quenlor-errors reads that folder even though the killed run never finished it.
    const TRun errors = runTool(QStringLiteral(QUENLOR_ERRORS_EXE), {QStringLiteral("show"), exportDir.filePath(runs.first())});
    // quenlor-errors must read the folder despite the kill.
    ASSERT_EQ(errors.exitCode, 0) << errors.err.toStdString();
    // Killed while a list file was open, the index does not name it and a note
    // says so; killed in the moment between one list file's end (the index
    // then names every file) and the next error, there is nothing to note.
    if (!errors.err.isEmpty()) {
        // The note appears on standard error.
        EXPECT_TRUE(errors.err.startsWith(QStringLiteral("Note: The error index \""))) << errors.err.toStdString();
        // The note also begins standard output.
        EXPECT_TRUE(errors.out.startsWith(QStringLiteral("Note: The error index \"")));
    }

    // IDs shown as errors, gathered below.
    QSet<int> refused;
    // Each shown ID is added once; a second sighting of the same ID fails the check inside.
    for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("\n    ID=(\\d+)\n")).globalMatch(errors.out)) {
        // The row's ID.
        const int id = m.captured(1).toInt();
        // The same row shown twice fails.
        EXPECT_FALSE(refused.contains(id)) << "shown twice: " << id;
        // Records the ID.
        refused.insert(id);
    }
    // Stored IDs as a set for lookups.
    QSet<int> inDest;
    for (const QString& id : destIds)
        inDest.insert(id.toInt());
    // Up to the last committed row each row is in exactly one place.
    int missing = 0;
    // For each ID up to the last committed one, a multiple of 7 must be shown as refused and
    // absent from the destination, and any other ID must be stored and not shown. ID 14 counts as
    // missing if it is stored or not shown; ID 15 if it is absent or shown.
    for (int id = 1; id <= committed; ++id) {
        // True for each multiple of 7, the rows the check refuses.
        const bool expectRefused = id % 7 == 0;
        if (inDest.contains(id) == expectRefused || refused.contains(id) != expectRefused)
            ++missing;
    }
    // No ID up to the last committed one is out of place.
    EXPECT_EQ(missing, 0) << "committed up to ID " << committed << ", " << refused.size() << " errors shown";
}

// Two processes started at once with one job, in one minute: each claims a
// work folder and a log of its own (private whatever the umask), and each
// folder's error files hold that run's refused rows.
TEST_F(QuenlorRun, ConcurrentRunsOfOneJobNeverShareFolderOrLog)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // Ten rows with IDs 4 and 9 negative, as in the first test.
    oracleExec({QStringLiteral("drop table if exists \"RUN_CC_PAY\""),
                QStringLiteral("create table \"RUN_CC_PAY\" (\"ID\" numeric(9,0) not null primary key, "
                               "\"AMOUNT\" numeric(12,2))"),
                QStringLiteral("insert into \"RUN_CC_PAY\" select g, case when g in (4, 9) then -g else g end "
                               "from generate_series(1, 10) g")});
    // No key: both runs append; the check refuses the same two rows in each.
    mysqlExec({QStringLiteral("drop table if exists run_cc_pay"),
               QStringLiteral("create table run_cc_pay (ID int, AMOUNT decimal(12,2) check (AMOUNT >= 0))")});
    // Options for the job.
    TJobOptions options;
    // Keeps the table without a key made above.
    options.dropDestTable = false;
    // A job with the single table RUN_CC_PAY.
    const QString config = writeJob(jobText(QStringLiteral("[Config/Tables]\nRUN_CC_PAY=run_cc_pay\n"), options));

    // Ensures both runs start in the same minute, so they compete for the same folder name.
    waitForFreshMinute();
    // Output of the two runs.
    TRun runs[2];
    {
        // Both processes start inside this block while the TScopedUmask object exists.
        const TScopedUmask umask(022);
        // Two processes run the same job.
        QProcess first, second;
        // The first run starts.
        start(first, QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--lang=EN")});
        // The second starts before the first is awaited, so the two runs overlap.
        start(second, QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--lang=EN")});
        // Waits for the first run.
        runs[0] = finish(first);
        // Waits for the second run.
        runs[1] = finish(second);
    }
    // The folder and log of each run.
    QStringList folders, logs;
    for (const TRun& run : runs) {
        // Each run ends with status 1 for its two refused rows.
        ASSERT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
        // Each run records its own two errors.
        EXPECT_TRUE(run.out.contains(QStringLiteral("Errors recorded: 2\n"))) << run.out.toStdString();
        // cleanPath removes differences such as a trailing slash before folders are compared.
        folders << QDir::cleanPath(workFolderOf(run));
        // The log path of each run.
        logs << logFileOf(run);
    }
    // 16 rows: each run appends its 8 accepted rows to the table without a key.
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from run_cc_pay")), QStringList{QStringLiteral("16")});

    // One minute's folder name, then the next free one.
    folders.sort();
    // After sorting, the second folder is the first folder's name plus "_2".
    EXPECT_EQ(folders.at(1), folders.at(0) + QStringLiteral("_2")) << folders.join(u' ').toStdString();
    // The two runs wrote different logs.
    EXPECT_NE(logs.at(0), logs.at(1));
    // Exactly two logs in the default folder.
    EXPECT_EQ(exportLogs().size(), 2);
    // Checks each run's folder and log in turn.
    for (int i = 0; i < 2; ++i) {
        // SCOPED_TRACE names the folder in failure messages.
        SCOPED_TRACE(folders.at(i).toStdString());
        // The folder is owner-only, 0700.
        EXPECT_EQ(modeOf(folders.at(i)), mode_t(0700));
        // The log is owner read/write only, 0600.
        EXPECT_EQ(modeOf(logs.at(i)), mode_t(0600));
        // The log's lines for the checks below.
        const QStringList log = fileLines(logs.at(i));
        // Each log has its own run's two error lines, not the other run's as well.
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const QString& l) { return l.contains(QStringLiteral("[Error]:(Insert record error)\t")); }),
                  2);
        // Each log ends the table with 2 errors and 8 rows copied.
        EXPECT_TRUE(hasLine(log, QStringLiteral("[Info]:End copy table \"RUN_CC_PAY\", error=2,copy record=8,create=False")));
        // quenlor-errors reads each folder on its own.
        const TRun errors = runTool(QStringLiteral(QUENLOR_ERRORS_EXE), {QStringLiteral("show"), folders.at(i)});
        // It must read the folder.
        ASSERT_EQ(errors.exitCode, 0) << errors.err.toStdString();
        // Refused IDs of this folder.
        QSet<QString> failedIds;
        // Gathers the ID lines of the shown errors.
        for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("\n    ID=(\\d+)\n")).globalMatch(errors.out))
            failedIds.insert(m.captured(1));
        // Each folder holds rows 4 and 9: its own run's refused rows.
        EXPECT_EQ(failedIds, (QSet<QString>{QStringLiteral("4"), QStringLiteral("9")})) << errors.out.toStdString();
        // Each folder holds exactly two entries.
        EXPECT_EQ(errors.out.count(QStringLiteral(": Insert record error\n")), 2);
    }
}

// The log is written as the run goes: killed mid-table, the run leaves a
// readable log with every line up to that table.
TEST_F(QuenlorRun, KilledRunLeavesTheLogSoFar)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // The process is kept so it can be killed mid-table.
    QProcess process;
    // Returns once rows are committed, and keeps the job path to compare with the log's first
    // line.
    const QString config = startStreamCopy(process, QStringLiteral("run_k9_stream"));
    // If the run already ended, there is nothing to kill.
    ASSERT_EQ(process.state(), QProcess::Running) << "the table was copied before the run could be killed";
    ::kill(pid_t(process.processId()), SIGKILL);
    // Collects the killed process's output.
    const TRun run = finish(process);
    EXPECT_EQ(run.exitCode, -1);

    // The test reads the single log file directly, since a killed run prints no "saved to" line.
    const QStringList logs = exportLogs();
    // One log.
    ASSERT_EQ(logs.size(), 1);
    // The log file is opened directly.
    QFile file(logs.first());
    // It must open.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The log's raw bytes.
    const QByteArray bytes = file.readAll();
    // Lines end in CR LF; a final CR LF means the last line was written whole.
    EXPECT_TRUE(bytes.endsWith("\r\n")) << "a line was left half-written";
    // The log's lines for the checks below.
    const QStringList log = fileLines(logs.first());
    // The log has lines.
    ASSERT_FALSE(log.isEmpty());
    // The first line names the job.
    EXPECT_TRUE(log.first().endsWith(QStringLiteral("[Info]:Configuration  file name =\"") + config + u'"'));
    // The log names the source type.
    EXPECT_TRUE(log.contains(QStringLiteral(" type=\"Oracle\"")));
    // Lines written before the copy started are present.
    EXPECT_TRUE(hasLine(log, QStringLiteral("[Hint]:Connecting to database")));
    // The copy of the table was started.
    EXPECT_TRUE(hasLine(log, QStringLiteral("[Hint]:Starting copy table \"STREAM_ROWS\"")));
    // No End line for the table: the kill came before it ended.
    EXPECT_FALSE(hasLine(log, QStringLiteral("create=True")));
}

// A rerun without drop or clear appends to the rows the first run left: the
// log says so before any row moves (one warning per table), at the table and
// after the summary, with the count, and so does the run's output. A table
// without a key now holds rows twice: the run is not a success (exit status 1).
TEST_F(QuenlorRun, RerunIntoAFilledTableSaysHowManyRowsWereThere)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    oracleExec({QStringLiteral("drop table if exists \"RUN_RR_SRC\""),
                QStringLiteral("create table \"RUN_RR_SRC\" (\"ID\" numeric(9,0) not null primary key, \"V\" varchar2(10))"),
                QStringLiteral("insert into \"RUN_RR_SRC\" values (1, 'a'), (2, 'b'), (3, 'c')")});
    // run_rr_dest has no key and takes duplicates; run_rr_keyed has a primary key and refuses
    // repeated IDs.
    mysqlExec({QStringLiteral("drop table if exists run_rr_dest"),
               QStringLiteral("create table run_rr_dest (ID int, V varchar(10))"),
               QStringLiteral("drop table if exists run_rr_keyed"),
               QStringLiteral("create table run_rr_keyed (ID int primary key, V varchar(10))")});
    // Options for the job.
    TJobOptions options;
    // Both destinations are kept between runs.
    options.dropDestTable = false;
    // A plain table entry and an SQL@ entry, both reading the same 3 source rows.
    const QString config = writeJob(jobText(QStringLiteral("[Config/Tables]\nRUN_RR_SRC=run_rr_dest\n"
                                                           "SQL@RUN_RR_KEYED=run_rr_keyed\n"
                                                           "[Config/SQL/SQL@RUN_RR_KEYED]\n"
                                                           "select \"ID\", \"V\" from \"RUN_RR_SRC\"\n"),
                                            options));
    // The count warning, logged at the table and again after the summary.
    const QString warning = QStringLiteral("Table \"run_rr_dest\" already held 3 rows before this run");
    // The warning before any row moves for a destination without a key.
    const QString keylessWarning = QStringLiteral("Table \"run_rr_dest\" already holds 3 rows and has no primary key or "
                                                  "unique index: this run appends to it, so it may now hold duplicate rows");
    // The warning before any row moves for a destination with a key.
    const QString keyedWarning = QStringLiteral("Table \"run_rr_keyed\" already holds 3 rows and this run appends to it: "
                                                "rows it holds already are refused as duplicate keys");

    // The first run fills both empty tables.
    const TRun first = quenlorRun({config, QStringLiteral("--lang=EN")});
    // Exit status 0 on empty destinations.
    ASSERT_EQ(first.exitCode, 0) << first.out.toStdString() << first.err.toStdString();
    // No "already held" warning on empty tables.
    EXPECT_FALSE(first.out.contains(QStringLiteral("already held")));
    // No "already holds" warning either.
    EXPECT_FALSE(first.out.contains(QStringLiteral("already holds")));
    // The log has no count warning either.
    EXPECT_FALSE(fileLines(logFileOf(first)).join(u'\n').contains(QStringLiteral("already held")));

    // The second run hits the 3 rows the first one left.
    const TRun second = quenlorRun({config, QStringLiteral("--lang=EN")});
    // Exit status 1: the table without a key may now hold duplicates.
    EXPECT_EQ(second.exitCode, 1) << second.out.toStdString() << second.err.toStdString();
    // run_rr_dest holds 6 rows, its 3 doubled.
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from run_rr_dest")), QStringList{QStringLiteral("6")});
    // run_rr_keyed stays at 3; the repeated keys are refused.
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from run_rr_keyed")), QStringList{QStringLiteral("3")});
    // The count warning reaches standard output.
    EXPECT_TRUE(second.out.contains(warning)) << second.out.toStdString();
    // The second run's log.
    const QStringList log = fileLines(logFileOf(second));
    // Indexes of log lines that end with the warning tag followed by the given text.
    const auto linesEndingWith = [&](const QString& text) {
        QList<qsizetype> at;
        for (qsizetype i = 0; i < log.size(); ++i)
            if (log.at(i).endsWith(QStringLiteral("[Warning]:") + text))
                at << i;
        return at;
    };
    // Where the count warning appears.
    const QList<qsizetype> at = linesEndingWith(warning);
    // Exactly twice: once at the table and once after the summary.
    ASSERT_EQ(at.size(), 2) << log.join(u'\n').toStdString();
    // The summary line.
    const auto summary = std::find_if(log.begin(), log.end(), [](const QString& l) {
        return l.contains(QStringLiteral("Data migration ended with"));
    });
    // The summary must exist.
    ASSERT_NE(summary, log.end()) << log.join(u'\n').toStdString();
    // The run does not call itself successful.
    EXPECT_FALSE(log.join(u'\n').contains(QStringLiteral("successfully")));
    // The summary lists the table without a key as one that may hold duplicates.
    EXPECT_TRUE(summary->contains(QStringLiteral("tables that may now hold duplicate rows: run_rr_dest")))
        << summary->toStdString();
    // The keyed table is not listed.
    EXPECT_FALSE(summary->contains(QStringLiteral("duplicate rows: run_rr_dest, run_rr_keyed")));
    // The first warning comes before the summary.
    EXPECT_LT(at.first(), summary - log.begin());
    // The last warning comes after the summary.
    EXPECT_GT(at.last(), summary - log.begin());
    // Before any row moves, one warning per table.
    const auto firstTable = std::find_if(log.begin(), log.end(), [](const QString& l) {
        return l.contains(QStringLiteral("Starting copy table"));
    });
    // Each table's warning appears once, before the first "Starting copy table" line, and in
    // standard output.
    for (const QString& text : {keylessWarning, keyedWarning}) {
        // Where the warning appears.
        const QList<qsizetype> before = linesEndingWith(text);
        // Exactly once.
        ASSERT_EQ(before.size(), 1) << text.toStdString() << "\n" << log.join(u'\n').toStdString();
        // Before the first table starts.
        EXPECT_LT(before.first(), firstTable - log.begin());
        // It also reaches standard output.
        EXPECT_TRUE(second.out.contains(text)) << second.out.toStdString();
    }

    // In Chinese too.
    const TRun chinese = quenlorRun({config, QStringLiteral("--lang=CN")});
    // The third run also ends with status 1.
    EXPECT_EQ(chinese.exitCode, 1);
    // After the second run the table held 6 rows, so the Chinese text carries 6.
    EXPECT_TRUE(chinese.out.contains(QStringLiteral("表 \"run_rr_dest\" 在本次运行之前已有 6 行"))) << chinese.out.toStdString();
    // The Chinese keyless warning also carries 6.
    EXPECT_TRUE(chinese.out.contains(QStringLiteral("表 \"run_rr_dest\" 已有 6 行且没有主键或唯一索引")))
        << chinese.out.toStdString();
}

// A second run in the same minute gets the same time suffix: it writes a
// table of the next free name instead of appending to the first one's.
TEST_F(QuenlorRun, TimeSuffixOfTheSameMinuteTakesTheNextFreeName)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    oracleExec({QStringLiteral("drop table if exists \"RUN_TS_SRC\""),
                QStringLiteral("create table \"RUN_TS_SRC\" (\"ID\" numeric(9,0) not null primary key, \"V\" varchar2(10))"),
                QStringLiteral("insert into \"RUN_TS_SRC\" values (1, 'a'), (2, 'b'), (3, 'c')")});
    // Underscores are escaped so LIKE matches them literally: only run_ts_dest_ followed by a
    // suffix is listed.
    const QString listing = QStringLiteral("select table_name from information_schema.tables where "
                                           "table_schema = database() and table_name like 'run\\_ts\\_dest\\_%' order by 1");
    // Removes tables left by earlier runs, so the two new ones are the only matches.
    for (const QString& table : mysqlRows(listing))
        mysqlExec({QStringLiteral("drop table `%1`").arg(table)});
    // jobText writes TimeSuffix=False; True makes the run add the suffix to the destination name.
    const QString config = writeJob(jobText(QStringLiteral("[Config/Tables]\nRUN_TS_SRC=run_ts_dest\n"))
                                        .replace(QStringLiteral("TimeSuffix=False"), QStringLiteral("TimeSuffix=True")));

    // Both runs must get the same suffix, so they start within one minute.
    waitForFreshMinute();
    // Two runs one after the other.
    for (int i = 0; i < 2; ++i) {
        // Each runs to completion.
        const TRun run = quenlorRun({config, QStringLiteral("--lang=EN")});
        // Each ends with status 0.
        ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    }
    // The suffixed tables after both runs.
    const QStringList tables = mysqlRows(listing);
    // The second run made its own table instead of appending.
    ASSERT_EQ(tables.size(), 2) << tables.join(u' ').toStdString();
    // The first name is the base plus an underscore and twelve digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^run_ts_dest_[0-9]{12}$")).match(tables.at(0)).hasMatch());
    // The second name is the first plus "_2".
    EXPECT_EQ(tables.at(1), tables.at(0) + QStringLiteral("_2"));
    for (const QString& table : tables) {
        // Each table holds the 3 source rows, with none appended twice.
        EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from `%1`").arg(table)), QStringList{QStringLiteral("3")});
        // Cleanup of each suffixed table.
        mysqlExec({QStringLiteral("drop table `%1`").arg(table)});
    }
}

// quenlor-run reads the data-folder setting and the global options that
// quenlor, beside it, reads: both are keyed to the path of quenlor.
TEST_F(QuenlorRun, SharesDataFolderSettingAndOptionsWithQuenlor)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // The folder the setting will point to, in place of the default.
    const QString shared = tmp.filePath(QStringLiteral("shared-data"));
    // It must exist before use.
    ASSERT_TRUE(QDir().mkpath(shared));
    {
        // The settings file under the temporary config folder.
        QSettings settings(tmp.filePath(QStringLiteral("config/Varnoke/Quenlor.conf")), QSettings::IniFormat);
        // Written under the group settingsGroup() gives.
        settings.beginGroup(settingsGroup());
        // The path of a quenlor executable beside quenlor-run; the setting's value name is derived
        // from it.
        const QString quenlor = QFileInfo(QStringLiteral(QUENLOR_RUN_EXE)).absolutePath() + QStringLiteral("/quenlor");
        // Points the data-folder setting of that path at the shared folder.
        settings.setValue(settingsValueNameFor(quenlor), shared);
        // Closes the group.
        settings.endGroup();
        // sync writes the file now, before quenlor-run reads it.
        settings.sync();
        // NoError confirms the write reached the file.
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }
    // Not the default: a NULL into a NOT NULL column is refused, the column kept.
    QFile options(shared + QStringLiteral("/quenlor.goption"));
    // The options file is written into the shared folder.
    ASSERT_TRUE(options.open(QIODevice::WriteOnly));
    // One option in the file, ending in CR LF.
    options.write("AutoChangeFieldNotNull=False\r\n");
    // Closed before the run reads it.
    options.close();
    // Row 2 has a null V.
    oracleExec({QStringLiteral("drop table if exists \"RUN_SO_SRC\""),
                QStringLiteral("create table \"RUN_SO_SRC\" (\"ID\" numeric(9,0) not null primary key, \"V\" varchar2(10))"),
                QStringLiteral("insert into \"RUN_SO_SRC\" values (1, 'a'), (2, null), (3, 'c')")});
    // V is NOT NULL in the destination, so row 2 is refused unless the option changes the column.
    mysqlExec({QStringLiteral("drop table if exists run_so_dest"),
               QStringLiteral("create table run_so_dest (ID int primary key, V varchar(10) not null)")});
    // Options for the job.
    TJobOptions job;
    // Keeps the table made above.
    job.dropDestTable = false;
    // A job with the single table RUN_SO_SRC.
    const QString config = writeJob(jobText(QStringLiteral("[Config/Tables]\nRUN_SO_SRC=run_so_dest\n"), job));

    // The run reads the shared folder and its options.
    const TRun run = quenlorRun({config, QStringLiteral("--lang=EN")});
    // Exit status 1 for the one refused row.
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
    // One error: row 2.
    EXPECT_TRUE(run.out.contains(QStringLiteral("Errors recorded: 1\n"))) << run.out.toStdString();
    // Rows 1 and 3 arrive, so the option was read.
    EXPECT_EQ(mysqlRows(QStringLiteral("select group_concat(ID order by ID) from run_so_dest")),
              QStringList{QStringLiteral("1,3")});
    // The log lies in the shared folder's Export.
    EXPECT_TRUE(logFileOf(run).startsWith(shared + QStringLiteral("/Export/"))) << run.out.toStdString();
    // So does the work folder.
    EXPECT_TRUE(workFolderOf(run).startsWith(shared + QStringLiteral("/Export/"))) << run.out.toStdString();
    // The default data folder gets no log at all.
    EXPECT_TRUE(exportLogs().isEmpty());
}

// A log that cannot be written stops the run: a file-size limit (as a full
// disk would) makes a write of the log fail while the tables are copied.
TEST_F(QuenlorRun, LogThatCannotBeWrittenStopsTheRun)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // Forty custom statements, so the log has to grow well past the limit set below.
    constexpr int kTables = 40;
    QString sections = QStringLiteral("[Config/Tables]\n");
    QString statements;
    QStringList tables;
    // Each i adds one SQL@ entry and its statement. For i=3 that is "SQL@lf3=run_lf_3" plus a
    // [Config/SQL/SQL@lf3] section selecting 3 as N.
    for (int i = 1; i <= kTables; ++i) {
        // The destination name run_lf_i.
        const QString table = QStringLiteral("run_lf_%1").arg(i);
        // The destination names, for the drops and checks below.
        tables << table;
        // The Tables entry linking SQL@lfi to its destination.
        sections += QStringLiteral("SQL@lf%1=%2\n").arg(i).arg(table);
        // The statement's own section.
        statements += QStringLiteral("[Config/SQL/SQL@lf%1]\nselect %1 as \"N\"\n").arg(i);
    }
    // All forty destinations are dropped up front, joined into one statement.
    mysqlExec({QStringLiteral("drop table if exists ") + tables.join(u',')});
    // A job with all forty entries.
    const QString config = writeJob(jobText(sections + statements));

    // Ignored, SIGXFSZ does not end the program: the write fails with EFBIG.
    const TRun run = runTool(QStringLiteral("/bin/bash"),
                             {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 4; exec \"$0\" \"$@\""),
                              QStringLiteral(QUENLOR_RUN_EXE), config, QStringLiteral("--lang=EN")});
    // Exit status 1 when the log cannot be written.
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
    // One log in the default folder.
    const QStringList logs = exportLogs();
    // Only this run's log.
    ASSERT_EQ(logs.size(), 1);
    // The expected message holds the log path and the system's text for EFBIG.
    const QString failure = QStringLiteral("The log file \"%1\" cannot be written (%2): the run stops")
                                .arg(logs.first(), QString::fromLocal8Bit(std::strerror(EFBIG)));
    // The message reaches standard error.
    EXPECT_TRUE(run.err.contains(failure)) << run.err.toStdString();
    // No "saved to" line is printed for a log that failed.
    EXPECT_FALSE(run.out.contains(QStringLiteral("saved to"))) << run.out.toStdString();
    // Stopped after the table whose lines did not fit: the later ones were never made.
    EXPECT_EQ(QFileInfo(logs.first()).size(), 4096);
    // The first table was made before the log failed.
    EXPECT_TRUE(mysqlTableExists(tables.first()));
    // The last table was never reached.
    EXPECT_FALSE(mysqlTableExists(tables.last()));
    // Cleanup of all forty destinations.
    mysqlExec({QStringLiteral("drop table if exists ") + tables.join(u',')});
}

// Each bad invocation or job exits with status 2 and a message naming the cause; --help exits with
// 0.
TEST_F(QuenlorRun, RefusesWhatItCannotRun)
{
    // A job with no tables, used as the base of the bad jobs.
    const QString plain = jobText(QStringLiteral("[Config/Tables]\n"));
    // quenlor-config refuses to pack a job of the wrong kind: encipher it here.
    const QString wrongKind = tmp.filePath(QStringLiteral("kind.Tvcfg"));
    {
        // The job text is parsed into a string table.
        TKwStringsComponent table;
        // The source is switched to PostgreSQL, a kind quenlor-run refuses.
        kwTableFromText(table, QString(plain).replace(QStringLiteral("Source=Oracle"), QStringLiteral("Source=PostgreSQL")));
        // initConfigKey is called before saveEncryptedTable writes the file.
        initConfigKey();
        // The enciphered file with the wrong source.
        saveEncryptedTable(table, wrongKind);
    }
    // A copy of the base job for the connection failure.
    QString closed = plain;
    closed.replace(QRegularExpression(QStringLiteral("MainProperty_Server=[^\n]*")),
                   QStringLiteral("MainProperty_Server=127.0.0.1"));
    // The port line is replaced the same way.
    closed.replace(QRegularExpression(QStringLiteral("MainProperty_Port=[^\n]*")), QStringLiteral("MainProperty_Port=1"));
    // The named job file for that case.
    const QString closedPort = writeJob(closed, QStringLiteral("closed"));
    // Asks for a login prompt right after the DestConnect header.
    const QString prompt = writeJob(QString(plain).replace(QStringLiteral("[Config/DestConnect]\n"),
                                                           QStringLiteral("[Config/DestConnect]\nMainProperty_LoginPrompt=True\n")),
                                    QStringLiteral("prompt"));
    // A file that is not a job.
    const QString garbage = tmp.filePath(QStringLiteral("garbage.Tvcfg"));
    // It is written directly.
    QFile file(garbage);
    // It must open.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Plain text, no configuration.
    file.write("this is no configuration file\n");
    // Closed before use.
    file.close();
    // The English option, shared by several cases.
    const QString en = QStringLiteral("--lang=EN");

    // One invocation with its expected exit status and message.
    struct TCase {
        // The arguments given to quenlor-run.
        QStringList arguments;
        // The expected exit status.
        int exitCode;
        QString output; // expected on standard output or error
    };
    // Cases, most of them refused with status 2.
    const TCase cases[] = {
        {{}, 2, QStringLiteral("no configuration file given")},
        {{QStringLiteral("--bogus"), garbage}, 2, QStringLiteral("unknown option --bogus")},
        {{garbage, QStringLiteral("--lang"), QStringLiteral("FR")}, 2, QStringLiteral("--lang takes EN or CN")},
        {{QStringLiteral("--help")}, 0, QStringLiteral("Usage: quenlor-run CONFIG.Tvcfg")},
        {{tmp.filePath(QStringLiteral("missing.Tvcfg")), en}, 2, QStringLiteral("Configuration file not found")},
        {{tmp.filePath(QStringLiteral("missing.Tvcfg")), QStringLiteral("--lang=CN")}, 2, QStringLiteral("未找到配置文件")},
        {{garbage, en}, 2, QStringLiteral("Cannot load the job of")},
        {{wrongKind, en}, 2, QStringLiteral("Source database error,\"PostgreSQL\"<>\"Oracle\"")},
        {{closedPort, en}, 2, QStringLiteral("Connect MySQL database fail!")},
        // Never waits for a login dialog.
        {{prompt, en}, 2, QStringLiteral("asks for a login")},
        // The steps of a shared plan: one at a time, a plan id only with a step that reads one.
        {{garbage, QStringLiteral("--plan"), QStringLiteral("2026121320011846851a4")}, 2,
         QStringLiteral("--plan ID goes with --work, --finish or --status")},
        {{garbage, QStringLiteral("--work"), QStringLiteral("--status")}, 2,
         QStringLiteral("--plan, --work, --finish and --status exclude each other")},
        {{garbage, QStringLiteral("--work"), QStringLiteral("--resume")}, 2, QStringLiteral("go with no --resume")},
        {{garbage, QStringLiteral("--work"), QStringLiteral("--then-verify")}, 2,
         QStringLiteral("--then-verify goes with --finish")},
        {{garbage, QStringLiteral("--work"), QStringLiteral("--lease"), QStringLiteral("0")}, 2,
         QStringLiteral("--lease takes seconds")},
        {{garbage, QStringLiteral("--finish"), QStringLiteral("--retry-failed")}, 2,
         QStringLiteral("--retry-failed goes with --work")},
    };
    // Each case runs in turn.
    for (const TCase& c : cases) {
        // Runs quenlor-run with the case's arguments.
        const TRun run = quenlorRun(c.arguments);
        // The exit status must match.
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(u' ').toStdString();
        // The message may appear on either stream, so both are searched together.
        EXPECT_TRUE((run.out + run.err).contains(c.output))
            << c.arguments.join(u' ').toStdString() << "\n" << run.out.toStdString() << run.err.toStdString();
    }
}

} // namespace
