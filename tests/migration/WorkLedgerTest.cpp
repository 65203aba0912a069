// The run ledger as several workers share it, each on a session of its own:
// a chunk is claimed by one worker only, a lapsed lease passes the chunk to
// another and fences the first out of its commits, and of two plans of one
// job written at once one wins.

#include "RunTestSupport.h"

#include "dbaccess/DBConnection.h"
#include "migration/RunLedger.h"
#include "migration/RunResume.h"
#include "platform/db/DbMemoryCursor.h"
#include "records/DumpTableData.h"
#include "records/ErrInfoList.h"
#include "records/ErrStates.h"
#include "records/ErrTrack.h"
#include "records/PlainFolderData.h"
#include "records/ReadDataRecord_DataSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

namespace {

class WorkLedgerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_MYSQL();
        startEngine();
        guid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
        database = QStringLiteral("qs_work_ledger_") + QString::number(QCoreApplication::applicationPid());
    }
    void TearDown() override
    {
        if (!database.isEmpty() && !mysqlMissing())
            mysqlExec({QStringLiteral("drop database if exists ") + database});
    }

    // Two tables: T1 split into `parts` ranges, T2 whole.
    static TRunPlan plan(int parts)
    {
        TRunPlan plan;
        for (int part = 0; part < parts; ++part) {
            TPlanChunk chunk;
            chunk.entry = 0;
            chunk.part = part;
            chunk.parts = parts;
            chunk.source = QStringLiteral("T1");
            chunk.destination = QStringLiteral("t1");
            chunk.keyColumn = QStringLiteral("ID");
            chunk.ranged = true;
            chunk.low = part * 100;
            chunk.high = part * 100 + 100;
            chunk.lastPart = part == parts - 1;
            plan.chunks.push_back(chunk);
        }
        TPlanChunk whole;
        whole.entry = 1;
        whole.source = QStringLiteral("T2");
        whole.destination = QStringLiteral("t2");
        plan.chunks.push_back(whole);
        return plan;
    }

    std::unique_ptr<TRunLedger> ledgerOn(TDBConnection& connection, const QString& worker = QString(), int lease = 60)
    {
        auto ledger = std::make_unique<TRunLedger>(connection, database, guid);
        QString why;
        EXPECT_TRUE(ledger->open(why)) << why.toStdString();
        if (!worker.isEmpty())
            ledger->setWorker(worker, lease);
        return ledger;
    }

    QString guid;
    QString database;
};

// Three workers claim at once until nothing is left: each chunk goes to
// exactly one of them, and the ledger names who holds it; with rows skipped
// when locked, and under the named lock an older server needs.
TEST_F(WorkLedgerTest, EveryChunkIsClaimedByOneWorkerOnly)
{
    for (const bool skipLocked : {true, false}) {
        SCOPED_TRACE(skipLocked);
        const QString run = skipLocked ? QStringLiteral("20260101-000000") : QStringLiteral("20260101-000009");
        std::unique_ptr<TDBConnection> planner = openMySql();
        std::unique_ptr<TRunLedger> ledger = ledgerOn(*planner);
        mysqlExec({QStringLiteral("update %1.run_ledger set state = 'done'").arg(database)});
        QString why;
        ASSERT_TRUE(ledger->beginPlan(run, QStringLiteral("/plan/"), plan(7), why)) << why.toStdString();

        std::mutex lock;
        std::map<std::pair<int, int>, QStringList> claims;
        std::vector<std::thread> workers;
        for (int i = 1; i <= 3; ++i)
            workers.emplace_back([&, i] {
                const QString name = QStringLiteral("w%1").arg(i);
                std::unique_ptr<TDBConnection> connection = openMySql();
                std::unique_ptr<TRunLedger> own = ledgerOn(*connection, name);
                own->continueRun(run);
                own->setSkipsLockedRows(skipLocked);
                while (std::optional<TLedgerRow> row = own->claimChunk(QStringLiteral("/work/") + name)) {
                    const std::lock_guard<std::mutex> guard(lock);
                    claims[{row->entry, row->part}] << name;
                    EXPECT_EQ(row->state, ledger::kPending);
                }
            });
        for (std::thread& worker : workers)
            worker.join();

        ASSERT_EQ(claims.size(), 8u);
        for (const auto& [chunk, names] : claims)
            EXPECT_EQ(names.size(), 1) << chunk.first << '/' << chunk.second << ": " << names.join(u',').toStdString();
        for (const TLedgerRow& row : ledger->rowsOf(run)) {
            EXPECT_EQ(row.state, ledger::kRunning);
            EXPECT_EQ(claims[std::make_pair(row.entry, row.part)].value(0), row.worker);
            EXPECT_EQ(row.workerFolder, QStringLiteral("/work/") + row.worker);
            EXPECT_FALSE(row.leaseExpired);
        }
    }
}

// A worker that stops committing loses its chunk when its lease runs out:
// another claims it with the row as the first left it, the first one's next
// commit fails, and each commit of the new holder renews its lease.
TEST_F(WorkLedgerTest, ALapsedLeasePassesTheChunkOnAndFencesItsFormerHolder)
{
    std::unique_ptr<TDBConnection> first = openMySql();
    std::unique_ptr<TDBConnection> second = openMySql();
    std::unique_ptr<TRunLedger> a = ledgerOn(*first, QStringLiteral("a"), 1);
    std::unique_ptr<TRunLedger> b = ledgerOn(*second, QStringLiteral("b"), 1);
    QString why;
    ASSERT_TRUE(a->beginPlan(QStringLiteral("20260101-000001"), QStringLiteral("/plan/"), plan(1), why));
    b->continueRun(QStringLiteral("20260101-000001"));

    std::optional<TLedgerRow> taken = a->claimChunk(QStringLiteral("/a/"));
    ASSERT_TRUE(taken);
    TLedgerRow row = *taken;
    row.state = ledger::kRunning;
    row.rowsCommitted = 40;
    row.lastKey = 39;
    first->execSQL(QStringLiteral("start transaction"));
    a->recordCommit(row);
    first->execSQL(QStringLiteral("commit"));

    // T2 is free; T1 is a's while its lease runs.
    std::optional<TLedgerRow> other = b->claimChunk(QStringLiteral("/b/"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->entry, 1);
    EXPECT_FALSE(b->claimChunk(QStringLiteral("/b/")));
    // A worker that stops hands its chunk on at once, within its lease.
    EXPECT_FALSE(a->claimChunk(QStringLiteral("/a/")));
    b->releaseChunk(1, 0);
    const std::optional<TLedgerRow> handedOn = a->claimChunk(QStringLiteral("/a/"));
    ASSERT_TRUE(handedOn);
    EXPECT_EQ(handedOn->entry, 1);
    EXPECT_EQ(handedOn->worker, QStringLiteral("b"));

    QThread::msleep(1300);
    // b reads the rows after a's last key again: a's records of them are superseded.
    std::optional<TLedgerRow> takenOver = b->claimChunk(QStringLiteral("/b/"), [](const TLedgerRow&) { return true; });
    ASSERT_TRUE(takenOver);
    EXPECT_EQ(takenOver->entry, 0);
    EXPECT_EQ(takenOver->worker, QStringLiteral("a")); // as a left it: resumed after its key
    EXPECT_EQ(takenOver->workerFolder, QStringLiteral("/a/"));
    EXPECT_TRUE(takenOver->leaseExpired);
    EXPECT_EQ(takenOver->rowsCommitted, 40);
    EXPECT_EQ(takenOver->lastKey.value_or(-1), 39);

    row.rowsCommitted = 60;
    row.lastKey = 59;
    first->execSQL(QStringLiteral("start transaction"));
    EXPECT_THROW(a->recordCommit(row), std::exception);
    first->execSQL(QStringLiteral("rollback"));

    QThread::msleep(800);
    row.rowsCommitted = 50;
    row.lastKey = 49;
    second->execSQL(QStringLiteral("start transaction"));
    b->recordCommit(row);
    second->execSQL(QStringLiteral("commit"));
    QThread::msleep(500); // past the lease of the claim, within that of the commit
    for (const TLedgerRow& now : b->rowsOf(QStringLiteral("20260101-000001")))
        if (now.entry == 0) {
            EXPECT_EQ(now.worker, QStringLiteral("b"));
            EXPECT_EQ(now.rowsCommitted, 50);
            EXPECT_FALSE(now.leaseExpired);
            EXPECT_EQ(now.source, QStringLiteral("T1"));
            ASSERT_EQ(now.superseded.size(), 1u);
            EXPECT_EQ(now.superseded[0].folder, QStringLiteral("/a/"));
            EXPECT_EQ(now.superseded[0].after.value_or(-1), 39);
        } else {
            EXPECT_TRUE(now.superseded.empty()); // claimed with no rows read again
        }
    const std::vector<TLedgerTableStatus> tables = b->status(QStringLiteral("20260101-000001"));
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].destination, QStringLiteral("t1"));
    EXPECT_EQ(tables[0].running, 1);
    EXPECT_EQ(tables[0].rows, 50);
    EXPECT_EQ(tables[0].workers, QStringList{QStringLiteral("b")});
    EXPECT_EQ(tables[1].workers, QStringList{QStringLiteral("a")});
    EXPECT_FALSE(tables[0].complete());
}

// A failed chunk is claimed only by a worker that retries failed chunks,
// and by it once: one it failed again itself stays failed. The failed
// worker's records are superseded when the chunk is read again.
TEST_F(WorkLedgerTest, AFailedChunkIsClaimedOnceByAWorkerThatRetries)
{
    std::unique_ptr<TDBConnection> connection = openMySql();
    std::unique_ptr<TRunLedger> a = ledgerOn(*connection, QStringLiteral("a"));
    QString why;
    const QString run = QStringLiteral("20260101-000002");
    ASSERT_TRUE(a->beginPlan(run, QStringLiteral("/plan/"), plan(1), why)) << why.toStdString();
    ASSERT_TRUE(a->claimChunk(QStringLiteral("/a/")));
    a->failChunk(0, 0);
    const auto again = [](const TLedgerRow&) { return true; };

    std::unique_ptr<TRunLedger> plain = ledgerOn(*connection, QStringLiteral("b"));
    plain->continueRun(run);
    const std::optional<TLedgerRow> whole = plain->claimChunk(QStringLiteral("/b/"), again);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->entry, 1); // T2, not the failed T1
    EXPECT_FALSE(plain->claimChunk(QStringLiteral("/b/"), again));

    QThread::msleep(20); // the failure lies before the retrying worker's first claim
    std::unique_ptr<TRunLedger> retrying = ledgerOn(*connection, QStringLiteral("c"));
    retrying->continueRun(run);
    retrying->setRetryFailed(true);
    const std::optional<TLedgerRow> retried = retrying->claimChunk(QStringLiteral("/c/"), again);
    ASSERT_TRUE(retried);
    EXPECT_EQ(retried->entry, 0);
    EXPECT_EQ(retried->state, ledger::kFailed);
    EXPECT_EQ(retried->worker, QStringLiteral("a"));
    retrying->failChunk(0, 0);
    EXPECT_FALSE(retrying->claimChunk(QStringLiteral("/c/"), again));
    for (const TLedgerRow& row : retrying->rowsOf(run))
        if (row.entry == 0) {
            EXPECT_EQ(row.state, ledger::kFailed);
            ASSERT_EQ(row.superseded.size(), 1u);
            EXPECT_EQ(row.superseded[0].folder, QStringLiteral("/a/"));
            EXPECT_FALSE(row.superseded[0].after); // nothing committed: every record of the chunk
        }
}

// Two plans of one job written at once: one wins, the other is told a plan
// exists; once the plan is done a new one may be written.
TEST_F(WorkLedgerTest, OfTwoPlansOfOneJobWrittenAtOnceOneWins)
{
    QString whys[2];
    bool won[2] = {false, false};
    std::thread planners[2];
    for (int i = 0; i < 2; ++i)
        planners[i] = std::thread([&, i] {
            std::unique_ptr<TDBConnection> connection = openMySql();
            std::unique_ptr<TRunLedger> own = ledgerOn(*connection);
            won[i] = own->beginPlan(QStringLiteral("2026010%1-000000").arg(i + 2), QStringLiteral("/plan/"), plan(30),
                                    whys[i]);
        });
    for (std::thread& planner : planners)
        planner.join();
    ASSERT_NE(won[0], won[1]) << whys[0].toStdString() << " / " << whys[1].toStdString();
    EXPECT_TRUE(whys[won[0] ? 1 : 0].contains(QStringLiteral("A plan exists"))) << whys[won[0] ? 1 : 0].toStdString();
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(distinct run_id) from %1.run_ledger").arg(database)).value(0),
              QStringLiteral("1"));

    mysqlExec({QStringLiteral("update %1.run_ledger set state = 'done'").arg(database)});
    std::unique_ptr<TDBConnection> connection = openMySql();
    QString why;
    std::unique_ptr<TRunLedger> ledger = ledgerOn(*connection);
    EXPECT_TRUE(ledger->beginPlan(QStringLiteral("20260109-000000"), QStringLiteral("/plan/"), plan(2), why))
        << why.toStdString();
    TLedgerRunRecord written;
    written.rows = ledger->rowsOf(QStringLiteral("20260109-000000"));
    EXPECT_TRUE(written.isPlan());

    // A run of the job's own, unfinished, is no plan: a plan waits for it to be resumed.
    mysqlExec({QStringLiteral("update %1.run_ledger set state = 'done'").arg(database)});
    ledger->beginRun(QStringLiteral("20260110-000000"), QStringLiteral("/run/"), plan(1));
    TLedgerRunRecord own;
    own.rows = ledger->rowsOf(QStringLiteral("20260110-000000"));
    EXPECT_FALSE(own.isPlan());
    EXPECT_FALSE(ledger->beginPlan(QStringLiteral("20260111-000000"), QStringLiteral("/plan/"), plan(1), why));
    EXPECT_TRUE(why.contains(QStringLiteral("20260110-000000 of this job is not finished"))) << why.toStdString();
}

// The records a worker that lost its chunk left in its folder, marked
// superseded by what the ledger says the later holder read again: within
// the chunk's range (its last part up to its high key), after the key, or
// every record of a whole table; never in a folder the holder writes now.
TEST(TakenOverRecords, AreSupersededWithinTheChunkAfterTheKey)
{
    // Refused rows of T1 (split at 100 in two parts) and T2, and one error without a row.
    const auto recordRows = [](TAbsDBDumpData& folder) {
        TErrInfoList list(&folder);
        TErrTrack& track = list.tracker();
        const std::vector<std::pair<QString, std::vector<qint64>>> rows{{QStringLiteral("T1"), {10, 39, 40, 99, 100, 150, 200}},
                                                                        {QStringLiteral("T2"), {1, 2}}};
        for (const auto& [table, keys] : rows) {
            track.beginTable(table, table.toLower());
            std::vector<std::unique_ptr<TReadDataRecord_DataSet>> records;
            TDatasetFieldDefList defs;
            TStringList mapping;
            mapping.add(QStringLiteral("ID=ID"));
            for (const qint64 key : keys) {
                auto cursor = std::make_unique<DbMemoryCursor>();
                cursor->addField(QStringLiteral("ID"), ftLargeint);
                cursor->addRow({DbValue::integer(key)});
                records.push_back(std::make_unique<TReadDataRecord_DataSet>(std::make_unique<TDumpRowQuery>(std::move(cursor)),
                                                                             nullptr));
                if (records.size() == 1) {
                    defs.fillFromQuery(*records.front()->query());
                    track.setTableContext(&defs, nullptr, mapping);
                }
                track.addError(QStringLiteral("refused"), QString(), 3819, 1, records.back().get(), TErrorType::Insert);
            }
            track.addErrorNoRecord(QStringLiteral("not a row"), QString(), -1, -1, TErrorType::ReadData);
        }
        track.finishFile();
    };
    const auto superseded = [](TAbsDBDumpData& folder) {
        TErrInfoList list(&folder);
        TErrTrack& track = list.tracker();
        track.openErrorInfo();
        QStringList marked;
        for (int file = 1; file <= track.fileCount(); ++file) {
            track.loadErrorFile(file);
            for (int i = 0; i < list.errorCount(); ++i) {
                const TErrInfo& error = *list.errorAt(i);
                if (track.stateOf(list.errorNumber(i), error.state) == TErrStates::kSuperseded)
                    marked << error.group->name + u':'
                            + (error.record() ? QString::number(error.record()->fieldAt(0)->asInt64()) : QStringLiteral("-"));
            }
        }
        return marked;
    };
    // T1's two parts and T2 as the ledger has them, held now by the worker of `holder`.
    const auto rows = [](const QString& former, const QString& holder, std::optional<qint64> firstAfter,
                         bool secondWhole, bool wholeT2) {
        std::vector<TLedgerRow> ledgerRows;
        for (int part = 0; part < 2; ++part) {
            TLedgerRow row;
            row.entry = 0;
            row.part = part;
            row.source = QStringLiteral("T1");
            row.keyColumn = QStringLiteral("ID");
            row.rangeLow = part * 100;
            row.rangeHigh = part * 100 + 100;
            row.workerFolder = holder;
            if (part == 0 && firstAfter)
                row.superseded.push_back({former, firstAfter});
            if (part == 1 && secondWhole)
                row.superseded.push_back({former, std::nullopt});
            ledgerRows.push_back(row);
        }
        TLedgerRow t2;
        t2.entry = 1;
        t2.source = QStringLiteral("T2");
        t2.workerFolder = holder;
        if (wholeT2)
            t2.superseded.push_back({former, std::nullopt});
        ledgerRows.push_back(t2);
        return ledgerRows;
    };
    struct TCase {
        const char* name;
        std::optional<qint64> firstAfter;
        bool secondWhole;
        bool wholeT2;
        bool holderIsFormer;
        QStringList expected;
    };
    const TCase cases[] = {
        {"after a key within the first part", 39, false, false, false, {QStringLiteral("T1:40"), QStringLiteral("T1:99")}},
        {"the last part whole, its high key in", std::nullopt, true, false, false,
         {QStringLiteral("T1:100"), QStringLiteral("T1:150"), QStringLiteral("T1:200")}},
        {"a whole table", std::nullopt, false, true, false, {QStringLiteral("T2:1"), QStringLiteral("T2:2")}},
        {"the holder's own folder", 39, true, true, true, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        TPlainFolderData folder(dir.path());
        recordRows(folder);
        const QString former = dir.path() + u'/';
        const std::vector<TLedgerRow> ledgerRows =
            rows(former, c.holderIsFormer ? former : QStringLiteral("/elsewhere/"), c.firstAfter, c.secondWhole, c.wholeT2);
        QStringList problems;
        EXPECT_EQ(supersedeTakenOverRecords(ledgerRows, problems), c.expected.size());
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        EXPECT_EQ(superseded(folder), c.expected);
        // Marked once: a later command finds nothing more to mark.
        EXPECT_EQ(supersedeTakenOverRecords(ledgerRows, problems), 0);
    }
}

} // namespace
