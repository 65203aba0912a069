/*
 * Holds one ODBC connection and serves statements, transactions and catalogue queries on it. The
 * constructor connects with the user and password appended to the connection string. raise turns
 * driver errors into DbError, or marks the session dead and throws DbLinkLost when the SQLSTATE
 * means the connection is gone. Catalogue methods allocate a StatementHandle, call SQLTables,
 * SQLColumns, SQLPrimaryKeys or SQLStatistics with arguments derived from the restrictions, and
 * read the rows as text through readText. startTransaction turns autocommit off; commit and
 * rollback end the transaction and turn it back on.
 */
#include "platform/db/OdbcSession.h"

#include "platform/db/DbLinkLost.h"
#include "platform/db/DbMetaCursor.h"
#include "platform/db/OdbcStatement.h"
#include "platform/db/OdbcTypeMap.h"

#include <QStringList>

namespace {

using DbMetaCursor::numberOf;
using DbMetaCursor::textOf;

// Every row of a catalogue result, each value as text or NULL.
std::vector<std::vector<DbValue>> readText(OdbcSession& session, SQLHSTMT stmt)
{
    // Each column is read with SQLGetData as wide text into one reused 4096-unit buffer and taken
    // up to its terminator. Every row is collected before the caller sees any, so the handle can
    // be freed right after.
    SQLSMALLINT columns = 0;
    session.check(SQLNumResultCols(stmt, &columns), SQL_HANDLE_STMT, stmt, QString());
    std::vector<std::vector<DbValue>> out;
    std::vector<SQLWCHAR> buffer(4096);
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            break;
        session.check(rc, SQL_HANDLE_STMT, stmt, QString());
        std::vector<DbValue> row;
        for (SQLSMALLINT c = 1; c <= columns; ++c) {
            SQLLEN length = 0;
            session.check(SQLGetData(stmt, static_cast<SQLUSMALLINT>(c), SQL_C_WCHAR, buffer.data(),
                                     static_cast<SQLLEN>(buffer.size() * sizeof(SQLWCHAR)), &length),
                          SQL_HANDLE_STMT, stmt, QString());
            row.push_back(length == SQL_NULL_DATA ? DbValue()
                                                  : DbValue::string(odbc::fromWide(buffer.data(), -1)));
        }
        out.push_back(std::move(row));
    }
    return out;
}

// Allocates a statement on the session's connection and frees it at scope end, even when a check
// throws. An allocation failure is reported against the connection handle.
class StatementHandle {
public:
    explicit StatementHandle(OdbcSession& session) : m_session(session)
    {
        session.check(SQLAllocHandle(SQL_HANDLE_STMT, session.handle(), &m_stmt), SQL_HANDLE_DBC,
                      session.handle(), QString());
    }
    ~StatementHandle() { SQLFreeHandle(SQL_HANDLE_STMT, m_stmt); }
    SQLHSTMT get() const { return m_stmt; }

private:
    OdbcSession& m_session;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
};

// A missing restriction gives an empty string, which Arg passes as NULL, meaning any.
QString restriction(const DbRestrictions& r, const char* name)
{
    const auto it = r.find(QLatin1String(name));
    return it == r.end() ? QString() : OdbcSession::restrictionName(it->second);
}

// A catalogue argument: NULL for "any" when empty.
struct Arg {
    // The wide copy lives as long as the Arg, covering the catalogue call that points into it.
    explicit Arg(const QString& v) : text(odbc::wide(v)), empty(v.isEmpty()) {}
    SQLWCHAR* ptr() { return empty ? nullptr : text.data(); }
    SQLSMALLINT len() const { return empty ? 0 : SQL_NTS; }
    std::vector<SQLWCHAR> text;
    bool empty;
};

// The catalogue arguments a restriction gives.
struct Scope {
    explicit Scope(const DbRestrictions& r)
        : catalog(restriction(r, "TABLE_CATALOG")), schema(restriction(r, "TABLE_SCHEMA")),
          table(restriction(r, "TABLE_NAME"))
    {
    }
    Arg catalog;
    Arg schema;
    Arg table;
};

} // namespace

OdbcSession::OdbcSession(const QString& providerName, const QString& connectionString, const QString& user,
                         const QString& password, bool unicode, int loginTimeoutSeconds)
    : m_provider(providerName), m_unicode(unicode)
{
    SQLHENV env = odbc::environment();
    if (!odbc::ok(SQLAllocHandle(SQL_HANDLE_DBC, env, &m_dbc)))
        odbc::raise(SQL_HANDLE_ENV, env, QStringLiteral("Cannot create an ODBC connection"));
    // The login timeout is set only when positive, and a failure to set it is ignored.
    if (loginTimeoutSeconds > 0)
        SQLSetConnectAttr(m_dbc, SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)), 0);
    // The credentials are appended after the caller's string, quoted by quoteAttribute.
    QString cs = connectionString;
    if (!user.isEmpty())
        cs += QStringLiteral(";UID=") + odbc::quoteAttribute(user);
    if (!password.isEmpty())
        cs += QStringLiteral(";PWD=") + odbc::quoteAttribute(password);
    SQLRETURN rc;
    if (unicode) {
        std::vector<SQLWCHAR> text = odbc::wide(cs);
        rc = SQLDriverConnectW(m_dbc, nullptr, text.data(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    } else {
        QByteArray text = cs.toUtf8();
        rc = SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr, 0,
                              nullptr, SQL_DRIVER_NOPROMPT);
    }
    // The connection handle is freed before the error propagates, because a constructor that
    // throws gets no destructor call.
    if (!odbc::ok(rc)) {
        try {
            odbc::raise(SQL_HANDLE_DBC, m_dbc, QStringLiteral("Cannot connect (%1)").arg(providerName));
        } catch (...) {
            SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
            m_dbc = SQL_NULL_HDBC;
            throw;
        }
    }
}

OdbcSession::~OdbcSession()
{
    if (m_dbc == SQL_NULL_HDBC)
        return;
    // Disconnects before freeing, since ODBC does not free a connection handle that is still
    // connected.
    SQLDisconnect(m_dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
}

// Errors other than a lost connection propagate unchanged. A lost connection sets m_alive to
// false, so later use can see the session is dead.
void OdbcSession::raise(SQLSMALLINT handleType, SQLHANDLE handle, const QString& context)
{
    try {
        odbc::raise(handleType, handle, context);
    } catch (const DbError& e) {
        if (!odbc::isConnectionLost(e.sqlState()))
            throw;
        m_alive = false;
        throw DbLinkLost(e);
    }
}

std::unique_ptr<DbStatement> OdbcSession::prepare(const QString& sql, const DbQueryOptions& options)
{
    return std::make_unique<OdbcStatement>(this, sql, options);
}

void OdbcSession::startTransaction()
{
    // With autocommit off, the next statement opens the transaction.
    check(SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
          SQL_HANDLE_DBC, m_dbc, QStringLiteral("Cannot start a transaction"));
}

void OdbcSession::endTransaction(SQLSMALLINT completion)
{
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_dbc, completion);
    // Back to autocommit whatever the outcome: the transaction is over either way.
    SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    // The result of SQLEndTran is checked only after autocommit is back on, so a failed commit
    // still leaves the connection in autocommit.
    check(rc, SQL_HANDLE_DBC, m_dbc, completion == SQL_COMMIT ? QStringLiteral("Commit failed")
                                                              : QStringLiteral("Rollback failed"));
}

void OdbcSession::commit() { endTransaction(SQL_COMMIT); }
void OdbcSession::rollback() { endTransaction(SQL_ROLLBACK); }

// Replaces defs with one definition per result column. A name is cut to 511 units, because
// nameLength gives the full length even when the 512-unit buffer truncated it. The native type
// name is optional: if SQLColAttributeW fails, nativeType stays unset. A column is required only
// for SQL_NO_NULLS, so an unknown nullability counts as not required.
void OdbcSession::describeColumns(SQLHSTMT stmt, const DbQueryOptions& options, std::vector<DbFieldDef>& defs)
{
    SQLSMALLINT count = 0;
    check(SQLNumResultCols(stmt, &count), SQL_HANDLE_STMT, stmt, QString());
    defs.clear();
    for (SQLSMALLINT i = 1; i <= count; ++i) {
        SQLWCHAR name[512];
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        check(SQLDescribeColW(stmt, static_cast<SQLUSMALLINT>(i), name, 512, &nameLength, &sqlType, &size,
                              &digits, &nullable),
              SQL_HANDLE_STMT, stmt, QString());
        DbFieldDef def;
        def.name = odbc::fromWide(name, std::min<SQLSMALLINT>(nameLength, 511));
        OdbcTypeMap::describe(sqlType, static_cast<unsigned long>(size), digits, m_unicode, options.preciseDecimal,
                              def);
        def.required = nullable == SQL_NO_NULLS;
        SQLWCHAR typeName[256] = {0};
        SQLSMALLINT typeLength = 0;
        if (odbc::ok(SQLColAttributeW(stmt, static_cast<SQLUSMALLINT>(i), SQL_DESC_TYPE_NAME, typeName,
                                      sizeof typeName, &typeLength, nullptr)))
            def.nativeType = odbc::fromWide(typeName, -1);
        defs.push_back(def);
    }
}

std::vector<std::vector<DbValue>> OdbcSession::rows(const QString& sql, const QStringList& args)
{
    // Internal statements mark their arguments with '?'; the statement takes ":name" markers.
    QString text;
    // Markers are numbered in order, so "a = ? AND b = ?" becomes "a = :p1 AND b = :p2".
    int n = 0;
    for (const QChar c : sql)
        text += c == u'?' ? QStringLiteral(":p%1").arg(++n) : QString(c);
    DbQueryOptions options;
    OdbcStatement statement(this, text, options);
    DbParamList params;
    // Arguments are added with empty names, in order, each bound as a string.
    for (const QString& a : args)
        params.add(QString()).setAsString(a);
    std::vector<std::vector<DbValue>> out;
    std::unique_ptr<DbCursor> cursor = statement.execute(params);
    std::vector<DbValue> row;
    // A statement without a result set gives a null cursor and an empty list.
    while (cursor && cursor->fetch(row))
        out.push_back(row);
    return out;
}

// Takes the last part of a dotted name and removes one level of double quotes. For example,
// "dbo"."My""Tab" gives My"Tab, sales.orders gives orders, and "a.b" gives a.b because the dot is
// inside the quotes.
QString OdbcSession::restrictionName(const QString& value)
{
    QString v = value.trimmed();
    // "schema"."table" or schema.table: the catalogue wants the last part.
    const qsizetype dot = v.lastIndexOf(QStringLiteral("\"."));
    if (dot >= 0)
        v = v.mid(dot + 2);
    else if (!v.startsWith(u'"') && v.contains(u'.'))
        v = v.mid(v.lastIndexOf(u'.') + 1);
    if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'))
        v = v.mid(1, v.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return v;
}

QStringList OdbcSession::tableNames()
{
    QStringList names;
    StatementHandle stmt(*this);
    // Only objects of type TABLE are listed, across all catalogues and schemas; the name is result
    // column 2.
    SQLWCHAR type[] = {'T', 'A', 'B', 'L', 'E', 0};
    check(SQLTablesW(stmt.get(), nullptr, 0, nullptr, 0, nullptr, 0, type, SQL_NTS), SQL_HANDLE_STMT, stmt.get(),
          QStringLiteral("Cannot list the tables"));
    for (const auto& r : readText(*this, stmt.get()))
        names.append(r[2].toString());
    return names;
}

QStringList OdbcSession::databaseNames()
{
    QStringList names;
    StatementHandle stmt(*this);
    SQLWCHAR all[] = {'%', 0};
    SQLWCHAR empty[] = {0};
    // A catalogue of "%" with empty schema, table and type asks the driver for the list of
    // catalogues. Rows with a NULL catalogue are skipped.
    check(SQLTablesW(stmt.get(), all, SQL_NTS, empty, 0, empty, 0, empty, 0), SQL_HANDLE_STMT, stmt.get(),
          QStringLiteral("Cannot list the databases"));
    for (const auto& r : readText(*this, stmt.get()))
        if (!r[0].isNull())
            names.append(r[0].toString());
    return names;
}

std::vector<DbTableInfo> OdbcSession::tableInfo(const DbRestrictions& restrictions)
{
    Scope scope(restrictions);
    StatementHandle stmt(*this);
    SQLWCHAR type[] = {'T', 'A', 'B', 'L', 'E', 0};
    check(SQLTablesW(stmt.get(), scope.catalog.ptr(), scope.catalog.len(), scope.schema.ptr(), scope.schema.len(),
                     scope.table.ptr(), scope.table.len(), type, SQL_NTS),
          SQL_HANDLE_STMT, stmt.get(), QStringLiteral("Cannot list the tables"));
    std::vector<DbTableInfo> out;
    // The first four result columns are catalogue, schema, table name and table type.
    for (const auto& r : readText(*this, stmt.get()))
        out.push_back({textOf(r[0]), textOf(r[1]), r[2].toString(), r[3].toString()});
    return out;
}

std::vector<DbColumnInfo> OdbcSession::columnInfo(const DbRestrictions& restrictions)
{
    Scope scope(restrictions);
    StatementHandle stmt(*this);
    check(SQLColumnsW(stmt.get(), scope.catalog.ptr(), scope.catalog.len(), scope.schema.ptr(), scope.schema.len(),
                      scope.table.ptr(), scope.table.len(), nullptr, 0),
          SQL_HANDLE_STMT, stmt.get(), QStringLiteral("Cannot list the columns"));
    // SQLColumns: 5 TYPE_NAME, 7 COLUMN_SIZE, 9 DECIMAL_DIGITS, 11 NULLABLE, 13 COLUMN_DEF, 17 ORDINAL_POSITION
    std::vector<DbColumnInfo> out;
    for (const auto& r : readText(*this, stmt.get())) {
        // Indices are zero-based: r[4] is the SQL type code. NUMERIC and DECIMAL columns report
        // precision and scale, and every other type reports its size as a length.
        const int sqlType = static_cast<int>(r[4].toInt64());
        const bool exact = sqlType == SQL_NUMERIC || sqlType == SQL_DECIMAL;
        DbColumnInfo c;
        c.catalog = textOf(r[0]);
        c.schema = textOf(r[1]);
        c.table = r[2].toString();
        c.name = r[3].toString();
        c.position = numberOf(r[16]);
        c.dataType = r[5].toString();
        if (exact) {
            c.precision = numberOf(r[6]);
            c.scale = numberOf(r[8]);
        } else {
            c.length = numberOf(r[6]);
        }
        c.nullable = r[10].toInt64() != SQL_NO_NULLS;
        c.defaultValue = textOf(r[12]);
        out.push_back(std::move(c));
    }
    return out;
}

// Fills one of two outputs: columns when given, otherwise indexes, which must then be non-null.
// Without a table restriction, every table that tableInfo finds is queried in turn.
void OdbcSession::readIndexes(const DbRestrictions& restrictions, std::vector<DbIndexInfo>* indexes,
                              std::vector<DbIndexColumnInfo>* columns)
{
    Arg catalog(restriction(restrictions, "TABLE_CATALOG"));
    Arg schema(restriction(restrictions, "TABLE_SCHEMA"));
    QStringList tables;
    const QString tableName = restriction(restrictions, "TABLE_NAME");
    if (tableName.isEmpty()) {
        for (const DbTableInfo& t : OdbcSession::tableInfo(restrictions))
            tables.append(t.name);
    } else {
        tables.append(tableName);
    }
    for (const QString& t : tables) {
        Arg tableArg(t);
        QString primaryName;
        {
            StatementHandle pk(*this);
            // The primary key name is the PK_NAME of the first key row. A failing SQLPrimaryKeys
            // is not raised; it only leaves no index marked primary.
            if (odbc::ok(SQLPrimaryKeysW(pk.get(), catalog.ptr(), catalog.len(), schema.ptr(), schema.len(),
                                         tableArg.ptr(), tableArg.len()))) {
                const auto keys = readText(*this, pk.get());
                if (!keys.empty())
                    primaryName = keys.front()[5].toString();
            }
        }
        StatementHandle stmt(*this);
        check(SQLStatisticsW(stmt.get(), catalog.ptr(), catalog.len(), schema.ptr(), schema.len(), tableArg.ptr(),
                             tableArg.len(), SQL_INDEX_ALL, SQL_QUICK),
              SQL_HANDLE_STMT, stmt.get(), QStringLiteral("Cannot list the indexes"));
        // SQLStatistics: 4 NON_UNIQUE, 6 INDEX_NAME, 7 TYPE, 8 ORDINAL_POSITION, 9 COLUMN_NAME, 10 ASC_OR_DESC
        QString lastIndex;
        for (const auto& r : readText(*this, stmt.get())) {
            // Skips the table statistics row and any row without an index name.
            if (r[6].toInt64() == SQL_TABLE_STAT || r[5].isNull())
                continue;
            const QString name = r[5].toString();
            // Column mode adds one entry per index column. Index mode adds one entry per run of
            // rows with the same name, unique when NON_UNIQUE is 0, so it depends on the driver
            // returning each index's columns together.
            if (columns)
                columns->push_back({textOf(r[0]), textOf(r[1]), r[2].toString(), textOf(r[0]), textOf(r[1]), name,
                                    textOf(r[8]), numberOf(r[7]), r[9].toString() == QLatin1String("D")});
            else if (name != lastIndex)
                indexes->push_back({textOf(r[0]), textOf(r[1]), r[2].toString(), textOf(r[0]), textOf(r[1]), name,
                                    r[3].toInt64() == 0, !primaryName.isEmpty() && name == primaryName});
            lastIndex = name;
        }
    }
}
