/*
 * Runs the database layer against a live MySQL server named by environment variables; each test is
 * skipped when the host is unset and fails under CI. The fixture builds a connection with
 * configure and opens it in SetUp. Each test makes its own tables, writes through DbQuery with
 * named parameters, and reads back through fields, DbMetaData, session column records or
 * lastExecuteWarnings. A second DbConnection built by the same configure acts as another client,
 * either to check what a commit makes visible or to kill the first session. The tests cover type
 * round trips, strict mode, warnings, transactions, metadata, streaming memory and broken links.
 */
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbLinkLost.h"
#include "platform/db/DbMetaData.h"
#include "platform/db/DbParamList.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbWarnings.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// qgetenv gives an empty array for an unset variable, so env returns an empty string in that case.
QString env(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

// The server started by scripts/servers; missing, the tests are skipped, and
// under CI=true they fail.
bool configure(DbConnection& c)
{
    // Only the host decides whether a server is there. The other variables are read as they are,
    // and toInt turns an empty or non-numeric port into 0.
    if (env("QUENLOR_MYSQL_HOST").isEmpty())
        return false;
    c.setProviderName(QStringLiteral("MySQL"));
    c.setServer(env("QUENLOR_MYSQL_HOST"));
    c.setPort(env("QUENLOR_MYSQL_PORT").toInt());
    c.setUserName(env("QUENLOR_MYSQL_USER"));
    c.setPassword(env("QUENLOR_MYSQL_PASSWORD"));
    c.setDatabase(env("QUENLOR_MYSQL_DATABASE"));
    // With UseUnicode on, text columns come back as wide kinds such as ftWideString;
    // OptionsReachTheSession shows that clearing it gives ftString instead.
    c.options().setValue(QStringLiteral("UseUnicode"), QStringLiteral("True"));
    return true;
}

// This is a macro, not a function, because FAIL and GTEST_SKIP return only from the function they
// are written in; inside SetUp either one keeps the test body from running. The do-while makes the
// macro a single statement, so it is safe after an if.
#define REQUIRE_SERVER(conn)                                                                    \
    do {                                                                                        \
        if (!configure(conn)) {                                                                 \
            if (qgetenv("CI") == "true")                                                        \
                FAIL() << "QUENLOR_MYSQL_* not set: the MySQL test server is missing";          \
            GTEST_SKIP() << "QUENLOR_MYSQL_* not set (run scripts/servers start)";              \
        }                                                                                       \
    } while (0)

// Reads the process's resident memory in kB from the Linux status file, or returns -1 when the
// file cannot be opened or has no VmRSS line.
long vmRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

class MySqlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_SERVER(conn);
        // This line is reached only when configure succeeded, since the macro returns early
        // otherwise.
        conn.open();
    }
    void exec(const QString& sql)
    {
        DbQuery q(&conn);
        q.setSQL(sql);
        q.execute();
    }
    QString value(const QString& sql)
    {
        DbQuery q(&conn);
        q.setSQL(sql);
        q.open();
        // An empty result gives a null QString; otherwise only the first column of the first row
        // is returned.
        return q.eof() ? QString() : q.field(0).asString();
    }
    DbConnection conn;
};

} // namespace

TEST_F(MySqlTest, RoundTripsTextNumbersDatesAndLargeObjects)
{
    exec(QStringLiteral("drop table if exists dal_round"));
    // The table has one column per type under test, including unsigned integers whose range goes
    // beyond that of the signed kind of the same size.
    exec(QStringLiteral("create table dal_round (id int not null, s varchar(4000), d decimal(38,8), "
                        "f double, dt datetime(6), dd date, tm time(6), lt longtext, lb longblob, "
                        "vb varbinary(16), u int unsigned, ub bigint unsigned, bi bigint)"));
    DbQuery ins(&conn);
    ins.setSQL(QStringLiteral("insert into dal_round values (:id, :s, :d, :f, :dt, :dd, :tm, :lt, :lb, :vb, :u, :ub, :bi)"));
    // The thirteen :name placeholders are found in the text and become parameters in order.
    ASSERT_EQ(ins.params().count(), 13);
    const QString cjk = QStringLiteral("中文テキスト한국어😀🎉");
    // 4000 characters, most of them multibyte, fill varchar(4000) exactly, since its size counts
    // characters and not bytes.
    const QString long4000 = QString(3990, u'長') + QStringLiteral("0123456789");
    QString bigText;
    bigText.reserve(5 * 1024 * 1024);
    // The text grows in whole chunks until it holds at least 5 Mi UTF-16 units, so it ends with a
    // full chunk and holds emoji as surrogate pairs.
    while (bigText.size() < 5 * 1024 * 1024)
        bigText += QStringLiteral("Lorem ipsum 😀 ");
    QByteArray bigBlob(5 * 1024 * 1024, '\0');
    // 131 is odd, so i*131 mod 256 runs through every byte value, zeros included, in each run of
    // 256 bytes.
    for (int i = 0; i < bigBlob.size(); ++i)
        bigBlob[i] = static_cast<char>(i * 131 % 256);
    // Thirty integer digits and eight fraction digits fill decimal(38,8) to its limit.
    const QString negative30 = QStringLiteral("-123456789012345678901234567890.12345678");
    const DbTimeStamp old{1850, 2, 28, 23, 59, 58, 999999};

    DbParamList& p = ins.params();
    p.at(0).setAsInteger(1);
    p.at(1).setAsString(cjk);
    p.at(2).setAsDecimalText(negative30);
    // This is a double close to the bottom of its range; the exact comparison further down shows
    // it comes back unchanged.
    p.at(3).setAsFloat(-1.5e-300);
    p.at(4).setAsDateTime(old);
    p.at(5).setAsDate(DbTimeStamp{1066, 10, 14, 0, 0, 0, 0});
    p.at(6).setAsTime(DbTimeStamp{0, 0, 0, 12, 34, 56, 123456});
    // Text sent as UTF-8 bytes with ftMemo comes back as a wide memo string equal to the original.
    p.at(7).loadLargeObject(bigText.toUtf8(), ftMemo);
    p.at(8).loadLargeObject(bigBlob, ftBlob);
    p.at(9).setAsBytes(QByteArray("\x00\xff\x10", 3));
    // 4294967295 is the top of int unsigned and does not fit an int32, so it goes as int64 and
    // reads back as ftLargeint.
    p.at(10).setAsInt64(4294967295LL);
    // 18446744073709551615 exceeds int64, so it travels as decimal text, and the bigint unsigned
    // column reads back as ftFMTBcd.
    p.at(11).setAsDecimalText(QStringLiteral("18446744073709551615"));
    p.at(12).setAsInt64(INT64_MIN);
    ins.execute();
    // The second row reuses the same statement, with every column after the text set to null.
    p.at(0).setAsInteger(2);
    p.at(1).setAsString(long4000);
    for (int i = 2; i < 13; ++i)
        p.at(i).setNull();
    ins.execute();

    DbQuery q(&conn);
    q.setSQL(QStringLiteral("select * from dal_round order by id"));
    q.setForwardOnly(true);
    q.open();
    // Unsigned int widens to ftLargeint and unsigned bigint to ftFMTBcd, since neither fits the
    // signed kind of its size.
    const std::vector<TFieldType> types{ftInteger, ftWideString, ftFMTBcd, ftFloat, ftDateTime, ftDate, ftTime,
                                        ftWideMemo, ftBlob, ftVarBytes, ftLargeint, ftFMTBcd, ftLargeint};
    for (size_t i = 0; i < types.size(); ++i)
        EXPECT_EQ(q.fieldDefs()[i].dataType, types[i]) << q.fieldDefs()[i].name.toStdString();
    EXPECT_TRUE(q.fieldDefs()[0].required);
    // Size is the declared character count, 4000, not a byte count.
    EXPECT_EQ(q.fieldDefs()[1].size, 4000);
    EXPECT_EQ(q.fieldDefs()[2].precision, 38);
    EXPECT_EQ(q.fieldDefs()[2].scale, 8);
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.field(1).asString(), cjk);
    EXPECT_EQ(q.field(2).asDecimalText(), negative30);
    EXPECT_EQ(q.field(3).asFloat(), -1.5e-300);
    EXPECT_EQ(q.field(4).asTimeStamp(), old);
    EXPECT_EQ(q.field(5).asTimeStamp().year, 1066);
    EXPECT_EQ(q.field(6).asTimeStamp().microsecond, 123456);
    EXPECT_EQ(q.field(7).asString(), bigText);
    EXPECT_EQ(q.field(8).asBytes(), bigBlob);
    EXPECT_EQ(q.field(9).asBytes(), QByteArray("\x00\xff\x10", 3));
    EXPECT_EQ(q.field(10).asInt64(), 4294967295LL);
    EXPECT_EQ(q.field(11).asDecimalText(), QStringLiteral("18446744073709551615"));
    EXPECT_EQ(q.field(12).asInt64(), INT64_MIN);
    q.next();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.field(1).asString(), long4000);
    // Nulls set on the parameters read back as nulls of every type.
    for (int i = 2; i < 13; ++i)
        EXPECT_TRUE(q.field(i).isNull()) << i;
    q.next();
    EXPECT_TRUE(q.eof());
}

TEST_F(MySqlTest, StrictModeRefusesTooLongValuesAndImpossibleDates)
{
    exec(QStringLiteral("drop table if exists dal_strict"));
    exec(QStringLiteral("create table dal_strict (s varchar(5), dt datetime, n int)"));
    DbQuery ins(&conn);
    ins.setSQL(QStringLiteral("insert into dal_strict (s) values (:s)"));
    // Five characters of three UTF-8 bytes each fit varchar(5), whose limit counts characters.
    ins.params().at(0).setAsString(QStringLiteral("中文中文中")); // five characters fit
    ins.execute();
    ins.params().at(0).setAsString(QStringLiteral("abcdef"));
    try {
        ins.execute();
        FAIL() << "a too-long value was accepted";
    } catch (const DbError& e) {
        // The value is refused, not cut short, and the error carries the server's code and
        // SQLSTATE.
        EXPECT_EQ(e.errorCode(), 1406);
        EXPECT_EQ(e.sqlState(), QStringLiteral("22001"));
    }
    ins.setSQL(QStringLiteral("insert into dal_strict (dt) values (:dt)"));
    // Month 13 and hour 25 make an impossible datetime, which the server refuses.
    ins.params().at(0).setAsDateTime(DbTimeStamp{2024, 13, 1, 25, 0, 0, 0});
    EXPECT_THROW(ins.execute(), DbError);
    ins.setSQL(QStringLiteral("insert into dal_strict (n) values (:n)"));
    ins.params().at(0).setAsString(QStringLiteral("not a number")); // wrong parameter type
    try {
        ins.execute();
        FAIL() << "text went into an int column";
    } catch (const DbError& e) {
        EXPECT_EQ(e.errorCode(), 1366);
        EXPECT_FALSE(e.message().isEmpty());
    }
    // Only the first insert stored a row; the three refused inserts left nothing.
    EXPECT_EQ(value(QStringLiteral("select count(*) from dal_strict")), QStringLiteral("1"));
}

// Strict mode still stores a decimal's extra fraction digits rounded, with only a note: the
// reply's warning count tells, per array row, and the texts say what happened.
TEST_F(MySqlTest, WarningsOfTheLastExecuteComeWithTheirTexts)
{
    exec(QStringLiteral("drop table if exists dal_warn"));
    exec(QStringLiteral("create table dal_warn (d decimal(10,2), c varchar(3))"));
    DbQuery ins(&conn);
    // A query that never ran reports no warnings instead of failing.
    EXPECT_FALSE(lastExecuteWarnings(ins).any()) << "nothing ran yet";
    ins.setSQL(QStringLiteral("insert into dal_warn values (:d, :c)"));
    ins.params().at(0).setAsDecimalText(QStringLiteral("1.25"));
    ins.params().at(1).setAsString(QStringLiteral("abc"));
    ins.execute();
    DbWarnings warnings = lastExecuteWarnings(ins);
    // 1.25 fits decimal(10,2) exactly, so there is no note and no text.
    EXPECT_FALSE(warnings.any());
    EXPECT_TRUE(warnings.texts.isEmpty());

    ins.params().at(0).setAsDecimalText(QStringLiteral("1.255"));
    ins.execute();
    warnings = lastExecuteWarnings(ins);
    EXPECT_EQ(warnings.count(), 1);
    // 1.255 has one fraction digit more than decimal(10,2) holds. The single note arrives as one
    // text holding its level, code, column and row.
    EXPECT_EQ(warnings.text(), QStringLiteral("Note 1265: Data truncated for column 'd' at row 1"));
    EXPECT_EQ(warnings.firstCode(), 1265);
    EXPECT_EQ(value(QStringLiteral("select max(d) from dal_warn")), QStringLiteral("1.26")) << "stored rounded";

    // Array rows, without asking for texts: the total, and each row's count
    // where the rows went one by one (an array the server runs at once tells only the total).
    ins.params().setArraySize(3);
    for (int r = 0; r < 3; ++r) {
        // Row 1's 2.001 loses a digit, and row 2's trailing spaces are cut to fit varchar(3). That
        // is one warning each, so the total is 2 and row 0 has none.
        ins.params().at(0).setValueAt(r, DbValue::decimal(r == 1 ? QStringLiteral("2.001") : QStringLiteral("2")));
        ins.params().at(1).setValueAt(r, DbValue::string(r == 2 ? QStringLiteral("ab    ") : QStringLiteral("x")));
    }
    ins.execute();
    // Passing false asks for counts only, which is why no texts are expected.
    warnings = lastExecuteWarnings(ins, false);
    EXPECT_EQ(warnings.count(), 2);
    if (!warnings.rowCounts.empty()) {
        EXPECT_EQ(warnings.rowCounts, (std::vector<int>{0, 1, 1}));
    }
    EXPECT_TRUE(warnings.texts.isEmpty());
}

TEST_F(MySqlTest, CommitAndRollback)
{
    exec(QStringLiteral("drop table if exists dal_tx"));
    // The engine is named so that the table supports rollback.
    exec(QStringLiteral("create table dal_tx (v int) engine=InnoDB"));
    conn.startTransaction();
    exec(QStringLiteral("insert into dal_tx values (1)"));
    // The rolled-back 1 must not appear in the list below.
    conn.rollback();
    conn.startTransaction();
    exec(QStringLiteral("insert into dal_tx values (2)"));
    exec(QStringLiteral("insert into dal_tx values (3)"));
    conn.commit();
    EXPECT_EQ(value(QStringLiteral("select group_concat(v order by v) from dal_tx")), QStringLiteral("2,3"));
    // a transaction still open at close is rolled back
    conn.startTransaction();
    exec(QStringLiteral("insert into dal_tx values (4)"));
    conn.close();
    conn.open();
    // Only 2 and 3 remain, because the 4 inserted before close was never committed.
    EXPECT_EQ(value(QStringLiteral("select count(*) from dal_tx")), QStringLiteral("2"));
}

// A commit opens the next transaction at once (one round trip for the writer
// that commits and starts again); whatever runs between, outside a
// transaction, still commits by itself and sees what others committed.
TEST_F(MySqlTest, CommitLeavesStatementsOutsideATransactionInAutocommit)
{
    exec(QStringLiteral("drop table if exists dal_chain"));
    exec(QStringLiteral("create table dal_chain (v int) engine=InnoDB"));
    DbConnection other;
    // The second session sees only what has been committed.
    configure(other);
    other.open();
    const auto seenByOther = [&] {
        DbQuery q(&other);
        q.setSQL(QStringLiteral("select coalesce(group_concat(v order by v), '') from dal_chain"));
        q.open();
        return q.field(0).asString();
    };
    conn.startTransaction();
    exec(QStringLiteral("insert into dal_chain values (1)"));
    conn.commit();
    exec(QStringLiteral("insert into dal_chain values (2)")); // no transaction: committed at once
    EXPECT_EQ(seenByOther(), QStringLiteral("1,2"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from dal_chain")), QStringLiteral("2"));
    {
        DbQuery q(&other);
        q.setSQL(QStringLiteral("insert into dal_chain values (3)"));
        q.execute();
    }
    // A read after a commit is no snapshot of the time of that commit.
    EXPECT_EQ(value(QStringLiteral("select count(*) from dal_chain")), QStringLiteral("3"));
    // A start after a commit opens a real transaction: its rows go with a rollback.
    conn.startTransaction();
    exec(QStringLiteral("insert into dal_chain values (4)"));
    // The other session does not see 4 while the transaction holding it is open.
    EXPECT_EQ(seenByOther(), QStringLiteral("1,2,3"));
    conn.rollback();
    conn.startTransaction();
    exec(QStringLiteral("insert into dal_chain values (5)"));
    conn.commit();
    conn.startTransaction();
    exec(QStringLiteral("insert into dal_chain values (6)"));
    conn.close(); // open at close: rolled back
    conn.open();
    // 4 was rolled back and 6 was left open at close, so only 1, 2, 3 and 5 are visible.
    EXPECT_EQ(seenByOther(), QStringLiteral("1,2,3,5"));
    exec(QStringLiteral("drop table dal_chain"));
}

// A statement sent with the commit (the ledger's update of each batch) lands
// with the transaction's rows or not at all: values arrive exactly whether
// they go as literals or, where a value has none here, through a prepared
// statement; a statement that fails commits nothing and leaves the
// transaction open; the chained transaction behaves as after any commit.
TEST_F(MySqlTest, AStatementWithTheCommitLandsWithItsRowsOrLeavesTheTransactionOpen)
{
    exec(QStringLiteral("drop table if exists dal_with"));
    exec(QStringLiteral("create table dal_with (k int primary key, t varchar(60), n bigint null, f double null) "
                        "engine=InnoDB default charset=utf8mb4"));
    // Row 1 exists before the loop, so each case's update has a row to change, and the clash below
    // has a key to collide with.
    exec(QStringLiteral("insert into dal_with values (1, 'one', 0, null)"));
    DbConnection other;
    configure(other);
    other.open();
    const auto seenByOther = [&] {
        DbQuery q(&other);
        q.setSQL(QStringLiteral("select group_concat(concat_ws('|', k, t, coalesce(n, 'NULL'), coalesce(f, 'NULL')) "
                                "order by k separator ';') from dal_with"));
        q.open();
        return q.field(0).asString();
    };
    // '?' in the statement's own literal is no parameter.
    const QString update = QStringLiteral("update dal_with set t = concat(:t, '?'), n = :n, f = :f where k = :k");
    // The quote, backslash, double quotes, semicolon, CJK and emoji must all arrive exactly,
    // whether the text is sent as a literal or as a prepared value.
    const QString awkward = QStringLiteral("it's \\ \"q\" ; 中文 😀");
    struct Case {
        const char* name;
        bool floating; // a double goes through a prepared statement
        QString expected;
    };
    const QList<Case> cases = {
        {"as literals", false, QStringLiteral("1|") + awkward + QStringLiteral("?|-5|NULL;2|two|NULL|NULL")},
        {"prepared", true, QStringLiteral("1|") + awkward + QStringLiteral("?|-5|0.25;2|two|NULL|NULL")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This removes the rows left by the previous case, so each case starts from row 1 alone.
        exec(QStringLiteral("delete from dal_with where k > 1"));
        conn.startTransaction();
        exec(QStringLiteral("insert into dal_with values (2, 'two', null, null)"));
        DbParamList params = DbParamList::fromStatement(update, true);
        params.paramByName(QStringLiteral("t")).setAsString(awkward);
        params.paramByName(QStringLiteral("n")).setAsInt64(-5);
        if (c.floating)
            params.paramByName(QStringLiteral("f")).setAsFloat(0.25);
        else
            params.paramByName(QStringLiteral("f")).setNull(ftFloat);
        params.paramByName(QStringLiteral("k")).setAsInteger(1);
        // The test relies on this connection offering a commit with a statement and stops here
        // otherwise.
        ASSERT_TRUE(conn.commitsWithStatement());
        // Each read of the count is itself one prepared statement.
        const auto prepared = [&] {
            return value(QStringLiteral("select variable_value from information_schema.session_status "
                                        "where variable_name = 'COM_STMT_PREPARE'"))
                .toInt();
        };
        const int preparedBefore = prepared();
        conn.commitAfter(update, params);
        // Subtracting one removes the prepare made by the second count read itself, leaving 0 for
        // literals and 1 when the double needed a prepared statement.
        EXPECT_EQ(prepared() - preparedBefore - 1, c.floating ? 1 : 0);
        EXPECT_FALSE(conn.inTransaction());
        // Row 1 carries the updated values plus the '?' from the literal, and row 2 from the
        // transaction is there as well, so both landed together.
        EXPECT_EQ(seenByOther(), c.expected);
        // What follows the commit runs in autocommit, and a new transaction rolls back.
        exec(QStringLiteral("insert into dal_with values (3, 'three', null, null)"));
        conn.startTransaction();
        exec(QStringLiteral("delete from dal_with where k = 3"));
        conn.rollback();
        // Rows 1, 2 and 3 remain: 3 was committed on its own, and its deletion inside the new
        // transaction was rolled back.
        EXPECT_EQ(value(QStringLiteral("select count(*) from dal_with")), QStringLiteral("3"));
    }
    // A statement the server refuses: nothing of the transaction commits, and it stays open.
    conn.startTransaction();
    exec(QStringLiteral("insert into dal_with values (4, 'four', null, null)"));
    // Moving row 4 to key 1 collides with the primary key of row 1, so the server refuses the
    // statement.
    DbParamList clash = DbParamList::fromStatement(QStringLiteral("update dal_with set k = :k where k = 4"), true);
    clash.paramByName(QStringLiteral("k")).setAsInteger(1);
    EXPECT_THROW(conn.commitAfter(QStringLiteral("update dal_with set k = :k where k = 4"), clash), DbError);
    EXPECT_TRUE(conn.inTransaction());
    // Inside the transaction, which is still open, row 4 is visible to its own session.
    EXPECT_EQ(value(QStringLiteral("select count(*) from dal_with where k = 4")), QStringLiteral("1"));
    conn.rollback();
    // The rollback drops row 4, leaving the three rows of the last case.
    EXPECT_EQ(value(QStringLiteral("select count(*) from dal_with")), QStringLiteral("3"));
    exec(QStringLiteral("drop table dal_with"));
}

TEST_F(MySqlTest, MetadataOfCompositeKeyUniqueAndDescendingIndex)
{
    exec(QStringLiteral("drop table if exists dal_meta"));
    // The primary key lists b before a, the reverse of table order, and one index sorts d in
    // descending order.
    exec(QStringLiteral("create table dal_meta (a int not null, b varchar(10) not null, c decimal(12,2), "
                        "d datetime(6), primary key (b, a), unique key ux_c (c), key ix_dc (d desc, c))"));
    EXPECT_TRUE(conn.tableNames().contains(QStringLiteral("dal_meta")));
    EXPECT_TRUE(conn.databaseNames().contains(env("QUENLOR_MYSQL_DATABASE")));

    DbMetaData cols(&conn);
    cols.setKind(QStringLiteral("COLUMNS"));
    // Restricting to the current schema keeps out tables of the same name in other databases.
    cols.setRestriction(QStringLiteral("TABLE_SCHEMA"), conn.database());
    cols.setRestriction(QStringLiteral("TABLE_NAME"), QStringLiteral("dal_meta"));
    cols.open();
    QStringList seen;
    for (; !cols.eof(); cols.next()) {
        QStringList parts;
        for (const char* f : {"COLUMN_NAME", "DATA_TYPE", "DATA_LENGTH", "DATA_PRECISION", "DATA_SCALE", "NULLABLE"}) {
            const DbField& field = cols.fieldByName(QLatin1String(f));
            parts << (field.isNull() ? QStringLiteral("-") : field.asString());
        }
        seen << parts.join(u'|');
    }
    // A dash marks a null field. int reports precision 10 and scale 0 without a length, varchar
    // reports a length without precision, and datetime reports none of the three; NULLABLE is 0
    // for columns declared not null.
    EXPECT_EQ(seen, (QStringList{"a|int|-|10|0|0", "b|varchar|10|-|-|0", "c|decimal|-|12|2|1",
                                 "d|datetime|-|-|-|1"}));

    DbMetaData ix(&conn);
    ix.setKind(QStringLiteral("Indexes"));
    ix.setRestriction(QStringLiteral("TABLE_SCHEMA"), conn.database());
    ix.setRestriction(QStringLiteral("TABLE_NAME"), QStringLiteral("dal_meta"));
    ix.open();
    QStringList indexes;
    for (; !ix.eof(); ix.next())
        indexes << ix.fieldByName(QStringLiteral("INDEX_NAME")).asString() + u'|'
                       + ix.fieldByName(QStringLiteral("UNIQUE")).asString() + u'|'
                       + ix.fieldByName(QStringLiteral("ISPRIMARY")).asString();
    // Only the primary key has ISPRIMARY set, to the text PRIMARY; the other indexes give an empty
    // string.
    EXPECT_EQ(indexes, (QStringList{"PRIMARY|1|PRIMARY", "ix_dc|0|", "ux_c|1|"}));

    DbMetaData ic(&conn);
    ic.setKind(QStringLiteral("IndexColumns"));
    ic.setRestriction(QStringLiteral("TABLE_SCHEMA"), conn.database());
    ic.setRestriction(QStringLiteral("TABLE_NAME"), QStringLiteral("dal_meta"));
    ic.open();
    QStringList columns;
    for (; !ic.eof(); ic.next())
        columns << ic.fieldByName(QStringLiteral("INDEX_NAME")).asString() + u'|'
                       + ic.fieldByName(QStringLiteral("COLUMN_NAME")).asString() + u'|'
                       + ic.fieldByName(QStringLiteral("SORT_ORDER")).asString();
    // Columns come in key order, b before a for the primary key, each with its own sort direction.
    EXPECT_EQ(columns, (QStringList{"PRIMARY|b|ASC", "PRIMARY|a|ASC", "ix_dc|d|DESC", "ix_dc|c|ASC", "ux_c|c|ASC"}));
}

// The server's whole type text travels in the typed column record and
// reaches the column cursor as MySQL_Type, which the column metadata reads.
TEST_F(MySqlTest, ColumnRecordsCarryTheServersTypeText)
{
    exec(QStringLiteral("drop table if exists dal_types"));
    exec(QStringLiteral("create table dal_types (u int unsigned not null primary key, n decimal(12,2), t text)"));
    // Here only the table name restricts the search, without the schema used in the previous test.
    const DbRestrictions onlyTypes{{QStringLiteral("TABLE_NAME"), QStringLiteral("dal_types")}};
    QStringList types;
    // columnType is optional, and a dash stands for a record without it, which the expected list
    // rules out.
    for (const DbColumnInfo& c : conn.session().columnInfo(onlyTypes))
        types << c.name + u'|' + c.columnType.value_or(QStringLiteral("-"));
    // int unsigned comes back with its display width, as the server writes it.
    EXPECT_EQ(types, (QStringList{"u|int(10) unsigned", "n|decimal(12,2)", "t|text"}));

    DbMetaData cols(&conn);
    cols.setKind(QStringLiteral("COLUMNS"));
    cols.setRestriction(QStringLiteral("TABLE_NAME"), QStringLiteral("dal_types"));
    cols.open();
    QStringList shown;
    for (; !cols.eof(); cols.next())
        shown << cols.fieldByName(QStringLiteral("COLUMN_NAME")).asString() + u'|'
                     + cols.fieldByName(QStringLiteral("MySQL_Type")).asString();
    // The column cursor's MySQL_Type must match the session records one for one, in the same
    // order.
    EXPECT_EQ(shown, types);
}

TEST_F(MySqlTest, ForwardOnlyReadOf200000RowsKeepsMemoryFlat)
{
    exec(QStringLiteral("drop table if exists dal_many"));
    exec(QStringLiteral("create table dal_many (id int primary key, s varchar(200), d decimal(20,4))"));
    // The seq_1_to_200000 table yields the numbers 1 to 200000, so each row holds over 160
    // characters of text and a decimal.
    exec(QStringLiteral("insert into dal_many select seq, concat('row ', seq, ' 中文 ', repeat('x', 150)), "
                        "seq / 7 from seq_1_to_200000"));
    DbQuery q(&conn);
    q.setSQL(QStringLiteral("select id, s, d from dal_many order by id"));
    q.setForwardOnly(true);
    // Memory is measured around the open and the whole read, not around the insert.
    const long before = vmRssKb();
    q.open();
    int64_t count = 0, sum = 0;
    for (; !q.eof(); q.next()) {
        sum += q.field(0).asInt64();
        ++count;
    }
    const long after = vmRssKb();
    EXPECT_EQ(count, 200000);
    // The numbers 1 to 200000 add up to 200000 * 200001 / 2 = 20000100000, so a lost or repeated
    // row would change the sum.
    EXPECT_EQ(sum, 200000LL * 200001LL / 2);
    // Holding the rows, on the client or in the query, would take over 30 MB.
    EXPECT_LT(after - before, 8 * 1024) << "VmRSS grew from " << before << " kB to " << after << " kB";
}

TEST_F(MySqlTest, AnotherStatementWhileStreamingKeepsBothResults)
{
    DbQuery stream(&conn);
    stream.setForwardOnly(true);
    stream.setSQL(QStringLiteral("select seq from seq_1_to_5"));
    stream.open();
    EXPECT_EQ(value(QStringLiteral("select 42")), QStringLiteral("42")); // the stream reads its rest first
    int count = 0;
    // All five rows still arrive after the other statement ran in between.
    for (; !stream.eof(); stream.next())
        ++count;
    EXPECT_EQ(count, 5);
}

TEST_F(MySqlTest, ClosingUnderAnOpenStreamAndArrayRowsAreSafe)
{
    exec(QStringLiteral("drop table if exists dal_arr"));
    exec(QStringLiteral("create table dal_arr (v int, s varchar(10))"));
    DbQuery ins(&conn);
    ins.setSQL(QStringLiteral("insert into dal_arr values (:v, :s)"));
    ins.params().setArraySize(3);
    for (int r = 0; r < 3; ++r) {
        ins.params().at(0).setValueAt(r, DbValue::integer(r + 1));
        // Row 1's text is null, so count(s) below sees only two values.
        ins.params().at(1).setValueAt(r, r == 1 ? DbValue() : DbValue::string(QStringLiteral("x")));
    }
    ins.execute();
    EXPECT_EQ(ins.rowCount(), 3);
    // sum(v) is 1 + 2 + 3 = 6, and count(s) skips the null, giving 6/2.
    EXPECT_EQ(value(QStringLiteral("select concat(sum(v), '/', count(s)) from dal_arr")), QStringLiteral("6/2"));

    auto stream = std::make_unique<DbQuery>(&conn);
    stream->setForwardOnly(true);
    stream->setSQL(QStringLiteral("select seq from seq_1_to_100000"));
    stream->open();
    conn.close(); // the query outlives its session
    // The stream reports an error instead of reading from the closed session.
    EXPECT_THROW(stream->next(), DbError);
    // The query is destroyed only after its session has closed, and a fresh open still works
    // afterwards.
    stream.reset();
    conn.open();
    EXPECT_EQ(value(QStringLiteral("select 3")), QStringLiteral("3"));
}

TEST_F(MySqlTest, MalformedStatementAndLostLinkRaiseWithServerCodes)
{
    DbQuery q(&conn);
    q.setSQL(QStringLiteral("selec 1"));
    try {
        q.open();
        FAIL();
    } catch (const DbError& e) {
        // A syntax error carries the server's code and message but leaves the session usable.
        EXPECT_EQ(e.errorCode(), 1064);
        EXPECT_TRUE(e.message().contains(QStringLiteral("SQL syntax")));
    }
    EXPECT_TRUE(conn.connected());
    EXPECT_EQ(value(QStringLiteral("select 1")), QStringLiteral("1"));

    // Another session kills this one: the next statement fails and the
    // connection reports itself closed rather than crashing later.
    const QString id = value(QStringLiteral("select connection_id()"));
    DbConnection killer;
    configure(killer);
    killer.open();
    DbQuery k(&killer);
    // The kill names this session by the id read just above.
    k.setSQL(QStringLiteral("kill ") + id);
    k.execute();
    q.setSQL(QStringLiteral("select 2"));
    int code = 0;
    try {
        q.open();
        FAIL() << "a killed session still answered";
    } catch (const DbError& e) {
        code = e.errorCode();
        // Which code arrives depends on when the client notices the killed session, so any of
        // these is accepted.
        EXPECT_TRUE(e.errorCode() == 2006 || e.errorCode() == 2013 || e.errorCode() == 4031
                    || e.errorCode() == 1927)
            << e.errorCode() << " " << e.message().toStdString();
        // The loss must surface as DbLinkLost, which the handler above catches as a DbError.
        EXPECT_NE(dynamic_cast<const DbLinkLost*>(&e), nullptr);
    }
    EXPECT_FALSE(conn.connected()) << "after error " << code;
    EXPECT_THROW(q.open(), DbError);
    // Each open on the dead connection keeps throwing, and the second open shows the type is
    // DbLinkLost.
    EXPECT_THROW(q.open(), DbLinkLost); // until reopened
    conn.open();
    // After reopening, the same query with its SQL unchanged runs and returns 2.
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 2);
}

TEST(MySqlConnect, BadLoginRefusedPortAndEmbeddedFailClearly)
{
    DbConnection c;
    REQUIRE_SERVER(c);
    // Only the password is wrong, so the refusal carries code 1045 and an access denied message.
    c.setPassword(QStringLiteral("definitely-wrong"));
    try {
        c.open();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.errorCode(), 1045);
        EXPECT_TRUE(e.message().contains(QStringLiteral("Access denied")));
    }
    EXPECT_FALSE(c.connected());

    // configure sets the server, port, user, password and database again, but leaves the options
    // as they are.
    configure(c);
    // Port 1 is expected to have no server behind it, so the connection fails with one of the two
    // connect error codes.
    c.setPort(1);
    try {
        c.open();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.errorCode() == 2002 || e.errorCode() == 2003) << e.errorCode();
    }
    EXPECT_FALSE(c.connected());

    configure(c);
    // A request for an embedded server is refused with a message that names it.
    c.options().setValue(QStringLiteral("Embedded"), QStringLiteral("True"));
    try {
        c.open();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("embedded")));
    }
    // An empty value clears the option, and the same connection then opens.
    c.options().setValue(QStringLiteral("Embedded"), QString());
    c.open();
    EXPECT_TRUE(c.connected());
}

TEST(MySqlConnect, OptionsReachTheSession)
{
    DbConnection c;
    REQUIRE_SERVER(c);
    // With UseUnicode cleared, the Charset option sets the client character set, which the first
    // column reads back.
    c.options().setValue(QStringLiteral("UseUnicode"), QString());
    c.options().setValue(QStringLiteral("Charset"), QStringLiteral("latin1"));
    // EnableBoolean turns tinyint(1) columns into ftBoolean, while plain tinyint stays ftSmallint.
    c.options().setValue(QStringLiteral("MySQL.EnableBoolean"), QStringLiteral("True"));
    c.options().setValue(QStringLiteral("MySQL.ConnectionTimeout"), QStringLiteral("300"));
    c.open();
    DbQuery q(&c);
    q.setSQL(QStringLiteral("select @@character_set_client, @@sql_mode, cast(1 as char(3)) as s, "
                            "convert(x'e9' using latin1) as e"));
    q.open();
    EXPECT_EQ(q.field(0).asString(), QStringLiteral("latin1"));
    EXPECT_TRUE(q.field(1).asString().contains(QStringLiteral("STRICT_ALL_TABLES")));
    EXPECT_EQ(q.field(2).dataType(), ftString); // no Unicode: the 8-bit kinds
    // The byte x'e9' in latin1 comes back as é, so text is decoded with the session's character
    // set.
    EXPECT_EQ(q.field(3).asString(), QStringLiteral("é"));

    DbQuery tiny(&c);
    tiny.setSQL(QStringLiteral("drop table if exists dal_bool"));
    tiny.execute();
    tiny.setSQL(QStringLiteral("create table dal_bool (f tinyint(1), n tinyint)"));
    tiny.execute();
    tiny.setSQL(QStringLiteral("insert into dal_bool values (1, 5)"));
    tiny.execute();
    tiny.setSQL(QStringLiteral("select f, n from dal_bool"));
    tiny.open();
    EXPECT_EQ(tiny.field(0).dataType(), ftBoolean);
    EXPECT_TRUE(tiny.field(0).asBoolean());
    EXPECT_EQ(tiny.field(1).dataType(), ftSmallint);
    // A query's own option overrides the connection's, so the next open reads tinyint(1) as
    // ftSmallint again.
    tiny.options().setValue(QStringLiteral("MySQL.EnableBoolean"), QStringLiteral("False"));
    tiny.open();
    EXPECT_EQ(tiny.field(0).dataType(), ftSmallint);
}
