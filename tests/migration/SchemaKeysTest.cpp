// Foreign keys and the column types a run chooses, against the real MariaDB
// and the Oracle stand-in: keys created once every table has its rows, orphan
// rows recorded instead of a key, numbers narrowed by their values, both
// sides of a key alike, text keys compared case-sensitively.

#include "RunTestSupport.h"

#include "foundation/CommonUtils.h"
#include "foundation/KwStringsComponent.h"
#include "foundation/KwTextForm.h"
#include "foundation/ModalSeam.h"
#include "migration/CopyConvert.h"
#include "migration/ExecuteConvert.h"
#include "migration/HeadlessUIContext.h"
#include "migration/SchemaRules.h"
#include "shell/MainConfigInfo.h"
#include "shell/StopFlag.h"

#include <QLockFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

class TQuietSeam : public THeadlessModalSeam {
public:
    void showMessage(const QString&, const QString&) override {}
    bool askYesNo(const QString&, const QString&) override { return false; }
};

class SchemaKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_MYSQL();
        REQUIRE_ORACLE();
        // The tables and key names are shared by the tests of this file.
        ASSERT_TRUE(lock.lock());
        startEngine();
        ASSERT_TRUE(dataDir.isValid());
        setDataFolderSetting(dataDir.path());
        setModalSeam(&seam);
        context.setConfigFileName(QStringLiteral("/jobs/schema.Tvcfg"));
        context.getConfigInfo()->guid = QStringLiteral("{6A1F2B3C-4D5E-4F60-8A7B-9C0D1E2F3A4B}");
    }

    void TearDown() override
    {
        clearStopForTests();
        setModalSeam(nullptr);
        setDataFolderSetting(QString());
    }

    // database: the destination's, when not the test server's own.
    QStringList run(const QString& sections, const QString& extraInit, bool structureOnly = false,
                    const QString& database = QString())
    {
        TJobOptions options;
        options.extraInit = extraInit;
        QString text = jobText(sections, options);
        if (!database.isEmpty())
            text.replace(QRegularExpression(QStringLiteral("MainProperty_Database=[^\n]*")),
                         QStringLiteral("MainProperty_Database=") + database);
        TKwStringsComponent table;
        kwTableFromText(table, text);
        job.loadConfig(table);
        executeCopyConvert(job, &context, structureOnly, false);
        return fileLines(lastRunResult().logFile);
    }

    static QStringList keysOf(const QStringList& tables)
    {
        return mysqlRows(QStringLiteral(
                             "select concat_ws(' ', r.constraint_name, r.table_name, r.referenced_table_name, "
                             "r.delete_rule, group_concat(concat(k.column_name, '>', k.referenced_column_name) "
                             "order by k.ordinal_position)) from information_schema.REFERENTIAL_CONSTRAINTS r "
                             "join information_schema.KEY_COLUMN_USAGE k on k.constraint_schema = r.constraint_schema "
                             "and k.table_name = r.table_name and k.constraint_name = r.constraint_name "
                             "where r.constraint_schema = database() and r.table_name in ('%1') "
                             "group by r.constraint_name, r.table_name, r.referenced_table_name, r.delete_rule "
                             "order by r.constraint_name")
                             .arg(tables.join(QStringLiteral("','"))));
    }

    static QStringList columnTypes(const QString& table)
    {
        return mysqlRows(QStringLiteral("select concat(column_name, '=', column_type, coalesce(concat(' ', "
                                        "collation_name), '')) from information_schema.COLUMNS where table_schema = "
                                        "database() and table_name = '%1' order by ordinal_position")
                             .arg(table));
    }

    static void dropDestination(const QStringList& tables)
    {
        mysqlExec({QStringLiteral("set foreign_key_checks = 0"),
                   QStringLiteral("drop table if exists ") + tables.join(QStringLiteral(", ")),
                   QStringLiteral("set foreign_key_checks = 1")});
    }

    QLockFile lock{QDir::temp().filePath(QStringLiteral("quenlor-schema-keys-test.lock"))};
    QTemporaryDir dataDir;
    TQuietSeam seam;
    THeadlessUIContext context;
    TCopyConvert job;
};

bool logHas(const QStringList& log, const QString& part)
{
    for (const QString& line : log)
        if (line.contains(part))
            return true;
    return false;
}

// A composite key with its delete rule and a key of a table on itself arrive,
// whether the tables are copied by one worker, by several, or only made.
TEST_F(SchemaKeys, CompositeAndSelfReferencingKeysArriveWithTheirDeleteRules)
{
    oracleExec({QStringLiteral("drop table if exists \"SK_CHILD\""), QStringLiteral("drop table if exists \"SK_PARENT\""),
                QStringLiteral("create table \"SK_PARENT\" (\"A\" numeric not null, \"B\" varchar(5) not null, "
                               "\"NAME\" varchar(20), primary key (\"A\", \"B\"))"),
                QStringLiteral("create table \"SK_CHILD\" (\"ID\" bigint generated always as identity primary key, "
                               "\"PA\" numeric, \"PB\" varchar(5), \"UP\" bigint, "
                               "constraint \"SK_C_P\" foreign key (\"PA\", \"PB\") references \"SK_PARENT\" "
                               "on delete cascade, "
                               "constraint \"SK_C_UP\" foreign key (\"UP\") references \"SK_CHILD\" on delete set null)"),
                QStringLiteral("insert into \"SK_PARENT\" values (1, 'abc', 'one'), (2, 'ABC', 'two')"),
                QStringLiteral("insert into \"SK_CHILD\" (\"PA\", \"PB\", \"UP\") values (1, 'abc', null), "
                               "(2, 'ABC', 1), (null, null, 2)")});
    const struct {
        const char* name;
        const char* init;
        bool structureOnly;
        int rows;
    } cases[] = {
        {"one worker", "Parallel=1\n", false, 3},
        {"parallel", "Parallel=2\n", false, 3},
        {"structure only", "", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList tables{QStringLiteral("sk_parent"), QStringLiteral("sk_child")};
        dropDestination(tables);
        // The child first: its key waits for the parent all the same.
        const QStringList log = run(QStringLiteral("[Config/Tables]\nSK_CHILD=sk_child\nSK_PARENT=sk_parent\n"),
                                    QString::fromLatin1(c.init), c.structureOnly);
        ASSERT_EQ(lastRunResult().errorTotal, 0) << log.join(u'\n').toStdString();
        EXPECT_EQ(keysOf(tables), (QStringList{QStringLiteral("SK_C_P sk_child sk_parent CASCADE PA>A,PB>B"),
                                               QStringLiteral("SK_C_UP sk_child sk_child SET NULL UP>ID")}));
        EXPECT_TRUE(logHas(log, QStringLiteral("Foreign keys: 2 created, 0 not created, 0 rows without a parent")));
        EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from sk_child")), QStringList{QString::number(c.rows)});
        if (c.rows > 0) {
            // The rule works in the destination: the parent's row takes its child along.
            mysqlExec({QStringLiteral("delete from sk_parent where A = 1")});
            EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from sk_child")), QStringList{"2"});
        }
    }
    // Run again over the tables with their keys: dropped and made again, no error.
    const QStringList again = run(QStringLiteral("[Config/Tables]\nSK_PARENT=sk_parent\nSK_CHILD=sk_child\n"),
                                  QStringLiteral("Parallel=1\n"));
    EXPECT_EQ(lastRunResult().errorTotal, 0) << again.join(u'\n').toStdString();
    EXPECT_EQ(keysOf({QStringLiteral("sk_child")}).size(), 2);

    // Turned off, no key is made.
    dropDestination({QStringLiteral("sk_parent"), QStringLiteral("sk_child")});
    run(QStringLiteral("[Config/Tables]\nSK_PARENT=sk_parent\nSK_CHILD=sk_child\n"),
        QStringLiteral("Parallel=1\nForeignKeys=False\n"));
    EXPECT_EQ(lastRunResult().errorTotal, 0);
    EXPECT_TRUE(keysOf({QStringLiteral("sk_child")}).isEmpty());
    dropDestination({QStringLiteral("sk_parent"), QStringLiteral("sk_child")});
}

// Rows whose parent is missing in the destination are recorded one by one
// with the key's name; the key is not created, and the count is in the log;
// a key whose parent is not among the job's tables is reported.
TEST_F(SchemaKeys, OrphanRowsAreRecordedAndTheKeyIsNotCreated)
{
    // The source lets the rows in by a key that was never checked (Oracle: ENABLE NOVALIDATE).
    oracleExec({QStringLiteral("drop table if exists \"SKO_CHILD\""), QStringLiteral("drop table if exists \"SKO_PARENT\""),
                QStringLiteral("create table \"SKO_PARENT\" (\"ID\" numeric primary key)"),
                QStringLiteral("create table \"SKO_CHILD\" (\"ID\" numeric primary key, \"P\" numeric)"),
                QStringLiteral("insert into \"SKO_PARENT\" values (1), (2)"),
                QStringLiteral("insert into \"SKO_CHILD\" values (10, 1), (11, 7), (12, null), (13, 8)"),
                QStringLiteral("alter table \"SKO_CHILD\" add constraint \"SKO_FK\" foreign key (\"P\") "
                               "references \"SKO_PARENT\" not valid")});
    const QStringList tables{QStringLiteral("sko_parent"), QStringLiteral("sko_child")};
    dropDestination(tables);
    QStringList log = run(QStringLiteral("[Config/Tables]\nSKO_PARENT=sko_parent\nSKO_CHILD=sko_child\n"),
                          QStringLiteral("Parallel=1\n"));
    // Two rows and the key itself.
    EXPECT_EQ(lastRunResult().errorTotal, 3) << log.join(u'\n').toStdString();
    EXPECT_TRUE(keysOf(tables).isEmpty());
    EXPECT_TRUE(logHas(log, QStringLiteral("Foreign key \"SKO_FK\": a row of \"sko_child\" (P=7) has no parent in \"sko_parent\"")));
    EXPECT_TRUE(logHas(log, QStringLiteral("Foreign key \"SKO_FK\": a row of \"sko_child\" (P=8) has no parent")));
    EXPECT_TRUE(logHas(log, QStringLiteral("Foreign key \"SKO_FK\" of table \"sko_child\" is not created: 2 rows have no parent")));
    EXPECT_TRUE(logHas(log, QStringLiteral("Foreign keys: 0 created, 1 not created, 2 rows without a parent")));
    // Every row arrived all the same.
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from sko_child")), QStringList{"4"});

    // The error files hold each row with its values under the new error type.
    const TProgramRun shown =
        runProgram(QStringLiteral(QUENLOR_ERRORS_EXE), {QStringLiteral("show"), lastRunResult().workFolder}, dataDir.path());
    EXPECT_EQ(shown.exitCode, 0) << shown.all().toStdString();
    EXPECT_EQ(shown.out.count(QStringLiteral("Foreign key error")), 3) << shown.out.toStdString();
    EXPECT_TRUE(shown.out.contains(QStringLiteral("P=7"))) << shown.out.toStdString();

    // Without its parent in the job the key is reported, not created.
    dropDestination(tables);
    log = run(QStringLiteral("[Config/Tables]\nSKO_CHILD=sko_child\n"), QStringLiteral("Parallel=1\n"));
    EXPECT_EQ(lastRunResult().errorTotal, 1) << log.join(u'\n').toStdString();
    EXPECT_TRUE(logHas(log, QStringLiteral("its parent table \"SKO_PARENT\" is not in the job")));
    EXPECT_TRUE(keysOf(tables).isEmpty());
    dropDestination(tables);
}

// The types the values decide: a key of small integers becomes INT, a
// fraction keeps DECIMAL, a child column takes its parent's type, INTEGER is
// BIGINT, national text is utf8mb4, and a text key compares case-sensitively.
TEST_F(SchemaKeys, NumbersAndTextKeysTakeTheTypesTheirValuesNeed)
{
    oracleExec({QStringLiteral("drop table if exists \"SKT_CHILD\""), QStringLiteral("drop table if exists \"SKT_PARENT\""),
                QStringLiteral("drop table if exists \"SKT_CODES\""),
                QStringLiteral("create table \"SKT_PARENT\" (\"ID\" numeric primary key, \"AMOUNT\" numeric, "
                               "\"COUNTED\" integer, \"BIG\" numeric, \"LABEL\" oracle.nvarchar2(10))"),
                QStringLiteral("create table \"SKT_CHILD\" (\"ID\" numeric(4,0) primary key, \"PARENT_ID\" numeric "
                               "references \"SKT_PARENT\")"),
                QStringLiteral("create table \"SKT_CODES\" (\"CODE\" varchar(5) primary key, \"NOTE\" varchar(5))"),
                QStringLiteral("insert into \"SKT_PARENT\" values (1, 12.5, 3, 5000000000, '汉字'), "
                               "(40, 0.125, 4, -1, null), (-3, 7, null, 2, 'x')"),
                QStringLiteral("insert into \"SKT_CHILD\" values (1, 1), (2, 40)"),
                QStringLiteral("insert into \"SKT_CODES\" values ('abc', 'a'), ('ABC', 'b')")});
    const QStringList tables{QStringLiteral("skt_parent"), QStringLiteral("skt_child"), QStringLiteral("skt_codes")};
    const QString entries = QStringLiteral("[Config/Tables]\nSKT_PARENT=skt_parent\nSKT_CHILD=skt_child\n"
                                           "SKT_CODES=skt_codes\n");
    // Other text keeps the database's collation.
    const QString own = mysqlRows(QStringLiteral("select DEFAULT_COLLATION_NAME from information_schema.SCHEMATA "
                                                 "where SCHEMA_NAME = database()"))
                            .value(0);
    const QString label = QStringLiteral("LABEL=varchar(10) ") + own;
    const struct {
        const char* profile;
        QStringList parent;
        QStringList child;
    } cases[] = {
        // Keys: the keys are read; the child's column takes the type of the parent's.
        {"Keys", {"ID=int(11)", "AMOUNT=decimal(65,30)", "COUNTED=bigint(20)", "BIG=decimal(65,30)", label},
         {"ID=int(4)", "PARENT_ID=int(11)"}},
        // All: every NUMBER without precision by its values.
        {"All", {"ID=int(11)", "AMOUNT=decimal(5,3)", "COUNTED=int(11)", "BIG=bigint(20)", label}, {"ID=int(4)", "PARENT_ID=int(11)"}},
        // None: nothing is read; INTEGER is BIGINT, a NUMBER the widest exact type on both sides.
        {"None", {"ID=decimal(65,30)", "AMOUNT=decimal(65,30)", "COUNTED=bigint(20)", "BIG=decimal(65,30)", label},
         {"ID=int(4)", "PARENT_ID=decimal(65,30)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        dropDestination(tables);
        const QStringList log = run(entries, QStringLiteral("Parallel=1\nProfileNumbers=%1\n").arg(c.profile));
        ASSERT_EQ(lastRunResult().errorTotal, 0) << log.join(u'\n').toStdString();
        EXPECT_EQ(columnTypes(QStringLiteral("skt_parent")), c.parent);
        EXPECT_EQ(columnTypes(QStringLiteral("skt_child")), c.child);
        EXPECT_EQ(keysOf(tables).size(), 1);
        EXPECT_EQ(mysqlRows(QStringLiteral("select concat_ws('|', cast(ID as signed), trim(trailing '.' from "
                                           "trim(trailing '0' from AMOUNT)), LABEL) from skt_parent order by ID")),
                  (QStringList{"-3|7|x", "1|12.5|汉字", "40|0.125"}));
    }
    // Both codes arrive and the key is there: the key compares as Oracle does.
    EXPECT_EQ(columnTypes(QStringLiteral("skt_codes")),
              (QStringList{QStringLiteral("CODE=varchar(5) utf8mb4_bin"), QStringLiteral("NOTE=varchar(5) ") + own}));
    EXPECT_EQ(mysqlRows(QStringLiteral("select CODE from skt_codes order by CODE")), (QStringList{"ABC", "abc"}));
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from information_schema.STATISTICS where table_schema = "
                                       "database() and table_name = 'skt_codes' and index_name = 'PRIMARY'")),
              QStringList{"1"});
    dropDestination(tables);
}

// A database whose own character set is latin1: national text is made
// utf8mb4 and every row arrives; a text key takes the key collation's set.
TEST_F(SchemaKeys, NationalTextKeepsItsCharactersInALatin1Database)
{
    const QString database = QStringLiteral("quenlor_keys_latin1");
    oracleExec({QStringLiteral("drop table if exists \"SKN_TEXT\""),
                QStringLiteral("create table \"SKN_TEXT\" (\"CODE\" varchar(5) primary key, "
                               "\"LABEL\" oracle.nvarchar2(10), \"NOTE\" varchar(10))"),
                QStringLiteral("insert into \"SKN_TEXT\" values ('abc', '汉字', 'plain'), ('ABC', 'Ελληνικά', null)")});
    mysqlExec({QStringLiteral("drop database if exists ") + database,
               QStringLiteral("create database ") + database + QStringLiteral(" character set latin1")});
    const QStringList log =
        run(QStringLiteral("[Config/Tables]\nSKN_TEXT=skn_text\n"), QStringLiteral("Parallel=1\n"), false, database);
    EXPECT_EQ(lastRunResult().errorTotal, 0) << log.join(u'\n').toStdString();
    EXPECT_EQ(mysqlRows(QStringLiteral("select concat(column_name, ' ', character_set_name, ' ', collation_name) "
                                       "from information_schema.COLUMNS where table_schema = '%1' and table_name = "
                                       "'skn_text' order by ordinal_position")
                            .arg(database)),
              (QStringList{"CODE utf8mb4 utf8mb4_bin", "LABEL utf8mb4 utf8mb4_general_ci", "NOTE latin1 latin1_swedish_ci"}));
    EXPECT_EQ(mysqlRows(QStringLiteral("select concat_ws('|', CODE, LABEL) from %1.skn_text order by CODE").arg(database)),
              (QStringList{"ABC|Ελληνικά", "abc|汉字"}));
    mysqlExec({QStringLiteral("drop database if exists ") + database});
}

// The narrowest exact type of a column's values.
TEST(NarrowestNumberType, IsTheSmallestExactTypeThatHoldsTheValues)
{
    const struct {
        const char* min;
        const char* max;
        int fraction;
        const char* type; // empty: none holds them
    } cases[] = {
        {"-2147483648", "2147483647", 0, "INT"},
        {"0", "2147483648", 0, "BIGINT"},
        {"-9223372036854775808", "1", 0, "BIGINT"},
        {"1", "9223372036854775808", 0, "DECIMAL(19,0)"},
        {"-12.5", "3", 3, "DECIMAL(5,3)"},
        {"0", "0.5", 1, "DECIMAL(1,1)"},
        {"1", "2", 31, ""},
        {"1", "1234567890123456789012345678901234567890123456789012345678901234567", 0, ""},
    };
    for (const auto& c : cases) {
        TNumberProfile profile;
        profile.hasValues = true;
        profile.min = QString::fromLatin1(c.min);
        profile.max = QString::fromLatin1(c.max);
        profile.fractionDigits = c.fraction;
        const TColumnTypeRule rule = narrowestNumberType(profile);
        const QString text = rule.typeName.isEmpty() || rule.bare
            ? rule.typeName
            : QStringLiteral("%1(%2,%3)").arg(rule.typeName).arg(rule.precision).arg(rule.scale);
        EXPECT_EQ(text, QString::fromLatin1(c.type)) << c.min << ".." << c.max;
    }
    EXPECT_TRUE(narrowestNumberType(TNumberProfile()).typeName.isEmpty());
}

} // namespace
