// A table's defaults, checks, identity and comments, from the Oracle
// stand-in's dictionary into MariaDB: what the destination's
// information_schema holds after a run and after a structure-only run, what
// is reported instead, and what --verify finds missing.

#include "RunTestSupport.h"

#include "foundation/CommonUtils.h"
#include "foundation/KwStringsComponent.h"
#include "foundation/KwTextForm.h"
#include "foundation/ModalSeam.h"
#include "migration/CopyConvert.h"
#include "migration/ExecuteConvert.h"
#include "migration/ExecuteVerify.h"
#include "migration/HeadlessUIContext.h"
#include "shell/GlobalOptions.h"
#include "shell/MainConfigInfo.h"
#include "shell/RunParam.h"
#include "shell/StopFlag.h"

#include <QLockFile>
#include <QTemporaryDir>

namespace {

// Answers the run's modal prompts without a user: messages are dropped and every yes/no question
// is answered no.
class TQuietSeam : public THeadlessModalSeam {
public:
    void showMessage(const QString&, const QString&) override {}
    bool askYesNo(const QString&, const QString&) override { return false; }
};

// 1100 characters, more than the 1024 that the destination keeps for a column comment, so the run
// has to cut it and log the cut as "1100 to 1024".
const QString kLongComment = QString(1100, u'x');

// Each test gets a freshly built source table OBJ_ORDERS, no destination table, its own temporary
// data folder, a headless context and a job object that keeps the last loaded configuration.
class SchemaObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_MYSQL();
        REQUIRE_ORACLE();
        // Waits up to 60 s for a file lock shared by name across processes, because every test
        // here rebuilds OBJ_ORDERS and obj_orders. The lock is a member, so it is released when
        // the fixture is destroyed.
        ASSERT_TRUE(lock.tryLock(60000));
        startEngine();
        ASSERT_TRUE(dataDir.isValid());
        setDataFolderSetting(dataDir.path());
        setModalSeam(&seam);
        // A fixed configuration file name and GUID give every run in this fixture the same job
        // identity.
        context.setConfigFileName(dataDir.filePath(QStringLiteral("objects.Tvcfg")));
        context.getConfigInfo()->guid = QStringLiteral("{0B6A1C52-3D4E-4F70-8A9B-C1D2E3F40516}");
        // Every kind: an identity key with a next value above its rows, a
        // default of each kind, translatable checks (an IN list over CHAR too) and an untranslatable one,
        // comments in Chinese and one longer than MySQL keeps.
        // The identity as Oracle builds it: a NUMBER column drawing from a sequence it owns.
        oracleExec({QStringLiteral("drop table if exists \"OBJ_ORDERS\""),
                    QStringLiteral("drop sequence if exists \"OBJ_ORDERS_SEQ\""),
                    QStringLiteral("create sequence \"OBJ_ORDERS_SEQ\" start with 500"),
                    QStringLiteral("create table \"OBJ_ORDERS\" ("
                                   "\"ID\" numeric(9,0) default nextval('\"OBJ_ORDERS_SEQ\"') primary key, "
                                   "\"STATUS\" varchar(10) default 'NEW' not null, "
                                   "\"QTY\" numeric(5,0) default 0, "
                                   "\"CREATED\" timestamp default now(), "
                                   "\"TAKEN\" date default oracle.sysdate(), "
                                   "\"CODE\" varchar(20) default upper('x'), "
                                   "\"KIND\" char(1) default 'A' constraint \"OBJ_KIND_OK\" check (\"KIND\" in ('A', 'B')), "
                                   "constraint \"OBJ_STATUS_OK\" check (\"STATUS\" in ('NEW', 'DONE')), "
                                   "constraint \"OBJ_QTY_RANGE\" check (\"QTY\" between 0 and 1000), "
                                   "constraint \"OBJ_QTY_EVEN\" check (mod(\"QTY\", 2) = 0))"),
                    QStringLiteral("alter sequence \"OBJ_ORDERS_SEQ\" owned by \"OBJ_ORDERS\".\"ID\""),
                    QStringLiteral("comment on table \"OBJ_ORDERS\" is '订单 orders'"),
                    QStringLiteral("comment on column \"OBJ_ORDERS\".\"STATUS\" is '状态：NEW 或 DONE'"),
                    QStringLiteral("comment on column \"OBJ_ORDERS\".\"CODE\" is '%1'").arg(kLongComment),
                    QStringLiteral("insert into \"OBJ_ORDERS\" (\"ID\", \"STATUS\", \"QTY\") values "
                                   "(1, 'NEW', 2), (7, 'DONE', 4), (0, 'NEW', 6)")});
        // Dropping the destination table makes each test's first run create it, together with its
        // objects.
        mysqlExec({QStringLiteral("drop table if exists obj_orders")});
    }

    void TearDown() override
    {
        // Undoes the process-wide settings from SetUp. The seam pointer is cleared before the
        // fixture's seam member is destroyed, and the data folder setting is emptied.
        destroyRunParam();
        clearStopForTests();
        setModalSeam(nullptr);
        setDataFolderSetting(QString());
    }

    QStringList run(bool structureOnly, const QString& extraInit = QString(),
                    const QString& tables = QStringLiteral("OBJ_ORDERS=obj_orders\n"))
    {
        // Extra Init lines are appended after Parallel=1, which comes from oneWorker.
        TJobOptions options = oneWorker();
        options.extraInit += extraInit;
        TKwStringsComponent table;
        // tables holds name=destination lines under [Config/Tables]. The text is parsed into a
        // table and loaded into job, the same object that executeVerify later reads.
        kwTableFromText(table, jobText(QStringLiteral("[Config/Tables]\n") + tables, options));
        job.loadConfig(table);
        executeCopyConvert(job, &context, structureOnly, false);
        // Reads the log of the run that just finished, from the file named by lastRunResult.
        return fileLines(lastRunResult().logFile);
    }

    static QString columnObjects()
    {
        // Gives one line per column as name|default|AI|comment length|first 12 comment characters,
        // and shows a NULL default, or the text NULL, as '-'. For example, STATUS gives
        // STATUS|'NEW'|-|13|状态：NEW 或 DON, because the comment has 13 characters.
        return mysqlRows(QStringLiteral("select concat_ws('|', column_name, if(coalesce(column_default, 'NULL') = 'NULL', '-', column_default), "
                                        "if(extra like '%auto_increment%', 'AI', '-'), char_length(column_comment), "
                                        "left(column_comment, 12)) from information_schema.COLUMNS "
                                        "where table_schema = database() and table_name = 'obj_orders' "
                                        "order by ordinal_position"))
            .join(u'\n');
    }

    static QStringList checks()
    {
        // Sorted by name, so the test can index the checks as OBJ_KIND_OK, OBJ_QTY_RANGE and
        // OBJ_STATUS_OK.
        return mysqlRows(QStringLiteral("select concat(constraint_name, ': ', check_clause) "
                                        "from information_schema.CHECK_CONSTRAINTS where constraint_schema = database() "
                                        "and table_name = 'obj_orders' order by constraint_name"));
    }

    static QString tableComment()
    {
        const QStringList rows = mysqlRows(QStringLiteral("select table_comment from information_schema.TABLES "
                                                          "where table_schema = database() and table_name = 'obj_orders'"));
        // value(0) gives an empty string when no row matches.
        return rows.value(0);
    }

    static qint64 nextIdentity()
    {
        // A missing row or NULL turns into 0 through toLongLong.
        return mysqlRows(QStringLiteral("select auto_increment from information_schema.TABLES "
                                        "where table_schema = database() and table_name = 'obj_orders'"))
            .value(0)
            .toLongLong();
    }

    static bool logHas(const QStringList& log, const QString& part)
    {
        for (const QString& line : log)
            if (line.contains(part))
                return true;
        return false;
    }

    // The name differs from the schema-keys test's lock, so this file's tests do not wait for that
    // one.
    QLockFile lock{QDir::temp().filePath(QStringLiteral("quenlor-schema-objects-test.lock"))};
    QTemporaryDir dataDir;
    TQuietSeam seam;
    THeadlessUIContext context;
    TCopyConvert job;
};

TEST_F(SchemaObjects, EveryKindArrivesOrIsReportedAndTheIdentityGoesOn)
{
    // A full copy by one worker: no error may be counted, even though some objects are only
    // reported in the log.
    const QStringList log = run(false);
    ASSERT_EQ(lastRunResult().errorTotal, 0) << log.join(u'\n').toStdString();

    const QString columns = columnObjects();
    // ID has no default but is AI: the column that drew from the sequence has become
    // auto_increment.
    EXPECT_TRUE(columns.contains(QStringLiteral("ID|-|AI|"))) << columns.toStdString();
    EXPECT_TRUE(columns.contains(QStringLiteral("STATUS|'NEW'|-|13|状态：NEW 或 DON"))) << columns.toStdString();
    EXPECT_TRUE(columns.contains(QStringLiteral("QTY|0|-|"))) << columns.toStdString();
    // The timestamp column keeps fractional seconds as current_timestamp(6), while the date column
    // with sysdate gets plain current_timestamp().
    EXPECT_TRUE(columns.contains(QStringLiteral("CREATED|current_timestamp(6)|-|"))) << columns.toStdString();
    EXPECT_TRUE(columns.contains(QStringLiteral("TAKEN|current_timestamp()|-|"))) << columns.toStdString();
    // Not a literal, not the current time: no default rather than a guess; the comment cut.
    EXPECT_TRUE(columns.contains(QStringLiteral("CODE|-|-|1024|xxx"))) << columns.toStdString();
    EXPECT_TRUE(logHas(log, QStringLiteral("column \"CODE\": default upper('x') not created")));
    EXPECT_TRUE(logHas(log, QStringLiteral("column \"CODE\": comment cut from 1100 to 1024 characters")));

    const QStringList made = checks();
    // Three of the four checks arrive; OBJ_QTY_EVEN, which is built on mod, shows up only in the
    // log.
    ASSERT_EQ(made.size(), 3) << made.join(u'\n').toStdString();
    EXPECT_TRUE(made[0].startsWith(QStringLiteral("OBJ_KIND_OK: "))) << made[0].toStdString();
    EXPECT_TRUE(made[1].startsWith(QStringLiteral("OBJ_QTY_RANGE: "))) << made[1].toStdString();
    EXPECT_TRUE(made[2].startsWith(QStringLiteral("OBJ_STATUS_OK: "))) << made[2].toStdString();
    EXPECT_TRUE(logHas(log, QStringLiteral("check OBJ_QTY_EVEN")));
    EXPECT_EQ(tableComment(), QStringLiteral("订单 orders"));

    // The rows kept their keys (0 too).
    EXPECT_EQ(mysqlRows(QStringLiteral("select ID from obj_orders order by ID")),
              (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("7")}));

    // --verify: what the destination lacks, per table, and the rows still proved.
    mysqlExec({QStringLiteral("alter table obj_orders drop constraint OBJ_STATUS_OK, "
                              "modify QTY decimal(5,0) null")});
    // After OBJ_STATUS_OK is dropped and QTY is redefined without a default, verify compares the
    // destination with the source. It finds four missing objects: two checks (the dropped one, and
    // OBJ_QTY_EVEN, which was never made) and two defaults (QTY's, now lost, and CODE's, never
    // made). The cut comment is not counted, and the rows still prove.
    const TVerifyResult verified = executeVerify(job, &context, TVerifyOptions());
    ASSERT_EQ(verified.tables.size(), 1u);
    const QString missing = verified.tables[0].missingObjects.join(u'\n');
    EXPECT_TRUE(missing.contains(QStringLiteral("check OBJ_STATUS_OK"))) << missing.toStdString();
    EXPECT_TRUE(missing.contains(QStringLiteral("check OBJ_QTY_EVEN"))) << missing.toStdString();
    EXPECT_TRUE(missing.contains(QStringLiteral("default of column QTY"))) << missing.toStdString();
    EXPECT_TRUE(missing.contains(QStringLiteral("default of column CODE"))) << missing.toStdString();
    EXPECT_FALSE(missing.contains(QStringLiteral("OBJ_QTY_RANGE"))) << missing.toStdString();
    EXPECT_FALSE(missing.contains(QStringLiteral("comment"))) << missing.toStdString();
    EXPECT_EQ(verified.tables[0].missingObjects.size(), 4) << missing.toStdString();
    EXPECT_TRUE(verified.tables[0].proved());

    // The next row continues the source's identity; the checks hold at the destination.
    mysqlExec({QStringLiteral("insert into obj_orders (STATUS, QTY) values ('DONE', 8)")});
    // The source rows hold IDs 0, 1 and 7, but the sequence starts at 500. The first new row takes
    // 500, so the identity continues from the sequence and not from the highest row plus one.
    EXPECT_EQ(mysqlRows(QStringLiteral("select ID from obj_orders where QTY = 8")), QStringList{QStringLiteral("500")});
    // A QTY of 2000 breaks OBJ_QTY_RANGE (0 to 1000), so this insert has to throw.
    EXPECT_ANY_THROW(mysqlExec({QStringLiteral("insert into obj_orders (STATUS, QTY) values ('DONE', 2000)")}));
    mysqlExec({QStringLiteral("drop table if exists obj_orders")});
}

// A structure-only run makes the same objects over the empty table, with the
// identity's next value; each kind follows its option.
TEST_F(SchemaObjects, StructureOnlyRunCreatesThemAsTheOptionsSay)
{
    // Structure only: no rows are copied, yet identity, default, checks and table comment come as
    // in a full run. With no rows, the next identity is the sequence's 500.
    QStringList log = run(true);
    ASSERT_EQ(lastRunResult().errorTotal, 0) << log.join(u'\n').toStdString();
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from obj_orders")), QStringList{QStringLiteral("0")});
    EXPECT_TRUE(columnObjects().contains(QStringLiteral("ID|-|AI|"))) << columnObjects().toStdString();
    EXPECT_TRUE(columnObjects().contains(QStringLiteral("STATUS|'NEW'|-|13|"))) << columnObjects().toStdString();
    EXPECT_EQ(checks().size(), 3);
    EXPECT_EQ(tableComment(), QStringLiteral("订单 orders"));
    EXPECT_EQ(nextIdentity(), 500);

    // The second run drops and remakes the table, because dropDestTable defaults to true, so
    // nothing from the first run remains; all four object options are now off.
    log = run(true, QStringLiteral("CopyDefaults=False\nCopyChecks=False\nCopyIdentity=False\nCopyComments=False\n"));
    ASSERT_EQ(lastRunResult().errorTotal, 0) << log.join(u'\n').toStdString();
    const QString columns = columnObjects();
    // Each listed column must read name|-|-|0|, meaning no default, no auto_increment and an empty
    // comment.
    for (const char* column : {"ID", "STATUS", "QTY", "CREATED", "TAKEN", "CODE"})
        EXPECT_TRUE(columns.contains(QLatin1String(column) + QStringLiteral("|-|-|0|"))) << columns.toStdString();
    EXPECT_TRUE(checks().isEmpty());
    EXPECT_EQ(tableComment(), QString());
    // With checks off, the untranslatable check is not even reported.
    EXPECT_FALSE(logHas(log, QStringLiteral("check OBJ_QTY_EVEN")));
    mysqlExec({QStringLiteral("drop table if exists obj_orders")});
}

// A table read in key ranges by several workers: the part that creates it
// brings its objects, and the identity's next value is set once every part is in.
TEST_F(SchemaObjects, ASplitTableGetsThemOnceWithTheIdentityAtItsEnd)
{
    // 800 more rows with IDs 100 to 899 bring the table to 803 rows, and analyze refreshes the
    // table's statistics before the split run.
    oracleExec({QStringLiteral("insert into \"OBJ_ORDERS\" (\"ID\", \"STATUS\", \"QTY\") "
                               "select g, 'DONE', 10 from generate_series(100, 899) g"),
                QStringLiteral("analyze \"OBJ_ORDERS\"")});
    // With two workers and ChunkRows=200, the table is read in key ranges; the log line asserted
    // next confirms that the split happened.
    const QStringList log = run(false, QStringLiteral("Parallel=2\nChunkRows=200\n"));
    ASSERT_EQ(lastRunResult().errorTotal, 0) << log.join(u'\n').toStdString();
    ASSERT_TRUE(logHas(log, QStringLiteral("\"OBJ_ORDERS\" is read in"))) << log.join(u'\n').toStdString();
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from obj_orders")), QStringList{QStringLiteral("803")});
    EXPECT_TRUE(columnObjects().contains(QStringLiteral("ID|-|AI|"))) << columnObjects().toStdString();
    EXPECT_EQ(checks().size(), 3);
    EXPECT_EQ(tableComment(), QStringLiteral("订单 orders"));
    // Above the identity's next value (500) the rows decide: the highest key + 1.
    EXPECT_EQ(nextIdentity(), 900);
    mysqlExec({QStringLiteral("drop table if exists obj_orders")});
}

// A default the destination refuses (too long for its column) costs the
// table its objects, said in the log, never its rows.
TEST_F(SchemaObjects, ARefusedDefaultCostsTheObjectsNotTheRows)
{
    // The table also carries a comment, so the test can show that the refused default costs the
    // comment as well.
    oracleExec({QStringLiteral("drop table if exists \"OBJ_REFUSED\""),
                QStringLiteral("create table \"OBJ_REFUSED\" (\"ID\" numeric(9,0) primary key, "
                               "\"CODE\" varchar(3) default 'abcdef')"),
                QStringLiteral("comment on table \"OBJ_REFUSED\" is 'kept out'"),
                QStringLiteral("insert into \"OBJ_REFUSED\" values (1, 'a'), (2, null)")});
    mysqlExec({QStringLiteral("drop table if exists obj_refused")});
    const QStringList log = run(false, QString(), QStringLiteral("OBJ_REFUSED=obj_refused\n"));
    ASSERT_EQ(lastRunResult().errorTotal, 0) << log.join(u'\n').toStdString();
    // No error is counted: the table is created without its defaults, and its two rows are still
    // copied.
    EXPECT_TRUE(logHas(log, QStringLiteral("Table \"obj_refused\": created without its defaults")));
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from obj_refused")), QStringList{QStringLiteral("2")});
    // The table comment is gone along with the defaults.
    EXPECT_TRUE(mysqlRows(QStringLiteral("select table_comment from information_schema.TABLES where table_schema = "
                                         "database() and table_name = 'obj_refused'"))
                    .value(0)
                    .isEmpty());
    mysqlExec({QStringLiteral("drop table if exists obj_refused")});
    // Unlike OBJ_ORDERS, which every SetUp rebuilds, this source table exists only for this test
    // and is removed here.
    oracleExec({QStringLiteral("drop table if exists \"OBJ_REFUSED\"")});
}

} // namespace
