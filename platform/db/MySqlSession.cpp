#include "platform/db/MySqlSession.h"

#include "platform/db/DbError.h"
#include "platform/db/DbMemoryCursor.h"
#include "platform/db/DbMetaCursor.h"
#include "platform/db/DbSqlParser.h"
#include "platform/db/MySqlLink.h"
#include "platform/db/MySqlRowText.h"
#include "platform/db/MySqlStatement.h"

#include <errmsg.h>
#include <mysql.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The connector's name for a "Charset" option value.
QByteArray charsetName(const QString& charset)
{
    const QString c = charset.trimmed().toLower();
    if (c.isEmpty() || c == QLatin1String("utf-8") || c == QLatin1String("utf8") || c == QLatin1String("utf8mb4"))
        return "utf8mb4";
    return c.toLatin1();
}

// The name a load reads its rows under; the link serves no other file.
constexpr char kLocalRowsName[] = "quenlor-rows";

// The connector's callbacks for LOAD DATA LOCAL INFILE: the rows come from
// the link's memory, and only while this client's own load is sent, so that a
// server asking for a file of this machine gets nothing.
int localRowsInit(void** handle, const char* name, void* link)
{
    *handle = link;
    MySqlLink* l = static_cast<MySqlLink*>(link);
    if (!l->localRows || !name || std::strcmp(name, kLocalRowsName) != 0)
        return 1;
    l->localRowsSent = 0;
    return 0;
}

int localRowsRead(void* handle, char* buffer, unsigned int size)
{
    MySqlLink* l = static_cast<MySqlLink*>(handle);
    if (!l->localRows)
        return -1;
    const qsizetype n = std::min<qsizetype>(qsizetype(size), l->localRows->size() - l->localRowsSent);
    std::memcpy(buffer, l->localRows->constData() + l->localRowsSent, size_t(n));
    l->localRowsSent += n;
    return int(n);
}

void localRowsEnd(void*) {}

int localRowsError(void*, char* buffer, unsigned int size)
{
    std::snprintf(buffer, size, "%s", "This client sends rows only for its own loads, never a file");
    return CR_UNKNOWN_ERROR;
}

// The server's codes for a LOAD DATA LOCAL it does not allow.
bool refusesLocalLoads(unsigned code)
{
    return code == 1148 /* ER_NOT_ALLOWED_COMMAND */ || code == 3948 /* ER_CLIENT_LOCAL_FILES_DISABLED */
        || code == 4166 /* ER_LOAD_INFILE_CAPABILITY_DISABLED */ || code == CR_UNKNOWN_ERROR;
}

// sql with each parameter as a literal; false when a value has no exact
// literal form here or the parameters do not match the placeholders.
bool literalStatement(MYSQL* mysql, const MySqlLink& link, const QString& sql, const DbParamList& params,
                      QByteArray& text)
{
    const QByteArray positional = link.encode(DbSqlParser::parse(sql, true).positionalSql);
    text.clear();
    text.reserve(positional.size() + 64 * params.count());
    int next = 0;
    char quote = 0;
    for (qsizetype i = 0; i < positional.size(); ++i) {
        const char c = positional[i];
        if (quote) {
            text += c;
            if (c == '\\' && quote != '`' && i + 1 < positional.size())
                text += positional[++i];
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '\'' || c == '"' || c == '`') {
            quote = c;
            text += c;
            continue;
        }
        if (c != '?') {
            text += c;
            continue;
        }
        if (next >= params.count())
            return false;
        const DbValue& v = params.at(next++).value();
        switch (v.kind()) {
        case DbValue::Kind::Null: text += "NULL"; break;
        case DbValue::Kind::Boolean: text += v.toBool() ? "1" : "0"; break;
        case DbValue::Kind::Integer: text += QByteArray::number(qlonglong(v.toInt64())); break;
        case DbValue::Kind::String: {
            const QByteArray value = link.encode(v.toString());
            QByteArray escaped(value.size() * 2 + 1, Qt::Uninitialized);
            const unsigned long n =
                mysql_real_escape_string(mysql, escaped.data(), value.constData(), static_cast<unsigned long>(value.size()));
            if (n == static_cast<unsigned long>(-1))
                return false;
            text += '\'';
            text.append(escaped.constData(), qsizetype(n));
            text += '\'';
            break;
        }
        default: return false;
        }
    }
    return next == params.count() && !quote;
}

} // namespace

const char* MySqlSession::sqlMode()
{
    // NO_AUTO_VALUE_ON_ZERO: a copied 0 in an AUTO_INCREMENT column stays 0
    // instead of becoming the next generated value.
    return "STRICT_ALL_TABLES,STRICT_TRANS_TABLES,NO_ZERO_IN_DATE,NO_ZERO_DATE,"
           "ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION,NO_AUTO_VALUE_ON_ZERO";
}

MySqlSession::MySqlSession(const DbConnectSettings& settings) : m_link(std::make_shared<MySqlLink>())
{
    if (settings.boolOption(QStringLiteral("Embedded"), false))
        throw DbError(QStringLiteral("This build has no embedded MySQL server; connect to a server instead "
                                     "(option Embedded=True is not supported)"));
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql)
        throw DbError(QStringLiteral("Out of memory while creating a MySQL connection"));
    m_link->mysql = mysql;

    m_link->unicode = settings.boolOption(QStringLiteral("UseUnicode"), false);
    m_link->enableBoolean = settings.boolOption(QStringLiteral("EnableBoolean"), false);
    // Text is exchanged as utf8mb4 unless another character set is asked for
    // without Unicode; latin1 is then decoded as such, other sets as UTF-8.
    const QByteArray charset = m_link->unicode ? QByteArray("utf8mb4") : charsetName(settings.option(QStringLiteral("Charset")));
    m_link->latin1 = charset == "latin1";
    mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, charset.constData());
    const unsigned connectTimeout = static_cast<unsigned>(settings.intOption(QStringLiteral("ConnectionTimeout"), 15));
    if (connectTimeout > 0)
        mysql_optionsv(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    const unsigned commandTimeout = static_cast<unsigned>(settings.intOption(QStringLiteral("CommandTimeout"), 0));
    if (commandTimeout > 0) {
        mysql_optionsv(mysql, MYSQL_OPT_READ_TIMEOUT, &commandTimeout);
        mysql_optionsv(mysql, MYSQL_OPT_WRITE_TIMEOUT, &commandTimeout);
    }
    const QByteArray init = QByteArray("SET SESSION sql_mode='") + sqlMode() + "'";
    mysql_optionsv(mysql, MYSQL_INIT_COMMAND, init.constData());
    // Rows written as LOAD DATA LOCAL INFILE from memory with "LoadData=True"
    // (measured: per batch of 300 the server spends more on a load than on an
    // array, and batches in parts overlap only on arrays); the handlers are in
    // place before any statement is sent.
    m_link->loadData = settings.boolOption(QStringLiteral("LoadData"), false) && (charset == "utf8mb4" || charset == "latin1");
    // A batch's first rows go while its last are bound, unless "SendAhead=False".
    m_link->sendAhead = settings.boolOption(QStringLiteral("SendAhead"), true);
    const unsigned localInfile = m_link->loadData ? 1 : 0;
    mysql_optionsv(mysql, MYSQL_OPT_LOCAL_INFILE, &localInfile);
    mysql_set_local_infile_handler(mysql, localRowsInit, localRowsRead, localRowsEnd, localRowsError, m_link.get());

    const QByteArray host = settings.server.isEmpty() ? QByteArray("localhost") : settings.server.toUtf8();
    const QByteArray user = settings.userName.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const QByteArray database = settings.database.toUtf8();
    const unsigned port = settings.port > 0 ? static_cast<unsigned>(settings.port) : 3306u;
    if (!mysql_real_connect(mysql, host.constData(), user.constData(), password.constData(),
                            database.isEmpty() ? nullptr : database.constData(), port, nullptr,
                            CLIENT_MULTI_STATEMENTS /* only our own texts: a commit with its statement */)) {
        const DbError error(QString::fromUtf8(mysql_error(mysql)), static_cast<int>(mysql_errno(mysql)),
                            QString::fromLatin1(mysql_sqlstate(mysql)));
        mysql_close(mysql);
        m_link->mysql = nullptr;
        throw error;
    }
    MY_CHARSET_INFO info{};
    mysql_get_character_set_info(mysql, &info);
    m_link->mbMaxLen = info.mbmaxlen ? info.mbmaxlen : 1;
    m_link->mariadb = QByteArray(mysql_get_server_info(mysql)).contains("MariaDB");
    // A MariaDB server announces array execution; "ArrayExecution=False"
    // makes the link write as it would to a server without it.
    unsigned long capabilities = 0;
    unsigned long extended = 0;
    mariadb_get_infov(mysql, MARIADB_CONNECTION_SERVER_CAPABILITIES, &capabilities);
    mariadb_get_infov(mysql, MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES, &extended);
    m_link->arrayExecution = settings.boolOption(QStringLiteral("ArrayExecution"), true)
        && !(capabilities & CLIENT_MYSQL) && (extended & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32));
    if (mysql_query(mysql, "select @@max_allowed_packet") == 0) {
        if (MYSQL_RES* result = mysql_store_result(mysql)) {
            if (MYSQL_ROW row = mysql_fetch_row(result); row && row[0])
                m_link->maxPacket = QByteArray(row[0]).toLongLong();
            mysql_free_result(result);
        }
    }
    mysql_autocommit(mysql, 1);
}

MySqlSession::~MySqlSession()
{
    const MySqlLink::Use use(*m_link);
    if (m_link->streaming)
        m_link->streaming = nullptr;
    if (m_link->mysql)
        mysql_close(m_link->mysql);
    m_link->mysql = nullptr;
}

bool MySqlSession::isAlive() const { return m_link->mysql && m_link->alive; }

bool MySqlSession::arrayExecution() const { return m_link->arrayExecution; }

int64_t MySqlSession::maxPacketBytes() const { return m_link->maxPacket; }

bool MySqlSession::loadsRows() const { return m_link->loadData; }

bool MySqlSession::sendsAhead() const { return m_link->sendAhead; }

bool MySqlSession::loadRows(const DbRowLoad& load, DbLoadOutcome& outcome)
{
    if (!m_link->loadData || load.rows.empty())
        return false;
    const MySqlLink::Use use(*m_link);
    const MySqlRowText text(load, *m_link);
    m_loadText.resize(0);
    if (!text.write(m_loadText))
        return false;
    MYSQL* mysql = m_link->handle();
    const QByteArray sql = text.statement(kLocalRowsName, mysql_character_set_name(mysql));
    m_link->freeForStatement();
    m_link->leaveChained();
    m_link->localRows = &m_loadText;
    const int failed = mysql_real_query(mysql, sql.constData(), static_cast<unsigned long>(sql.size()));
    m_link->localRows = nullptr;
    if (failed) {
        if (refusesLocalLoads(mysql_errno(mysql)))
            m_link->loadData = false;
        m_link->raise();
    }
    const my_ulonglong stored = mysql_affected_rows(mysql);
    outcome.rows = stored == static_cast<my_ulonglong>(-1) ? -1 : static_cast<int64_t>(stored);
    outcome.warnings = static_cast<int>(mysql_warning_count(mysql));
    return true;
}

std::unique_ptr<DbStatement> MySqlSession::prepare(const QString& sql, const DbQueryOptions& options)
{
    return std::make_unique<MySqlStatement>(m_link, sql, options);
}

void MySqlSession::query(const QByteArray& sql)
{
    const MySqlLink::Use use(*m_link);
    m_link->freeForStatement();
    m_link->leaveChained();
    send(sql);
}

void MySqlSession::send(const QByteArray& sql)
{
    const MySqlLink::Use use(*m_link);
    if (mysql_real_query(m_link->handle(), sql.constData(), static_cast<unsigned long>(sql.size())))
        m_link->raise();
}

// A commit chains the next transaction, so that a writer committing every few
// hundred rows and starting again at once pays one round trip for both; the
// chained transaction is taken by the next start, or ended before any other
// statement (MySqlLink::leaveChained).
void MySqlSession::startTransaction()
{
    const MySqlLink::Use use(*m_link);
    m_link->freeForStatement();
    if (m_link->chained) {
        m_link->handle(); // a closed link raises here, as the statement would
        m_link->chained = false;
        return;
    }
    send("START TRANSACTION");
}

void MySqlSession::commit()
{
    const MySqlLink::Use use(*m_link);
    m_link->freeForStatement();
    m_link->chained = false;
    send("COMMIT AND CHAIN");
    m_link->chained = true;
}

// The statement goes as text with its values as literals, followed by the
// commit, in one round trip; values without an exact literal here go through
// a prepared statement and a commit of their own.
void MySqlSession::commitAfter(const QString& sql, const DbParamList& params, const std::function<void()>& committing)
{
    const MySqlLink::Use use(*m_link);
    m_link->freeForStatement();
    m_link->leaveChained();
    MYSQL* mysql = m_link->handle();
    QByteArray text;
    if (!literalStatement(mysql, *m_link, sql, params, text)) {
        DbSession::commitAfter(sql, params, committing);
        return;
    }
    text += "; COMMIT AND CHAIN";
    if (mysql_real_query(mysql, text.constData(), static_cast<unsigned long>(text.size())))
        m_link->raise(); // the statement failed: nothing after it ran
    committing();
    m_link->chained = false;
    if (mysql_next_result(mysql) != 0)
        m_link->raise();
    m_link->chained = true;
}

void MySqlSession::rollback()
{
    const MySqlLink::Use use(*m_link);
    m_link->freeForStatement();
    m_link->chained = false;
    send("ROLLBACK");
}

std::unique_ptr<DbCursor> MySqlSession::readAll(const QString& sql, const QStringList& args)
{
    DbQueryOptions options; // buffered: the rows are copied before the statement goes
    MySqlStatement statement(m_link, sql, options);
    DbParamList params = DbParamList::fromStatement(sql, true);
    for (int i = 0; i < params.count(); ++i)
        params.at(i).setAsString(args.value(i));
    std::unique_ptr<DbCursor> cursor = statement.execute(params);
    auto memory = std::make_unique<DbMemoryCursor>(cursor->fieldDefs());
    std::vector<DbValue> row;
    while (cursor->fetch(row))
        memory->addRow(row);
    return memory;
}

QStringList MySqlSession::firstColumn(const QString& sql)
{
    std::unique_ptr<DbCursor> cursor = readAll(sql, {});
    QStringList out;
    std::vector<DbValue> row;
    while (cursor->fetch(row))
        out.append(row[0].toString());
    return out;
}

QStringList MySqlSession::tableNames()
{
    return firstColumn(QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES "
                                      "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_TYPE = 'BASE TABLE' "
                                      "ORDER BY TABLE_NAME"));
}

QStringList MySqlSession::databaseNames()
{
    return firstColumn(QStringLiteral("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA ORDER BY SCHEMA_NAME"));
}

// The rows of an information_schema view for the restrictions: the schema
// defaults to the connected database.
std::unique_ptr<DbCursor> MySqlSession::catalogue(const QString& select, const DbRestrictions& restrictions,
                                                  const QString& order)
{
    QString where = QStringLiteral(" WHERE TABLE_SCHEMA = ");
    QStringList args;
    const auto schema = restrictions.find(QStringLiteral("TABLE_SCHEMA"));
    if (schema != restrictions.end()) {
        where += QStringLiteral(":schema");
        args << schema->second;
    } else {
        where += QStringLiteral("DATABASE()");
    }
    const auto table = restrictions.find(QStringLiteral("TABLE_NAME"));
    if (table != restrictions.end()) {
        where += QStringLiteral(" AND TABLE_NAME = :tab");
        args << table->second;
    }
    const auto catalog = restrictions.find(QStringLiteral("TABLE_CATALOG"));
    if (catalog != restrictions.end()) {
        where += QStringLiteral(" AND TABLE_CATALOG = :cat");
        args << catalog->second;
    }
    return readAll(select + where + order, args);
}

std::vector<DbTableInfo> MySqlSession::tableInfo(const DbRestrictions& restrictions)
{
    const std::unique_ptr<DbCursor> rows =
        catalogue(QStringLiteral("SELECT TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE "
                                 "FROM information_schema.TABLES"),
                  restrictions, QStringLiteral(" AND TABLE_TYPE = 'BASE TABLE' ORDER BY TABLE_SCHEMA, TABLE_NAME"));
    std::vector<DbTableInfo> out;
    std::vector<DbValue> r;
    while (rows->fetch(r))
        out.push_back({DbMetaCursor::textOf(r[0]), DbMetaCursor::textOf(r[1]), r[2].toString(), r[3].toString()});
    return out;
}

std::vector<DbColumnInfo> MySqlSession::columnInfo(const DbRestrictions& restrictions)
{
    const std::unique_ptr<DbCursor> rows = catalogue(
        QStringLiteral("SELECT TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, DATA_TYPE, "
                       "CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE, IS_NULLABLE, COLUMN_DEFAULT, "
                       "COLUMN_TYPE FROM information_schema.COLUMNS"),
        restrictions, QStringLiteral(" ORDER BY TABLE_SCHEMA, TABLE_NAME, ORDINAL_POSITION"));
    std::vector<DbColumnInfo> out;
    std::vector<DbValue> r;
    while (rows->fetch(r)) {
        DbColumnInfo c;
        c.catalog = DbMetaCursor::textOf(r[0]);
        c.schema = DbMetaCursor::textOf(r[1]);
        c.table = r[2].toString();
        c.name = r[3].toString();
        c.position = DbMetaCursor::numberOf(r[4]);
        c.dataType = r[5].toString();
        c.length = DbMetaCursor::numberOf(r[6]);
        c.precision = DbMetaCursor::numberOf(r[7]);
        c.scale = DbMetaCursor::numberOf(r[8]);
        c.nullable = r[9].toString() == QLatin1String("YES");
        c.defaultValue = DbMetaCursor::textOf(r[10]);
        c.columnType = DbMetaCursor::textOf(r[11]);
        out.push_back(std::move(c));
    }
    return out;
}

// One pass over the index columns gives both lists: an index is the run of
// its columns, the primary key first in each table.
void MySqlSession::readIndexes(const DbRestrictions& restrictions, std::vector<DbIndexInfo>* indexes,
                               std::vector<DbIndexColumnInfo>* columns)
{
    const std::unique_ptr<DbCursor> rows = catalogue(
        QStringLiteral("SELECT TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_SCHEMA, INDEX_NAME, NON_UNIQUE, "
                       "COLUMN_NAME, SEQ_IN_INDEX, COLLATION FROM information_schema.STATISTICS"),
        restrictions,
        QStringLiteral(" ORDER BY TABLE_SCHEMA, TABLE_NAME, INDEX_NAME <> 'PRIMARY', INDEX_NAME, SEQ_IN_INDEX"));
    std::vector<DbValue> r;
    while (rows->fetch(r)) {
        const DbOptionalText catalog = DbMetaCursor::textOf(r[0]);
        const DbOptionalText schema = DbMetaCursor::textOf(r[1]);
        const QString table = r[2].toString();
        const DbOptionalText indexSchema = DbMetaCursor::textOf(r[3]);
        const QString name = r[4].toString();
        if (columns)
            columns->push_back({catalog, schema, table, catalog, indexSchema, name, DbMetaCursor::textOf(r[6]),
                                DbMetaCursor::numberOf(r[7]), r[8].toString() == QLatin1String("D")});
        const bool sameIndex = indexes && !indexes->empty() && indexes->back().name == name
            && indexes->back().table == table && indexes->back().schema == schema;
        if (indexes && !sameIndex)
            indexes->push_back({catalog, schema, table, catalog, indexSchema, name, r[5].toInt64() == 0,
                                name == QLatin1String("PRIMARY")});
    }
}
