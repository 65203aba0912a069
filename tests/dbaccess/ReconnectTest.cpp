// A destination link that is lost in the middle of a transaction: the rows of
// that transaction are written again after reconnecting, and a link that
// cannot be restored is recorded once, with only committed rows counted.

#include "DbaccessTestSupport.h"
#include "ImportRunner.h"
#include "LossyProvider.h"

#include "dbaccess/DBConnection.h"
#include "dbaccess/DBImportTable.h"
#include "foundation/LogUtils.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbProviderRegistry.h"
#include "platform/db/MySqlProvider.h"
#include "records/ErrInfo.h"
#include "records/ErrInfoList.h"
#include "shell/GlobalOptions.h"

namespace {

class ReconnectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_MYSQL();
        REQUIRE_ORACLE();
        // A table of its own: the tests of this file run in parallel.
        table = QStringLiteral("imp_rc_")
            + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).left(20).toLower();
        startImporterTest();
        globalOptions().setValue(QStringLiteral("ExportTableRecordCount"), QStringLiteral("603"));
        source = openOracle();
        dest = openMySql();
        observer = openMySql();
        dropMySqlTable(*dest, table);
        appLog().clearLog();
    }
    void TearDown() override
    {
        if (observer)
            dropMySqlTable(*observer, table);
    }
    int visible() { return mysqlValue(*observer, QStringLiteral("select count(*) from ") + table).toInt(); }
    bool logHas(const QString& text) const
    {
        for (const QString& line : appLog().lines().lines())
            if (line.contains(text))
                return true;
        return false;
    }
    // Cuts the importer's link after `row`, 150 rows into the second transaction.
    void cutLinkAfter(int row, TImportRun& run, bool refuseReconnect)
    {
        const QString id = mysqlValue(*dest, QStringLiteral("select connection_id()"));
        run.afterRow = [this, id, row, refuseReconnect](int n, TDBImportTable& importer) {
            if (n != row)
                return;
            EXPECT_EQ(importer.pendingRows(), 150);
            if (refuseReconnect)
                dest->packConnection().setPort(1);
            observer->execSQL(QStringLiteral("kill ") + id);
        };
    }

    QString table;
    std::unique_ptr<TDBConnection> source;
    std::unique_ptr<TDBConnection> dest;
    std::unique_ptr<TDBConnection> observer;
};

TEST_F(ReconnectTest, LostTransactionIsWrittenAgainAfterReconnecting)
{
    TImportRun run;
    cutLinkAfter(450, run, false);
    EXPECT_TRUE(copyTable(*source, QStringLiteral("STREAM_ROWS"), *dest, table, run)) << run.errorReport().toStdString();
    EXPECT_EQ(run.rowsWritten, 603);
    EXPECT_EQ(run.importer->committedRows(), 603);
    EXPECT_FALSE(run.importer->connectionLost());
    EXPECT_EQ(run.errors->errorCount(), 0);
    EXPECT_EQ(visible(), 603);
    EXPECT_EQ(mysqlValue(*observer, QStringLiteral("select count(distinct ID) from ") + table).toInt(), 603);
    // The loss shows when the transaction's batch is written, at its 300th row.
    EXPECT_TRUE(logHas(QStringLiteral("300 rows of the open transaction are not committed; reconnecting")));
    EXPECT_TRUE(logHas(QStringLiteral("Reconnected to the destination (try 1 of 5); writing 300 rows again")));
}

TEST_F(ReconnectTest, LinkThatCannotBeRestoredIsRecordedOnceAndCountsOnlyCommittedRows)
{
    TImportRun run;
    cutLinkAfter(450, run, true);
    EXPECT_FALSE(copyTable(*source, QStringLiteral("STREAM_ROWS"), *dest, table, run));
    EXPECT_TRUE(run.importer->connectionLost());
    EXPECT_EQ(run.importer->committedRows(), 300);
    EXPECT_EQ(visible(), 300);
    // One error for the table, not one per remaining row.
    ASSERT_EQ(run.errors->errorCount(), 1) << run.errorReport().toStdString();
    EXPECT_TRUE(run.errors->errorAt(0)->message.contains(
        QStringLiteral("could not be restored while writing table \"%1\": 300 rows committed").arg(table)));
    EXPECT_TRUE(logHas(QStringLiteral("Reconnecting to the destination failed (try 5 of 5)")));
}

// A commit whose reply is lost may have landed: the table's count tells, so
// its rows are never stored twice, nor lost; another writer meanwhile makes it
// undecidable, which is recorded once and stops the table.
TEST_F(ReconnectTest, ACommitWhoseReplyIsLostIsCheckedBeforeItsRowsAreWrittenAgain)
{
    struct TCase {
        const char* name;
        bool committed;
        bool otherWriter;
        int rows;      // in the destination at the end
        int committedRows;
        int errors;
        const char* logged;
    };
    const TCase cases[] = {
        {"the commit landed", true, false, 603, 603, 0, "the lost commit had reached it"},
        {"the commit did not land", false, false, 603, 603, 0, "writing 300 rows again"},
        {"another writer meanwhile", true, true, 601, 300, 1, "are not committed; reconnecting"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        dropMySqlTable(*observer, table);
        appLog().clearLog();
        TCommitFault fault;
        fault.at = 2; // rows 301 to 600
        fault.committed = c.committed;
        if (c.otherWriter)
            fault.meanwhile = [this] {
                observer->execSQL(QStringLiteral("insert into ") + table + QStringLiteral(" (ID) values (99999999)"));
            };
        DbProviderRegistry::instance().registerProvider(std::make_unique<TLossyProvider>(fault));
        dest = openMySql();
        TImportRun run;
        const bool copied = copyTable(*source, QStringLiteral("STREAM_ROWS"), *dest, table, run);
        DbProviderRegistry::instance().registerProvider(std::make_unique<MySqlProvider>());
        EXPECT_EQ(copied, c.errors == 0) << run.errorReport().toStdString();
        EXPECT_EQ(visible(), c.rows);
        EXPECT_EQ(mysqlValue(*observer, QStringLiteral("select count(distinct ID) from ") + table).toInt(), c.rows);
        EXPECT_EQ(run.importer->committedRows(), c.committedRows);
        ASSERT_EQ(run.errors->errorCount(), c.errors) << run.errorReport().toStdString();
        if (c.errors) {
            EXPECT_TRUE(run.errors->errorAt(0)->message.contains(QStringLiteral("cannot be told")))
                << run.errorReport().toStdString();
        }
        EXPECT_TRUE(logHas(QString::fromLatin1(c.logged)));
    }
}

// Each kind of failure reaches the place that handles it: a link lost on a
// batch is restored and the batch written again; a commit whose reply is lost
// is checked by counting; a refused row is recorded with the server's code and
// message and the table goes on.
TEST_F(ReconnectTest, EachKindOfFailureReachesItsHandler)
{
    struct TCase {
        const char* name;
        int lostBatch;
        int commitLost;
        const char* refused;
        int rows;
        int errors;
        const char* logged;
    };
    const TCase cases[] = {
        {"link lost on a batch", 2, 0, nullptr, 603, 0, "Reconnected to the destination (try 1 of 5); writing 300 rows again"},
        {"reply of a commit lost", 0, 1, nullptr, 603, 0, "the lost commit had reached it"},
        {"row refused", 0, 0, "C00000077", 602, 1, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        dropMySqlTable(*observer, table);
        appLog().clearLog();
        TCommitFault fault;
        fault.at = c.commitLost;
        fault.lostBatch = c.lostBatch;
        fault.refusedValue = c.refused ? QString::fromLatin1(c.refused) : QString();
        DbProviderRegistry::instance().registerProvider(std::make_unique<TLossyProvider>(fault));
        dest = openMySql();
        TImportRun run;
        copyTable(*source, QStringLiteral("STREAM_ROWS"), *dest, table, run);
        DbProviderRegistry::instance().registerProvider(std::make_unique<MySqlProvider>());
        EXPECT_EQ(visible(), c.rows);
        EXPECT_EQ(mysqlValue(*observer, QStringLiteral("select count(distinct ID) from ") + table).toInt(), c.rows);
        EXPECT_EQ(run.importer->committedRows(), c.rows);
        EXPECT_FALSE(run.importer->connectionLost());
        ASSERT_EQ(run.errors->errorCount(), c.errors) << run.errorReport().toStdString();
        if (c.refused) {
            EXPECT_EQ(run.errors->errorAt(0)->errorCode, 1366);
            EXPECT_EQ(run.errors->errorAt(0)->message, QStringLiteral("Refused by the server"));
            EXPECT_EQ(mysqlValue(*observer, QStringLiteral("select count(*) from ") + table
                                                + QStringLiteral(" where CODE = '") + QString::fromLatin1(c.refused)
                                                + u'\'').toInt(),
                      0);
        }
        if (c.logged)
            EXPECT_TRUE(logHas(QString::fromLatin1(c.logged)));
        else
            EXPECT_FALSE(logHas(QStringLiteral("reconnecting")));
    }
}

// A record written by the commit hook in the copy's own transaction says what
// the destination holds, whatever happened to the link: lost mid-batch and
// restored, lost for good, or lost during a commit that landed, did not land,
// or cannot be told.
TEST_F(ReconnectTest, TheCommitHookRecordCommitsExactlyWithTheRows)
{
    struct TCase {
        const char* name;
        int cutAfterRow;   // kill the link (a real kill) after this row; 0 none
        bool refuseReconnect;
        int commitLost;    // the reply of this commit is lost; 0 none
        bool committed;
        bool otherWriter;
    };
    const TCase cases[] = {
        {"link killed mid-batch, restored", 450, false, 0, true, false},
        {"link killed, never restored", 450, true, 0, true, false},
        {"commit reply lost, landed", 0, false, 2, true, false},
        {"commit reply lost, not landed", 0, false, 2, false, false},
        {"commit reply lost, undecidable", 0, false, 2, true, true},
    };
    const QString ledger = table + QStringLiteral("_l");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        dropMySqlTable(*observer, table);
        dropMySqlTable(*observer, ledger);
        observer->execSQL(QStringLiteral("create table %1 (n bigint not null) engine=InnoDB").arg(ledger));
        observer->execSQL(QStringLiteral("insert into %1 values (0)").arg(ledger));
        TCommitFault fault;
        fault.at = c.commitLost;
        fault.committed = c.committed;
        if (c.otherWriter)
            fault.meanwhile = [this] {
                observer->execSQL(QStringLiteral("insert into ") + table + QStringLiteral(" (ID) values (99999999)"));
            };
        DbProviderRegistry::instance().registerProvider(std::make_unique<TLossyProvider>(fault));
        dest = openMySql();
        TImportRun run;
        if (c.cutAfterRow)
            cutLinkAfter(c.cutAfterRow, run, c.refuseReconnect);
        run.commitHook = [this, &ledger](const TCommitPoint& point) {
            dest->execSQL(QStringLiteral("update %1 set n = %2").arg(ledger).arg(point.committedRows));
        };
        copyTable(*source, QStringLiteral("STREAM_ROWS"), *dest, table, run);
        DbProviderRegistry::instance().registerProvider(std::make_unique<MySqlProvider>());
        const int copied = mysqlValue(*observer, QStringLiteral("select count(*) from %1 where ID <> 99999999").arg(table)).toInt();
        EXPECT_GT(copied, 0);
        EXPECT_EQ(mysqlValue(*observer, QStringLiteral("select n from ") + ledger).toInt(), copied);
    }
    dropMySqlTable(*observer, ledger);
}

} // namespace
