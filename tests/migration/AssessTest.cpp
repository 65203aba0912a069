// quenlor-run --assess end to end: a schema built to cross MySQL's limits is
// assessed, then run; the run must refuse exactly what the assessment said.

#include "ProgramTest.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRegularExpression>
#include <QSet>

namespace {

// Destination tables of this file, so that its runs never meet another test's.
const QString kLongName = QStringLiteral("as_") + QString(67, u'n');

// Runs quenlor-run against live Oracle and MySQL servers. Every test here drops and re-creates the
// same fixed table names, so a lock file shared by all processes keeps two runs of these tests
// from overlapping.
class QuenlorAssess : public TProgramTest {
protected:
    void SetUp() override
    {
        TProgramTest::SetUp();
        // Taken after the base set-up; QLockFile::lock blocks until no other process holds the
        // file.
        lock.lock();
    }
    void TearDown() override { lock.unlock(); }

    // Every table crosses one limit; two tables share a name but for its letter case.
    QString limitsJob()
    {
        // Twenty varchar2(1000) columns. At the four bytes per character the assessment reckons
        // (the 1000-character key below takes 4,000 bytes), they alone make 80,000 bytes, past
        // MySQL's 65,535-byte row limit.
        QString wide;
        for (int i = 1; i <= 20; ++i)
            wide += QStringLiteral(", \"C%1\" varchar2(1000)").arg(i);
        // The rows are chosen so each limit hits a known count. In AS_KEYS, 'ABC' meets 'abc' and
        // 'X ' meets 'x'. AS_NUM rows 1 and 4 need more than the 35 integer digits of
        // DECIMAL(65,30), while 1.5 and 123 fit. AS_DATE row 4 lies before year 1, and rows 1 and
        // 3 only before year 1000.
        oracleExec({QStringLiteral("drop table if exists \"AS_WIDE\", \"AS_LONGKEY\", \"AS_NAME\", \"AS_CASE_A\", "
                                   "\"AS_CASE_B\", \"AS_KEYS\", \"AS_NUM\", \"AS_DATE\""),
                    QStringLiteral("create table \"AS_WIDE\" (\"ID\" numeric(9,0) not null primary key%1)").arg(wide),
                    QStringLiteral("insert into \"AS_WIDE\" (\"ID\", \"C1\") values (1, 'a'), (2, 'b')"),
                    QStringLiteral("create table \"AS_LONGKEY\" (\"ID\" numeric(9,0) not null primary key, "
                                   "\"CODE\" varchar2(1000))"),
                    QStringLiteral("create unique index \"UX_AS_LONGKEY\" on \"AS_LONGKEY\" (\"CODE\")"),
                    QStringLiteral("insert into \"AS_LONGKEY\" values (1, 'a'), (2, 'b')"),
                    QStringLiteral("create table \"AS_NAME\" (\"ID\" numeric(9,0) not null primary key)"),
                    QStringLiteral("insert into \"AS_NAME\" values (1)"),
                    QStringLiteral("create table \"AS_CASE_A\" (\"ID\" numeric(9,0) not null primary key)"),
                    QStringLiteral("create table \"AS_CASE_B\" (\"ID\" numeric(9,0) not null primary key)"),
                    QStringLiteral("insert into \"AS_CASE_A\" values (1)"),
                    QStringLiteral("insert into \"AS_CASE_B\" values (2)"),
                    QStringLiteral("create table \"AS_KEYS\" (\"K\" varchar2(10) not null primary key, \"V\" numeric(9,0))"),
                    QStringLiteral("insert into \"AS_KEYS\" values ('abc', 1), ('ABC', 2), ('x', 3), ('X ', 4), ('y', 5)"),
                    QStringLiteral("create table \"AS_NUM\" (\"ID\" numeric(9,0) not null primary key, \"N\" number)"),
                    QStringLiteral("insert into \"AS_NUM\" values (1, 1e40), (2, 1.5), (3, 123), (4, -2e36)"),
                    QStringLiteral("create table \"AS_DATE\" (\"ID\" numeric(9,0) not null primary key, \"D\" date)"),
                    QStringLiteral("insert into \"AS_DATE\" values (1, '0500-01-01'), (2, '2020-01-01'), "
                                   "(3, '0999-12-31'), (4, '0044-03-15 BC')")});
        // Both spellings of the case pair are dropped, whatever way the destination treats their
        // case.
        mysqlExec({QStringLiteral("drop table if exists as_wide, as_longkey, as_case_pair, AS_CASE_PAIR, as_keys, "
                                  "as_num, as_date")});
        TJobOptions options = oneWorker();
        options.dropDestTable = false;
        // Keys compare as the database does (case-blind), not in the binary key collation.
        options.extraInit += QStringLiteral("KeyCollation=\n");
        // AS_CASE_A and AS_CASE_B map to names that differ only by letter case, the clash the
        // assessment must report.
        return writeJob(jobText(QStringLiteral("[Config/Tables]\nAS_WIDE=as_wide\nAS_LONGKEY=as_longkey\n"
                                               "AS_NAME=%1\nAS_CASE_A=as_case_pair\nAS_CASE_B=AS_CASE_PAIR\n"
                                               "AS_KEYS=as_keys\nAS_NUM=as_num\nAS_DATE=as_date\n")
                                    .arg(kLongName),
                                options));
    }

    // The finding lines of the text form: "  !! text [N rows]"; the line of the first that holds every part.
    static QString findingLine(const QString& out, const QStringList& parts)
    {
        // Returns an empty string when no line holds every part, which the test reads as a missing
        // finding. A part must include "!!" for the marker to be required.
        for (const QString& line : out.split(u'\n'))
            if (std::all_of(parts.begin(), parts.end(), [&](const QString& p) { return line.contains(p); }))
                return line;
        return QString();
    }

    // A fixed path in the system temp folder, so every process running this binary contends for
    // the same lock.
    QLockFile lock{QDir::temp().filePath(QStringLiteral("quenlor-assess-test.lock"))};
};

TEST_F(QuenlorAssess, NamesEveryLimitThenTheRunRefusesExactlyThePredictedRows)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    const QString config = limitsJob();
    const QString report = tmp.filePath(QStringLiteral("assess.html"));
    // The assessment writes an HTML report as well as its text, with English messages so the
    // expected texts below match.
    const TProgramRun assess = runTool(QStringLiteral(QUENLOR_RUN_EXE),
                                       {config, QStringLiteral("--assess"), QStringLiteral("--report"), report,
                                        QStringLiteral("--lang"), QStringLiteral("EN")});
    // Kept only as the failure message of the assertions that follow.
    const std::string out = assess.all().toStdString();
    // Exit code 1 means the assessment found something the destination will refuse; a failed
    // connection gives 2 instead (see the second test).
    ASSERT_EQ(assess.exitCode, 1) << out;

    // Each limit named, with its count where it is rows.
    const struct {
        const char* what;
        QStringList parts;
    } findings[] = {
        {"row size", {QStringLiteral("!! row size 80,047 bytes"), QStringLiteral("65,535")}},
        {"long unique key", {QStringLiteral("UX_AS_LONGKEY takes 4,000 bytes"), QStringLiteral("3072")}},
        {"70-character name", {QStringLiteral("!! table name ") + kLongName, QStringLiteral("70 characters")}},
        {"letter case", {QStringLiteral("differ only in letter case"), QStringLiteral("as_case_pair (AS_CASE_A)"),
                         QStringLiteral("AS_CASE_PAIR (AS_CASE_B)")}},
        {"collation", {QStringLiteral("!! key AS_KEYS_pkey"), QStringLiteral("in 2 groups"), QStringLiteral("[2 rows]"),
                       QStringLiteral("ABC / abc")}},
        {"decimal", {QStringLiteral("!! column N"), QStringLiteral("DECIMAL(65,30)"), QStringLiteral("[2 rows] e.g. 1; 4")}},
        {"before year 1000", {QStringLiteral("column D: dates before year 1000"), QStringLiteral("[2 rows] e.g. 1; 3")}},
        {"before year 1", {QStringLiteral("!! column D: dates before year 1"), QStringLiteral("[1 rows] e.g. 4")}},
    };
    // Each finding is looked for on stdout alone. The refused rows add up to the verdict's count:
    // 2 wide rows, 1 long-name row, 2 key rows, 2 number rows and 1 pre-year-1 date make 8.
    for (const auto& f : findings)
        EXPECT_FALSE(findingLine(assess.out, f.parts).isEmpty()) << f.what << "\n" << out;
    EXPECT_TRUE(assess.out.contains(QStringLiteral("Verdict: the destination will refuse something: 8 rows"))) << out;

    // The report: one document that parses, with both plots and no password.
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    // Exactly two svg start tags, one per plot.
    EXPECT_EQ(html.count(QStringLiteral("<svg")), 2);
    EXPECT_FALSE(html.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    // No SVG image may point at an http address, so the report needs nothing fetched from outside.
    EXPECT_FALSE(html.contains(QStringLiteral("http://www.w3.org/1999/xlink\" xlink:href=\"http")));
    // The emptiness test matters because QString::contains of an empty string is true, so an unset
    // variable would otherwise fail the check.
    for (const QString& password : {testEnv("QUENLOR_MYSQL_PASSWORD"), testEnv("QUENLOR_ORACLE_PASSWORD")})
        EXPECT_FALSE(!password.isEmpty() && html.contains(password));
    // Python's html.parser counts svg start tags and notes whether any table cell exists. An
    // exception while parsing gives a non-zero exit code with its traceback on stderr.
    QProcess parse;
    parse.start(QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import html.parser,sys\n"
                                "class P(html.parser.HTMLParser):\n"
                                "  svg=0;cells=0\n"
                                "  def handle_starttag(s,t,a):\n"
                                "    s.svg+=t=='svg'; s.cells+=t=='td'\n"
                                "p=P();p.feed(open(sys.argv[1],encoding='utf-8').read());p.close()\n"
                                "print(p.svg,p.cells>0)\n"),
                 report});
    // False when python3 cannot start or takes longer than 30 seconds.
    ASSERT_TRUE(parse.waitForFinished(30000));
    EXPECT_EQ(parse.exitCode(), 0) << parse.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(parse.readAllStandardOutput()).trimmed(), QStringLiteral("2 True"));

    // The run refuses those rows and no other: per table, the rows not in the destination.
    const TProgramRun run = runTool(QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--lang"), QStringLiteral("EN")});
    EXPECT_EQ(run.exitCode, 1) << run.all().toStdString();
    // Zero for a table the run never created, so a table refused as a whole counts as holding no
    // rows.
    const auto held = [](const QString& table) {
        return mysqlTableExists(table) ? mysqlRows(QStringLiteral("select count(*) from ") + table).value(0).toInt() : 0;
    };
    EXPECT_EQ(held(QStringLiteral("as_wide")), 0);            // 2 refused: no table
    EXPECT_EQ(held(kLongName), 0);                           // 1 refused: no table
    // Rows with V=2 ('ABC') and V=4 ('X ') are refused as duplicates, leaving abc, x and y in V
    // order.
    EXPECT_EQ(mysqlRows(QStringLiteral("select K from as_keys order by V")),
              (QStringList{QStringLiteral("abc"), QStringLiteral("x"), QStringLiteral("y")}));
    // 1e40 and -2e36 do not fit DECIMAL(65,30), so only IDs 2 and 3 arrive.
    EXPECT_EQ(mysqlRows(QStringLiteral("select ID from as_num order by ID")),
              (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    // Only the date before year 1 is refused; the dates in years 500 and 999 arrive.
    EXPECT_EQ(mysqlRows(QStringLiteral("select ID from as_date order by ID")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // The long-key finding names no rows, and both rows of the table arrive.
    EXPECT_EQ(held(QStringLiteral("as_longkey")), 2);
    EXPECT_TRUE(run.out.contains(QStringLiteral("Errors recorded: 7"))) << run.all().toStdString();
}

TEST_F(QuenlorAssess, AConnectionThatFailsExitsWithTwo)
{
    REQUIRE_MYSQL();
    TJobOptions options;
    // A wrong destination password makes the connection fail before any assessment.
    options.destPassword = QStringLiteral("not-the-password");
    const QString config = writeJob(jobText(QStringLiteral("[Config/Tables]\nAS_NAME=as_name\n"), options));
    const TProgramRun run = runTool(QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--assess")});
    EXPECT_EQ(run.exitCode, 2) << run.all().toStdString();
    // The password text must not surface in any output, not even in the connection error.
    EXPECT_FALSE(run.all().contains(QStringLiteral("not-the-password")));
}

} // namespace
