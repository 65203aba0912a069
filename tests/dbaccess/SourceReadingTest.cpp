// Reading source tables and custom statements from the Oracle stand-in: the
// table-start call, the row loop with its limit and the stop flag, failures.

#include "DbaccessTestSupport.h"

#include "dbaccess/DBConnection.h"
#include "foundation/DbKind.h"
#include "records/DatasetFieldDef.h"
#include "records/FieldMetadata.h"
#include "records/IndexMetadata.h"
#include "records/ReadDataField.h"
#include "shell/CacheCurrentShowProcess.h"
#include "shell/CopyContext.h"
#include "shell/DBOption.h"
#include "shell/GlobalOptions.h"
#include "shell/StopFlag.h"

#include <optional>

namespace {

// What the callbacks saw.
struct Seen {
    // begins counts table-start callbacks; rows counts record callbacks.
    int begins = 0;
    int rows = 0;
    int sourceKind = 0;
    // Set by the last table start; the -1 values stay when no table start happened.
    int defCount = -1;
    int fieldCount = -1;
    int indexCount = -1; // -1: no index list
    // What the table-start callback returns; false declines the table.
    bool accept = true;
    std::optional<int> failRow;  // the record callback reports failure on this row (1-based)
    std::optional<int> stopAtRow; // the stop flag is set while this row is handled

    // The callback captures this, so the Seen must outlive the read. Per
    // TableStartGetsTheMetadata, defs holds the selected columns and fields holds every column of
    // the table.
    TBeginTableCallback begin()
    {
        return [this](int kind, TDatasetFieldDefList& defs, TFieldMetadataList& fields, TIndexMetadataList* indexes,
                      TErrInfoList*) {
            ++begins;
            sourceKind = kind;
            defCount = defs.defCount();
            fieldCount = fields.getCount();
            // A null index list, as custom statements pass, is recorded as -1.
            indexCount = indexes ? indexes->count() : -1;
            return accept;
        };
    }
    TRecordCallback record()
    {
        // A false return marks the row as failed, but reading goes on (see
        // FailingRowsAndTheStopFlag).
        return [this](IReadDataRecord& r, TErrInfoList*) {
            ++rows;
            EXPECT_GT(r.fieldCount(), 0);
            // The stop is requested while this row is handled; the read finishes the row and ends,
            // so rows equals stopAtRow.
            if (stopAtRow && rows == *stopAtRow)
                requestStop();
            return !(failRow && rows == *failRow);
        };
    }
};

// Converts the test's QStringList into the TStringList that readTable takes.
TStringList names(const QStringList& list) { return TStringList(list); }

class SourceReading : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetRunState();
        // The stand-in keeps Oracle's upper-case names only when they are quoted.
        dbOption().quoteNames = true;
        // -7 is a marker no read produces, so a test can see whether the read set stepUnits.
        currentShowProcess().stepPercent = 0;
        currentShowProcess().stepUnits = -7;
        // Without Oracle no connection is opened; each test calls REQUIRE_ORACLE before it uses
        // conn.
        if (oracleMissing())
            return;
        conn = openOracle();
    }
    void TearDown() override
    {
        // Options, the stop flag, naming options and progress counters are process-wide, so they
        // are reset to keep one test's settings out of the next.
        globalOptions().clear();
        clearStopForTests();
        dbOption() = TDBOption();
        currentShowProcess().stepPercent = 0;
        currentShowProcess().stepUnits = 0;
    }
    bool read(Seen& seen, const QString& table, const QStringList& fields, bool structureOnly = false,
              TErrInfoList* errors = nullptr)
    {
        conn->setCopyContext(TCopyContext::ofProcess()); // the options as a run begun now resolves them
        // Fresh callbacks bound to seen are made for each read.
        return conn->readTable(table, names(fields), seen.begin(), seen.record(), structureOnly, errors);
    }

    std::unique_ptr<TDBConnection> conn;
};

// DEPT_EMP has four columns and three of them are selected, which is why defCount and fieldCount
// differ.
const QStringList kStreamFields{QStringLiteral("ID"), QStringLiteral("CODE")};
const QStringList kDeptFields{QStringLiteral("DEPT_NO"), QStringLiteral("EMP_NO"), QStringLiteral("NOTE")};

TEST_F(SourceReading, RowLimitOfTheGlobalOption)
{
    REQUIRE_ORACLE();
    const struct {
        const char* limit; // nullptr: the built-in default
        const char* table;
        int rows;
    } cases[] = {{"10", "STREAM_ROWS", 10}, {"0", "STREAM_ROWS", 1}, {"-1", "DEPT_EMP", 3}, {nullptr, "DEPT_EMP", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit ? c.limit : "default");
        // Cleared on each pass so that an earlier limit does not carry into the default case.
        globalOptions().clear();
        if (c.limit)
            globalOptions().setValue(QStringLiteral("ExportTableRecordCount"), QLatin1String(c.limit));
        Seen seen;
        const QStringList& fields = QLatin1String(c.table) == QLatin1String("DEPT_EMP") ? kDeptFields : kStreamFields;
        EXPECT_TRUE(read(seen, QLatin1String(c.table), fields));
        EXPECT_EQ(seen.begins, 1);
        EXPECT_EQ(seen.rows, c.rows);
    }
}

TEST_F(SourceReading, TableStartGetsTheMetadata)
{
    REQUIRE_ORACLE();
    currentShowProcess().stepPercent = 50; // few tables: the rows are counted
    Seen seen;
    EXPECT_TRUE(read(seen, QStringLiteral("DEPT_EMP"), kDeptFields, true));
    EXPECT_EQ(seen.begins, 1);
    EXPECT_EQ(seen.rows, 0); // structure only
    EXPECT_EQ(seen.sourceKind, dbkind::Oracle);
    EXPECT_EQ(seen.defCount, 3);   // the selected columns
    EXPECT_EQ(seen.fieldCount, 4); // every column of the table
    EXPECT_EQ(seen.indexCount, 3);
    // With stepPercent 50, stepUnits takes DEPT_EMP's row count, 3, although structureOnly passes
    // no rows to the callback.
    EXPECT_EQ(currentShowProcess().stepUnits, 3);

    // At 19 percent and with the table declined, stepUnits keeps SetUp's -7 marker.
    currentShowProcess().stepPercent = 19;
    currentShowProcess().stepUnits = -7;
    Seen declined;
    declined.accept = false;
    // Declining at table start makes readTable return false before any row is read.
    EXPECT_FALSE(read(declined, QStringLiteral("DEPT_EMP"), kDeptFields));
    EXPECT_EQ(declined.rows, 0);
    EXPECT_EQ(currentShowProcess().stepUnits, -7); // not counted
}

TEST_F(SourceReading, NamingOptionsQuoteEverySelectedColumn)
{
    REQUIRE_ORACLE();
    // Added on top of quoteNames from SetUp. The lower-case table and column names must still find
    // DEPT_EMP with no errors and all three rows.
    dbOption().upperCaseNames = true;
    Seen seen;
    TestErrorList errors;
    EXPECT_TRUE(read(seen, QStringLiteral("dept_emp"), {QStringLiteral("dept_no"), QStringLiteral("note")}, false,
                     &errors.list));
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(seen.rows, 3);
}

TEST_F(SourceReading, FailingRowsAndTheStopFlag)
{
    REQUIRE_ORACLE();
    Seen failing;
    // A failing row makes the read return false, yet all three rows still reach the callback.
    failing.failRow = 2;
    EXPECT_FALSE(read(failing, QStringLiteral("DEPT_EMP"), kDeptFields));
    EXPECT_EQ(failing.rows, 3); // the rows go on

    Seen stopped;
    // STREAM_ROWS has at least ten rows, per the limit test, so row 5 falls in the middle.
    stopped.stopAtRow = 5;
    EXPECT_FALSE(read(stopped, QStringLiteral("STREAM_ROWS"), kStreamFields));
    EXPECT_EQ(stopped.rows, 5); // ends after the current row
}

TEST_F(SourceReading, UnreadableSourcesAreRecordedAsMetadataOrReadErrors)
{
    REQUIRE_ORACLE();
    TestErrorList errors;
    Seen seen;
    EXPECT_FALSE(read(seen, QStringLiteral("NO_SUCH_TABLE"), {QStringLiteral("ID")}, false, &errors.list));
    TStringList map;
    EXPECT_FALSE(conn->readCustomSQL(QStringLiteral("SQL@bad"), QString(), QStringLiteral("select nonsense from"), map,
                                     seen.begin(), seen.record(), &errors.list));
    // Neither failure reaches the table-start callback.
    EXPECT_EQ(seen.begins, 0);
    ASSERT_EQ(errors.count(), 2);
    // A table the dictionary does not have is a metadata error, and no select is tried.
    EXPECT_EQ(errors.at(0).errorType, 3);
    EXPECT_EQ(errors.at(0).statement, QString());
    EXPECT_EQ(errors.at(0).dbKind, dbkind::Oracle);
    // The broken statement is recorded as error type 2 together with its text.
    EXPECT_EQ(errors.at(1).errorType, 2);
    EXPECT_EQ(errors.at(1).statement, QStringLiteral("select nonsense from"));

    // An empty table-start callback makes readTable return false even for a readable table.
    EXPECT_FALSE(conn->readTable(QStringLiteral("DEPT_EMP"), names(kDeptFields), {}, seen.record(), false, nullptr));
}

TEST_F(SourceReading, CustomStatementMapsEveryColumnToItself)
{
    REQUIRE_ORACLE();
    currentShowProcess().stepPercent = 50;
    // Starts with OLD=OLD. After the read it holds one identity entry per selected column in
    // select order, and OLD is gone.
    TStringList map({QStringLiteral("OLD=OLD")});
    TFieldMetadataList* seenFields = nullptr;
    int rows = 0;
    const bool ok = conn->readCustomSQL(
        QStringLiteral("SQL@first"), QStringLiteral("dest"),
        QStringLiteral("select \"ID\", \"CODE\", \"AMOUNT\" from \"STREAM_ROWS\" where \"ID\" <= 3"), map,
        [&](int, TDatasetFieldDefList&, TFieldMetadataList& fields, TIndexMetadataList* indexes, TErrInfoList*) {
            seenFields = &fields;
            // A custom statement has no index list.
            EXPECT_EQ(indexes, nullptr);
            return true;
        },
        [&](IReadDataRecord&, TErrInfoList*) { return ++rows > 0; }, nullptr);
    EXPECT_TRUE(ok);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(map.lines(), QStringList({QStringLiteral("ID=ID"), QStringLiteral("CODE=CODE"),
                                        QStringLiteral("AMOUNT=AMOUNT")}));
    // Ends at 0: neither SetUp's -7 marker nor a row count, though stepPercent is 50.
    EXPECT_EQ(currentShowProcess().stepUnits, 0);
    ASSERT_TRUE(seenFields); // held by the connection until it opens or closes again
    // CODE has length 20 and no precision, and AMOUNT is NUMBER(12,2) with no length; -1 marks an
    // absent value.
    const TFieldMetadata& code = *seenFields->findByName(QStringLiteral("CODE"));
    EXPECT_EQ(code.getLength(), 20);
    EXPECT_EQ(code.getPrecision(), -1);
    const TFieldMetadata& amount = *seenFields->findByName(QStringLiteral("AMOUNT"));
    EXPECT_EQ(amount.getTypeName(), QStringLiteral("NUMBER"));
    EXPECT_EQ(amount.getPrecision(), 12);
    EXPECT_EQ(amount.getScale(), 2);
    EXPECT_EQ(amount.getLength(), -1);
}

// MariaDB reports a cast decimal with precision 12 and scale 2, and the record callback checks
// that the value reads back as text with every digit.
TEST(SourceReadingMySql, CustomDecimalKeepsItsDigits)
{
    REQUIRE_MYSQL();
    resetRunState();
    auto conn = openMySql(false);
    TStringList map;
    int precision = 0, scale = 0;
    EXPECT_TRUE(conn->readCustomSQL(
        QStringLiteral("SQL@dec"), QString(), QStringLiteral("select cast(1234567890.12 as decimal(12,2)) as D"), map,
        [&](int, TDatasetFieldDefList&, TFieldMetadataList& fields, TIndexMetadataList*, TErrInfoList*) {
            precision = fields.getItem(0)->getPrecision();
            scale = fields.getItem(0)->getScale();
            return true;
        },
        [](IReadDataRecord& r, TErrInfoList*) { return r.fieldAt(0)->asString() == QStringLiteral("1234567890.12"); },
        nullptr));
    EXPECT_EQ(precision, 12);
    EXPECT_EQ(scale, 2);
}

} // namespace
