// The connection: settings, opening, statements, listings and table creation,
// against the real MariaDB and the Oracle stand-in.

#include "DbaccessTestSupport.h"

#include "dbaccess/CreateTable.h"
#include "dbaccess/DBConnection.h"
#include "shell/CopyContext.h"
#include "foundation/DbKind.h"
#include "foundation/Exception.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"
#include "records/ErrTrack.h"
#include "records/FieldMetadata.h"
#include "records/IndexMetadata.h"
#include "records/ReadDataRecord_DataSet.h"
#include "records/TableMetadata.h"
#include "shell/DBOption.h"
#include "shell/GlobalOptions.h"

#include <stdexcept>

namespace {

// Builds the key handed to createTableWithKey: one index flagged both primary and unique, named
// PRIMARY, with one field per given column, whose destName is that column. Fields follow the order
// of `columns`, so the key's column order is the caller's; CreatesTableWithKeyAndReadsItBack reads
// region back before id. The caller keeps the returned list alive and passes only its raw pointer.
std::unique_ptr<TIndexMetadataList> primaryKeyOn(const QStringList& columns)
{
    auto list = std::make_unique<TIndexMetadataList>();
    auto pk = std::make_unique<TIndexMetadata>();
    pk->isPrimary = pk->isUnique = true;
    pk->name = QStringLiteral("PRIMARY");
    for (const QString& c : columns)
        pk->addField()->destName = c;
    list->add(std::move(pk));
    return list;
}

// Looks a column up by name and throws when it is absent. A missing column then fails the test
// with its name, instead of dereferencing the null that findByName returns.
const TFieldMetadata& column(const TFieldMetadataList& list, const char* name)
{
    const TFieldMetadata* f = list.findByName(QLatin1String(name));
    if (!f)
        throw Exception(QStringLiteral("no column ") + QLatin1String(name));
    return *f;
}

// Base fixture for every test here. SetUp resets the run state. TearDown puts back a default
// dbOption and an empty login dialog hook, because tests switch quoteNames, upperCaseNames or
// timeSuffix and install hooks that would otherwise reach the next test.
class Connection : public ::testing::Test {
protected:
    void SetUp() override { resetRunState(); }
    void TearDown() override
    {
        dbOption() = TDBOption();
        setLoginDialogHook({});
    }
};

// ---- without servers ----

TEST_F(Connection, SettingsGivePortsAndKindOptions)
{
    // Each case gives a kind, its extra settings, the port the connection should end up with and
    // whether UseUnicode=True should appear. Port values that are zero, negative or not numbers
    // fall back to the kind's default: "abc" on MySQL gives 3306 and -5 on MSSQL gives 1433.
    // Access keeps 0. A Charset of utf-8 in either letter case turns UseUnicode on, and latin1
    // does not.
    struct Case {
        int kind;
        QStringList settings;
        int port;
        bool unicode;
    } cases[] = {
        {dbkind::MySQL, {QStringLiteral("MainProperty_Port=0")}, 3306, false},
        {dbkind::MySQL, {QStringLiteral("MainProperty_Port=abc"), QStringLiteral("Charset=utf-8")}, 3306, true},
        {dbkind::MySQL, {QStringLiteral("MainProperty_Port=3307"), QStringLiteral("Charset=UTF-8")}, 3307, true},
        {dbkind::MySQL, {QStringLiteral("Charset=latin1")}, 3306, false},
        {dbkind::Oracle, {}, 1521, false},
        {dbkind::MSSQL, {QStringLiteral("MainProperty_Port=-5")}, 1433, false},
        {dbkind::PostgreSQL, {}, 5432, false},
        {dbkind::Access, {QStringLiteral("MainProperty_Port=0")}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.join(u' ').toStdString());
        // The case's own settings come first, then the common ones. These are the same for every
        // kind, the MySQL provider name included.
        TStringList settings(c.settings);
        settings.add(QStringLiteral("MainProperty_ProviderName=MySQL"));
        settings.add(QStringLiteral("MainProperty_Username=u"));
        settings.add(QStringLiteral("MainProperty_Password=p"));
        settings.add(QStringLiteral("MainProperty_Server=host"));
        settings.add(QStringLiteral("MainProperty_Database=db"));
        settings.add(QStringLiteral("MainProperty_LoginPrompt=True"));
        TDBConnection conn(c.kind, TCopyContext::ofProcess());
        conn.setConnectParams(settings);
        const DbConnection& pack = conn.packConnection();
        EXPECT_EQ(pack.port(), c.port);
        EXPECT_EQ(pack.userName(), QStringLiteral("u"));
        EXPECT_EQ(pack.password(), QStringLiteral("p"));
        EXPECT_EQ(pack.server(), QStringLiteral("host"));
        EXPECT_EQ(pack.database(), QStringLiteral("db"));
        EXPECT_TRUE(conn.loginPrompt());
        // Only the exact text "True" counts as unicode on. An absent key compares unequal and so
        // stands for false.
        EXPECT_EQ(pack.options().value(QStringLiteral("UseUnicode")) == QStringLiteral("True"), c.unicode);
        // The MainProperty_ values that were moved into the connection's own fields must not also
        // remain among the options passed on. LoginPrompt is the one that stays, as checked next.
        for (const char* gone : {"MainProperty_ProviderName", "MainProperty_Username", "MainProperty_Password",
                                 "MainProperty_Server", "MainProperty_Database", "MainProperty_Port"})
            EXPECT_FALSE(pack.options().contains(QLatin1String(gone))) << gone;
        EXPECT_TRUE(pack.options().contains(QStringLiteral("MainProperty_LoginPrompt")));
        // A default timeout of 300 is expected only for MySQL and Oracle. For the other kinds no
        // timeout key is checked at all.
        const char* timeout = c.kind == dbkind::MySQL    ? "MySQL.ConnectionTimeout"
                              : c.kind == dbkind::Oracle ? "Oracle.ConnectionTimeout"
                                                         : nullptr;
        if (timeout) {
            EXPECT_EQ(pack.options().value(QLatin1String(timeout)), QStringLiteral("300"));
        }
    }
}

// A global option prefixed DestCon.@ reaches only destination connections, and SourceCon.@ only
// source connections, with the prefix stripped. The open fails on the unknown provider, yet the
// options are already in place, so they are merged before the provider is looked up.
TEST_F(Connection, PrefixedGlobalOptionsReachOnlyTheirSide)
{
    globalOptions().add(QStringLiteral("DestCon.@Direct=True"));
    globalOptions().add(QStringLiteral("SourceCon.@Fetch=77"));
    // A lower-case prefix matches neither side, so "Wrong" must appear on no connection.
    globalOptions().add(QStringLiteral("destcon.@Wrong=1")); // letter case of the prefix counts
    for (bool destination : {true, false}) {
        TDBConnection conn(dbkind::MySQL, TCopyContext::ofProcess());
        conn.setConnectParams(TStringList({QStringLiteral("MainProperty_ProviderName=NoSuchProvider")}));
        QString failure;
        int code = 0;
        EXPECT_FALSE(conn.openConnect(failure, code, destination));
        EXPECT_FALSE(failure.isEmpty());
        const TStringList& options = conn.packConnection().options();
        EXPECT_EQ(options.value(QStringLiteral("Direct")), destination ? QStringLiteral("True") : QString());
        EXPECT_EQ(options.value(QStringLiteral("Fetch")), destination ? QString() : QStringLiteral("77"));
        EXPECT_FALSE(options.contains(QStringLiteral("Wrong")));
    }
    // TearDown does not clear the global options, so they are removed here. Otherwise they would
    // reach the connections of later tests.
    globalOptions().clear();
}

// With LoginPrompt on and no dialog hook installed, openConnect returns false at once. It gives a
// message that mentions login and code -1, and leaves the connection closed rather than waiting
// for input.
TEST_F(Connection, LoginPromptWithoutDialogFailsInsteadOfBlocking)
{
    TStringList settings = mysqlSettings();
    settings.add(QStringLiteral("MainProperty_LoginPrompt=True"));
    TDBConnection conn(dbkind::MySQL, TCopyContext::ofProcess());
    conn.setConnectParams(settings);
    QString failure;
    int code = 0;
    EXPECT_FALSE(conn.openConnect(failure, code, true));
    EXPECT_TRUE(failure.contains(QStringLiteral("login"))) << failure.toStdString();
    EXPECT_EQ(code, -1);
    EXPECT_FALSE(conn.isConnected());
}

// After the hook is installed, errorCodeOf reads a DbError's own code, here 1062. For an ODBC
// error it prefers the native code (1) over the -1 given as primary code, and it yields -1 for any
// other exception type.
TEST_F(Connection, ErrorCodeHookPrefersTheNativeOdbcCode)
{
    installDbErrorCodeHook();
    EXPECT_EQ(errorCodeOf(DbError(QStringLiteral("dup"), 1062)), 1062);
    EXPECT_EQ(errorCodeOf(DbError::odbc(QStringLiteral("odbc"), -1, QStringLiteral("23000"), 1)), 1);
    EXPECT_EQ(errorCodeOf(Exception(QStringLiteral("plain"))), -1);
    EXPECT_EQ(errorCodeOf(std::runtime_error("other")), -1);
}

// Primary key constraint names. On Oracle the name is TABLE_PRIMARYKEY in upper case, and a taken
// name gets a number appended. Taken names are compared without regard to case, since
// "orders_primarykey" blocks ORDERS_PRIMARYKEY and yields ORDERS_PRIMARYKEY1. When the name would
// exceed 30 characters, the table is cut to 27 characters and _PM added. MySQL keeps the full
// table name plus _PRIMARYKEY, 39 characters here.
TEST_F(Connection, PrimaryKeyConstraintNames)
{
    // 28 characters: 'T' followed by 27 X.
    const QString t28 = QStringLiteral("T") + QString(27, u'X');
    TStringList taken28;
    taken28.add(t28.left(27) + QStringLiteral("_PM"));
    // Fills _PM1 to _PM11, each cut so that the whole name is exactly 30 characters. For n=1 the
    // table is cut to 30-3-1=26 characters; for n=11 it is cut to 25, which gives 25+3+2=30. With
    // _PM also taken, the first free name is _PM12 on a 25-character table.
    for (int n = 1; n < 12; ++n)
        taken28.add(t28.left(30 - 3 - QString::number(n).size()) + QStringLiteral("_PM") + QString::number(n));
    struct Case {
        int kind;
        QString table;
        QStringList known;
        QString expected;
    } cases[] = {
        {dbkind::Oracle, QStringLiteral("ORDERS"), {}, QStringLiteral("ORDERS_PRIMARYKEY")},
        {dbkind::Oracle, QStringLiteral("ORDERS"), {QStringLiteral("orders_primarykey")},
         QStringLiteral("ORDERS_PRIMARYKEY1")},
        {dbkind::Oracle, t28, {}, t28.left(27) + QStringLiteral("_PM")},
        {dbkind::Oracle, t28, taken28.lines(), t28.left(25) + QStringLiteral("_PM12")},
        {dbkind::MySQL, t28, {}, t28 + QStringLiteral("_PRIMARYKEY")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        const QString name = primaryKeyConstraintName(c.kind, c.table, TStringList(c.known));
        EXPECT_EQ(name, c.expected);
        // The 30-character limit is checked for Oracle only; the MySQL case is longer on purpose.
        if (c.kind == dbkind::Oracle) {
            EXPECT_LE(name.size(), 30);
        }
    }
}

// ---- MariaDB ----

class MySqlConnection : public Connection {
protected:
    // Opens a connection only when the server is configured. Otherwise conn stays null and each
    // test's REQUIRE_MYSQL skips it, while TearDown checks conn before dropping anything.
    void SetUp() override
    {
        Connection::SetUp();
        if (mysqlMissing())
            return;
        conn = openMySql();
    }
    void TearDown() override
    {
        if (conn)
            for (const QString& t : created)
                dropMySqlTable(*conn, t);
        Connection::TearDown();
    }
    // Drops any leftover table first, so that CREATE does not fail on an earlier run's table. The
    // name is recorded before the create, so TearDown drops it even if execSQL throws.
    void create(const QString& table, const QString& columns)
    {
        dropMySqlTable(*conn, table);
        created << table;
        conn->execSQL(QStringLiteral("CREATE TABLE `%1` (%2)").arg(table, columns));
    }

    std::unique_ptr<TDBConnection> conn;
    QStringList created;
};

// A rejected password is reported and not thrown. openConnect returns false with the server's code
// 1045 and a message, and connect also returns false.
TEST_F(MySqlConnection, WrongPasswordReportsTheServerCodeWithoutRaising)
{
    REQUIRE_MYSQL();
    TStringList settings = mysqlSettings();
    settings.setValue(QStringLiteral("MainProperty_Password"), QStringLiteral("not-the-password"));
    TDBConnection bad(dbkind::MySQL, TCopyContext::ofProcess());
    bad.setConnectParams(settings);
    QString failure;
    int code = 0;
    EXPECT_FALSE(bad.openConnect(failure, code, true));
    EXPECT_EQ(code, 1045);
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_FALSE(bad.connect(failure, true));
}

// The hook receives the configured user and the stale password. It replaces the password and
// returns true to go on. After a successful connect loginPrompt() reads false, so the prompt is
// used once.
TEST_F(MySqlConnection, LoginDialogSuppliesTheCredentials)
{
    REQUIRE_MYSQL();
    TStringList settings = mysqlSettings();
    settings.setValue(QStringLiteral("MainProperty_Password"), QStringLiteral("stale"));
    settings.add(QStringLiteral("MainProperty_LoginPrompt=1"));
    QString askedWith;
    setLoginDialogHook([&](QString& user, QString& password) {
        askedWith = user + u'/' + password;
        password = testEnv("QUENLOR_MYSQL_PASSWORD");
        return true;
    });
    TDBConnection c(dbkind::MySQL, TCopyContext::ofProcess());
    c.setConnectParams(settings);
    QString failure;
    EXPECT_TRUE(c.connect(failure, true)) << failure.toStdString();
    EXPECT_EQ(askedWith, testEnv("QUENLOR_MYSQL_USER") + QStringLiteral("/stale"));
    EXPECT_FALSE(c.loginPrompt());
}

// getSQLValue returns the first column of the first row, and an empty string when there are no
// rows. getSQLList gives plain values for one column and key=value for two, ignores any third
// column, and returns an empty but non-null list for no rows. Statement errors are thrown, not
// returned.
TEST_F(MySqlConnection, StatementResults)
{
    REQUIRE_MYSQL();
    EXPECT_EQ(conn->getSQLValue(QStringLiteral("select 'a' from dual where 1=0")), QString());
    EXPECT_EQ(conn->getSQLValue(QStringLiteral("select 42, 'x'")), QStringLiteral("42"));
    const struct {
        const char* sql;
        QStringList lines;
    } cases[] = {
        {"select 1 union all select 2", {QStringLiteral("1"), QStringLiteral("2")}},
        {"select 'k', 'v' union all select 'k2', 'v2'", {QStringLiteral("k=v"), QStringLiteral("k2=v2")}},
        {"select 'k', 'v', 'ignored'", {QStringLiteral("k=v")}},
        {"select 1 from dual where 1=0", {}},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<TStringList> list = conn->getSQLList(QLatin1String(c.sql));
        ASSERT_TRUE(list) << c.sql;
        EXPECT_EQ(list->lines(), c.lines) << c.sql;
    }
    EXPECT_THROW(conn->getSQLList(QStringLiteral("select from nowhere")), std::exception);
    EXPECT_THROW(conn->execSQL(QStringLiteral("drop table conn_never_there")), DbError);
    const std::unique_ptr<TStringList> databases = conn->getDatabaseList();
    ASSERT_TRUE(databases);
    EXPECT_GE(databases->indexOf(testEnv("QUENLOR_MYSQL_DATABASE")), 0);
    // Three bytes per multibyte character is what the connection reports for this server's
    // character set.
    EXPECT_EQ(conn->getMultiCharLength(), 3); // utf8mb4 keeps a CJK character in three bytes
}

// A failed statement is added to the given list with the error type passed in, and with the server
// code, the database kind and the statement text. A null list records nothing, and a success adds
// no entry, so exactly three entries arrive. tryExecFormat puts its argument in place of %s, and
// deleteAllRows records under its own type with the delete statement it ran.
TEST_F(MySqlConnection, FailuresAreRecordedWithTheirErrorType)
{
    REQUIRE_MYSQL();
    TestErrorList errors;
    EXPECT_FALSE(conn->tryExecSQL(QStringLiteral("selec 1"), TErrorType::CreateTable, &errors.list));
    EXPECT_FALSE(conn->tryExecFormat(QStringLiteral("drop table %s"), {QStringLiteral("conn_missing")}, &errors.list,
                                     TErrorType::DropTable));
    conn->deleteAllRows(QStringLiteral("conn_missing"), &errors.list);
    EXPECT_FALSE(conn->tryExecSQL(QStringLiteral("selec 1"), TErrorType::CreateTable, nullptr));
    EXPECT_TRUE(conn->tryExecSQL(QStringLiteral("select 1"), TErrorType::CreateTable, &errors.list));
    ASSERT_EQ(errors.count(), 3);
    const struct {
        int type, code;
        const char* statement;
    } expected[] = {{4, 1064, "selec 1"}, {7, 1051, "drop table conn_missing"}, {8, 1146, "delete from conn_missing"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(errors.at(i).errorType, expected[i].type);
        EXPECT_EQ(errors.at(i).errorCode, expected[i].code);
        EXPECT_EQ(errors.at(i).dbKind, dbkind::MySQL);
        EXPECT_EQ(errors.at(i).statement, QLatin1String(expected[i].statement));
        EXPECT_FALSE(errors.at(i).message.isEmpty());
    }
}

// Creates a table from field metadata and a two-column key with names quoted, then reads it back
// three ways: information_schema, getFieldList and getIndexList. The fields marked true in their
// last argument, region and id, come back NOT NULL and part of the key.
TEST_F(MySqlConnection, CreatesTableWithKeyAndReadsItBack)
{
    REQUIRE_MYSQL();
    dbOption().quoteNames = true;
    const QString name = QStringLiteral("conn_created");
    dropMySqlTable(*conn, name);
    created << name;
    TTableMetadata table(name);
    TFieldMetadataList fields;
    fields.add(makeField(QStringLiteral("region"), QStringLiteral("VARCHAR"), 10, -1, -1, true));
    fields.add(makeField(QStringLiteral("id"), QStringLiteral("INT"), -1, 9, 0, true));
    fields.add(makeField(QStringLiteral("amount"), QStringLiteral("DECIMAL"), -1, 12, 2, false));
    fields.add(makeField(QStringLiteral("plain"), QStringLiteral("DECIMAL"), -1, -1, -1, false));
    fields.add(makeField(QStringLiteral("ratio"), QStringLiteral("DOUBLE"), -1, -1, -1, false));
    fields.add(makeField(QStringLiteral("stamp"), QStringLiteral("DATETIME(6)"), -1, -1, 6, false));
    fields.add(makeField(QStringLiteral("body"), QStringLiteral("LONGTEXT"), -1, -1, -1, false));
    auto key = primaryKeyOn({QStringLiteral("region"), QStringLiteral("id")});
    {
        TestErrorList errors;
        ASSERT_TRUE(conn->createTableWithKey(table, fields, &errors.list, key.get(), conn->generator()));
        EXPECT_EQ(errors.count(), 0);
    }
    EXPECT_TRUE(conn->tableExists(name));
    EXPECT_FALSE(conn->tableExists(QStringLiteral("conn_not_there")));
    EXPECT_FALSE(conn->getTableMetadata(QStringLiteral("conn_not_there")));

    // Two selected columns make getSQLList return name=definition lines. The empty COLUMN_KEY
    // leaves a trailing blank on the unkeyed lines, which the expected strings keep.
    const std::unique_ptr<TStringList> types = conn->getSQLList(QStringLiteral(
        "select COLUMN_NAME, concat(COLUMN_TYPE, ' ', IS_NULLABLE, ' ', COLUMN_KEY) from information_schema.COLUMNS "
        "where TABLE_SCHEMA = database() and TABLE_NAME = 'conn_created' order by ORDINAL_POSITION"));
    ASSERT_TRUE(types);
    // A DECIMAL given neither precision nor scale is created with the server's own default,
    // decimal(65,30). INT with precision 9 becomes int(9).
    EXPECT_EQ(types->lines(), QStringList({QStringLiteral("region=varchar(10) NO PRI"),
                                           QStringLiteral("id=int(9) NO PRI"),
                                           QStringLiteral("amount=decimal(12,2) YES "),
                                           QStringLiteral("plain=decimal(65,30) YES "),
                                           QStringLiteral("ratio=double YES "),
                                           QStringLiteral("stamp=datetime(6) YES "),
                                           QStringLiteral("body=longtext YES ")}));

    const std::unique_ptr<TFieldMetadataList> read = conn->getFieldList(name);
    ASSERT_EQ(read->getCount(), 7);
    EXPECT_EQ(column(*read, "region").getLength(), 10);
    EXPECT_TRUE(column(*read, "region").getNotNull());
    EXPECT_EQ(column(*read, "amount").getPrecision(), 12);
    EXPECT_EQ(column(*read, "amount").getScale(), 2);
    EXPECT_FALSE(column(*read, "amount").getNotNull());

    // The key's columns come back in key order, under sourceName, and the key itself is named
    // PRIMARY.
    const std::unique_ptr<TIndexMetadataList> indexes = conn->getIndexList(name);
    ASSERT_TRUE(indexes->primaryIndex());
    ASSERT_EQ(indexes->primaryIndex()->fieldCount(), 2);
    EXPECT_EQ(indexes->primaryIndex()->fieldAt(0)->sourceName, QStringLiteral("region"));
    EXPECT_EQ(indexes->primaryIndex()->fieldAt(1)->sourceName, QStringLiteral("id"));
    EXPECT_EQ(conn->getIndexNames(name)->lines(), QStringList{QStringLiteral("PRIMARY")});

    // A second create of the same table fails and is recorded as a create-table error.
    TestErrorList errors;
    EXPECT_FALSE(conn->createTableWithKey(table, fields, &errors.list, key.get(), conn->generator()));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).errorType, 4);
    EXPECT_EQ(errors.at(0).errorCode, 1050);
}

// A table name holding quotes or a backslash is treated as a literal name. No table matches it, so
// the listing is empty and its condition does not take in other tables' columns.
TEST_F(MySqlConnection, TableNamesInTheColumnListingAreLiterals)
{
    REQUIRE_MYSQL();
    EXPECT_EQ(conn->getFieldList(QStringLiteral("x' or '1'='1"))->getCount(), 0);
    EXPECT_EQ(conn->getFieldList(QStringLiteral("x\\' or 1=1 -- "))->getCount(), 0);
}

// conn_t_Copy and conn_t_Copy1 are taken, so the copy goes to conn_t_Copy2. That name is added to
// created beforehand so TearDown drops it even if the test stops early. The copy keeps lengths but
// drops NOT NULL, timeSuffix is still set afterwards, and a missing source gives an empty name.
TEST_F(MySqlConnection, CopyOfTheStructureTakesTheNextFreeName)
{
    REQUIRE_MYSQL();
    dbOption().timeSuffix = true;
    dbOption().suffixText = QStringLiteral("_209901010000");
    create(QStringLiteral("conn_t"), QStringLiteral("id int not null primary key, name varchar(20) not null"));
    create(QStringLiteral("conn_t_Copy"), QStringLiteral("id int"));
    create(QStringLiteral("conn_t_Copy1"), QStringLiteral("id int"));
    created << QStringLiteral("conn_t_Copy2");
    EXPECT_EQ(conn->copyTableStructure(QStringLiteral("conn_t")), QStringLiteral("conn_t_Copy2"));
    EXPECT_TRUE(dbOption().timeSuffix);
    const std::unique_ptr<TFieldMetadataList> copy = conn->getFieldList(QStringLiteral("conn_t_Copy2"));
    ASSERT_EQ(copy->getCount(), 2);
    EXPECT_FALSE(column(*copy, "id").getNotNull());
    EXPECT_FALSE(column(*copy, "name").getNotNull());
    EXPECT_EQ(column(*copy, "name").getLength(), 20);
    EXPECT_EQ(conn->copyTableStructure(QStringLiteral("conn_no_such_table")), QString());

    conn->dropTable(QStringLiteral("conn_t_Copy2"));
    EXPECT_FALSE(conn->tableExists(QStringLiteral("conn_t_Copy2")));
}

// Writes each mapped value of the one source row into the destination alone, and lists those that
// fail on their own. 'far too long' does not fit varchar(3), and 'x12' is no int, while id passes.
// Entries are the field's position in the mapping with its source name, "1=name" and "2=n", and
// both mapping directions give the same list.
TEST_F(MySqlConnection, FindsTheFieldsWhoseValueAloneFails)
{
    REQUIRE_MYSQL();
    create(QStringLiteral("conn_probe"), QStringLiteral("id int not null, short_name varchar(3), n int"));
    create(QStringLiteral("conn_probe_src"), QStringLiteral("id int, name varchar(20), n varchar(10)"));
    conn->execSQL(QStringLiteral("insert into conn_probe_src values (1, 'far too long', 'x12')"));
    std::unique_ptr<DbQuery> query = conn->openSQL(QStringLiteral("select id, name, n from conn_probe_src"));
    auto meta = conn->getFieldList(QStringLiteral("conn_probe_src"));
    // The record takes ownership of the query and the metadata, which are moved in.
    TReadDataRecord_DataSet record(std::move(query), std::move(meta));

    TStringList sourceToDest({QStringLiteral("id=id"), QStringLiteral("name=short_name"), QStringLiteral("n=n")});
    TStringList failures;
    conn->findFailingFields(QStringLiteral("conn_probe"), sourceToDest, failures, record);
    EXPECT_EQ(failures.lines(), QStringList({QStringLiteral("1=name"), QStringLiteral("2=n")}));

    TStringList destToSource({QStringLiteral("id=id"), QStringLiteral("short_name=name"), QStringLiteral("n=n")});
    failures.clear();
    conn->findFailingFieldsDestToSource(QStringLiteral("conn_probe"), destToSource, failures, record);
    EXPECT_EQ(failures.lines(), QStringList({QStringLiteral("1=name"), QStringLiteral("2=n")}));
}

// ---- Oracle stand-in ----

class OracleConnection : public Connection {
protected:
    // Same pattern as the MariaDB fixture: connect only when the Oracle settings are present and
    // drop the recorded tables with quoted names.
    void SetUp() override
    {
        Connection::SetUp();
        if (oracleMissing())
            return;
        conn = openOracle();
    }
    void TearDown() override
    {
        if (conn)
            for (const QString& t : created)
                conn->execSQL(QStringLiteral("drop table if exists \"%1\"").arg(t));
        Connection::TearDown();
    }

    std::unique_ptr<TDBConnection> conn;
    QStringList created;
};

// getFieldList lists the columns of the login's own table only: four, not those of a same-named
// table in another schema. NUMBER(4,0) reads as precision 4 and scale 0. A NUMBER with neither
// reads as -1 and -1.
TEST_F(OracleConnection, ColumnsOfTheSchemaTableOnly)
{
    REQUIRE_ORACLE();
    const std::unique_ptr<TFieldMetadataList> fields = conn->getFieldList(QStringLiteral("DEPT_EMP"));
    ASSERT_EQ(fields->getCount(), 4); // not the column of the same-named table of another schema
    const TFieldMetadata& dept = *fields->getItem(0);
    EXPECT_EQ(dept.getName(), QStringLiteral("DEPT_NO"));
    EXPECT_EQ(dept.getTypeName(), QStringLiteral("NUMBER"));
    EXPECT_EQ(dept.getPrecision(), 4);
    EXPECT_EQ(dept.getScale(), 0);
    EXPECT_TRUE(dept.getNotNull());
    EXPECT_EQ(column(*fields, "NOTE").getLength(), 200);
    EXPECT_FALSE(column(*fields, "NOTE").getNotNull());

    const std::unique_ptr<TFieldMetadataList> types = conn->getFieldList(QStringLiteral("ALL_TYPES"));
    EXPECT_EQ(column(*types, "N_PLAIN").getPrecision(), -1);
    EXPECT_EQ(column(*types, "N_PLAIN").getScale(), -1);
    EXPECT_EQ(column(*types, "T_TS6").getTypeName(), QStringLiteral("timestamp"));
    EXPECT_EQ(column(*types, "F_DOUBLE").getTypeName(), QStringLiteral("BINARY_DOUBLE"));

    // Quoting and the time suffix belong to statements, not to catalogue lookups.
    dbOption().quoteNames = true;
    dbOption().upperCaseNames = true;
    EXPECT_EQ(conn->getFieldList(QStringLiteral("dept_emp"))->getCount(), 4);
    EXPECT_EQ(conn->metadataTableName(QStringLiteral("dept_emp")), QStringLiteral("DEPT_EMP"));
}

// The primary key's columns keep their key order, and each index field carries its descending
// flag. In IX_DEPT_EMP_DATE the first column is descending and the second is not.
TEST_F(OracleConnection, IndexesWithCompositeKeyUniqueAndDescendingColumns)
{
    REQUIRE_ORACLE();
    const std::unique_ptr<TIndexMetadataList> indexes = conn->getIndexList(QStringLiteral("DEPT_EMP"));
    ASSERT_EQ(indexes->count(), 3);
    const IIndexMetadata* pk = indexes->primaryIndex();
    ASSERT_TRUE(pk);
    EXPECT_EQ(pk->name, QStringLiteral("PK_DEPT_EMP"));
    ASSERT_EQ(pk->fieldCount(), 2);
    EXPECT_EQ(pk->fieldAt(0)->sourceName, QStringLiteral("DEPT_NO"));
    EXPECT_EQ(pk->fieldAt(1)->sourceName, QStringLiteral("EMP_NO"));
    const IIndexMetadata* unique = nullptr;
    const IIndexMetadata* dated = nullptr;
    for (int i = 0; i < indexes->count(); ++i) {
        if (indexes->indexAt(i)->name == QStringLiteral("UX_DEPT_EMP_NOTE"))
            unique = indexes->indexAt(i);
        if (indexes->indexAt(i)->name == QStringLiteral("IX_DEPT_EMP_DATE"))
            dated = indexes->indexAt(i);
    }
    ASSERT_TRUE(unique && dated);
    EXPECT_TRUE(unique->isUnique);
    EXPECT_FALSE(dated->isUnique);
    ASSERT_EQ(dated->fieldCount(), 2);
    EXPECT_TRUE(dated->fieldAt(0)->descending);
    EXPECT_FALSE(dated->fieldAt(1)->descending);

    // Oracle index names are unique in the schema: every table's are listed.
    const std::unique_ptr<TStringList> names = conn->getIndexNames(QStringLiteral("DEPT_EMP"));
    EXPECT_GE(names->indexOf(QStringLiteral("PK_ALL_TYPES")), 0);
    EXPECT_GE(names->indexOf(QStringLiteral("UX_DEPT_EMP_NOTE")), 0);
    EXPECT_EQ(conn->getMultiCharLength(), 3);
}

// An index on another table already holds CONN_ORA_KEYED_PRIMARYKEY, so creating the keyed table
// must take CONN_ORA_KEYED_PRIMARYKEY1. The 28-character table gets its first 27 characters plus
// _PM, as in PrimaryKeyConstraintNames.
TEST_F(OracleConnection, PrimaryKeyComesFromANamedConstraint)
{
    REQUIRE_ORACLE();
    dbOption().quoteNames = true;
    const QString name = QStringLiteral("CONN_ORA_KEYED");
    const QString longName = QStringLiteral("CONN_ORA_A_VERY_LONG_TABLE_N"); // 28 characters
    for (const QString& t : {name, longName, QStringLiteral("CONN_ORA_HOLDER")})
        conn->execSQL(QStringLiteral("drop table if exists \"%1\"").arg(t));
    created << name << longName << QStringLiteral("CONN_ORA_HOLDER");
    // An index that already holds the first candidate name.
    conn->execSQL(QStringLiteral("create table \"CONN_ORA_HOLDER\" (\"ID\" varchar2(5))"));
    conn->execSQL(QStringLiteral("create index \"CONN_ORA_KEYED_PRIMARYKEY\" on \"CONN_ORA_HOLDER\" (\"ID\")"));

    for (const QString& t : {name, longName}) {
        TTableMetadata table(t);
        TFieldMetadataList fields;
        fields.add(makeField(QStringLiteral("ID"), QStringLiteral("VARCHAR2"), 10, -1, -1, true));
        fields.add(makeField(QStringLiteral("NOTE"), QStringLiteral("VARCHAR2"), 20, -1, -1, false));
        auto key = primaryKeyOn({QStringLiteral("ID")});
        TestErrorList errors;
        EXPECT_TRUE(conn->createTableWithKey(table, fields, &errors.list, key.get(), conn->generator()));
        EXPECT_EQ(errors.count(), 0);
        if (errors.count() > 0)
            ADD_FAILURE() << errors.at(0).message.toStdString() << " / " << errors.at(0).statement.toStdString();
    }
    const std::unique_ptr<TStringList> names = conn->getIndexNames(name);
    EXPECT_GE(names->indexOf(QStringLiteral("CONN_ORA_KEYED_PRIMARYKEY1")), 0);
    EXPECT_GE(names->indexOf(longName.left(27) + QStringLiteral("_PM")), 0);
    const std::unique_ptr<TIndexMetadataList> indexes = conn->getIndexList(name);
    ASSERT_TRUE(indexes->primaryIndex());
    EXPECT_EQ(indexes->primaryIndex()->name, QStringLiteral("CONN_ORA_KEYED_PRIMARYKEY1"));
}

TEST_F(OracleConnection, TablesOfTheSchema)
{
    REQUIRE_ORACLE();
    const std::unique_ptr<TTableMetadataList> tables = conn->getTableList();
    ASSERT_TRUE(tables);
    QStringList names;
    for (int i = 0; i < tables->getCount(); ++i)
        names << tables->getItem(i)->name;
    EXPECT_TRUE(names.contains(QStringLiteral("DEPT_EMP")));
    EXPECT_TRUE(names.contains(QStringLiteral("ALL_TYPES")));
}

// Another owner's tables: the Schema setting lists and reads what that owner granted, an
// OWNER.TABLE entry reads that owner's table, quoted part by part.
TEST_F(OracleConnection, AnotherOwnersTablesBySchemaSettingAndQualifiedNames)
{
    REQUIRE_ORACLE();
    // Opens an Oracle connection as a source (third argument false), as the given user and, when
    // one is given, with the Schema setting. Any failure is thrown with the server's message.
    const auto login = [](const QString& user, const QString& schema) {
        TStringList settings = oracleSettings();
        settings.setValue(QStringLiteral("MainProperty_Username"), user);
        if (!schema.isEmpty())
            settings.setValue(QStringLiteral("Schema"), schema);
        auto c = std::make_unique<TDBConnection>(dbkind::Oracle, TCopyContext::ofProcess());
        c->setConnectParams(settings);
        QString failure;
        int code = 0;
        if (!c->openConnect(failure, code, false))
            throw Exception(failure);
        return c;
    };
    // A null table list is treated as empty, so tableNames always returns a list.
    const auto tableNames = [](TDBConnection& c) {
        const std::unique_ptr<TTableMetadataList> tables = c.getTableList();
        QStringList names;
        for (int i = 0; tables && i < tables->getCount(); ++i)
            names << tables->getItem(i)->name;
        return names;
    };
    const QString reader = testEnv("QUENLOR_ORACLE_READER_USER");
    const QString owner = testEnv("QUENLOR_ORACLE_OWNER_USER");
    ASSERT_FALSE(reader.isEmpty() || owner.isEmpty());

    // The login owns nothing; in the owner's schema it sees only what was granted; an
    // unquoted owner is the user name in upper case.
    EXPECT_EQ(tableNames(*login(reader, QString())), QStringList());
    // The schema is passed in lower case and still finds the owner's upper-case tables. Only the
    // granted COUNTRIES and REGIONS are listed, not SALARIES, which the owner itself sees.
    const std::unique_ptr<TDBConnection> bySchema = login(reader, owner.toLower());
    EXPECT_EQ(tableNames(*bySchema), (QStringList{QStringLiteral("COUNTRIES"), QStringLiteral("REGIONS")}));
    EXPECT_EQ(tableNames(*login(owner, QString())),
              (QStringList{QStringLiteral("COUNTRIES"), QStringLiteral("REGIONS"), QStringLiteral("SALARIES")}));
    EXPECT_EQ(bySchema->getFieldList(QStringLiteral("REGIONS"))->getCount(), 3);
    EXPECT_EQ(bySchema->getIndexList(QStringLiteral("COUNTRIES"))->primaryIndex()->fieldCount(), 2);
    // An ungranted table yields an empty column list, not an error.
    EXPECT_EQ(bySchema->getFieldList(QStringLiteral("SALARIES"))->getCount(), 0);
    // An empty result means the connection reads Schema as one of its settings.
    EXPECT_TRUE(bySchema->unreadSettings(TStringList(QStringList{QStringLiteral("Schema=X")})).isEmpty());
    // A statement's columns take their types from the owner's dictionary entry too.
    std::unique_ptr<DbQuery> area = bySchema->openSQL(QStringLiteral("select \"AREA\" from \"QUENLOR_HR\".\"REGIONS\""));
    // Column types of a query also come from the owner's dictionary. A NUMBER without precision
    // reports precision 0 and scale -1 here, unlike the -1 and -1 of the field listing.
    EXPECT_EQ(area->fieldDefs()[0].nativeType, QStringLiteral("NUMBER"));
    EXPECT_EQ(area->fieldDefs()[0].precision, 0);
    EXPECT_EQ(area->fieldDefs()[0].scale, -1);

    // Qualified entries: the named owner, never the login's table of the same name.
    EXPECT_EQ(conn->getFieldList(QStringLiteral("QUENLOR_HR.REGIONS"))->getCount(), 3);
    // A qualified entry reads only the named owner's table. QUENLOR_HR has no DEPT_EMP, so the
    // result is empty although the login has one.
    EXPECT_EQ(conn->getFieldList(QStringLiteral("QUENLOR_HR.DEPT_EMP"))->getCount(), 0);
    EXPECT_EQ(conn->getIndexList(QStringLiteral("QUENLOR_HR.DEPT_EMP"))->count(), 0);
    EXPECT_EQ(conn->getFieldList(QStringLiteral("QUENLOR_OTHER.DEPT_EMP"))->getCount(), 1);
    EXPECT_EQ(conn->getFieldList(QStringLiteral("DEPT_EMP"))->getCount(), 4);

    struct Case {
        const char* entry;
        bool quote;
        const char* form;
    };
    // With quoting on, each part is quoted separately. An unquoted part is upper-cased (hr becomes
    // HR), a quoted part keeps its case and any dot inside it, and without quoting an entry stays
    // as given. A bare name on the Schema connection is prefixed with that owner.
    const Case cases[] = {
        {"QUENLOR_HR.REGIONS", true, "\"QUENLOR_HR\".\"REGIONS\""},
        {"QUENLOR_HR.REGIONS", false, "QUENLOR_HR.REGIONS"},
        {"hr.\"A.B\"", true, "\"HR\".\"A.B\""},
        {"\"A.B\"", false, "\"A.B\""},
        {"\"Mixed\".T", true, "\"Mixed\".\"T\""},
        {"REGIONS", true, "\"QUENLOR_HR\".\"REGIONS\""}, // on the Schema connection below
    };
    for (const Case& c : cases) {
        dbOption().quoteNames = c.quote;
        // Only the bare REGIONS entry is resolved on the Schema connection; every other entry goes
        // through the login's own connection.
        TDBConnection& on = QLatin1String(c.entry) == QLatin1String("REGIONS") ? *bySchema : *conn;
        EXPECT_EQ(on.sourceTableForm(QString::fromUtf8(c.entry)), QString::fromUtf8(c.form)) << c.entry;
    }
    // Quoting is set back on so the qualified form below is quoted. The count of 4 shows that the
    // owner's table was the one read.
    dbOption().quoteNames = true;
    std::unique_ptr<DbQuery> rows = conn->openSQL(QStringLiteral("select count(*) from ")
                                                  + conn->sourceTableForm(QStringLiteral("QUENLOR_HR.REGIONS")));
    EXPECT_EQ(rows->field(0).asString(), QStringLiteral("4"));
}

} // namespace
