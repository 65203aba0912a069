/*
 * Exercises the SQLite provider through the generic database layer: provider lookup, typed
 * parameter binding and reading back, cursor movement, transactions, error recovery, reconnects
 * and catalogue metadata. Each fixture test gets a fresh database file in its own temporary
 * directory, opened before the test body runs. Statements go through DbQuery objects bound to the
 * fixture's DbConnection, and execute() is used for statements without rows while open() is used
 * for row sets. Catalogue checks run both through DbMetaData cursors, selected by a kind name and
 * TABLE_NAME restriction, and through the typed records of the connection's DbSession, and compare
 * the two.
 */
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbMetaData.h"
#include "platform/db/DbProviderRegistry.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Members are destroyed in reverse order of declaration, so the connection closes before the
// temporary directory and its database file are removed.
class SqliteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before the body runs, so no test proceeds without a
        // usable directory.
        ASSERT_TRUE(dir.isValid());
        conn.setProviderName(QStringLiteral("SQLite"));
        conn.setDatabase(dir.filePath(QStringLiteral("test.db")));
        // open() is not checked here; a failure to open surfaces as a DbError in the test body's
        // first statement.
        conn.open();
    }
    // Runs one statement with no result rows on a short-lived query that is destroyed on return.
    void exec(const QString& sql)
    {
        DbQuery q(&conn);
        q.setSQL(sql);
        q.execute();
    }
    QTemporaryDir dir;
    DbConnection conn;
};

} // namespace

// Provider names resolve regardless of case, as the "mysql" and "MySQL" lookups show; an unknown
// name answers false instead of throwing.
TEST(DbProviderRegistry, AnswersPortAndDatabaseByName)
{
    auto& r = DbProviderRegistry::instance();
    EXPECT_TRUE(r.takesPort(QStringLiteral("mysql")));
    EXPECT_TRUE(r.takesDatabase(QStringLiteral("MySQL")));
    EXPECT_FALSE(r.takesPort(QStringLiteral("SQLite")));
    EXPECT_TRUE(r.takesDatabase(QStringLiteral("SQLite")));
    EXPECT_FALSE(r.takesPort(QStringLiteral("NoSuchProvider")));
    DbConnection c;
    c.setProviderName(QStringLiteral("NoSuchProvider"));
    // Only open() rejects an unknown provider: it throws a DbError whose message contains the
    // name, and the connection stays unconnected.
    try {
        c.open();
        FAIL() << "opened an unknown provider";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("NoSuchProvider")));
    }
    EXPECT_FALSE(c.connected());
}

TEST_F(SqliteTest, RoundTripsTypedValuesAndNulls)
{
    exec(QStringLiteral("create table t (i integer, d decimal(30,6), f real, s varchar(20), m text, b blob, "
                        "dt datetime, dd date, flag boolean)"));
    DbQuery ins(&conn);
    ins.setSQL(QStringLiteral("insert into t values (:i, :d, :f, :s, :m, :b, :dt, :dd, :flag)"));
    // The nine parameters come from the :name markers in the SQL text, in their order of
    // appearance.
    ASSERT_EQ(ins.params().count(), 9);
    const QString cjk = QStringLiteral("中文テキスト😀");
    // The magnitude 2^53 + 1 has no exact double, so reading it back equal proves the value
    // travelled as a 64-bit integer.
    ins.params().at(0).setAsInt64(-9007199254740993LL);
    // SQLite keeps a DECIMAL column's value as a 64-bit float at best.
    ins.params().at(1).setAsDecimalText(QStringLiteral("-12345678.125"));
    ins.params().at(2).setAsFloat(0.1);
    ins.params().at(3).setAsString(cjk);
    ins.params().at(4).setAsString(QString(4000, u'x'));
    ins.params().at(5).setAsBytes(QByteArray("\x00\x01\x02\xff", 4));
    // The microsecond part and the pre-1900 years check that neither is clipped on the way in or
    // out.
    ins.params().at(6).setAsDateTime(DbTimeStamp{1850, 6, 1, 10, 11, 12, 345678});
    ins.params().at(7).setAsDate(DbTimeStamp{1601, 1, 1, 0, 0, 0, 0});
    ins.params().at(8).setAsBoolean(true);
    ins.execute();
    EXPECT_EQ(ins.rowCount(), 1);
    // Nulling every parameter and executing again reuses the same statement and gives the second
    // row, which is all NULL.
    for (int i = 0; i < 9; ++i)
        ins.params().at(i).setNull();
    ins.execute(); // same prepared statement, all NULL

    DbQuery q(&conn);
    q.setSQL(QStringLiteral("select * from t order by rowid"));
    q.open();
    ASSERT_FALSE(q.eof());
    // Declared column types map to field types: integer to ftLargeint, decimal to ftFMTBcd,
    // varchar to ftWideString, text to ftWideMemo, and so on in column order.
    const auto types = std::vector<TFieldType>{ftLargeint, ftFMTBcd, ftFloat, ftWideString, ftWideMemo, ftBlob,
                                               ftDateTime, ftDate, ftBoolean};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(q.fieldDefs()[static_cast<size_t>(i)].dataType, types[static_cast<size_t>(i)]) << i;
    // Size comes from varchar(20); precision and scale come from decimal(30,6).
    EXPECT_EQ(q.fieldDefs()[3].size, 20);
    EXPECT_EQ(q.fieldDefs()[1].precision, 30);
    EXPECT_EQ(q.fieldDefs()[1].scale, 6);
    EXPECT_EQ(q.field(0).asInt64(), -9007199254740993LL);
    // Field lookup by name ignores case: "D" finds column d.
    EXPECT_EQ(q.fieldByName(QStringLiteral("D")).asDecimalText(), QStringLiteral("-12345678.125"));
    EXPECT_DOUBLE_EQ(q.field(2).asFloat(), 0.1);
    EXPECT_EQ(q.field(3).asString(), cjk);
    EXPECT_EQ(q.field(4).asString().size(), 4000);
    EXPECT_EQ(q.field(5).asBytes(), QByteArray("\x00\x01\x02\xff", 4));
    EXPECT_EQ(q.field(6).asTimeStamp(), (DbTimeStamp{1850, 6, 1, 10, 11, 12, 345678}));
    EXPECT_EQ(q.field(7).asTimeStamp().year, 1601);
    EXPECT_TRUE(q.field(8).asBoolean());
    q.next();
    ASSERT_FALSE(q.eof());
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(q.field(i).isNull()) << i;
    q.next();
    EXPECT_TRUE(q.eof());
    // Past the last row, reading a field's value throws; fieldByName throws for an unknown name
    // while findField answers nullptr.
    EXPECT_THROW(q.field(0).value(), DbError);
    EXPECT_THROW(q.fieldByName(QStringLiteral("nosuch")), DbError);
    EXPECT_EQ(q.findField(QStringLiteral("nosuch")), nullptr);
}

// Queries buffer their rows by default, so after two next() calls from row 1 the cursor is on 3,
// and first() can return to 1.
TEST_F(SqliteTest, ForwardOnlyCannotRewindButBufferedQueriesCan)
{
    exec(QStringLiteral("create table n (v integer)"));
    exec(QStringLiteral("insert into n values (1), (2), (3)"));
    DbQuery q(&conn);
    q.setSQL(QStringLiteral("select v from n order by v"));
    q.open();
    q.next();
    q.next();
    EXPECT_EQ(q.field(0).asInteger(), 3);
    q.first();
    EXPECT_EQ(q.field(0).asInteger(), 1);
    EXPECT_EQ(q.rowCount(), 3);

    // Reopening re-executes the statement; with forward-only set, first() is accepted only while
    // the cursor has not moved.
    q.setForwardOnly(true);
    q.open();
    q.first(); // still on the first row: allowed
    q.next();
    EXPECT_THROW(q.first(), DbError);
    EXPECT_EQ(q.field(0).asInteger(), 2); // the failed rewind left the row alone
}

// Only one transaction may be open: a second start throws, and commit with none open throws too.
TEST_F(SqliteTest, TransactionsCommitAndRollBack)
{
    exec(QStringLiteral("create table tx (v integer)"));
    conn.startTransaction();
    EXPECT_TRUE(conn.inTransaction());
    EXPECT_THROW(conn.startTransaction(), DbError);
    exec(QStringLiteral("insert into tx values (1)"));
    conn.rollback();
    EXPECT_FALSE(conn.inTransaction());
    conn.startTransaction();
    exec(QStringLiteral("insert into tx values (2)"));
    conn.commit();
    EXPECT_THROW(conn.commit(), DbError);
    DbQuery q(&conn);
    // group_concat returning only "2" shows the rolled-back insert left nothing and the committed
    // one stayed.
    q.setSQL(QStringLiteral("select group_concat(v) from tx"));
    q.open();
    EXPECT_EQ(q.field(0).asString(), QStringLiteral("2"));
}

TEST_F(SqliteTest, BadInputRaisesAndLeavesTheConnectionUsable)
{
    DbQuery q(&conn);
    q.setSQL(QStringLiteral("selec nonsense"));
    // A statement the parser rejects throws from open() with a message mentioning the syntax and a
    // nonzero error code, and the query is left closed.
    try {
        q.open();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("syntax")));
        EXPECT_NE(e.errorCode(), 0);
    }
    EXPECT_FALSE(q.isOpen());
    exec(QStringLiteral("create table p (v integer not null)"));
    q.setSQL(QStringLiteral("insert into p values (:a)"));
    // A NULL typed as integer bound into a NOT NULL column makes execute() throw.
    q.params().at(0).setNull(ftInteger);
    EXPECT_THROW(q.execute(), DbError);
    // A parameter list built from another text with two markers does not match the statement's
    // single parameter, and execute() refuses it.
    DbParamList wrong = DbParamList::fromStatement(QStringLiteral(":a, :b"));
    q.params() = wrong;
    EXPECT_THROW(q.execute(), DbError);
    // After three failures the connection still works, and the count of 0 shows no failed insert
    // left a row.
    EXPECT_TRUE(conn.connected());
    q.setSQL(QStringLiteral("select count(*) from p"));
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 0);
}

TEST_F(SqliteTest, QueriesSurviveTheirConnectionClosingAndReopening)
{
    exec(QStringLiteral("create table r (v integer)"));
    DbQuery q(&conn);
    q.setSQL(QStringLiteral("select count(*) from r"));
    q.open();
    // Closing the connection leaves the query object valid but unable to open until the connection
    // is back.
    conn.close();
    EXPECT_THROW(q.open(), DbError);
    conn.open();
    q.open(); // prepared again on the new session
    EXPECT_EQ(q.field(0).asInteger(), 0);
}

// Covers a two-column primary key, a unique index and an index with a descending first column.
TEST_F(SqliteTest, MetadataOfCompositeKeyUniqueAndDescendingIndexes)
{
    exec(QStringLiteral("create table orders (a integer not null, b varchar(10) not null, c decimal(12,2), "
                        "d text, primary key (a, b))"));
    exec(QStringLiteral("create unique index ux_orders_c on orders (c)"));
    exec(QStringLiteral("create index ix_orders_dc on orders (d desc, c)"));
    EXPECT_EQ(conn.tableNames(), QStringList{QStringLiteral("orders")});

    DbMetaData cols(&conn);
    cols.setKind(QStringLiteral("COLUMNS"));
    // The restriction value "ORDERS" matches table orders, so restrictions ignore case, as do kind
    // names such as "COLUMNS" and "Indexes".
    cols.setRestriction(QStringLiteral("TABLE_NAME"), QStringLiteral("ORDERS"));
    cols.open();
    QStringList seen;
    // Each row is flattened to name|type|length|precision|scale|nullable; a NULL length is written
    // as "-", while the other NULL columns give empty text.
    for (; !cols.eof(); cols.next())
        seen << QStringLiteral("%1|%2|%3|%4|%5|%6").arg(
            cols.fieldByName(QStringLiteral("COLUMN_NAME")).asString(),
            cols.fieldByName(QStringLiteral("DATA_TYPE")).asString().toLower(),
            cols.fieldByName(QStringLiteral("DATA_LENGTH")).isNull() ? QStringLiteral("-")
                : cols.fieldByName(QStringLiteral("DATA_LENGTH")).asString(),
            cols.fieldByName(QStringLiteral("DATA_PRECISION")).asString(),
            cols.fieldByName(QStringLiteral("DATA_SCALE")).asString(),
            cols.fieldByName(QStringLiteral("NULLABLE")).asString());
    // Primary key columns report NULLABLE 0 though only "not null" was declared on them; c reports
    // precision 12 and scale 2 with no length.
    EXPECT_EQ(seen, (QStringList{"a|integer|-|||0", "b|varchar|10|||0", "c|decimal|-|12|2|1", "d|text|-|||1"}));

    DbMetaData ix(&conn);
    ix.setKind(QStringLiteral("Indexes"));
    ix.setRestriction(QStringLiteral("TABLE_NAME"), QStringLiteral("orders"));
    ix.open();
    QStringList indexes;
    for (; !ix.eof(); ix.next())
        indexes << ix.fieldByName(QStringLiteral("INDEX_NAME")).asString() + u'|'
                       + ix.fieldByName(QStringLiteral("UNIQUE")).asString() + u'|'
                       + ix.fieldByName(QStringLiteral("ISPRIMARY")).asString();
    // The composite primary key appears as SQLite's automatic index with ISPRIMARY "PRIMARY";
    // other indexes give an empty ISPRIMARY.
    EXPECT_EQ(indexes, (QStringList{"sqlite_autoindex_orders_1|1|PRIMARY", "ux_orders_c|1|", "ix_orders_dc|0|"}));

    DbMetaData ic(&conn);
    ic.setKind(QStringLiteral("IndexColumns"));
    ic.setRestriction(QStringLiteral("TABLE_NAME"), QStringLiteral("orders"));
    ic.open();
    QStringList columns;
    for (; !ic.eof(); ic.next())
        columns << ic.fieldByName(QStringLiteral("INDEX_NAME")).asString() + u'|'
                       + ic.fieldByName(QStringLiteral("COLUMN_NAME")).asString() + u'|'
                       + ic.fieldByName(QStringLiteral("SORT_ORDER")).asString();
    // Column rows come grouped by index in key order, each with ASC or DESC from its declaration.
    EXPECT_EQ(columns, (QStringList{"sqlite_autoindex_orders_1|a|ASC", "sqlite_autoindex_orders_1|b|ASC",
                                    "ux_orders_c|c|ASC", "ix_orders_dc|d|DESC", "ix_orders_dc|c|ASC"}));
    ic.first(); // readers walk the column rows again for every index
    EXPECT_EQ(ic.fieldByName(QStringLiteral("COLUMN_NAME")).asString(), QStringLiteral("a"));

    DbMetaData bad(&conn);
    bad.setKind(QStringLiteral("Procedures"));
    // A kind the provider does not serve throws when opened, not when set.
    EXPECT_THROW(bad.open(), DbError);
}

// A column declared integer primary key creates no separate SQLite index, yet the metadata still
// reports an index named PRIMARY for it.
TEST_F(SqliteTest, RowidPrimaryKeyIsReportedAsPrimaryIndex)
{
    exec(QStringLiteral("create table k (id integer primary key, v text)"));
    DbMetaData ix(&conn);
    ix.setKind(QStringLiteral("Indexes"));
    ix.setRestriction(QStringLiteral("TABLE_NAME"), QStringLiteral("k"));
    ix.open();
    ASSERT_FALSE(ix.eof());
    EXPECT_EQ(ix.fieldByName(QStringLiteral("ISPRIMARY")).asString(), QStringLiteral("PRIMARY"));
    EXPECT_EQ(ix.fieldByName(QStringLiteral("INDEX_NAME")).asString(), QStringLiteral("PRIMARY"));
}

TEST_F(SqliteTest, SessionGivesTypedCatalogueRecordsThatTheCursorsCarry)
{
    exec(QStringLiteral("create table t (id integer primary key, amount decimal(9,3) not null, "
                        "name varchar(20) default 'x')"));
    DbSession& session = conn.session();
    // A restriction set maps restriction names to values, here just the table.
    const DbRestrictions onlyT{{QStringLiteral("TABLE_NAME"), QStringLiteral("t")}};

    const std::vector<DbColumnInfo> columns = session.columnInfo(onlyT);
    ASSERT_EQ(columns.size(), 3u);
    struct Expected {
        const char* name;
        int64_t position;
        DbOptionalNumber length, precision, scale;
        bool nullable;
        DbOptionalText defaultValue;
    };
    // Absent catalogue values are std::nullopt: only amount has precision and scale, only name has
    // a length, and its default keeps the quotes of the declared literal.
    const Expected expected[] = {
        {"id", 1, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt},
        {"amount", 2, std::nullopt, 9, 3, false, std::nullopt},
        {"name", 3, 20, std::nullopt, std::nullopt, true, QStringLiteral("'x'")},
    };
    for (size_t i = 0; i < columns.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(columns[i].name, QLatin1String(expected[i].name));
        EXPECT_EQ(columns[i].position, expected[i].position);
        EXPECT_EQ(columns[i].length, expected[i].length);
        EXPECT_EQ(columns[i].precision, expected[i].precision);
        EXPECT_EQ(columns[i].scale, expected[i].scale);
        EXPECT_EQ(columns[i].nullable, expected[i].nullable);
        EXPECT_EQ(columns[i].defaultValue, expected[i].defaultValue);
        // SQLite reports no schema, so every record's schema is empty.
        EXPECT_FALSE(columns[i].schema.has_value());
    }

    // The cursor carries each record's values, the catalogue's NULL as NULL.
    DbMetaData cols(&conn);
    cols.setKind(QStringLiteral("columns"));
    cols.setRestriction(QStringLiteral("TABLE_NAME"), QStringLiteral("t"));
    cols.open();
    QStringList names;
    for (int i = 0; i < cols.fieldCount(); ++i)
        names << cols.field(i).name();
    // The cursor's columns are the typed record's members as fields, eleven of them in this fixed
    // order.
    EXPECT_EQ(names, (QStringList{"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME", "POSITION",
                                  "DATA_TYPE", "DATA_LENGTH", "DATA_PRECISION", "DATA_SCALE", "NULLABLE",
                                  "DEFAULT_VALUE"}));
    // The cursor rows follow the same order as the records, and each absent optional appears as a
    // NULL field.
    for (const DbColumnInfo& c : columns) {
        ASSERT_FALSE(cols.eof());
        EXPECT_EQ(cols.fieldByName(QStringLiteral("COLUMN_NAME")).asString(), c.name);
        EXPECT_TRUE(cols.fieldByName(QStringLiteral("TABLE_SCHEMA")).isNull());
        EXPECT_EQ(cols.fieldByName(QStringLiteral("DEFAULT_VALUE")).isNull(), !c.defaultValue.has_value());
        EXPECT_EQ(cols.fieldByName(QStringLiteral("DATA_PRECISION")).isNull(), !c.precision.has_value());
        cols.next();
    }
    EXPECT_TRUE(cols.eof());

    // The same restriction gives index records; the rowid key is the single index, both primary
    // and unique.
    const std::vector<DbIndexInfo> indexes = session.indexInfo(onlyT);
    ASSERT_EQ(indexes.size(), 1u);
    EXPECT_EQ(indexes[0].name, QStringLiteral("PRIMARY"));
    EXPECT_TRUE(indexes[0].primary && indexes[0].unique);
}
