// The importer against MariaDB with rows read from the Oracle stand-in: the
// not-null and length repairs, failures in the error files, transactions and
// query replacement, the table options, update and key modes.

#include "DbaccessTestSupport.h"
#include "ImportRunner.h"

#include "dbaccess/CreateIndexes.h"
#include "dbaccess/DBConnection.h"
#include "dbaccess/DBImportTable.h"
#include "dbaccess/ExtendFieldLengths.h"
#include "foundation/Exception.h"
#include "foundation/LogUtils.h"
#include "records/ErrInfo.h"
#include "records/ErrInfoList.h"
#include "records/IndexMetadata.h"
#include "shell/DBOption.h"
#include "shell/GlobalOptions.h"

#include <QRegularExpression>

#include <map>

namespace {

// Fixture holding a source connection and a MariaDB destination; every destination table a test
// creates is listed in created and dropped in TearDown.
class ImporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_MYSQL();
        REQUIRE_ORACLE();
        startImporterTest();
        // Each repair option starts off, so a test turns on only the one it checks; the record
        // count option is set again here because the transaction test changes it.
        setOptionBool(QStringLiteral("AutoChangeFieldNotNull"), false);
        setOptionBool(QStringLiteral("ExtendField"), false);
        setOptionBool(QStringLiteral("BlankStrIsNull"), false);
        globalOptions().setValue(QStringLiteral("ExportTableRecordCount"), QStringLiteral("-1"));
        source = openOracle();
        dest = openMySql();
    }
    void TearDown() override
    {
        // dest is null when SetUp ended before opening it, e.g. after a failed connect, and the
        // guard avoids dereferencing it.
        if (dest)
            for (const QString& table : created)
                dropMySqlTable(*dest, table);
    }

    // A fresh destination table of this test.
    void createDest(const QString& table, const QString& columns)
    {
        // The name is recorded before the create, so TearDown drops it even if the create fails.
        created << table;
        dropMySqlTable(*dest, table);
        dest->execSQL(QStringLiteral("create table `%1` (%2)").arg(table, columns));
    }
    // MIG_REPAIR into a table the test made, which the importer keeps.
    bool copyRepairRows(const QString& table, TImportRun& run)
    {
        // Clearing the log makes warningsContaining see only this copy's warnings.
        appLog().clearLog();
        // The pre-made table must stay, because the repairs under test alter its columns; a drop
        // and re-create would bypass them.
        run.dropDestTable = false;
        return copyTable(*source, QStringLiteral("MIG_REPAIR"), *dest, table, run);
    }
    QString columnInfo(const QString& table, const QString& column, const char* what)
    {
        // Returns an empty string when the column does not exist, which the table options test
        // uses to see whether EXTRA survived.
        return mysqlValue(*dest, QStringLiteral("select %1 from information_schema.COLUMNS where TABLE_SCHEMA='%2' "
                                                "and TABLE_NAME='%3' and COLUMN_NAME='%4'")
                                     .arg(QLatin1String(what), testEnv("QUENLOR_MYSQL_DATABASE"), table, column));
    }
    QStringList names(const QString& table)
    {
        // coalesce turns NULL names into the text NULL in SQL, and order by ID keeps the results
        // in source row order.
        return mysqlColumn(*dest, QStringLiteral("select coalesce(NAME, 'NULL') from `%1` order by ID").arg(table));
    }
    static QStringList warningsContaining(const QString& text)
    {
        QStringList out;
        // Only lines tagged as warnings count, so the same text shown any other way is not
        // matched.
        for (const QString& line : appLog().lines().lines())
            if (line.contains(QStringLiteral("[Warning]:")) && line.contains(text))
                out << line;
        return out;
    }

    std::unique_ptr<TDBConnection> source;
    std::unique_ptr<TDBConnection> dest;
    QStringList created;
};

} // namespace

// MIG_REPAIR: (1 alpha) (2 NULL) (3 'twelve chars') (4 8 CJK characters) (5 beta) (6 21 CJK characters).
const QString kWide = QStringLiteral("中文字符测试中文中文字符测试中文中文字符测");

TEST_F(ImporterTest, NullIntoNotNullColumnIsRepairedOnceOrRecorded)
{
    // Each pass recreates the table. With the option, the NULL of row 2 drops NOT NULL once and
    // all six rows land. Without it, the server refuses that row with code 1048 and the other five
    // land.
    for (const bool autoChange : {true, false}) {
        SCOPED_TRACE(autoChange ? "AutoChangeFieldNotNull" : "without AutoChangeFieldNotNull");
        const QString table = QStringLiteral("imp_notnull");
        createDest(table, QStringLiteral("ID int primary key, NAME varchar(40) not null, NOTE varchar(40)"));
        setOptionBool(QStringLiteral("AutoChangeFieldNotNull"), autoChange);
        TShownLines shown;
        TImportRun run;
        const bool ok = copyRepairRows(table, run);
        EXPECT_FALSE(run.tableCreated);
        const QString removed = QStringLiteral("NOT NULL constraint on field \"imp_notnull.NAME\" removed");
        if (autoChange) {
            EXPECT_TRUE(ok) << run.errorReport().toStdString();
            EXPECT_EQ(names(table), QStringList({"alpha", "NULL", "twelve chars", "中文字符测试中文", "beta", kWide}));
            EXPECT_EQ(columnInfo(table, QStringLiteral("NAME"), "IS_NULLABLE"), QStringLiteral("YES"));
            EXPECT_EQ(columnInfo(table, QStringLiteral("NAME"), "COLUMN_TYPE"), QStringLiteral("varchar(40)"));
            EXPECT_EQ(shown.lines.filter(removed).size(), 1);
            EXPECT_EQ(warningsContaining(removed).size(), 1);
            EXPECT_EQ(run.errors->errorCount(), 0);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(names(table), QStringList({"alpha", "twelve chars", "中文字符测试中文", "beta", kWide}));
            EXPECT_EQ(columnInfo(table, QStringLiteral("NAME"), "IS_NULLABLE"), QStringLiteral("NO"));
            EXPECT_TRUE(shown.lines.filter(removed).isEmpty());
            ASSERT_EQ(run.errors->errorCount(), 1);
            const TErrInfo& e = *run.errors->errorAt(0);
            EXPECT_EQ(e.errorType, 1);
            EXPECT_EQ(e.errorCode, 1048); // column cannot be null
            EXPECT_EQ(e.dbKind, 1);
        }
    }
}

TEST_F(ImporterTest, TooLongValuesWidenTheColumnToMultiplesOfTenAndKeepNotNull)
{
    const QString table = QStringLiteral("imp_widen");
    createDest(table, QStringLiteral("ID int primary key, NAME varchar(5) not null, NOTE varchar(40)"));
    setOptionBool(QStringLiteral("ExtendField"), true);
    TShownLines shown;
    TImportRun run;
    // AutoChangeFieldNotNull is off, so the NULL row is still refused and the copy reports false
    // even though the widening works.
    EXPECT_FALSE(copyRepairRows(table, run)); // the NULL row fails

    // 12 characters need 20; 8 CJK characters then fit; 21 CJK characters are 21 characters
    // as the server counts them (not their 63 UTF-8 bytes), so 30.
    const QStringList expanded = shown.lines.filter(QStringLiteral("Expanding the fields imp_widen.NAME  to  "));
    ASSERT_EQ(expanded.size(), 2) << shown.lines.join(u'\n').toStdString();
    EXPECT_EQ(expanded[0], QStringLiteral("Expanding the fields imp_widen.NAME  to   varchar(20) NOT NULL"));
    EXPECT_EQ(expanded[1], QStringLiteral("Expanding the fields imp_widen.NAME  to   varchar(30) NOT NULL"));
    EXPECT_EQ(warningsContaining(QStringLiteral("Expanding the fields imp_widen.NAME")).size(), 2);
    // The final type is the second widening, and NOT NULL survives both, as the NOT NULL at the
    // end of each shown line also says.
    EXPECT_EQ(columnInfo(table, QStringLiteral("NAME"), "COLUMN_TYPE"), QStringLiteral("varchar(30)"));
    EXPECT_EQ(columnInfo(table, QStringLiteral("NAME"), "IS_NULLABLE"), QStringLiteral("NO"));
    EXPECT_EQ(names(table), QStringList({"alpha", "twelve chars", "中文字符测试中文", "beta", kWide}));
    // Only the NULL row is recorded; no scratch copy is left behind.
    ASSERT_EQ(run.errors->errorCount(), 1);
    EXPECT_EQ(run.errors->errorAt(0)->errorCode, 1048);
    // The underscores are escaped because an unescaped _ in LIKE matches any single character.
    EXPECT_EQ(mysqlValue(*dest, QStringLiteral("select count(*) from information_schema.TABLES where "
                                               "TABLE_NAME like 'imp\\_widen\\_Copy%'")),
              QStringLiteral("0"));
}

// The repairs alter a column of a table that was already there: MODIFY
// redefines the whole column, so each must rebuild it from what the server
// reports and change only its own part.
TEST_F(ImporterTest, RepairsKeepTheRestOfTheColumnDefinition)
{
    const QString table = QStringLiteral("imp_definition");
    const QString columns = QStringLiteral(
        "ID int primary key, "
        "NAME varchar(5) character set latin1 collate latin1_bin not null default 'none' comment 'the name', "
        "KIND enum('small','large') not null default 'small' comment 'the kind', "
        "QTY int unsigned not null default 7 comment 'the count'");
    const QString sourceTable = QStringLiteral("IMP_DEFINITION_SRC");
    // Each case sends one source row through one repair option and names the single attribute that
    // may change, with its value afterwards.
    struct Case {
        const char* name;
        const char* row; // the source row that calls for the repair
        const char* option;
        const char* column;
        const char* what; // the one part that changes
        const char* after;
    };
    const Case cases[] = {
        {"NOT NULL off a text column", "1, null, 'large', 1", "AutoChangeFieldNotNull", "NAME", "IS_NULLABLE", "YES"},
        {"NOT NULL off an ENUM column", "1, 'ab', null, 1", "AutoChangeFieldNotNull", "KIND", "IS_NULLABLE", "YES"},
        {"NOT NULL off an UNSIGNED column", "1, 'ab', 'small', null", "AutoChangeFieldNotNull", "QTY", "IS_NULLABLE", "YES"},
        {"widened text column", "1, 'twelve chars', 'small', 1", "ExtendField", "NAME", "COLUMN_TYPE", "varchar(20)"},
    };
    // Joins each column's type, character set, collation, nullability, default and comment into
    // one line, so the whole definition is compared; a dash stands for a NULL character set,
    // collation or default.
    const auto definitions = [&] {
        return mysqlColumn(*dest, QStringLiteral("select concat_ws(' | ', COLUMN_NAME, COLUMN_TYPE, "
                                                 "coalesce(CHARACTER_SET_NAME, '-'), coalesce(COLLATION_NAME, '-'), "
                                                 "IS_NULLABLE, coalesce(COLUMN_DEFAULT, '-'), COLUMN_COMMENT) "
                                                 "from information_schema.COLUMNS where TABLE_SCHEMA = database() "
                                                 "and TABLE_NAME = '%1' order by ORDINAL_POSITION")
                                      .arg(table));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The source table is rebuilt for every case, so it holds only that case's row.
        source->execSQL(QStringLiteral("drop table if exists \"%1\"").arg(sourceTable));
        source->execSQL(QStringLiteral("create table \"%1\" (\"ID\" numeric(9,0) primary key, \"NAME\" varchar2(40), "
                                       "\"KIND\" varchar2(10), \"QTY\" numeric(9,0))")
                            .arg(sourceTable));
        source->execSQL(QStringLiteral("insert into \"%1\" values (%2)").arg(sourceTable, QLatin1String(c.row)));
        createDest(table, columns);
        QStringList expected = definitions();
        // Expected lines are the definitions read right after creating, with only the case's part
        // replaced: part 4 for IS_NULLABLE, part 1 for COLUMN_TYPE; e.g. in the widening case NAME
        // | varchar(5) | latin1 | ... becomes NAME | varchar(20) | latin1 | ...
        for (QString& line : expected) {
            QStringList parts = line.split(QStringLiteral(" | "));
            if (parts.at(0) == QLatin1String(c.column))
                parts[QLatin1String(c.what) == QLatin1String("IS_NULLABLE") ? 4 : 1] = QLatin1String(c.after);
            line = parts.join(QStringLiteral(" | "));
        }
        // Exactly one repair option is on per case, so any other change to the column fails the
        // comparison.
        setOptionBool(QStringLiteral("AutoChangeFieldNotNull"), QLatin1String(c.option) == QLatin1String("AutoChangeFieldNotNull"));
        setOptionBool(QStringLiteral("ExtendField"), QLatin1String(c.option) == QLatin1String("ExtendField"));
        TImportRun run;
        run.dropDestTable = false;
        EXPECT_TRUE(copyTable(*source, sourceTable, *dest, table, run)) << run.errorReport().toStdString();
        EXPECT_EQ(mysqlValue(*dest, QStringLiteral("select count(*) from %1").arg(table)), QStringLiteral("1"));
        EXPECT_EQ(definitions(), expected);
    }
    source->execSQL(QStringLiteral("drop table if exists \"%1\"").arg(sourceTable));
}

// BlankStrIsNull follows Oracle, which stores an empty VARCHAR2 as NULL but
// keeps an empty CLOB as it is.
TEST_F(ImporterTest, EmptyClobStaysEmptyWhereBlankIsNullTurnsEmptyCharactersIntoNull)
{
    const QString table = QStringLiteral("imp_blank");
    const QString sourceTable = QStringLiteral("IMP_BLANK_SRC");
    source->execSQL(QStringLiteral("drop table if exists \"%1\"").arg(sourceTable));
    source->execSQL(QStringLiteral("create table \"%1\" (\"ID\" numeric(9,0) primary key, \"C\" clob, "
                                   "\"V\" varchar2(10))").arg(sourceTable));
    source->execSQL(QStringLiteral("insert into \"%1\" values (1, '', '')").arg(sourceTable));
    for (const bool blankIsNull : {true, false}) {
        SCOPED_TRACE(blankIsNull ? "BlankStrIsNull" : "without BlankStrIsNull");
        createDest(table, QStringLiteral("ID int primary key, C longtext, V varchar(10)"));
        setOptionBool(QStringLiteral("BlankStrIsNull"), blankIsNull);
        TImportRun run;
        run.dropDestTable = false;
        EXPECT_TRUE(copyTable(*source, sourceTable, *dest, table, run)) << run.errorReport().toStdString();
        // With the option only V becomes NULL, giving |NULL; without it both stay empty, giving |.
        // The C part is empty either way.
        EXPECT_EQ(mysqlColumn(*dest, QStringLiteral("select concat_ws('|', coalesce(C, 'NULL'), coalesce(V, 'NULL')) "
                                                    "from %1").arg(table)),
                  QStringList{blankIsNull ? QStringLiteral("|NULL") : QStringLiteral("|")});
    }
    source->execSQL(QStringLiteral("drop table if exists \"%1\"").arg(sourceTable));
}

TEST(ExtendFieldLengths, NeededLengthCountsWideCharactersByTheDatabaseMeasure)
{
    // The second argument is what one wide character counts for. As the expectations show, codes
    // below 255 count once, e.g. ab中文字cd测试中文 is 4 narrow plus 7 wide times 3, which is 25; an
    // emoji is two UTF-16 units, so 2 times 3 is 6.
    EXPECT_EQ(neededTextLength(QStringLiteral("twelve chars"), 3), 12);
    EXPECT_EQ(neededTextLength(QStringLiteral("ab中文字cd测试中文"), 3), 4 + 7 * 3);
    // Code 254 still counts as one; an emoji's two UTF-16 units count twice.
    EXPECT_EQ(neededTextLength(QString(QChar(254)) + QChar(255), 2), 1 + 2);
    EXPECT_EQ(neededTextLength(QStringLiteral("😀"), 3), 6);
}

TEST_F(ImporterTest, RowThatStillFailsIsInTheErrorFilesWithStatementCodeAndRecord)
{
    const QString table = QStringLiteral("imp_failing");
    createDest(table, QStringLiteral("ID int primary key, NAME varchar(5), NOTE varchar(40)"));
    TImportRun run;
    EXPECT_FALSE(copyRepairRows(table, run));
    // NAME holds five characters and nothing is repaired: alpha, NULL and beta fit, and rows 3, 4
    // and 6 (12, 8 and 21 characters) are the three errors, in source order.
    EXPECT_EQ(run.rowsWritten, 3);
    ASSERT_EQ(run.errors->errorCount(), 3);
    // Too long, no widening asked for: refused before it is sent, as the server would cut it.
    EXPECT_EQ(run.errors->errorAt(0)->errorCode, -1);
    EXPECT_EQ(run.errors->errorAt(0)->message,
              QStringLiteral("The value of field \"NAME\" has 12 characters, its column holds 5: it would be stored cut"));
    // errorReport destroys run.errors, so the list checks must come before this call.
    const QString report = run.errorReport();
    EXPECT_TRUE(report.contains(QStringLiteral("Error 0001: Insert record error\n  Group: MIG_REPAIR\n"
                                               "  Database kind: MySQL\n  Error code: -1\n")))
        << report.toStdString();
    // The report shows the statement with its named parameters; the values appear under Record.
    EXPECT_TRUE(report.contains(QStringLiteral("  Statement:\n    insert into `imp_failing` (`ID`,`NAME`,`NOTE`) "
                                               "values  (:p0,:p1,:p2)\n")));
    EXPECT_TRUE(report.contains(QStringLiteral("  Record:\n    ID=3\n    NAME=twelve chars\n    NOTE=too long for five\n")));
    EXPECT_TRUE(report.contains(QStringLiteral("NAME=中文字符测试中文")));
}

TEST_F(ImporterTest, ValueThatDoesNotConvertIsRecordedAsParameterError)
{
    const QString table = QStringLiteral("imp_convert");
    createDest(table, QStringLiteral("ID int primary key, NAME int, NOTE varchar(40)"));
    TImportRun run;
    EXPECT_FALSE(copyRepairRows(table, run));
    // Only the NULL name converts; every text into the INT column fails before executing.
    EXPECT_EQ(names(table), QStringList({"NULL"}));
    // Five errors, one for each non-NULL name, since none of that text converts to INT.
    ASSERT_EQ(run.errors->errorCount(), 5);
    const TErrInfo& e = *run.errors->errorAt(0);
    EXPECT_EQ(e.errorType, 6);
    EXPECT_EQ(e.dbKind, 10000);
    EXPECT_EQ(e.errorCode, 1 * 100 + 2); // rftString into rftInteger
    EXPECT_TRUE(e.message.startsWith(QStringLiteral("Field \"NAME\" migrate fail,from data type \"String\" to "
                                                    "data type \"Integer\". Error: ")))
        << e.message.toStdString();
    EXPECT_TRUE(e.message.contains(QStringLiteral("alpha")));
    // The error carries the importer's insert statement even though nothing was executed.
    EXPECT_EQ(e.statement, run.importer->insertStatement());
}

TEST_F(ImporterTest, TransactionsOf300RowsAndAQueryFor301)
{
    const QString table = QStringLiteral("imp_batches");
    created << table;
    dropMySqlTable(*dest, table);
    globalOptions().setValue(QStringLiteral("ExportTableRecordCount"), QStringLiteral("603"));
    // A second connection sees only committed rows, so its count shows when each transaction
    // commits.
    std::unique_ptr<TDBConnection> observer = openMySql();
    const auto visible = [&] { return mysqlValue(*observer, QStringLiteral("select count(*) from imp_batches")).toInt(); };

    struct Seen {
        int inTransaction, onQuery, visibleRows;
        bool hasQuery;
    };
    std::map<int, Seen> seen;
    TImportRun run;
    // State is recorded only at rows around the boundaries: 299 to 302 for the first commit and
    // the change of query, 450 in the middle of the second transaction, 600 to 602 for the second
    // commit and the tail; the observer is asked only at four of them.
    run.afterRow = [&](int row, TDBImportTable& importer) {
        if (row == 1 || row == 299 || row == 300 || row == 301 || row == 302 || row == 450 || row == 600
            || row == 601 || row == 602)
            seen[row] = {importer.rowsInTransaction(), importer.rowsOnQuery(),
                         row == 299 || row == 300 || row == 450 || row == 600 ? visible() : -1,
                         importer.currentQuery() != nullptr};
    };
    ASSERT_TRUE(copyTable(*source, QStringLiteral("STREAM_ROWS"), *dest, table, run)) << run.errorReport().toStdString();
    EXPECT_EQ(run.rowsWritten, 603);
    EXPECT_EQ(seen[1].inTransaction, 1);
    // Row 299 is written but not committed, so the observer still sees 0.
    EXPECT_EQ(seen[299].visibleRows, 0);
    EXPECT_EQ(seen[300].inTransaction, 0); // the 300th row commits
    EXPECT_EQ(seen[300].visibleRows, 300);
    EXPECT_EQ(seen[301].inTransaction, 1);
    EXPECT_EQ(seen[300].onQuery, 300);
    EXPECT_TRUE(seen[300].hasQuery);
    // A query serves 301 rows: 300 rows are on it after row 300, it is retired with a count of 0
    // after row 301, and a new one has 1 after row 302.
    EXPECT_EQ(seen[301].onQuery, 0); // the 301st row was the query's last
    EXPECT_FALSE(seen[301].hasQuery);
    EXPECT_EQ(seen[302].onQuery, 1);
    // Row 450 is in the middle of the second transaction, so only the first 300 are visible.
    EXPECT_EQ(seen[450].visibleRows, 300);
    EXPECT_EQ(seen[600].visibleRows, 600);
    EXPECT_EQ(seen[602].onQuery, 0);
    EXPECT_EQ(visible(), 603); // finish commits the rest
}

TEST_F(ImporterTest, DropClearAndTimeSuffixDecideWhatHappensToAnExistingTable)
{
    struct Case {
        const char* name;
        bool drop, clear, timeSuffix;
        bool suffixTaken;     // a table already has the run's time-suffixed name
        bool created;
        const char* oldTable; // rows of imp_options afterwards
        bool extraColumn;     // the old definition survives
        int rowsBefore;       // the rows the importer found and kept
    };
    const Case cases[] = {
        {"drop wins over clear", true, true, false, false, true, "1,2,3,4,5,6", false, 0},
        {"clear", false, true, false, false, false, "1,2,3,4,5,6", true, 0},
        {"neither", false, false, false, false, false, "1,2,3,4,5,6,999", true, 1},
        {"time suffix", true, true, true, false, true, "999", true, 0},
        {"time suffix of an earlier run in this minute", false, false, true, true, true, "999", true, 0},
    };
    const QString table = QStringLiteral("imp_options");
    // Only in the case with neither drop nor clear does the old row 999 stay, so only there does
    // the importer warn that one row was held.
    const QString rowsWarning = QStringLiteral("Table \"imp_options\" already held 1 rows before this run");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        createDest(table, QStringLiteral("ID int primary key, NAME varchar(40), NOTE varchar(40), EXTRA int"));
        dest->execSQL(QStringLiteral("insert into imp_options (ID, NAME) values (999, 'old')"));
        // dbOption is process-wide, so the suffix is computed for each case and reset to none at
        // the end of the case, so the next case and test start without one.
        dbOption().timeSuffix = c.timeSuffix;
        dbOption().computeSuffix();
        // taken is the name this run would get; creating it first forces the importer onto the _2
        // name checked below.
        const QString taken = table + dbOption().suffixText;
        if (c.suffixTaken) {
            createDest(taken, QStringLiteral("ID int primary key, NAME varchar(40)"));
            dest->execSQL(QStringLiteral("insert into `%1` (ID, NAME) values (998, 'earlier run')").arg(taken));
        }
        TImportRun run;
        run.dropDestTable = c.drop;
        run.clearDestTable = c.clear;
        appLog().clearLog();
        EXPECT_TRUE(copyTable(*source, QStringLiteral("MIG_REPAIR"), *dest, table, run))
            << run.errorReport().toStdString();
        EXPECT_EQ(run.tableCreated, c.created);
        EXPECT_EQ(run.importer->rowsHeldBefore(), c.rowsBefore);
        EXPECT_EQ(warningsContaining(rowsWarning).size(), c.rowsBefore > 0 ? 1u : 0u);
        EXPECT_EQ(mysqlColumn(*dest, QStringLiteral("select ID from imp_options order by ID")).join(u','),
                  QLatin1String(c.oldTable));
        EXPECT_EQ(columnInfo(table, QStringLiteral("EXTRA"), "COLUMN_TYPE").isEmpty(), !c.extraColumn);
        if (c.timeSuffix) {
            const QString suffixed = table + dbOption().suffixText;
            created << suffixed;
            // The suffix is an underscore and twelve digits, with _2 added when the first name was
            // taken.
            EXPECT_TRUE(QRegularExpression(c.suffixTaken ? QStringLiteral("^imp_options_[0-9]{12}_2$")
                                                         : QStringLiteral("^imp_options_[0-9]{12}$"))
                            .match(suffixed)
                            .hasMatch())
                << suffixed.toStdString();
            EXPECT_EQ(mysqlColumn(*dest, QStringLiteral("select ID from `%1` order by ID").arg(suffixed)).join(u','),
                      QStringLiteral("1,2,3,4,5,6"));
            // Only 40 characters are compared: with twelve digits, insert into `imp_options_…` (
            // is exactly 40, and with _2 the cut falls right after the closing backquote.
            EXPECT_EQ(run.importer->insertStatement().left(40),
                      QStringLiteral("insert into `%1` (").arg(suffixed).left(40));
            if (c.suffixTaken) { // the earlier run's table is not touched
                EXPECT_EQ(mysqlColumn(*dest, QStringLiteral("select ID from `%1`").arg(taken)),
                          QStringList{QStringLiteral("998")});
            }
        }
        dbOption().timeSuffix = false;
        dbOption().computeSuffix();
    }
}

TEST_F(ImporterTest, UpdateAndKeyModesNeedAPrimaryKey)
{
    const QString table = QStringLiteral("imp_modes");
    createDest(table, QStringLiteral("ID int primary key, NAME varchar(40), NOTE varchar(40)"));
    dest->execSQL(QStringLiteral("insert into imp_modes values (1, 'one', null), (3, 'three', null), (9, 'nine', 'kept')"));

    // Without an index list there is no key: the first row raises, and the reading records it.
    for (const TWriteMode mode : {TWriteMode::UpdateByKey, TWriteMode::CheckKey}) {
        TImportRun run;
        run.withIndexes = false;
        run.mode = mode;
        EXPECT_FALSE(copyRepairRows(table, run));
        // The failure arises inside writeRecord, so neither count goes up, and readTable records
        // it instead of throwing into copyTable.
        EXPECT_EQ(run.rowsWritten + run.rowsFailed, 0);
        ASSERT_EQ(run.errors->errorCount(), 1);
        EXPECT_EQ(run.errors->errorAt(0)->message, QStringLiteral("primary key not set! Table name=imp_modes"));
    }

    // With indexes, the primary key ID is passed on, so the update statement keys on ID.
    TImportRun check;
    check.mode = TWriteMode::CheckKey;
    EXPECT_TRUE(copyRepairRows(table, check));
    EXPECT_EQ(check.importer->updateStatement(),
              QStringLiteral("update `imp_modes` set `ID`=:p0,`NAME`=:p1,`NOTE`=:p2 where `ID`=:k0"));
    EXPECT_EQ(names(table), QStringList({"one", "three", "nine"})); // mode 2 writes nothing

    TImportRun update;
    update.mode = TWriteMode::UpdateByKey;
    // Update by key changes only rows whose ID exists: rows 1 and 3 take the source values, row 9
    // is untouched, and source rows 2, 4, 5 and 6 find no target, so nothing is inserted.
    EXPECT_TRUE(copyRepairRows(table, update));
    EXPECT_EQ(mysqlColumn(*dest, QStringLiteral("select concat(ID, ':', coalesce(NAME, 'NULL'), ':', "
                                                "coalesce(NOTE, 'NULL')) from imp_modes order by ID")),
              QStringList({"1:alpha:fits", "3:twelve chars:too long for five", "9:nine:kept"}));
}

namespace {
// An empty column name gives a field whose source name is GONE and whose destination name is
// empty, the form an unmapped source column takes.
std::unique_ptr<IIndexMetadata> makeIndex(const QString& name, bool unique, const QStringList& columns)
{
    auto index = std::make_unique<TIndexMetadata>();
    index->name = name;
    index->isUnique = unique;
    for (const QString& column : columns) {
        IIndexField* field = index->addField();
        field->sourceName = column.isEmpty() ? QStringLiteral("GONE") : column;
        field->destName = column; // empty: the source column is not mapped
    }
    return index;
}
} // namespace

TEST_F(ImporterTest, IndexesSkipDuplicatesReportUnmappedAndAvoidTakenNames)
{
    const QString table = QStringLiteral("imp_indexes");
    // The table already has an index named IX_C, on B, so the IX_C to be created must get another
    // name.
    createDest(table, QStringLiteral("A int, B int, C int, index IX_C (B)"));
    TIndexMetadataList indexes;
    indexes.add(makeIndex(QStringLiteral("U1"), true, {"A", "B"}));
    indexes.add(makeIndex(QStringLiteral("U2"), true, {"A", "B"}));
    indexes.add(makeIndex(QStringLiteral("U3"), true, {"A", "B"}));
    indexes.add(makeIndex(QStringLiteral("IX_C"), false, {"C"}));
    indexes.add(makeIndex(QStringLiteral("IX_GONE"), false, {"A", ""}));
    TShownLines shown;
    TImportRun run;
    // The table name is passed as both the source and the destination name.
    createIndexes(*dest, table, table, indexes, run.errors.get());

    // Invalid and skipped indexes are only shown; none of them is recorded as an error.
    EXPECT_EQ(run.errors->errorCount(), 0);
    EXPECT_EQ(mysqlColumn(*dest, QStringLiteral("select concat(INDEX_NAME, ' ', NON_UNIQUE, ' ', COLUMN_NAME) from "
                                                "information_schema.STATISTICS where TABLE_SCHEMA='%1' and "
                                                "TABLE_NAME='imp_indexes' order by INDEX_NAME, SEQ_IN_INDEX")
                                     .arg(testEnv("QUENLOR_MYSQL_DATABASE"))),
              QStringList({"IX_C 1 B", "IX_C1 1 C", "U3 0 A", "U3 0 B"}));
    EXPECT_EQ(shown.lines, QStringList({
        "The index \"U1\" is invalid, table name=imp_indexes index field= [A ASC,B ASC]",
        "The index \"U2\" is invalid, table name=imp_indexes index field= [A ASC,B ASC]",
        "Start create indexes of table \"imp_indexes\"",
        "Index created, source index name=\"U3\",dest index name=\"U3\"",
        "Index created, source index name=\"IX_C\",dest index name=\"IX_C1\"",
        "The index \"IX_GONE\" is invalid, table name=imp_indexes index field= [A ASC,GONE ASC]",
    }));
}

TEST_F(ImporterTest, OracleIndexNamesComeFromTableAndColumnCutTo30)
{
    // The stand-in plays the Oracle destination; index names are unique per schema there.
    const QString table = QStringLiteral("IMP_ORACLE_INDEX_NAMES_TABLE"); // 28 characters
    source->execSQL(QStringLiteral("drop table if exists \"%1\"").arg(table));
    // Both column names are 13 characters, so the table name, an underscore and a column name pass
    // 30 and are cut: the first index gets the first 30 characters,
    // IMP_ORACLE_INDEX_NAMES_TABLE_C, and the second, whose cut name would be the same, ends in 1
    // instead.
    source->execSQL(QStringLiteral("create table \"%1\" (\"CUSTOMER_ID_A\" numeric, \"CUSTOMER_ID_B\" numeric)").arg(table));
    TIndexMetadataList indexes;
    indexes.add(makeIndex(QStringLiteral("IX_A"), false, {"CUSTOMER_ID_A"}));
    indexes.add(makeIndex(QStringLiteral("IX_B"), true, {"CUSTOMER_ID_B"}));
    TShownLines shown;
    TImportRun run;
    createIndexes(*source, table, table, indexes, run.errors.get());
    EXPECT_EQ(run.errors->errorCount(), 0) << run.errorReport().toStdString();
    EXPECT_EQ(shown.lines.filter(QStringLiteral("Index created")),
              QStringList({"Index created, source index name=\"IX_A\",dest index name=\"IMP_ORACLE_INDEX_NAMES_TABLE_C\"",
                           "Index created, source index name=\"IX_B\",dest index name=\"IMP_ORACLE_INDEX_NAMES_TABLE_1\""}));
    // Counting in all_indexes shows that both indexes exist on the server, not just in the shown
    // lines.
    EXPECT_EQ(source->getSQLValue(QStringLiteral("select count(*) from all_indexes where table_name = '%1'").arg(table)),
              QStringLiteral("2"));
    source->execSQL(QStringLiteral("drop table \"%1\"").arg(table));
}

TEST_F(ImporterTest, MapLineOfAMissingSourceColumnRefusesToCreateTheTable)
{
    const QString table = QStringLiteral("imp_unmapped");
    created << table;
    dropMySqlTable(*dest, table);
    TImportRun run;
    // NAME maps to a column the source lacks; the map is not empty, so copyTable keeps it as
    // given.
    run.fieldMap.setLines({QStringLiteral("ID=ID"), QStringLiteral("NAME=NO_SUCH_COLUMN")});
    EXPECT_FALSE(copyTable(*source, QStringLiteral("MIG_REPAIR"), *dest, table, run));
    // prepare refuses before any table is made, so no row reaches writeRecord and the table does
    // not exist afterwards.
    EXPECT_FALSE(run.prepared);
    EXPECT_EQ(run.rowsWritten + run.rowsFailed, 0);
    ASSERT_EQ(run.errors->errorCount(), 1);
    EXPECT_EQ(run.errors->errorAt(0)->errorType, 4);
    EXPECT_EQ(run.errors->errorAt(0)->message,
              QStringLiteral("Source field \"NO_SUCH_COLUMN\" of table \"imp_unmapped\" not found"));
    EXPECT_FALSE(dest->tableExists(table));
}
