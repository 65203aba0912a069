// Export to a dump package and import from it, end to end with quenlor-run
// against the real MariaDB and the Oracle stand-in: the round trip gives the
// destination what a direct run gives; damaged members and packages made on
// another system are handled.

#include "ProgramTest.h"

#include "foundation/ZipUtils.h"
#include "migration/FilePathDBDumpData.h"
#include "records/DumpHead.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <zip.h>

namespace {

using TRun = TProgramRun;

// Fixture for the package tests. It runs quenlor-run and quenlor-errors against the test databases
// and reads the text they print.
class DumpPackage : public TProgramTest {
protected:
    // Appends "--lang EN" to every run so the messages match the English texts the tests search
    // for in standard output, standard error and the error files.
    TRun quenlorRun(QStringList arguments)
    {
        arguments << QStringLiteral("--lang") << QStringLiteral("EN");
        return runTool(QStringLiteral(QUENLOR_RUN_EXE), arguments);
    }

    static QString workFolderOf(const TRun& run)
    {
        // The run prints a quenlor-errors show hint that names its work folder in double quotes.
        // The first such folder is captured, or an empty string when the run printed no hint.
        return QRegularExpression(QStringLiteral("quenlor-errors show \"([^\"]+)\"")).match(run.out).captured(1);
    }

    // "ID=<n>" of every recorded row and the error type texts, from quenlor-errors.
    QStringList recordedErrors(const TRun& run)
    {
        // An empty folder gives a one-element marker list. Two runs that both lack a folder then
        // still compare equal, while a run that has rows does not equal one that lacks a folder.
        const QString folder = workFolderOf(run);
        if (folder.isEmpty())
            return {QStringLiteral("<no error folder>")};
        const TRun shown = runTool(QStringLiteral(QUENLOR_ERRORS_EXE), {QStringLiteral("show"), folder});
        QStringList found;
        // Only lines that are exactly four spaces, ID= and digits between newlines count. Each
        // match is collected as "ID=<digits>".
        for (const QRegularExpressionMatch& m :
             QRegularExpression(QStringLiteral("\n    ID=(\\d+)\n")).globalMatch(shown.out))
            found << QStringLiteral("ID=") + m.captured(1);
        // Sorting makes two runs comparable even when they record the same rows in another order.
        found.sort();
        return found;
    }

    // The folder a package name is unpacked into.
    QString unpackedFolder(const QString& package) const
    {
        // completeBaseName drops only the last suffix, so "carried.Tvdump" unpacks into
        // Export/carried, and "a.b.Tvdump" into Export/a.b.
        return tmp.filePath(QStringLiteral("data/Varnoke/Quenlor/Export/") + QFileInfo(package).completeBaseName());
    }

};

// Sample tables: large objects, CJK, exact decimals and 64-bit integers, NULLs,
// dates before 1900, timestamps with microseconds, an index; a table whose
// negative amounts the destination refuses; a custom statement.
void createSampleTables()
{
    // DMP_ORDERS gets 300 rows. For g = 1 the ID is the largest 64-bit value. AMOUNT is NULL for
    // the 42 multiples of 7. SPARE is set only for the 30 multiples of 10. DMP_PAY gets 12 rows,
    // and IDs 3 and 8 carry negative amounts, which the check in prepareDestination refuses.
    oracleExec({
        QStringLiteral("drop table if exists \"DMP_ORDERS\", \"DMP_PAY\""),
        QStringLiteral("create table \"DMP_ORDERS\" (\"ID\" numeric(19,0) not null primary key, "
                       "\"AMOUNT\" numeric(38,12), \"BORN\" oracle.date, \"STAMP\" timestamp(6), "
                       "\"NOTE\" nvarchar2(60), \"BODY\" clob, \"PIC\" bytea, \"SPARE\" numeric(9,0))"),
        QStringLiteral("create index \"IX_DMP_ORDERS_BORN\" on \"DMP_ORDERS\" (\"BORN\")"),
        QStringLiteral("insert into \"DMP_ORDERS\" select case when g = 1 then 9223372036854775807 else g end, "
                       "case when g % 7 = 0 then null else 12345678901234567890123456.123456789012 / g end, "
                       "timestamp '1850-03-01 10:20:30' + g * interval '100 days', "
                       "timestamp '2024-02-29 12:00:00.000001' + g * interval '1.000007 seconds', "
                       "'注文 ' || g || ' ÄÖÜ 😀', repeat('長い text ' || g || ' ', 400), "
                       "decode(lpad(to_hex(g * 7919), 8, '0'), 'hex'), case when g % 10 = 0 then g end "
                       "from generate_series(1, 300) g"),
        QStringLiteral("create table \"DMP_PAY\" (\"ID\" numeric(9,0) not null primary key, \"AMOUNT\" numeric(12,2))"),
        QStringLiteral("insert into \"DMP_PAY\" select g, case when g in (3, 8) then -g else g + 0.05 end "
                       "from generate_series(1, 12) g"),
    });
}

// Every %1 becomes the prefix, so "dd" maps DMP_ORDERS to dd_orders. The custom statement groups
// the orders by whether SPARE is NULL, which gives two result rows to load into the _totals table.
QString sampleSections(const QString& prefix)
{
    // The SQL@dmp_totals key in the table list is matched by the [Config/SQL/SQL@dmp_totals]
    // section, which holds the statement itself.
    return QStringLiteral("[Config/Tables]\nDMP_ORDERS=%1_orders\nDMP_PAY=%1_pay\nSQL@dmp_totals=%1_totals\n"
                          "[Config/FieldMatch/DMP_ORDERS]\nID=ID\nAMOUNT=AMOUNT\nBORN=BORN\nSTAMP=STAMP\nNOTE=NOTE\n"
                          "BODY=BODY\nPIC=PIC\nSPARE=SPARE\n"
                          "[Config/FieldMatch/DMP_PAY]\nID=ID\nAMOUNT=AMOUNT\n"
                          "[Config/SQL/SQL@dmp_totals]\nselect \"SPARE\" is null as \"NO_SPARE\", count(*) as \"N\", "
                          "sum(\"AMOUNT\") as \"TOTAL\" from \"DMP_ORDERS\" group by 1\n")
        .arg(prefix);
}

// Returns one pipe-joined text per destination row: orders by ID, then payments, then totals. Two
// destinations can then be compared as plain string lists.
QStringList destinationRows(const QString& prefix)
{
    // concat_ws skips NULL arguments, so NULL columns are written as the text NULL to keep
    // positions fixed. BODY is compared through its SHA-1 and PIC as hex, and STAMP keeps its
    // microseconds through %f.
    QStringList rows = mysqlRows(QStringLiteral(
        "select concat_ws('|', ID, coalesce(AMOUNT, 'NULL'), date_format(BORN, '%Y-%m-%d %H:%i:%s'), "
        "date_format(STAMP, '%Y-%m-%d %H:%i:%s.%f'), NOTE, sha1(BODY), hex(PIC), coalesce(SPARE, 'NULL')) "
        "from ") + prefix + QStringLiteral("_orders order by ID"));
    rows << mysqlRows(QStringLiteral("select concat(ID, '|', AMOUNT) from ") + prefix + QStringLiteral("_pay order by ID"));
    rows << mysqlRows(QStringLiteral("select concat_ws('|', NO_SPARE, N, TOTAL) from ") + prefix
                      + QStringLiteral("_totals order by NO_SPARE"));
    return rows;
}

// Describes a destination table as its columns (type, nullability, key) in ordinal order, followed
// by its index columns in index order. Two tables with the same layout give equal texts.
QString structureOf(const QString& table, const QString& prefix)
{
    const QStringList created = mysqlRows(QStringLiteral("select concat(column_name, ' ', column_type, ' ', is_nullable, ' ', "
                                                         "column_key) from information_schema.columns where table_schema = "
                                                         "database() and table_name = '")
                                          + prefix + table + QStringLiteral("' order by ordinal_position"));
    const QStringList indexes = mysqlRows(QStringLiteral("select concat(index_name, ' ', non_unique, ' ', column_name) from "
                                                         "information_schema.statistics where table_schema = database() "
                                                         "and table_name = '")
                                          + prefix + table + QStringLiteral("' order by index_name, seq_in_index"));
    return (created + indexes).join(u'\n');
}

// Only the _pay table is made in advance, with a check that refuses negative amounts. The run
// creates the other two tables. Because dropDestTable is off, the run keeps this table and its
// check.
void prepareDestination(const QString& prefix)
{
    mysqlExec({QStringLiteral("drop table if exists %1_orders, %1_pay, %1_totals").arg(prefix),
               QStringLiteral("create table %1_pay (ID int primary key, AMOUNT decimal(12,2) check (AMOUNT >= 0))")
                   .arg(prefix)});
}

TEST_F(DumpPackage, RoundTripGivesTheDestinationWhatADirectRunGives)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    createSampleTables();
    TJobOptions options;
    // Keeps the tables made by prepareDestination, so the check on _pay is what refuses rows 3 and
    // 8 in both runs.
    options.dropDestTable = false;
    prepareDestination(QStringLiteral("dd"));
    prepareDestination(QStringLiteral("rt"));
    const QString direct = writeJob(jobText(sampleSections(QStringLiteral("dd")), options), QStringLiteral("direct"));
    const QString carried = writeJob(jobText(sampleSections(QStringLiteral("rt")), options), QStringLiteral("carried"));

    const TRun directRun = quenlorRun({direct});
    // Exit code 1 is what the tests expect when a run finishes but recorded refused rows. Here
    // those are the two negative payments.
    ASSERT_EQ(directRun.exitCode, 1) << directRun.out.toStdString() << directRun.err.toStdString();

    const QString package = tmp.filePath(QStringLiteral("carried.Tvdump"));
    // The export runs the same job with the rt prefix. The import later loads its package into the
    // rt tables for comparison with dd.
    const TRun exported = quenlorRun({carried, QStringLiteral("--export"), package});
    ASSERT_EQ(exported.exitCode, 0) << exported.out.toStdString() << exported.err.toStdString();
    EXPECT_TRUE(exported.out.contains(QStringLiteral("Data successfully exported"))) << exported.out.toStdString();
    EXPECT_TRUE(isDumpPackage(package));
    // rt_orders is created only by a run that writes to the destination, so its absence shows the
    // export wrote nothing there.
    EXPECT_FALSE(mysqlTableExists(QStringLiteral("rt_orders"))) << "an export touches no destination";
    // A second export never replaces the package.
    EXPECT_EQ(quenlorRun({carried, QStringLiteral("--export"), package}).exitCode, 1);

    // The import is expected to end like the direct run, with exit code 1 for the same two refused
    // payments.
    const TRun imported = quenlorRun({carried, QStringLiteral("--import"), package});
    ASSERT_EQ(imported.exitCode, 1) << imported.out.toStdString() << imported.err.toStdString();

    const QStringList expected = destinationRows(QStringLiteral("dd"));
    // The expected count is 300 orders, 12 − 2 = 10 payments, and 2 totals rows (SPARE NULL or
    // not).
    EXPECT_EQ(expected.size(), 300 + 10 + 2);
    EXPECT_EQ(destinationRows(QStringLiteral("rt")), expected);
    for (const QString& table : {QStringLiteral("_orders"), QStringLiteral("_pay"), QStringLiteral("_totals")})
        EXPECT_EQ(structureOf(table, QStringLiteral("rt")), structureOf(table, QStringLiteral("dd"))) << table.toStdString();
    // Both runs must record the same rows, and those rows must be exactly the refused payments.
    EXPECT_EQ(recordedErrors(imported), recordedErrors(directRun));
    EXPECT_EQ(recordedErrors(imported), (QStringList{QStringLiteral("ID=3"), QStringLiteral("ID=8")}));

    // The job travels without its passwords.
    const QString inner = unpackedFolder(package) + QStringLiteral("/ExportData/Config/innerConfig.ccg");
    // The packed job is read with quenlor-config, which can show it. The test then checks that the
    // job keeps its fixed identifier text and the destination table name, but neither database
    // password.
    const TRun shown = runTool(QStringLiteral(QUENLOR_CONFIG_EXE), {QStringLiteral("show"), inner});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    EXPECT_TRUE(shown.out.contains(QStringLiteral("{5E0D4C1A-7B2E-4F0A-9C3D-2A1B0C9D8E7F}")));
    EXPECT_TRUE(shown.out.contains(QStringLiteral("rt_orders")));
    EXPECT_FALSE(shown.out.contains(testEnv("QUENLOR_MYSQL_PASSWORD")));
    EXPECT_FALSE(shown.out.contains(testEnv("QUENLOR_ORACLE_PASSWORD")));
    // The head is checked as raw bytes, so it must name the source table without holding the
    // source password in UTF-8.
    QFile head(unpackedFolder(package) + QStringLiteral("/ExportData/head.expinfo"));
    ASSERT_TRUE(head.open(QIODevice::ReadOnly));
    const QByteArray headBytes = head.readAll();
    EXPECT_TRUE(headBytes.contains("DMP_ORDERS"));
    EXPECT_FALSE(headBytes.contains(testEnv("QUENLOR_ORACLE_PASSWORD").toUtf8()));
}

using TMembers = std::vector<std::pair<QByteArray, QByteArray>>;

// Rewrites the package: its members (names and data) through the callback.
void editPackage(const QString& from, const QString& to, const std::function<void(TMembers& members)>& change)
{
    // The whole archive is read into memory before the output is opened. This lets from and to
    // name the same file. An ASSERT failure here returns from the function early.
    zip_t* in = zip_open(QFile::encodeName(from).constData(), ZIP_RDONLY, nullptr);
    ASSERT_NE(in, nullptr);
    TMembers members;
    for (zip_int64_t i = 0; i < zip_get_num_entries(in, 0); ++i) {
        QByteArray name = zip_get_name(in, zip_uint64_t(i), 0);
        zip_stat_t st;
        zip_stat_index(in, zip_uint64_t(i), 0, &st);
        // st.size is the uncompressed size. The read must deliver exactly that many bytes.
        QByteArray data(qsizetype(st.size), '\0');
        zip_file_t* f = zip_fopen_index(in, zip_uint64_t(i), 0);
        ASSERT_EQ(zip_fread(f, data.data(), st.size), zip_int64_t(st.size));
        zip_fclose(f);
        members.emplace_back(name, data);
    }
    // zip_discard closes the input without writing anything back.
    zip_discard(in);
    change(members);
    // ZIP_TRUNCATE replaces any archive already at the target path. Members are added under the
    // names the callback left, with no check against the other names.
    zip_t* out = zip_open(QFile::encodeName(to).constData(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    ASSERT_NE(out, nullptr);
    // zip_source_buffer does not copy: libzip reads the QByteArray data only when zip_close writes
    // the archive. members must therefore stay alive until the close.
    for (const auto& [name, data] : members)
        ASSERT_GE(zip_file_add(out, name.constData(),
                               zip_source_buffer(out, data.constData(), zip_uint64_t(data.size()), 0), 0),
                  0);
    ASSERT_EQ(zip_close(out), 0);
}

// Rewrites the package member by member: names and data through the callback.
void rewritePackage(const QString& from, const QString& to,
                    const std::function<void(QByteArray& name, QByteArray& data)>& change)
{
    // Wraps editPackage for changes that touch each member alone and never add or remove one.
    editPackage(from, to, [&](TMembers& members) {
        for (auto& [name, data] : members)
            change(name, data);
    });
}

// The tests of this fixture share their tables; CTest runs them as parallel
// processes, so each holds a lock across processes while it runs.
class DumpPackageTwoTables : public DumpPackage {
protected:
    // The lock is taken after the base setup, and each test keeps it until TearDown, because every
    // test of this fixture drops and recreates DMP_A, DMP_B, dmp_a and dmp_b.
    void SetUp() override
    {
        DumpPackage::SetUp();
        m_lock.setStaleLockTime(0); // a test outlasts any fixed time; a dead holder still frees it
        ASSERT_TRUE(m_lock.lock());
    }
    void TearDown() override { m_lock.unlock(); }

    // Exports two small tables; returns the package.
    QString exportTwoTables()
    {
        // DMP_A gets 50 rows and DMP_B gets 70. The tests below check these counts in the
        // destination.
        oracleExec({QStringLiteral("drop table if exists \"DMP_A\", \"DMP_B\""),
                    QStringLiteral("create table \"DMP_A\" (\"ID\" numeric(9,0) primary key, \"T\" nvarchar2(20))"),
                    QStringLiteral("insert into \"DMP_A\" select g, '甲' || g from generate_series(1, 50) g"),
                    QStringLiteral("create table \"DMP_B\" (\"ID\" numeric(9,0) primary key, \"T\" nvarchar2(20))"),
                    QStringLiteral("insert into \"DMP_B\" select g, '乙' || g from generate_series(1, 70) g")});
        // The destination tables are dropped so the import creates them. Their presence or absence
        // then shows what was loaded.
        mysqlExec({QStringLiteral("drop table if exists dmp_a, dmp_b")});
        // The job is kept in config so later imports run with the same connections and passwords.
        config = writeJob(jobText(QStringLiteral("[Config/Tables]\nDMP_A=dmp_a\nDMP_B=dmp_b\n"
                                                 "[Config/FieldMatch/DMP_A]\nID=ID\nT=T\n[Config/FieldMatch/DMP_B]\nID=ID\nT=T\n")),
                          QStringLiteral("two"));
        const QString package = tmp.filePath(QStringLiteral("two.Tvdump"));
        const TRun exported = quenlorRun({config, QStringLiteral("--export"), package});
        // EXPECT rather than ASSERT, because the gtest ASSERT macros only work in functions
        // returning void. A failed export still returns the path.
        EXPECT_EQ(exported.exitCode, 0) << exported.out.toStdString() << exported.err.toStdString();
        return package;
    }
    QString config;

private:
    // The lock file lies in the system temporary folder, so parallel test processes share it.
    QLockFile m_lock{QDir::temp().filePath(QStringLiteral("quenlor-dump-two-tables.lock"))};
};

TEST_F(DumpPackageTwoTables, ADamagedMemberIsRecordedAndTheOtherTablesLoad)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    const QString package = exportTwoTables();
    // One member whose bytes differ from what the head records (the archive
    // itself whole), and one damaged inside the archive.
    const QString altered = tmp.filePath(QStringLiteral("altered.Tvdump"));
    // Flipping one bit of the middle byte keeps the member's size. The rebuilt archive is valid,
    // and only the member's content disagrees with what the head records.
    rewritePackage(package, altered, [](QByteArray& name, QByteArray& data) {
        if (name.endsWith("0001-0001.rows"))
            data[data.size() / 2] = char(data[data.size() / 2] ^ 0x20);
    });
    const QString broken = tmp.filePath(QStringLiteral("broken.Tvdump"));
    {
        QFile in(package);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        // 19 is the length of "Data/0001-0001.rows". indexOf finds its first occurrence in the raw
        // archive, and 16 bytes starting 8 past its end are inverted. This damages the archive
        // itself rather than the rebuilt one.
        const qsizetype at = bytes.indexOf("Data/0001-0001.rows") + 19 + 8;
        for (qsizetype i = at; i < at + 16; ++i)
            bytes[i] = char(~bytes[i]);
        QFile out(broken);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // Each damaged package is tried on freshly dropped tables. DMP_B must still load all 70 rows,
    // while the table fed by the damaged member is never created.
    for (const QString& bad : {altered, broken}) {
        mysqlExec({QStringLiteral("drop table if exists dmp_a, dmp_b")});
        const TRun imported = quenlorRun({config, QStringLiteral("--import"), bad});
        EXPECT_EQ(imported.exitCode, 1) << imported.out.toStdString() << imported.err.toStdString();
        EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from dmp_b")), QStringList{QStringLiteral("70")});
        EXPECT_FALSE(mysqlTableExists(QStringLiteral("dmp_a"))) << "nothing is written for the bad member";
        const TRun shown =
            runTool(QStringLiteral(QUENLOR_ERRORS_EXE), {QStringLiteral("show"), workFolderOf(imported)});
        // The error files must name the damaged member's path inside the package and carry the
        // dump error text.
        EXPECT_TRUE(shown.out.contains(QStringLiteral("ExportData/Data/0001-0001.rows"))) << shown.out.toStdString();
        EXPECT_TRUE(shown.out.contains(QStringLiteral(": Generating the DUMP file error\n"))) << shown.out.toStdString();
    }
}

TEST_F(DumpPackageTwoTables, APackageMadeOnWindowsIsRecognised)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    const QString package = exportTwoTables();
    const QString windows = tmp.filePath(QStringLiteral("windows.Tvdump"));
    bool upper = false;
    // Every name gets backslash separators, and the names alternate between upper case (first,
    // third, …) and lower case. This tests that the package is still found by its expected names.
    rewritePackage(package, windows, [&upper](QByteArray& name, QByteArray&) {
        name.replace('/', '\\');
        name = (upper = !upper) ? name.toUpper() : name.toLower();
    });
    ASSERT_TRUE(isDumpPackage(windows));
    ASSERT_TRUE(zipContains(windows, QStringLiteral("ExportData/Config/innerConfig.ccg")));

    // Without the configuration the package's own job has no passwords.
    const TRun alone = quenlorRun({QStringLiteral("--import"), windows});
    EXPECT_EQ(alone.exitCode, 2) << alone.out.toStdString() << alone.err.toStdString();
    EXPECT_FALSE(mysqlTableExists(QStringLiteral("dmp_a")));

    const TRun imported = quenlorRun({config, QStringLiteral("--import"), windows});
    ASSERT_EQ(imported.exitCode, 0) << imported.out.toStdString() << imported.err.toStdString();
    // max compares text, so '甲9' is larger than '甲50': after the shared first character, '9' sorts
    // above '5'.
    EXPECT_EQ(mysqlRows(QStringLiteral("select concat(count(*), '|', max(T)) from dmp_a")),
              QStringList{QStringLiteral("50|甲9")});
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from dmp_b")), QStringList{QStringLiteral("70")});
}

} // namespace

namespace {

TEST_F(DumpPackageTwoTables, WhatTheExportCouldNotReadIsRecordedAtTheImportAndStructLoadsNoRows)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // Only the table setup is needed here. The package is made from the job below instead.
    exportTwoTables();
    // The same tables and one the source does not have.
    const QString withMissing = writeJob(
        jobText(QStringLiteral("[Config/Tables]\nDMP_A=dmp_a\nDMP_NONE=dmp_none\nDMP_B=dmp_b\n"
                               "[Config/FieldMatch/DMP_A]\nID=ID\nT=T\n[Config/FieldMatch/DMP_NONE]\nID=ID\n"
                               "[Config/FieldMatch/DMP_B]\nID=ID\nT=T\n")),
        QStringLiteral("missing"));
    const QString package = tmp.filePath(QStringLiteral("missing.Tvdump"));
    const TRun exported = quenlorRun({withMissing, QStringLiteral("--export"), package});
    // The export reports the missing table with exit code 1 but still writes the package for the
    // tables it could read.
    ASSERT_EQ(exported.exitCode, 1) << exported.out.toStdString() << exported.err.toStdString();
    ASSERT_TRUE(isDumpPackage(package)) << "the tables that were read still travel";

    mysqlExec({QStringLiteral("drop table if exists dmp_a, dmp_b, dmp_none")});
    // With --struct the tables are created but filled with no rows. The run still exits 1, because
    // DMP_NONE is recorded as not exported.
    const TRun structure = quenlorRun({withMissing, QStringLiteral("--import"), package, QStringLiteral("--struct")});
    EXPECT_EQ(structure.exitCode, 1) << structure.out.toStdString() << structure.err.toStdString();
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from dmp_a")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from dmp_b")), QStringList{QStringLiteral("0")});

    // No tables are dropped before this import, so it loads into the empty tables the --struct run
    // made. The counts then show each row loaded once.
    const TRun imported = quenlorRun({withMissing, QStringLiteral("--import"), package});
    EXPECT_EQ(imported.exitCode, 1) << imported.out.toStdString() << imported.err.toStdString();
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from dmp_a")), QStringList{QStringLiteral("50")});
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from dmp_b")), QStringList{QStringLiteral("70")});
    EXPECT_FALSE(mysqlTableExists(QStringLiteral("dmp_none")));
    const TRun shown = runTool(QStringLiteral(QUENLOR_ERRORS_EXE), {QStringLiteral("show"), workFolderOf(imported)});
    EXPECT_TRUE(shown.out.contains(QStringLiteral("\"DMP_NONE\" was not exported"))) << shown.out.toStdString();
    // Exactly one dump error is expected, the one for DMP_NONE. DMP_A and DMP_B must not add any.
    EXPECT_EQ(shown.out.count(QStringLiteral(": Generating the DUMP file error\n")), 1) << shown.out.toStdString();
}

} // namespace

namespace {

// The head member edited through its own reader and writer.
QByteArray editedHead(const QByteArray& bytes, const std::function<void(TDumpHead& head)>& change)
{
    // The head is decoded and encoded by TDumpHead itself. An edited head therefore differs from
    // the original only in the fields the callback changes.
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    TDumpHead head;
    head.loadFromStream(in);
    change(head);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    head.saveToStream(out);
    return out.data();
}

// Returns an empty array when the file cannot be opened.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Packages made to deceive: each is refused with its reason, writes nothing
// outside its unpacking folder and nothing into another run's folder, and
// lends the configuration's password to no other connection.
TEST_F(DumpPackageTwoTables, HostilePackagesAreRefused)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    const QString package = exportTwoTables();
    const QString firstRows = QStringLiteral("ExportData/Data/0001-0001.rows");
    // The job of the package with another destination, as an attacker would pack it.
    auto otherDestination = [&](const QString& key, const QString& value) {
        // Starts from a job with the same two tables. It replaces the whole line of the given key
        // and removes the password line, then writes the result with writeJob and returns the
        // file's bytes.
        QString text = jobText(QStringLiteral("[Config/Tables]\nDMP_A=dmp_a\nDMP_B=dmp_b\n"));
        text.replace(QRegularExpression(QStringLiteral("\\n%1=[^\\n]*").arg(key)), u'\n' + key + u'=' + value);
        text.replace(QRegularExpression(QStringLiteral("\\nMainProperty_Password=[^\\n]*")), QString());
        return fileBytes(writeJob(text, QStringLiteral("crafted")));
    };
    // Builds a member change that rewrites only the member named exactly ExportData/head.expinfo
    // through editedHead.
    auto withHead = [&](const std::function<void(TDumpHead&)>& change) {
        return [change](TMembers& members) {
            for (auto& [name, data] : members)
                if (name == "ExportData/head.expinfo")
                    data = editedHead(data, change);
        };
    };
    // Each case pairs a change to the package with the expected exit code: 2 where the package is
    // refused before loading, 1 where the run goes on and records the fault. The message must
    // appear on standard error or in the error files.
    const struct {
        const char* name;
        std::function<void(TMembers&)> change;
        int exitCode;
        const char* message; // on standard error or in the error files
    } cases[] = {
        {"other database",
         [&](TMembers& members) {
             for (auto& [name, data] : members)
                 if (name.endsWith("innerConfig.ccg"))
                     data = otherDestination(QStringLiteral("MainProperty_Database"), QStringLiteral("mysql"));
         },
         2, "database \"mysql\" where the configuration has"},
        {"other port",
         [&](TMembers& members) {
             for (auto& [name, data] : members)
                 if (name.endsWith("innerConfig.ccg"))
                     data = otherDestination(QStringLiteral("MainProperty_Port"), QStringLiteral("9"));
         },
         2, "port \"9\" where the configuration has"},
        {"member larger than the head says",
         withHead([](TDumpHead& head) { head.tables.at(0)->members.at(0).size = 100; }), 2,
         "unpacks to more than the 100 bytes"},
        {"member outside the package",
         withHead([](TDumpHead& head) { head.tables.at(0)->members.at(0).name = QStringLiteral("../../dev/zero"); }),
         1, "does not name a file inside the package"},
        {"member above the data folder",
         withHead([](TDumpHead& head) { head.tables.at(0)->members.at(0).name = QStringLiteral("../x"); }), 1,
         "does not name a file inside the package"},
        {"two members of one name",
         [&](TMembers& members) { members.emplace_back("exportdata\\DATA\\0001-0001.rows", members.back().second); },
         2, "holds two members of that name"},
        {"two heads",
         [&](TMembers& members) { members.emplace_back("ExportData/Head.expinfo", members.front().second); }, 2,
         "holds two members of that name"},
        {"more rows declared than held",
         withHead([](TDumpHead& head) {
             // 1 << 31 is 2147483648, one past the largest 32-bit signed value. Member and table
             // both declare it, so they agree with each other and only the 50 rows actually read
             // disagree.
             head.tables.at(0)->members.at(0).rows = 1LL << 31;
             head.tables.at(0)->rows = 1LL << 31;
         }),
         1, "50 rows read, 2147483648 declared"},
        {"table count against its members",
         withHead([](TDumpHead& head) { head.tables.at(0)->rows = 1LL << 31; }), 1,
         "declares 2147483648 rows for table \"DMP_A\" and another count"},
    };
    // SCOPED_TRACE names the case in every failure message. Each case starts from dropped
    // destination tables and a package rebuilt from the original.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mysqlExec({QStringLiteral("drop table if exists dmp_a, dmp_b")});
        const QString hostile = tmp.filePath(QStringLiteral("hostile.Tvdump"));
        QFile::remove(hostile);
        editPackage(package, hostile, c.change);
        const QDir exportFolder(tmp.filePath(QStringLiteral("data/Varnoke/Quenlor/Export")));
        // The run folders present before the import are listed, so the check below can confirm
        // that none of them is removed.
        const QStringList before = exportFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot);

        const TRun imported = quenlorRun({config, QStringLiteral("--import"), hostile});
        EXPECT_EQ(imported.exitCode, c.exitCode) << imported.out.toStdString() << imported.err.toStdString();
        QString shown = imported.err;
        // A run refused early may print no work folder. Its error files are then not read, and
        // only standard error is searched.
        if (const QString folder = workFolderOf(imported); !folder.isEmpty())
            shown += runTool(QStringLiteral(QUENLOR_ERRORS_EXE), {QStringLiteral("show"), folder}).out;
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.message))) << shown.toStdString();
        EXPECT_FALSE(imported.err.contains(testEnv("QUENLOR_MYSQL_PASSWORD"))) << imported.err.toStdString();
        // Rows counted against the head are known short only at the member's end.
        if (!shown.contains(QStringLiteral("rows read"))) {
            // The table may be absent or empty, but it must not hold rows.
            EXPECT_FALSE(mysqlTableExists(QStringLiteral("dmp_a")) &&
                         mysqlRows(QStringLiteral("select count(*) from dmp_a")) != QStringList{QStringLiteral("0")})
                << "no row of the deceiving table is loaded";
        }
        // A refused package must not even create the second table.
        if (c.exitCode == 2) {
            EXPECT_FALSE(mysqlTableExists(QStringLiteral("dmp_b"))) << "a refused package loads nothing";
        }
        // Nothing lands outside the unpacking folder; no large member was written.
        EXPECT_FALSE(QFileInfo::exists(exportFolder.filePath(QStringLiteral("x"))));
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("data/Varnoke/Quenlor/x"))));
        // Only when the head declares a 100-byte limit must the rows member be missing from the
        // unpacking folder.
        if (QString(QString::fromLatin1(c.name)).startsWith(QStringLiteral("member larger"))) {
            EXPECT_FALSE(QFileInfo::exists(unpackedFolder(hostile) + u'/' + firstRows));
        }
        for (const QString& folder : before)
            EXPECT_TRUE(QFileInfo::exists(exportFolder.filePath(folder))) << folder.toStdString();
    }

    // A package named like an earlier run's folder unpacks beside it, never into it.
    mysqlExec({QStringLiteral("drop table if exists dmp_a, dmp_b")});
    const QDir exportFolder(tmp.filePath(QStringLiteral("data/Varnoke/Quenlor/Export")));
    const QStringList before = exportFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The original package is imported once. The new folder holding run.manifest is then taken as
    // that run's folder.
    const TRun first = quenlorRun({config, QStringLiteral("--import"), package});
    ASSERT_EQ(first.exitCode, 0) << first.out.toStdString() << first.err.toStdString();
    QString runFolder;
    for (const QString& folder : exportFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (!before.contains(folder) && QFileInfo::exists(exportFolder.filePath(folder + QStringLiteral("/run.manifest"))))
            runFolder = exportFolder.filePath(folder);
    ASSERT_FALSE(runFolder.isEmpty());
    // A copy of the package gets the name of that run folder. Its completeBaseName then equals the
    // folder's name.
    const QString named = tmp.filePath(QFileInfo(runFolder).fileName() + QStringLiteral(".Tvdump"));
    ASSERT_TRUE(QFile::copy(package, named));
    mysqlExec({QStringLiteral("drop table if exists dmp_a, dmp_b")});
    const TRun second = quenlorRun({config, QStringLiteral("--import"), named});
    EXPECT_EQ(second.exitCode, 0) << second.out.toStdString() << second.err.toStdString();
    // The earlier run's manifest is still there, and the copy is unpacked into the folder name
    // with _2 appended.
    EXPECT_TRUE(QFileInfo::exists(runFolder + QStringLiteral("/run.manifest")));
    EXPECT_TRUE(QFileInfo::exists(runFolder + QStringLiteral("_2/ExportData/head.expinfo")));
    // --verify on the earlier run folder must still succeed after the second import.
    const TRun verified = quenlorRun({config, QStringLiteral("--verify"), QStringLiteral("--run"), runFolder});
    EXPECT_EQ(verified.exitCode, 0) << verified.out.toStdString() << verified.err.toStdString();
}

// A password written into the connection string, in any spelling, travels in
// no member of the package.
TEST_F(DumpPackage, APasswordInTheConnectionStringStaysOutOfThePackage)
{
    REQUIRE_ORACLE();
    oracleExec({QStringLiteral("drop table if exists \"DMP_PW\""),
                QStringLiteral("create table \"DMP_PW\" (\"ID\" numeric(9,0) primary key)"),
                QStringLiteral("insert into \"DMP_PW\" values (1)")});
    const QString password = testEnv("QUENLOR_ORACLE_PASSWORD");
    TJobOptions options;
    // The password field is emptied, and the password is put only into the connection string, in
    // ODBC's braced form.
    options.sourceSettings = {QStringLiteral("MainProperty_Password="),
                              QStringLiteral("ConnectionString=") + testEnv("QUENLOR_ORACLE_ODBC") +
                                  QStringLiteral(";Pwd={") + password + QStringLiteral("}")};
    const QString job = writeJob(jobText(QStringLiteral("[Config/Tables]\nDMP_PW=dmp_pw\n"), options), QStringLiteral("pw"));
    const QString package = tmp.filePath(QStringLiteral("pw.Tvdump"));
    const TRun exported = quenlorRun({job, QStringLiteral("--export"), package});
    ASSERT_EQ(exported.exitCode, 0) << exported.out.toStdString() << exported.err.toStdString();

    TMembers members;
    // editPackage is used here only to read the members. The copy it writes is not used.
    editPackage(package, tmp.filePath(QStringLiteral("copy.Tvdump")), [&](TMembers& all) { members = all; });
    ASSERT_GE(members.size(), 3u);
    // The password's UTF-16 code units as they lie in memory. The password must be absent both in
    // this form and in UTF-8.
    const QByteArray utf16(reinterpret_cast<const char*>(password.utf16()), password.size() * 2);
    for (const auto& [name, data] : members) {
        SCOPED_TRACE(name.constData());
        EXPECT_FALSE(data.contains(password.toUtf8()));
        EXPECT_FALSE(data.contains(utf16));
        if (!name.endsWith("innerConfig.ccg"))
            continue;
        // The job is enciphered: read it as the program does.
        const QString inner = writeTextFile(tmp.path(), QStringLiteral("inner.ccg"), QString());
        QFile file(inner);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        file.close();
        const TRun shown = runTool(QStringLiteral(QUENLOR_CONFIG_EXE), {QStringLiteral("show"), inner});
        ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
        // The connection string must survive without its Pwd part: the ODBC text is still shown,
        // but the password is not.
        EXPECT_TRUE(shown.out.contains(QStringLiteral("ConnectionString=") + testEnv("QUENLOR_ORACLE_ODBC")))
            << shown.out.toStdString();
        EXPECT_FALSE(shown.out.contains(password)) << shown.out.toStdString();
    }
}

} // namespace
