// Rows written in batches: one failing row in the middle of a batch, a batch
// that draws warnings, the path for servers without array execution (forced
// with ArrayExecution=False) and the bulk text load (LoadData=True), which
// must leave the same destination and the same error files as the array path.

#include "DbaccessTestSupport.h"
#include "ImportRunner.h"

#include "dbaccess/DBConnection.h"
#include "shell/CopyContext.h"
#include "dbaccess/DBImportTable.h"
#include "foundation/DbKind.h"
#include "foundation/Exception.h"
#include "foundation/LogUtils.h"
#include "foundation/ScopeExit.h"
#include "platform/db/DbConnection.h"
#include "platform/db/MySqlLink.h"
#include "records/ErrInfo.h"
#include "records/ErrInfoList.h"
#include "shell/GlobalOptions.h"

#include <QRegularExpression>

#include <functional>

namespace {

std::unique_ptr<TDBConnection> openMySqlWith(const QString& option)
{
    TStringList settings = mysqlSettings();
    settings.add(option);
    auto c = std::make_unique<TDBConnection>(dbkind::MySQL, TCopyContext::ofProcess());
    c->setConnectParams(settings);
    QString failure;
    int code = 0;
    if (!c->openConnect(failure, code, true))
        throw Exception(QStringLiteral("cannot connect: ") + failure);
    return c;
}

std::unique_ptr<TDBConnection> openMySqlWithoutArrays() { return openMySqlWith(QStringLiteral("ArrayExecution=False")); }

// Statements of a kind the session has run so far ("COM_LOAD", "COM_ROLLBACK").
int sessionCount(TDBConnection& dest, const char* statement)
{
    return mysqlValue(dest, QStringLiteral("select variable_value from information_schema.session_status "
                                           "where variable_name = '%1'")
                                .arg(QLatin1String(statement)))
        .toInt();
}

// What a run left: the destination's rows, the counts and the error files
// from their first error on (the folder's own name is not part of it).
struct TOutcome {
    QStringList rows;
    int committed = -1;
    int written = -1;
    int failed = -1;
    QString errors;
    QStringList codes;
    QList<int> types;
};

class BatchWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_MYSQL();
        REQUIRE_ORACLE();
        startImporterTest();
        setOptionBool(QStringLiteral("AutoChangeFieldNotNull"), false);
        setOptionBool(QStringLiteral("ExtendField"), false);
        setOptionBool(QStringLiteral("BlankStrIsNull"), false);
        globalOptions().setValue(QStringLiteral("ExportTableRecordCount"), QStringLiteral("-1"));
        table = QStringLiteral("imp_bt_")
            + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).left(20).toLower();
        source = openOracle();
        arrays = openMySqlWith(QStringLiteral("SendAhead=True"));
        noArrays = openMySqlWithoutArrays();
        loads = openMySqlWith(QStringLiteral("LoadData=True"));
    }
    void TearDown() override
    {
        if (arrays)
            dropMySqlTable(*arrays, table);
        for (const QString& name : sourceTables)
            source->execSQL(QStringLiteral("drop table if exists \"%1\"").arg(name));
    }

    // Copies sourceTable into a table made by `columns` and `setup`, which the
    // importer keeps; dump (%1 the table) lists the rows, by default ID|NAME.
    TOutcome copy(TDBConnection& dest, const QString& sourceTable, const QString& columns, const QString& setup,
                  const QString& dump = QStringLiteral("select concat_ws('|', ID, coalesce(NAME, 'NULL')) from `%1` "
                                                       "order by ID"))
    {
        dropMySqlTable(dest, table);
        dest.execSQL(QStringLiteral("create table `%1` (%2)").arg(table, columns));
        if (!setup.isEmpty())
            dest.execSQL(setup.arg(table));
        appLog().clearLog();
        TImportRun run;
        run.dropDestTable = false;
        copyTable(*source, sourceTable, dest, table, run);
        TOutcome out;
        if (setup.contains(QStringLiteral("MyISAM")))
            EXPECT_EQ(run.importer->rowsPerBatch(), 1); // outside transactions each row goes alone
        else
            EXPECT_GT(run.importer->rowsPerBatch(), 1); // both paths write in batches
        out.rows = mysqlColumn(dest, dump.arg(table));
        out.committed = run.importer->committedRows();
        out.written = run.rowsWritten;
        out.failed = run.rowsFailed;
        for (int i = 0; i < run.errors->errorCount(); ++i) {
            out.codes << QString::number(run.errors->errorAt(i)->errorCode);
            out.types << run.errors->errorAt(i)->errorType;
        }
        const QString report = run.errorReport();
        const qsizetype first = report.indexOf(QStringLiteral("Error 0001"));
        out.errors = first < 0 ? QString() : report.mid(first);
        return out;
    }

    // The path a destination connection writes by, for the trace.
    const char* pathOf(const TDBConnection* dest) const
    {
        return dest == arrays.get() ? "array execution" : dest == loads.get() ? "load" : "rows in one statement";
    }

    // Four rows, the second with blanks beyond a VARCHAR(2), which MariaDB
    // cuts with only a note; ExtendField on leaves the length to the server.
    void blanksBeyondSource(const QString& name)
    {
        sourceTables << name;
        source->execSQL(QStringLiteral("drop table if exists \"%1\"").arg(name));
        source->execSQL(QStringLiteral("create table \"%1\" (\"ID\" numeric(9, 0) primary key, \"NAME\" varchar2(10))")
                            .arg(name));
        source->execSQL(QStringLiteral("insert into \"%1\" values (1, 'ab'), (2, 'cd    '), (3, 'ef'), (4, 'g')").arg(name));
        setOptionBool(QStringLiteral("ExtendField"), true);
    }

    QString table;
    QStringList sourceTables;
    std::unique_ptr<TDBConnection> source;
    std::unique_ptr<TDBConnection> arrays;
    std::unique_ptr<TDBConnection> noArrays;
    std::unique_ptr<TDBConnection> loads;
};

// MIG_REPAIR: (1 alpha) (2 NULL) (3 'twelve chars') (4 8 CJK characters) (5 beta) (6 21 CJK characters).
TEST_F(BatchWriteTest, OneFailingRowInABatchIsRepairedOrRecordedAloneOnBothPaths)
{
    ASSERT_TRUE(arrays->packConnection().arrayExecution()) << "the MariaDB test server offers array execution";
    ASSERT_FALSE(noArrays->packConnection().arrayExecution());
    const QStringList all = {"1|alpha", "2|NULL", "3|twelve chars", "4|中文字符测试中文", "5|beta",
                             "6|中文字符测试中文中文字符测试中文中文字符测"};
    struct Case {
        const char* name;
        QString columns;
        QString setup;
        const char* option; // set on for the case, or none
        QStringList rows;
        QStringList codes;
        QString errorRecord; // in the error files
    };
    const QString plain = QStringLiteral("ID int primary key, NAME varchar(80), NOTE varchar(40)");
    const QList<Case> cases = {
        {"duplicate key", plain, QStringLiteral("insert into `%1` values (3, 'there before', 'x')"), nullptr,
         {"1|alpha", "2|NULL", "3|there before", "4|中文字符测试中文", "5|beta", "6|中文字符测试中文中文字符测试中文中文字符测"},
         {"1062"}, QStringLiteral("  Record:\n    ID=3\n    NAME=twelve chars\n    NOTE=too long for five\n")},
        {"too long, widened", QStringLiteral("ID int primary key, NAME varchar(5), NOTE varchar(40)"), QString(),
         "ExtendField", all, {}, QString()},
        {"too long, recorded", QStringLiteral("ID int primary key, NAME varchar(10), NOTE varchar(40)"), QString(),
         nullptr, {"1|alpha", "2|NULL", "4|中文字符测试中文", "5|beta"}, {"-1", "-1"}, // refused before sending
         QStringLiteral("  Record:\n    ID=6\n")},
        {"NULL into NOT NULL, relaxed", QStringLiteral("ID int primary key, NAME varchar(80) not null, NOTE varchar(40)"),
         QString(), "AutoChangeFieldNotNull", all, {}, QString()},
        {"NULL into NOT NULL, recorded", QStringLiteral("ID int primary key, NAME varchar(80) not null, NOTE varchar(40)"),
         QString(), nullptr, {"1|alpha", "3|twelve chars", "4|中文字符测试中文", "5|beta", "6|中文字符测试中文中文字符测试中文中文字符测"},
         {"1048"}, QStringLiteral("  Record:\n    ID=2\n    NAME=NULL\n    NOTE=null name\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setOptionBool(QStringLiteral("ExtendField"), c.option && QLatin1String(c.option) == QLatin1String("ExtendField"));
        setOptionBool(QStringLiteral("AutoChangeFieldNotNull"),
                      c.option && QLatin1String(c.option) == QLatin1String("AutoChangeFieldNotNull"));
        const TOutcome withArrays = copy(*arrays, QStringLiteral("MIG_REPAIR"), c.columns, c.setup);
        const TOutcome without = copy(*noArrays, QStringLiteral("MIG_REPAIR"), c.columns, c.setup);
        const TOutcome loaded = copy(*loads, QStringLiteral("MIG_REPAIR"), c.columns, c.setup);
        EXPECT_EQ(withArrays.rows, c.rows);
        EXPECT_EQ(withArrays.codes, c.codes);
        const int failing = int(c.codes.size());
        EXPECT_EQ(withArrays.failed, failing);
        EXPECT_EQ(withArrays.written, 6 - failing);
        // Copied means committed: the rows the run wrote, not the ones there before.
        EXPECT_EQ(withArrays.committed, 6 - failing);
        if (!c.errorRecord.isEmpty()) {
            EXPECT_TRUE(withArrays.errors.contains(c.errorRecord)) << withArrays.errors.toStdString();
        }
        EXPECT_TRUE(withArrays.errors.isEmpty() == c.codes.isEmpty()) << withArrays.errors.toStdString();

        EXPECT_EQ(without.rows, withArrays.rows);
        EXPECT_EQ(without.codes, withArrays.codes);
        EXPECT_EQ(without.committed, withArrays.committed);
        EXPECT_EQ(without.written, withArrays.written);
        EXPECT_EQ(without.failed, withArrays.failed);
        EXPECT_EQ(without.errors, withArrays.errors);

        EXPECT_EQ(loaded.rows, withArrays.rows);
        EXPECT_EQ(loaded.codes, withArrays.codes);
        EXPECT_EQ(loaded.committed, withArrays.committed);
        EXPECT_EQ(loaded.written, withArrays.written);
        EXPECT_EQ(loaded.failed, withArrays.failed);
        EXPECT_EQ(loaded.errors, withArrays.errors);
    }
}

// A MyISAM table keeps the rows a failing statement stored before the row it
// refused (here the third, by a CHECK): they are not written again, so the
// table holds each row once, keyed or not, and only the refused row is
// recorded, on both paths.
TEST_F(BatchWriteTest, ARefusedRowInABatchIntoMyIsamLeavesEachRowOnce)
{
    const QString check = QStringLiteral("NAME varchar(80), NOTE varchar(40), check (NAME <> 'twelve chars')");
    const QStringList kept = {"1|alpha", "2|NULL", "4|中文字符测试中文", "5|beta", "6|中文字符测试中文中文字符测试中文中文字符测"};
    const struct {
        const char* name;
        QString columns;
    } cases[] = {{"keyed", QStringLiteral("ID int primary key, ") + check}, {"keyless", QStringLiteral("ID int, ") + check}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (TDBConnection* dest : {arrays.get(), noArrays.get()}) {
            SCOPED_TRACE(dest == arrays.get() ? "arrays" : "one statement");
            const TOutcome out = copy(*dest, QStringLiteral("MIG_REPAIR"), c.columns,
                                      QStringLiteral("alter table `%1` engine=MyISAM"));
            EXPECT_EQ(out.rows, kept);
            EXPECT_EQ(out.codes, QStringList{QStringLiteral("4025")}) << out.errors.toStdString();
            EXPECT_TRUE(out.errors.contains(QStringLiteral("  Record:\n    ID=3\n"))) << out.errors.toStdString();
            EXPECT_EQ(out.written, 5);
            EXPECT_EQ(out.failed, 1);
            EXPECT_EQ(out.committed, 5);
        }
    }
}

// MariaDB cuts blanks beyond a VARCHAR with only a note (a length the client
// leaves to the server with ExtendField on): the batch is rolled back once and
// written again row by row, where the row that draws the note is taken back
// and recorded with it; the others arrive.
TEST_F(BatchWriteTest, BatchThatDrawsWarningsIsRolledBackAndWrittenRowByRow)
{
    const QString name = QStringLiteral("BATCH_WARN_ROWS");
    blanksBeyondSource(name);
    for (TDBConnection* dest : {arrays.get(), noArrays.get(), loads.get()}) {
        SCOPED_TRACE(pathOf(dest));
        const int before = sessionCount(*dest, "COM_ROLLBACK");
        const TOutcome out = copy(*dest, name, QStringLiteral("ID int primary key, NAME varchar(2)"), QString());
        EXPECT_EQ(sessionCount(*dest, "COM_ROLLBACK") - before, 2); // the batch's note, then the row's
        EXPECT_EQ(out.rows, QStringList({"1|ab", "3|ef", "4|g"}));
        EXPECT_EQ(out.committed, 3);
        EXPECT_EQ(out.failed, 1);
        EXPECT_EQ(out.codes, QStringList{QStringLiteral("1265")}) << out.errors.toStdString();
        EXPECT_TRUE(out.errors.contains(QStringLiteral("    ID=2\n"))) << out.errors.toStdString();
    }
}

// Outside transactions (MyISAM) a row the server stores changed cannot be
// taken back, and rolling back and writing the transaction's earlier rows
// again would store those twice: each row is in the table once, and the
// changed one is recorded as staying there as stored, on every path.
TEST_F(BatchWriteTest, AChangedRowIntoMyIsamIsRecordedAndNoRowIsWrittenTwice)
{
    const QString name = QStringLiteral("BATCH_WARN_MYISAM");
    blanksBeyondSource(name);
    for (const char* columns : {"ID int primary key, NAME varchar(2)", "ID int, NAME varchar(2)"}) {
        SCOPED_TRACE(columns);
        for (TDBConnection* dest : {arrays.get(), noArrays.get(), loads.get()}) {
            SCOPED_TRACE(pathOf(dest));
            const TOutcome out = copy(*dest, name, QString::fromLatin1(columns), QStringLiteral("alter table `%1` engine=MyISAM"));
            EXPECT_EQ(out.rows, QStringList({"1|ab", "2|cd", "3|ef", "4|g"}));
            EXPECT_EQ(out.codes, QStringList{QStringLiteral("1265")}) << out.errors.toStdString();
            EXPECT_TRUE(out.errors.contains(QStringLiteral("    ID=2\n"))) << out.errors.toStdString();
            EXPECT_TRUE(out.errors.contains(QStringLiteral("the row stays there as stored"))) << out.errors.toStdString();
            // Not an insert: a retry, which takes inserts, would store it a second time.
            EXPECT_EQ(out.types, QList<int>{errorTypeCode(TErrorType::StoredChanged)});
            EXPECT_EQ(out.failed, 1);
            EXPECT_EQ(out.written, 3);
            EXPECT_EQ(out.committed, 3);
        }
    }
}

// Rows of large values go a few to a batch (bounded by bytes as well as
// rows), very large ones alone; on both paths each arrives whole.
TEST_F(BatchWriteTest, LargeValuesArriveWholeWhetherBatchedOrAlone)
{
    const QString name = QStringLiteral("BATCH_BIG_ROWS");
    sourceTables << name;
    source->execSQL(QStringLiteral("drop table if exists \"%1\"").arg(name));
    source->execSQL(QStringLiteral("create table \"%1\" (\"ID\" numeric(9, 0) primary key, \"NAME\" clob)").arg(name));
    // 80,000 characters: about 40 rows fill a batch's bytes; every 25th row of 400,000 goes alone.
    source->execSQL(QStringLiteral("insert into \"%1\" select g, repeat(chr(65 + g %% 26), "
                                   "case when g %% 25 = 0 then 400000 else 80000 end) from generate_series(1, 100) g")
                        .arg(name)
                        .replace(QStringLiteral("%%"), QStringLiteral("%")));
    for (TDBConnection* dest : {arrays.get(), noArrays.get()}) {
        SCOPED_TRACE(pathOf(dest));
        const TOutcome out = copy(*dest, name, QStringLiteral("ID int primary key, NAME longtext"), QString());
        EXPECT_EQ(out.committed, 100);
        EXPECT_TRUE(out.codes.isEmpty()) << out.errors.toStdString();
        EXPECT_EQ(mysqlValue(*dest, QStringLiteral("select count(*) from `%1` where NAME = repeat(char(65 + ID %% 26), "
                                                   "if(ID %% 25 = 0, 400000, 80000))")
                                        .arg(table)
                                        .replace(QStringLiteral("%%"), QStringLiteral("%"))),
                  QStringLiteral("100"));
    }
}

// A row whose values are beyond the server's max_allowed_packet would make
// the server close the link, and the rest of the table would be lost: it is
// refused before it is sent and recorded with the limit, and the rows after
// it arrive, on both paths.
TEST_F(BatchWriteTest, RowBeyondTheServersPacketIsRecordedAndTheTableGoesOn)
{
    const QString name = QStringLiteral("BATCH_PACKET_ROWS");
    sourceTables << name;
    source->execSQL(QStringLiteral("drop table if exists \"%1\"").arg(name));
    source->execSQL(QStringLiteral("create table \"%1\" (\"ID\" numeric(9, 0) primary key, \"NAME\" varchar2(10), "
                                   "\"DATA\" bytea)").arg(name));
    // Rows of 1 kB; row 7 holds 2 MB.
    source->execSQL(QStringLiteral("insert into \"%1\" select g, 'r' || g, decode(repeat('ab', "
                                   "case when g = 7 then 2097152 else 1000 end), 'hex') from generate_series(1, 20) g")
                        .arg(name));
    // A session takes the server's limit when it opens and keeps it: the global
    // value is lowered only while the two connections open, since tests running
    // beside this one send larger values.
    std::unique_ptr<TDBConnection> lowArrays;
    std::unique_ptr<TDBConnection> lowNoArrays;
    {
        const QString limit = mysqlValue(*arrays, QStringLiteral("select @@global.max_allowed_packet"));
        arrays->execSQL(QStringLiteral("set global max_allowed_packet = 1048576"));
        const TScopeExit restore([&] { arrays->execSQL(QStringLiteral("set global max_allowed_packet = ") + limit); });
        lowArrays = openMySql();
        lowNoArrays = openMySqlWithoutArrays();
    }
    QStringList expected;
    for (int id = 1; id <= 20; ++id)
        if (id != 7)
            expected << QStringLiteral("%1|r%1").arg(id);
    for (TDBConnection* dest : {lowArrays.get(), lowNoArrays.get()}) {
        SCOPED_TRACE(dest == lowArrays.get() ? "array execution" : "rows in one statement");
        EXPECT_EQ(dest->packConnection().maxPacketBytes(), 1048576);
        const TOutcome out = copy(*dest, name, QStringLiteral("ID int primary key, NAME varchar(10), DATA longblob"),
                                  QString());
        EXPECT_EQ(out.rows, expected);
        EXPECT_EQ(out.committed, 19);
        EXPECT_EQ(out.failed, 1);
        EXPECT_EQ(out.codes, QStringList{QStringLiteral("1153")});
        EXPECT_TRUE(out.errors.contains(QStringLiteral("Insert record error"))) << out.errors.toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("its values take \\d+ bytes, more than the destination's "
                                                      "max_allowed_packet of 1048576 bytes"))
                        .match(out.errors)
                        .hasMatch())
            << out.errors.toStdString();
        EXPECT_TRUE(out.errors.contains(QStringLiteral("    ID=7\n"))) << out.errors.toStdString();
        EXPECT_EQ(mysqlValue(*dest, QStringLiteral("select count(*) from `%1` where length(DATA) = 1000").arg(table)),
                  QStringLiteral("19"));
    }
}

// Every value a load carries lands as the bound value would: texts with the
// load's field and line separators, backslashes and "\N", multibyte text,
// bytes of every kind, decimals of many digits, doubles, microseconds. A
// batch holding a value the load leaves to the execute path (a text into an
// ENUM column, which the server reads its own way) is not loaded and arrives
// the same, refused rows included.
TEST_F(BatchWriteTest, EveryValueArrivesThroughALoadAsThroughAnExecute)
{
    const QString name = QStringLiteral("BATCH_LOAD_VALUES");
    sourceTables << name;
    source->execSQL(QStringLiteral("drop table if exists \"%1\"").arg(name));
    source->execSQL(QStringLiteral("create table \"%1\" (\"ID\" numeric(9, 0) primary key, \"T\" varchar2(60), "
                                   "\"C\" char(5), \"X\" clob, \"B\" bytea, \"D\" numeric(30, 10), "
                                   "\"I\" numeric(18, 0), \"F\" binary_double, \"DT\" timestamp(6), "
                                   "\"DT0\" oracle.date)")
                        .arg(name));
    source->execSQL(QStringLiteral(
        "insert into \"%1\" values "
        "(1, E'tab\\there', 'ab', E'line\\nbreak\\r\\nend', '\\x0009000a5c4e5cff', 1234567890123456789.0123456789, "
        "-999999999999999999, 0.1, '2024-02-29 12:34:56.000001', '2001-06-15 08:30:00'), "
        "(2, E'back\\\\slash \\\\N', '\\N', E'\\\\', '\\x', -0.0000000001, 0, -2.25e-300, "
        "'1000-01-01 00:00:00', '9999-12-31 23:59:59'), "
        "(3, 'NULL', '', '', '\\x5c', 0, 1, 1e300, '1999-12-31 23:59:59.999999', '2000-01-01 00:00:00'), "
        "(4, '漢字 한국어 😀', 'é', repeat('中', 3000), '\\xfffefd', 99999999999999999999.9999999999, 42, "
        "12345678901234567890, '2000-01-01 00:00:00.5', '2020-02-29 23:00:00'), "
        "(5, null, null, null, null, null, null, null, null, null), "
        "(6, ' lead and trail ', 'x   ', '\\N', '\\x00', -5, -5, -0.5, '2038-01-19 03:14:08', "
        "'1970-01-01 00:00:01')")
                        .arg(name));
    const QString dump = QStringLiteral(
        "select concat_ws('|', ID, ifnull(hex(T), 'NULL'), ifnull(hex(C), 'NULL'), ifnull(hex(X), 'NULL'), "
        "ifnull(hex(B), 'NULL'), ifnull(D, 'NULL'), ifnull(I, 'NULL'), ifnull(F, 'NULL'), ifnull(DT, 'NULL'), "
        "ifnull(DT0, 'NULL')) from `%1` order by ID");
    struct Case {
        const char* name;
        QString t; // the type of T
        bool loaded;
    };
    for (const Case& c : {Case{"every value loaded", QStringLiteral("varchar(60)"), true},
                          Case{"a text into an ENUM", QStringLiteral("enum('NULL', '漢字 한국어 😀')"), false}}) {
        SCOPED_TRACE(c.name);
        const QString columns = QStringLiteral("ID int primary key, T %1, C char(5), X text, B varbinary(20), "
                                               "D decimal(30, 10), I bigint, F double, DT datetime(6), DT0 date")
                                    .arg(c.t);
        const TOutcome executed = copy(*arrays, name, columns, QString(), dump);
        const int loadsBefore = sessionCount(*loads, "COM_LOAD");
        const int rollbacksBefore = sessionCount(*loads, "COM_ROLLBACK");
        const TOutcome loaded = copy(*loads, name, columns, QString(), dump);
        EXPECT_EQ(sessionCount(*loads, "COM_LOAD") - loadsBefore, c.loaded ? 1 : 0);
        // A load that drew warnings would be rolled back and the batch written again: this one kept its rows.
        if (c.loaded) {
            EXPECT_EQ(sessionCount(*loads, "COM_ROLLBACK") - rollbacksBefore, 0);
        }
        EXPECT_EQ(loaded.rows, executed.rows);
        EXPECT_EQ(executed.rows.size(), c.loaded ? 6 : 3);
        EXPECT_EQ(loaded.committed, executed.committed);
        EXPECT_EQ(loaded.codes, executed.codes);
        EXPECT_EQ(loaded.errors, executed.errors);
    }
}

// A batch of 300 rows goes in parts: its first rows are executed while the
// next are bound. A refusal, a note, a NOT NULL repair or a widening in any
// part leaves the same destination and error files as the path that writes
// each batch in one statement, and as a load.
TEST_F(BatchWriteTest, BatchWrittenInPartsMeetsEveryRepairAsInOneStatement)
{
    const QString name = QStringLiteral("BATCH_PART_ROWS");
    sourceTables << name;
    source->execSQL(QStringLiteral("drop table if exists \"%1\"").arg(name));
    source->execSQL(QStringLiteral("create table \"%1\" (\"ID\" numeric(9, 0) primary key, \"NAME\" varchar2(20), "
                                   "\"NOTE\" varchar2(20))").arg(name));
    // Row 50 is there before, 120's NAME is NULL, 180's too long, 250's NOTE ends in blanks beyond the column.
    source->execSQL(QStringLiteral("insert into \"%1\" select g, case when g = 120 then null "
                                   "when g = 180 then repeat('w', 15) else 'n' || g end, case when g = 250 "
                                   "then 'note' || repeat(' ', 16) else 'note ' || g end from generate_series(1, 700) g")
                        .arg(name));
    struct Case {
        const char* name;
        QString columns;
        QString setup;
        const char* option; // set on for the case, or none
        QStringList codes;
    };
    const QList<Case> cases = {
        {"a refusal in a part sent ahead", QStringLiteral("ID int primary key, NAME varchar(20), NOTE varchar(20)"),
         QStringLiteral("insert into `%1` values (50, 'there before', 'x')"), nullptr, {"1062"}},
        {"a note in the last part", QStringLiteral("ID int primary key, NAME varchar(20), NOTE varchar(18)"), QString(),
         "ExtendField", {"1265"}},
        {"NOT NULL repaired", QStringLiteral("ID int primary key, NAME varchar(20) not null, NOTE varchar(20)"),
         QString(), "AutoChangeFieldNotNull", {}},
        {"widened", QStringLiteral("ID int primary key, NAME varchar(10), NOTE varchar(20)"), QString(),
         "ExtendField", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setOptionBool(QStringLiteral("ExtendField"), c.option && QLatin1String(c.option) == QLatin1String("ExtendField"));
        setOptionBool(QStringLiteral("AutoChangeFieldNotNull"),
                      c.option && QLatin1String(c.option) == QLatin1String("AutoChangeFieldNotNull"));
        const TOutcome inParts = copy(*arrays, name, c.columns, c.setup);
        const TOutcome whole = copy(*noArrays, name, c.columns, c.setup);
        const TOutcome loaded = copy(*loads, name, c.columns, c.setup);
        EXPECT_EQ(inParts.codes, c.codes) << inParts.errors.toStdString();
        EXPECT_EQ(inParts.committed, 700 - int(c.codes.size()));
        EXPECT_EQ(inParts.rows.size(), inParts.committed + (c.setup.isEmpty() ? 0 : 1));
        for (const TOutcome* other : {&whole, &loaded}) {
            EXPECT_EQ(other->rows, inParts.rows);
            EXPECT_EQ(other->codes, inParts.codes);
            EXPECT_EQ(other->committed, inParts.committed);
            EXPECT_EQ(other->written, inParts.written);
            EXPECT_EQ(other->failed, inParts.failed);
            EXPECT_EQ(other->errors, inParts.errors);
        }
    }
}

// While a part is in flight on the sender's thread, nothing else may use the
// connection: the statement of the rows written alone is dropped every 301
// rows, and closing it there once met a part being executed. A row the
// server refuses every 250 rows from row 27,000 on makes each batch go row by
// row, so that the statement is dropped at every position of a batch while
// parts are sent.
TEST_F(BatchWriteTest, NothingElseUsesTheConnectionWhileAPartIsInFlight)
{
    const QString name = QStringLiteral("BATCH_IN_FLIGHT");
    sourceTables << name;
    source->execSQL(QStringLiteral("drop table if exists \"%1\"").arg(name));
    source->execSQL(QStringLiteral("create table \"%1\" (\"ID\" numeric(9, 0) primary key, \"NAME\" varchar2(20))")
                        .arg(name));
    source->execSQL(QStringLiteral("insert into \"%1\" select g, case when g >= 27000 and g % 250 = 0 "
                                   "then 'refused' else 'n' || g end from generate_series(1, 40000) g")
                        .arg(name));
    const int refused = (40000 - 27000) / 250 + 1;
    const int crossings = MySqlLink::crossings();
    const TOutcome out = copy(*arrays, name, QStringLiteral("ID int primary key, NAME varchar(10) check (NAME <> 'refused')"), QString(),
                              QStringLiteral("select count(*) from `%1`"));
    EXPECT_EQ(MySqlLink::crossings(), crossings) << "a second thread entered the connection";
    EXPECT_EQ(out.codes, QStringList(refused, QStringLiteral("4025")));
    EXPECT_EQ(out.committed, 40000 - refused);
    EXPECT_EQ(out.rows, QStringList{QString::number(40000 - refused)});
}

} // namespace
