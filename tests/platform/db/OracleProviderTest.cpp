// The "Oracle" provider against the stand-in that scripts/servers starts.

#include "platform/db/DbBuiltinProviders.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbMetaData.h"
#include "platform/db/DbProviderRegistry.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Decodes the variable in the local 8-bit encoding. An unset variable gives an empty string, so
// every caller treats unset and set-but-empty alike.
QString env(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

// The server counts as configured when both the ODBC connection string and the user name are
// non-empty. The password is not checked, so an empty one is passed straight to makeConnection.
bool serverMissing()
{
    return env("QUENLOR_ORACLE_ODBC").isEmpty() || env("QUENLOR_ORACLE_USER").isEmpty();
}

// FAIL() and GTEST_SKIP() both return from the enclosing function, so call this macro directly in
// a test body, before conn is used. Called from a helper, the test would go on with a null conn.
// When CI is exactly "true", a missing server fails the test instead of skipping it. The
// do-while(0) lets the macro stand as one statement under an if.
#define REQUIRE_STANDIN()                                                                      \
    do {                                                                                       \
        if (serverMissing()) {                                                                 \
            if (qgetenv("CI") == "true")                                                       \
                FAIL() << "QUENLOR_ORACLE_* not set: start scripts/servers";                   \
            GTEST_SKIP() << "Oracle stand-in not configured (eval \"$(scripts/servers start)\")"; \
        }                                                                                      \
    } while (0)

// Reads the VmRSS line of /proc/self/status. For "VmRSS:\t  51234 kB", mid(6) drops the label,
// trimming leaves "51234 kB", and the first space-separated word gives 51234. It returns 0 when
// the file cannot be opened or has no such line, and toLong also gives 0 for text it cannot parse.
long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

// Each test gets a fresh fixture. Its conn is opened in SetUp against the server named by the
// Oracle environment variables, or left null when those are missing.
class OracleProvider : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The function-local flag keeps provider registration to once per process, even if suite
        // set-up runs again, for example on repeated runs.
        static bool registered = false;
        if (!registered) {
            registerBuiltinProviders(DbProviderRegistry::instance());
            registered = true;
        }
    }

    void SetUp() override
    {
        // Leaves conn null on purpose; each test's REQUIRE_STANDIN check then skips or fails
        // before the null is dereferenced.
        if (serverMissing())
            return;
        conn = makeConnection(env("QUENLOR_ORACLE_PASSWORD"));
        conn->open();
    }

    // Returns an unopened connection, so callers can add options or expect open() to throw. The
    // password and connection string are parameters so the error tests can swap in bad ones, while
    // the user always comes from the environment. The default argument is re-read on each call.
    static std::unique_ptr<DbConnection> makeConnection(const QString& password,
                                                        const QString& odbc = env("QUENLOR_ORACLE_ODBC"))
    {
        auto c = std::make_unique<DbConnection>();
        c->setProviderName(QStringLiteral("Oracle"));
        c->setUserName(env("QUENLOR_ORACLE_USER"));
        c->setPassword(password);
        c->options().add(QStringLiteral("Oracle.ConnectionString=") + odbc);
        // UseUnicode=True is why string columns are expected as wide types, such as ftWideString,
        // in ReportsDictionaryFieldTypes.
        c->options().add(QStringLiteral("UseUnicode=True"));
        return c;
    }

    // Runs a statement that returns no rows on the shared connection through a throwaway query.
    // CommitAndRollback relies on these statements joining the connection's open transaction.
    void exec(const QString& sql)
    {
        DbQuery q(conn.get());
        q.setSQL(sql);
        q.execute();
    }

    std::unique_ptr<DbConnection> conn;
};

} // namespace

TEST_F(OracleProvider, ReportsDictionaryFieldTypes)
{
    REQUIRE_STANDIN();
    DbQuery q(conn.get());
    q.setSQL(QStringLiteral("select * from \"ALL_TYPES\" order by \"ID\""));
    q.open();
    // Each pair names an ALL_TYPES column and the field type the provider must report. Lookups are
    // by name, so the list order need not match the table's. These are the mapping rules
    // OracleTypeMapTest checks in isolation, reached here through the live dictionary and the
    // UseUnicode option.
    const std::pair<const char*, TFieldType> expected[] = {
        {"ID", ftInteger},           {"N_PLAIN", ftFMTBcd},       {"N_INT9", ftInteger},
        {"N_INT18", ftLargeint},     {"N_INT19", ftFMTBcd},       {"N_DEC", ftFMTBcd},
        {"F_FLOAT", ftFloat},        {"F_DOUBLE", ftFloat},       {"S_VARCHAR2", ftWideString},
        {"S_NVARCHAR2", ftWideString}, {"S_CHAR", ftFixedWideChar}, {"D_DATE", ftDateTime},
        {"T_TS0", ftDateTime},       {"T_TS6", ftOraTimeStamp},   {"T_TSTZ", ftOraTimeStamp},
        {"I_DS", ftOraInterval},     {"I_YM", ftOraInterval},     {"L_CLOB", ftOraClob},
        {"L_NCLOB", ftOraClob},      {"L_BLOB", ftOraBlob},       {"R_RAW", ftVarBytes},
    };
    // Streaming the name makes a failure say which column got the wrong type.
    for (const auto& [name, type] : expected)
        EXPECT_EQ(q.fieldByName(QLatin1String(name)).dataType(), type) << name;
    EXPECT_TRUE(q.fieldByName(QStringLiteral("ID")).required());
    // Unlike the name lookups above, this positional index ties the check to the table's column
    // order: the ninth field def must have size 4000.
    EXPECT_EQ(q.fieldDefs()[8].size, 4000);

    // Row 1 is NULL in every column but the key.
    for (int i = 1; i < q.fieldCount(); ++i)
        EXPECT_TRUE(q.field(i).isNull()) << i;
    // Moves to the second row by ID, which holds the non-NULL sample values.
    q.next();
    // Compared as decimal text because 30 significant digits, 21 before the point and 9 after, are
    // more than a 64-bit integer or a double holds exactly.
    EXPECT_EQ(q.fieldByName(QStringLiteral("N_PLAIN")).value().toDecimalText(),
              QStringLiteral("-123456789012345678901.123456789"));
    // 38 significant digits, 30 before the point and 8 after, again checked as text.
    EXPECT_EQ(q.fieldByName(QStringLiteral("N_DEC")).value().toDecimalText(),
              QStringLiteral("-123456789012345678901234567890.12345678"));
    // Eighteen nines is the largest 18-digit magnitude and still fits in int64, so the value must
    // arrive without rounding.
    EXPECT_EQ(q.fieldByName(QStringLiteral("N_INT18")).value().toInt64(), -999999999999999999LL);
    // Mixes CJK, an emoji outside the Basic Multilingual Plane and accented Latin letters, so
    // surrogate pairs and multi-byte encodings are exercised on the way out.
    EXPECT_EQ(q.fieldByName(QStringLiteral("S_NVARCHAR2")).value().toString(), QStringLiteral("漢字かな 😀 Ünïcödé"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("D_DATE")).value().toTimeStamp().toString(),
              QStringLiteral("1850-03-04 05:06:07"));
    // All six fractional digits must survive, so the microsecond part cannot be cut to
    // milliseconds.
    EXPECT_EQ(q.fieldByName(QStringLiteral("T_TS6")).value().toTimeStamp().microsecond, 123456);
    // The explicit length of 3 keeps the leading NUL byte, where the plain char-pointer
    // constructor would stop. The 0xff byte checks that a high byte round-trips.
    EXPECT_EQ(q.fieldByName(QStringLiteral("L_BLOB")).value().toBytes(), QByteArray("\x00\xff\x10", 3));
    EXPECT_EQ(q.fieldByName(QStringLiteral("R_RAW")).value().toBytes(), QByteArray("\x01\x02", 2));
}

TEST_F(OracleProvider, RoundTripsValuesThroughNamedParameters)
{
    REQUIRE_STANDIN();
    // Dropping first lets the test run again after an earlier run stopped at a failed ASSERT and
    // left the table behind, since the closing drop is never reached then.
    exec(QStringLiteral("drop table if exists \"RT\""));
    // This column order is both the order the eight placeholders bind in and the order select *
    // returns. The index-based field checks below rely on it.
    exec(QStringLiteral("create table \"RT\" (\"ID\" numeric(9,0), \"S\" varchar2(4000), \"W\" nvarchar2(2000), "
                        "\"D\" numeric(38,8), \"T\" timestamp(6), \"DT\" oracle.date, \"C\" clob, \"B\" bytea)"));
    QString longText;
    // Fills the varchar2(4000) column to exactly its declared length by cycling the alphabet: i =
    // 27 gives 'a' + 1 = 'b'.
    for (int i = 0; i < 4000; ++i)
        longText.append(QChar(u'a' + i % 26));
    QString bigClob;
    // Each chunk is 11 UTF-16 units, since the emoji takes two. The loop stops at the first
    // multiple of 11 not below 5,242,880: 476,626 chunks, 5,242,886 units.
    while (bigClob.size() < 5 * 1024 * 1024)
        bigClob.append(QStringLiteral("中文 text 😀 "));
    QByteArray bigBlob(5 * 1024 * 1024, '\0');
    // Random bytes over the full 0..255 range, so NULs and high bytes appear throughout; the
    // content differs on every run.
    for (qsizetype i = 0; i < bigBlob.size(); ++i)
        bigBlob[i] = static_cast<char>(QRandomGenerator::global()->bounded(256));
    // One timestamp far in the past with whole seconds, and one with a single microsecond, so both
    // the date path and the sub-second path must round-trip exactly.
    const DbTimeStamp old = DbTimeStamp::parse(QStringLiteral("1752-09-14 01:02:03"));
    const DbTimeStamp micro = DbTimeStamp::parse(QStringLiteral("2023-12-31 23:59:59.000001"));

    DbQuery ins(conn.get());
    ins.setSQL(QStringLiteral("insert into \"RT\" values (:id, :s, :w, :d, :t, :dt, :c, :b)"));
    // Asserted because the parameters are set by position below, index 0 being :id through index 7
    // being :b.
    ASSERT_EQ(ins.params().count(), 8);
    ins.params().at(0).setAsInteger(1);
    ins.params().at(1).setAsString(longText);
    ins.params().at(2).setAsString(QStringLiteral("한국어 日本語 🎉"));
    // 22 digits before the point and 8 after fit the numeric(38,8) column without rounding.
    ins.params().at(3).setAsDecimalText(QStringLiteral("-1234567890123456789012.12345678"));
    ins.params().at(4).setAsTimeStamp(micro);
    ins.params().at(5).setAsDateTime(old);
    // The CLOB goes in as UTF-8 bytes but is read back below as a QString, so the provider's text
    // conversion must round-trip the emoji and CJK characters.
    ins.params().at(6).loadLargeObject(bigClob.toUtf8(), ftOraClob);
    ins.params().at(7).loadLargeObject(bigBlob, ftOraBlob);
    ins.execute();
    EXPECT_EQ(ins.rowCount(), 1);
    // Re-executes the same query object for a second row. setNull must replace every earlier
    // value, including the two 5 MB objects.
    ins.params().at(0).setAsInteger(2);
    for (int i = 1; i < 8; ++i)
        ins.params().at(i).setNull();
    ins.execute();

    DbQuery q(conn.get());
    q.setSQL(QStringLiteral("select * from \"RT\" where \"ID\" >= :low order by \"ID\""));
    // The only parameter, :low, is at index 0; a value of 1 selects both rows.
    q.params().at(0).setAsInteger(1);
    q.open();
    EXPECT_EQ(q.field(1).value().toString(), longText);
    EXPECT_EQ(q.field(2).value().toString(), QStringLiteral("한국어 日本語 🎉"));
    EXPECT_EQ(q.field(3).value().toDecimalText(), QStringLiteral("-1234567890123456789012.12345678"));
    EXPECT_EQ(q.field(4).value().toTimeStamp(), micro);
    EXPECT_EQ(q.field(5).value().toTimeStamp(), old);
    // Uses EXPECT_TRUE on the comparison rather than EXPECT_EQ, so a mismatch does not print two 5
    // MB values.
    EXPECT_TRUE(q.field(6).value().toString() == bigClob);
    EXPECT_TRUE(q.field(7).value().toBytes() == bigBlob);
    q.next();
    // ASSERT rather than EXPECT, because reading the null checks on a finished result would mean
    // nothing.
    ASSERT_FALSE(q.eof());
    for (int i = 1; i < 8; ++i)
        EXPECT_TRUE(q.field(i).isNull()) << i;
    q.next();
    // Exactly two rows: the value row and the all-NULL row.
    EXPECT_TRUE(q.eof());
    q.close();
    exec(QStringLiteral("drop table \"RT\""));
}

// A text that starts with U+FEFF is data, not a byte order mark: it is read
// whole from bound columns and from long ones alike.
TEST_F(OracleProvider, TextStartingWithU_FEFFKeepsIt)
{
    REQUIRE_STANDIN();
    exec(QStringLiteral("drop table if exists \"BOMT\""));
    exec(QStringLiteral("create table \"BOMT\" (\"S\" varchar2(20), \"C\" clob)"));
    // Three characters, U+FEFF then "ab", well inside the varchar2(20) limit.
    const QString text = QChar(0xFEFF) + QStringLiteral("ab");
    DbQuery ins(conn.get());
    ins.setSQL(QStringLiteral("insert into \"BOMT\" values (:s, :c)"));
    ins.params().at(0).setAsString(text);
    ins.params().at(1).setAsString(text);
    ins.execute();
    DbQuery q(conn.get());
    // length is computed by the server, so it shows what was stored independently of what the
    // client reads back.
    q.setSQL(QStringLiteral("select \"S\", \"C\", length(\"S\") from \"BOMT\""));
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.field(2).value().toInt64(), 3); // stored whole
    EXPECT_EQ(q.field(0).value().toString(), text);
    EXPECT_EQ(q.field(1).value().toString(), text);
    q.close();
    exec(QStringLiteral("drop table \"BOMT\""));
}

TEST_F(OracleProvider, CommitAndRollback)
{
    REQUIRE_STANDIN();
    exec(QStringLiteral("drop table if exists \"TX\""));
    exec(QStringLiteral("create table \"TX\" (\"ID\" numeric(9,0))"));
    conn->startTransaction();
    // Row 1 is inserted in the first transaction and rolled back; row 2 in the second and
    // committed. Only 2 may remain.
    exec(QStringLiteral("insert into \"TX\" values (1)"));
    conn->rollback();
    conn->startTransaction();
    exec(QStringLiteral("insert into \"TX\" values (2)"));
    conn->commit();
    DbQuery q(conn.get());
    q.setSQL(QStringLiteral("select \"ID\" from \"TX\""));
    q.open();
    EXPECT_EQ(q.field(0).value().toInt64(), 2);
    q.next();
    // A second row here would mean the rollback did not undo the first insert.
    EXPECT_TRUE(q.eof());
    q.close();
    exec(QStringLiteral("drop table \"TX\""));
}

TEST_F(OracleProvider, TableListIsTheUsersOwnWithoutRecycleBin)
{
    REQUIRE_STANDIN();
    // Names starting with BIN$ are the recycle-bin entries the test name refers to; none may
    // appear in the list.
    const QStringList tables = conn->tableNames();
    EXPECT_TRUE(tables.contains(QStringLiteral("DEPT_EMP")));
    EXPECT_TRUE(tables.contains(QStringLiteral("ALL_TYPES")));
    for (const QString& t : tables)
        EXPECT_FALSE(t.startsWith(QLatin1String("BIN$"))) << t.toStdString();
    EXPECT_EQ(tables.count(QStringLiteral("DEPT_EMP")), 1); // not the other schema's
}

TEST_F(OracleProvider, MetadataOfCompositeKeyUniqueAndDescendingIndexes)
{
    REQUIRE_STANDIN();
    // The schema comes from a variable that serverMissing does not require, so an unset one passes
    // an empty restriction.
    const QString schema = env("QUENLOR_ORACLE_SCHEMA");
    DbMetaData cols(conn.get());
    cols.setKind(QStringLiteral("COLUMNS"));
    cols.setRestriction(QStringLiteral("TABLE_SCHEMA"), schema);
    // The COLUMNS restriction passes the table name in double quotes, while the two later lookups
    // pass it bare; the same table is expected each time.
    cols.setRestriction(QStringLiteral("TABLE_NAME"), QStringLiteral("\"DEPT_EMP\""));
    cols.open();
    QStringList names;
    for (; !cols.eof(); cols.next())
        names.append(cols.fieldByName(QStringLiteral("COLUMN_NAME")).value().toString());
    // Exactly these four columns, in table order rather than alphabetical.
    EXPECT_EQ(names, QStringList({"DEPT_NO", "EMP_NO", "FROM_DATE", "NOTE"}));
    // Rewinds to DEPT_NO, which must report NUMBER with precision 4 and NULLABLE 0. The
    // index-column check below shows it as a primary-key column.
    cols.first();
    EXPECT_EQ(cols.fieldByName(QStringLiteral("DATA_TYPE")).value().toString(), QStringLiteral("NUMBER"));
    EXPECT_EQ(cols.fieldByName(QStringLiteral("DATA_PRECISION")).value().toInt64(), 4);
    EXPECT_EQ(cols.fieldByName(QStringLiteral("NULLABLE")).value().toInt64(), 0);

    DbMetaData idx(conn.get());
    idx.setKind(QStringLiteral("Indexes"));
    idx.setRestriction(QStringLiteral("TABLE_SCHEMA"), schema);
    idx.setRestriction(QStringLiteral("TABLE_NAME"), QStringLiteral("DEPT_EMP"));
    idx.open();
    // Keyed by index name, so a repeated name would overwrite an entry, and the size check of 3
    // would then catch it.
    std::map<QString, std::pair<int64_t, QString>> indexes;
    for (; !idx.eof(); idx.next())
        indexes[idx.fieldByName(QStringLiteral("INDEX_NAME")).value().toString()] = {
            idx.fieldByName(QStringLiteral("UNIQUE")).value().toInt64(),
            idx.fieldByName(QStringLiteral("ISPRIMARY")).value().toString()};
    ASSERT_EQ(indexes.size(), 3u);
    EXPECT_EQ(indexes[QStringLiteral("PK_DEPT_EMP")], std::make_pair(int64_t(1), QStringLiteral("PRIMARY")));
    // A unique index that is not the primary key reports an empty ISPRIMARY.
    EXPECT_EQ(indexes[QStringLiteral("UX_DEPT_EMP_NOTE")], std::make_pair(int64_t(1), QString()));
    EXPECT_EQ(indexes[QStringLiteral("IX_DEPT_EMP_DATE")], std::make_pair(int64_t(0), QString()));

    DbMetaData ic(conn.get());
    ic.setKind(QStringLiteral("IndexColumns"));
    ic.setRestriction(QStringLiteral("TABLE_SCHEMA"), schema);
    ic.setRestriction(QStringLiteral("TABLE_NAME"), QStringLiteral("DEPT_EMP"));
    ic.open();
    QStringList seen;
    for (; !ic.eof(); ic.next())
        seen.append(ic.fieldByName(QStringLiteral("INDEX_NAME")).value().toString() + u':'
                    + ic.fieldByName(QStringLiteral("COLUMN_NAME")).value().toString() + u':'
                    + ic.fieldByName(QStringLiteral("SORT_ORDER")).value().toString());
    // Rows are ordered by index name and, within an index, by key position rather than by name,
    // which is why FROM_DATE comes before EMP_NO. The descending key column is reported by its own
    // name with DESC.
    EXPECT_EQ(seen, QStringList({"IX_DEPT_EMP_DATE:FROM_DATE:DESC", "IX_DEPT_EMP_DATE:EMP_NO:ASC",
                                 "PK_DEPT_EMP:DEPT_NO:ASC", "PK_DEPT_EMP:EMP_NO:ASC", "UX_DEPT_EMP_NOTE:NOTE:ASC"}));
}

TEST_F(OracleProvider, ForwardOnlyReadKeepsMemoryFlat)
{
    REQUIRE_STANDIN();
    DbQuery q(conn.get());
    q.setForwardOnly(true);
    q.setSQL(QStringLiteral("select * from \"STREAM_ROWS\" order by \"ID\""));
    q.open();
    int64_t rows = 0, sum = 0;
    long afterFirstBlock = 0;
    for (; !q.eof(); q.next()) {
        ++rows;
        sum += q.field(0).value().toInt64();
        // The baseline is taken at row 5000, so memory allocated while opening and fetching the
        // first rows is left out of the growth check.
        if (rows == 5000)
            afterFirstBlock = residentKb();
    }
    // Where /proc/self/status is missing, both samples are 0 and the growth check passes without
    // measuring anything.
    const long atEnd = residentKb();
    EXPECT_EQ(rows, 200000);
    // IDs 1 through 200000, each once, sum to 200000 × 200001 / 2 = 20,000,100,000, which needs 64
    // bits. The growth limit below is 15 × 1024 kB, about 15 MiB.
    EXPECT_EQ(sum, 200000LL * 200001LL / 2);
    // A buffered result would hold ~50 MB more; allow noise well below that.
    EXPECT_LT(atEnd - afterFirstBlock, 15 * 1024) << afterFirstBlock << " -> " << atEnd;
}

TEST_F(OracleProvider, BadInputRaisesDbErrorAndLeavesTheConnectionUsable)
{
    REQUIRE_STANDIN();
    // Same user and connection string as the fixture; only the password differs.
    auto wrong = makeConnection(QStringLiteral("not-the-password"));
    try {
        wrong->open();
        FAIL() << "opened with a wrong password";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.message().isEmpty());
        // A refused login must carry a native code and an SQLSTATE, not just a message.
        EXPECT_TRUE(e.hasNativeCode());
        EXPECT_FALSE(e.sqlState().isEmpty());
    }
    EXPECT_FALSE(wrong->connected());

    QString refused = env("QUENLOR_ORACLE_ODBC");
    // Any Port=<digits> entry becomes Port=1, so nothing should be listening. A connection string
    // without a Port= entry is left unchanged.
    refused.replace(QRegularExpression(QStringLiteral("Port=\\d+")), QStringLiteral("Port=1"));
    auto noServer = makeConnection(env("QUENLOR_ORACLE_PASSWORD"), refused);
    EXPECT_THROW(noServer->open(), DbError);
    EXPECT_FALSE(noServer->connected());

    // The fixture's own connection, untouched by the two failed ones above.
    DbQuery q(conn.get());
    q.setSQL(QStringLiteral("selec nonsense from"));
    try {
        q.open();
        FAIL() << "malformed statement accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("42601")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QLatin1String("syntax"))) << e.message().toStdString();
    }
    q.setSQL(QStringLiteral("select \"ID\" from \"ALL_TYPES\" where \"ID\" = :id"));
    // A text value compared with the numeric ID makes open() throw.
    q.params().at(0).setAsString(QStringLiteral("not a number"));
    EXPECT_THROW(q.open(), DbError);
    // The same query object, after two failed opens, must still run with a proper value and return
    // the row whose ID is 2.
    q.params().at(0).setAsInteger(2);
    q.open();
    EXPECT_EQ(q.field(0).value().toInt64(), 2);
}

TEST_F(OracleProvider, RefusesOtherConnectModesAndMissingDrivers)
{
    REQUIRE_STANDIN();
    auto c = makeConnection(env("QUENLOR_ORACLE_PASSWORD"));
    // Added after the fixture's options. The provider must refuse this mode and name it in the
    // error.
    c->options().add(QStringLiteral("ConnectMode=cmSysDBA"));
    try {
        c->open();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("cmSysDBA")));
    }
    DbConnection db2;
    // Opening a DB2 connection must throw a DbError whose message names DB2, instead of
    // connecting.
    db2.setProviderName(QStringLiteral("DB2"));
    db2.setServer(QStringLiteral("localhost"));
    try {
        db2.open();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("DB2")));
    }
}

// A table's foreign keys (composite, self-referencing, with their delete
// rules), checks without the NOT NULL ones, identity columns and comments,
// as typed records from the dictionary.
TEST_F(OracleProvider, SchemaObjectsOfATableFromTheDictionary)
{
    REQUIRE_STANDIN();
    // The child is dropped before the parent, and the parent created before the child, because
    // SCH_CHILD's foreign key references SCH_PARENT. Each statement runs through exec in order,
    // and fromUtf8 keeps the non-ASCII table comment intact.
    for (const char* sql : {"drop table if exists \"SCH_CHILD\"", "drop table if exists \"SCH_PARENT\"",
                            "create table \"SCH_PARENT\" (\"A\" bigint not null, \"B\" varchar(5) not null, "
                            "\"NAME\" varchar(20) not null, primary key (\"A\", \"B\"))",
                            "create table \"SCH_CHILD\" (\"ID\" bigint generated always as identity primary key, "
                            "\"PA\" bigint, \"PB\" varchar(5), \"UP\" bigint, \"QTY\" numeric not null default 0, "
                            "constraint \"SCH_C_P\" foreign key (\"PA\", \"PB\") references \"SCH_PARENT\" on delete cascade, "
                            "constraint \"SCH_C_UP\" foreign key (\"UP\") references \"SCH_CHILD\" on delete set null, "
                            "constraint \"SCH_C_QTY\" check (\"QTY\" between 0 and 10))",
                            "comment on table \"SCH_CHILD\" is '子表 child'",
                            "comment on column \"SCH_CHILD\".\"QTY\" is 'how many'"})
        exec(QString::fromUtf8(sql));
    // Only the table name is restricted; no schema restriction is given.
    DbRestrictions restrictions{{QStringLiteral("TABLE_NAME"), QStringLiteral("SCH_CHILD")}};
    const DbSchemaInfo info = conn->session().schemaInfo(restrictions);

    ASSERT_EQ(info.foreignKeys.size(), 2u);
    // The indexes rely on the foreign keys coming back as SCH_C_P, then SCH_C_UP.
    const DbForeignKeyInfo& composite = info.foreignKeys[0];
    EXPECT_EQ(composite.name, QStringLiteral("SCH_C_P"));
    EXPECT_EQ(composite.columns, (QStringList{QStringLiteral("PA"), QStringLiteral("PB")}));
    EXPECT_EQ(composite.parentTable, QStringLiteral("SCH_PARENT"));
    EXPECT_EQ(composite.parentColumns, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(composite.deleteRule, QStringLiteral("CASCADE"));
    const DbForeignKeyInfo& self = info.foreignKeys[1];
    EXPECT_EQ(self.parentTable, QStringLiteral("SCH_CHILD"));
    // The self-reference names no columns, so it must resolve to the child's primary key, ID.
    EXPECT_EQ(self.parentColumns, QStringList{QStringLiteral("ID")});
    EXPECT_EQ(self.deleteRule, QStringLiteral("SET NULL"));

    // QTY's NOT NULL is no check of its own.
    ASSERT_EQ(info.checks.size(), 1u);
    EXPECT_EQ(info.checks[0].name, QStringLiteral("SCH_C_QTY"));
    // The condition comes back in the server's normalized form, with between rewritten as two
    // comparisons, not as written in the DDL.
    EXPECT_EQ(info.checks[0].condition, QStringLiteral("(\"QTY\" >= 0) AND (\"QTY\" <= 10)"));

    ASSERT_EQ(info.identities.size(), 1u);
    EXPECT_EQ(info.identities[0].column, QStringLiteral("ID"));
    // always is true for a column declared generated always as identity.
    EXPECT_TRUE(info.identities[0].always);

    ASSERT_EQ(info.comments.size(), 2u);
    // The table comment has an empty column and comes before the column comment.
    EXPECT_EQ(info.comments[0].column, QString());
    EXPECT_EQ(info.comments[0].text, QStringLiteral("子表 child"));
    EXPECT_EQ(info.comments[1].column, QStringLiteral("QTY"));
    EXPECT_EQ(info.comments[1].text, QStringLiteral("how many"));

    // The parent has none of them; a whole owner at once is refused.
    const DbSchemaInfo parent =
        conn->session().schemaInfo({{QStringLiteral("TABLE_NAME"), QStringLiteral("SCH_PARENT")}});
    EXPECT_TRUE(parent.foreignKeys.empty() && parent.checks.empty() && parent.identities.empty()
                && parent.comments.empty());
    // Empty restrictions would ask for every table at once, and schemaInfo refuses that with
    // DbError.
    EXPECT_THROW(conn->session().schemaInfo({}), DbError);
    // The child is dropped first, for the same foreign-key reason as at set-up.
    exec(QStringLiteral("drop table \"SCH_CHILD\""));
    exec(QStringLiteral("drop table \"SCH_PARENT\""));
}
