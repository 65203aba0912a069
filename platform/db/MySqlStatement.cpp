/*
 * Wraps one MySQL or MariaDB prepared statement on the binary protocol. The constructor rewrites
 * the query's markers to positional ones and prepares the text on the link's handle. It also reads
 * the per-query EnableBoolean and CommandTimeout options. execute sends every parameter row in one
 * array execute when the link allows it and each column holds one kind; otherwise it runs
 * executeRow once per row, summing affected rows and warnings. A result set goes to a MySqlCursor
 * that shares the link and this statement's handle, and warningTexts reads the warnings the last
 * execute left.
 */
#include "platform/db/MySqlStatement.h"

#include "platform/db/DbError.h"
#include "platform/db/DbSqlParser.h"
#include "platform/db/MySqlCursor.h"
#include "platform/db/MySqlLink.h"

#include <mysql.h>

#include <vector>

namespace {

// Storage for one bound parameter. Each MYSQL_BIND points into these fields, so the vector holding
// them must not grow or move until the execute that uses them returns.
struct ParamBuffer {
    QByteArray bytes;
    MYSQL_TIME time{};
    long long integer = 0;
    double floating = 0;
    signed char tiny = 0;
    // Byte count the connector reads through MYSQL_BIND::length, set only for text, decimal and
    // blob values.
    unsigned long length = 0;
    my_bool isNull = 0;
};

// Converts a Date, Time or DateTime value into the connector's time struct and picks the matching
// field type. A Time needs only a valid clock time; the other kinds need a valid full timestamp. A
// failure throws SQLSTATE 22007 naming the parameter. Fields outside the kind stay zero, so a Date
// leaves hour to second_part at 0 and gives MYSQL_TYPE_DATE.
void fillTime(const DbValue& v, const DbParam& param, MYSQL_TIME& t, enum_field_types& type)
{
    const DbTimeStamp ts = v.toTimeStamp();
    const bool timeOnly = v.kind() == DbValue::Kind::Time;
    const bool dateOnly = v.kind() == DbValue::Kind::Date;
    if (!(timeOnly ? ts.isValidTime() : ts.isValid()))
        throw DbError(QStringLiteral("Parameter %1: %2 is not a valid date and time").arg(param.name(), ts.toString()),
                      0, QStringLiteral("22007"));
    // Reset first, because the same struct is refilled row after row in an array execute.
    t = MYSQL_TIME{};
    if (!timeOnly) {
        t.year = static_cast<unsigned>(ts.year);
        t.month = static_cast<unsigned>(ts.month);
        t.day = static_cast<unsigned>(ts.day);
    }
    if (!dateOnly) {
        t.hour = static_cast<unsigned>(ts.hour);
        t.minute = static_cast<unsigned>(ts.minute);
        t.second = static_cast<unsigned>(ts.second);
        t.second_part = static_cast<unsigned long>(ts.microsecond);
    }
    t.time_type = timeOnly ? MYSQL_TIMESTAMP_TIME : dateOnly ? MYSQL_TIMESTAMP_DATE : MYSQL_TIMESTAMP_DATETIME;
    type = timeOnly ? MYSQL_TYPE_TIME : dateOnly ? MYSQL_TYPE_DATE : MYSQL_TYPE_DATETIME;
}

// Accepts "true" in any case, with surrounding spaces; every other text, "1" and "yes" included,
// reads as false.
bool isTrue(const QString& v) { return v.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

} // namespace

MySqlStatement::MySqlStatement(std::shared_ptr<MySqlLink> link, const QString& sql, const DbQueryOptions& options)
    : m_link(std::move(link)), m_options(options)
{
    // An EnableBoolean option given with the query wins; an empty one falls back to the link's own
    // setting.
    const QString boolOption = options.option(QStringLiteral("MySQL"), QStringLiteral("EnableBoolean"));
    m_enableBoolean = boolOption.isEmpty() ? m_link->enableBoolean : isTrue(boolOption);
    bool ok = false;
    // A CommandTimeout that is not a number, or is negative, becomes -1, and applyTimeout then
    // leaves the session limit alone.
    const int timeout = options.option(QStringLiteral("MySQL"), QStringLiteral("CommandTimeout")).toInt(&ok);
    m_timeout = ok && timeout >= 0 ? timeout : -1;

    // The Use guard spans statement creation and prepare. freeForStatement runs before the handle
    // is touched, as execute also does.
    const MySqlLink::Use use(*m_link);
    m_link->freeForStatement();
    MYSQL* mysql = m_link->handle();
    m_stmt = mysql_stmt_init(mysql);
    if (!m_stmt)
        m_link->raise();
    // DbSqlParser turns the query's markers into positional ones, which is what mysql_stmt_prepare
    // binds; the text is then encoded for the link.
    const QByteArray text = m_link->encode(DbSqlParser::parse(sql, true).positionalSql);
    if (mysql_stmt_prepare(m_stmt, text.constData(), static_cast<unsigned long>(text.size()))) {
        // The half-made statement is closed before the error propagates. A constructor that throws
        // gets no destructor call, so nothing else would close it.
        try {
            m_link->raise(m_stmt);
        } catch (...) {
            mysql_stmt_close(m_stmt);
            m_stmt = nullptr;
            throw;
        }
    }
}

// After the session closed, the connector has detached the statement from the
// link; closing it then only frees its memory.
MySqlStatement::~MySqlStatement()
{
    if (!m_stmt)
        return;
    // The link is held while the statement handle is closed.
    const MySqlLink::Use use(*m_link);
    mysql_stmt_close(m_stmt);
}

// Sends a SET only when the query asked for a limit and it differs from the value the link last
// set, so repeated executes with one timeout cost one extra query. MariaDB takes seconds and MySQL
// milliseconds: a timeout of 30 sends max_statement_time=30 or max_execution_time=30000.
void MySqlStatement::applyTimeout()
{
    if (m_timeout < 0 || m_timeout == m_link->statementTimeout)
        return;
    // MariaDB limits every statement; MySQL only SELECTs (in milliseconds).
    const QByteArray sql = m_link->mariadb
        ? QByteArray("SET SESSION max_statement_time=") + QByteArray::number(m_timeout)
        : QByteArray("SET SESSION max_execution_time=") + QByteArray::number(m_timeout * 1000);
    // A failed SET is not raised and leaves the link's cached value as it was, so the next execute
    // tries again.
    if (mysql_real_query(m_link->handle(), sql.constData(), static_cast<unsigned long>(sql.size())) == 0)
        m_link->statementTimeout = m_timeout;
}

// Compares the server's marker count with the list size before anything is bound. For example, 3
// markers and 2 parameters throw "The statement has 3 parameters, 2 given".
void MySqlStatement::checkParamCount(const DbParamList& params) const
{
    const unsigned expected = mysql_stmt_param_count(m_stmt);
    if (expected != static_cast<unsigned>(params.count()))
        throw DbError(QStringLiteral("The statement has %1 parameters, %2 given").arg(expected).arg(params.count()));
}

// Binds row `row` of every parameter and executes once. The buffers and binds are locals created
// together, and each bind points into its buffer, so both stay alive until mysql_stmt_execute
// returns.
void MySqlStatement::executeRow(const DbParamList& params, int row)
{
    checkParamCount(params);
    std::vector<ParamBuffer> buffers(static_cast<size_t>(params.count()));
    std::vector<MYSQL_BIND> binds(static_cast<size_t>(params.count()));
    for (int i = 0; i < params.count(); ++i) {
        const DbParam& param = params.at(i);
        const DbValue& v = param.valueAt(row);
        ParamBuffer& p = buffers[static_cast<size_t>(i)];
        MYSQL_BIND& b = binds[static_cast<size_t>(i)];
        // Cleared so that members left unset for a kind, such as length and is_null, are zero.
        b = MYSQL_BIND{};
        switch (v.kind()) {
        case DbValue::Kind::Null:
            b.buffer_type = MYSQL_TYPE_NULL;
            break;
        // A boolean travels as a one-byte integer, 0 or 1.
        case DbValue::Kind::Boolean:
            p.tiny = v.toBool() ? 1 : 0;
            b.buffer_type = MYSQL_TYPE_TINY;
            b.buffer = &p.tiny;
            break;
        case DbValue::Kind::Integer:
            p.integer = v.toInt64();
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &p.integer;
            break;
        case DbValue::Kind::Float:
            p.floating = v.toDouble();
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &p.floating;
            break;
        case DbValue::Kind::Date:
        case DbValue::Kind::Time:
        case DbValue::Kind::DateTime: {
            enum_field_types type = MYSQL_TYPE_DATETIME;
            fillTime(v, param, p.time, type);
            b.buffer_type = type;
            b.buffer = &p.time;
            break;
        }
        // Bytes, Decimal and every remaining kind travel as length-counted bytes. Bytes go raw as
        // a BLOB, Decimal as Latin-1 digits typed NEWDECIMAL, and everything else as text in the
        // link's encoding. The bind points into p.bytes, which is not touched again before the
        // execute.
        default: {
            const bool binary = v.kind() == DbValue::Kind::Bytes;
            p.bytes = binary ? v.toBytes()
                             : v.kind() == DbValue::Kind::Decimal ? v.toString().toLatin1() : m_link->encode(v.toString());
            p.length = static_cast<unsigned long>(p.bytes.size());
            b.buffer_type = binary ? MYSQL_TYPE_BLOB
                          : v.kind() == DbValue::Kind::Decimal ? MYSQL_TYPE_NEWDECIMAL : MYSQL_TYPE_STRING;
            b.buffer = p.bytes.data();
            b.buffer_length = p.length;
            b.length = &p.length;
            break;
        }
        }
    }
    // A statement without markers has nothing to bind and executes directly.
    if (!binds.empty() && mysql_stmt_bind_param(m_stmt, binds.data()))
        m_link->raise(m_stmt);
    if (mysql_stmt_execute(m_stmt))
        m_link->raise(m_stmt);
}

namespace {

// How a column's values travel in one array execute.
enum class ArrayClass { Null, Tiny, Integer, Float, Time, Text };

// Every kind without its own class, Bytes and Decimal included, travels as Text. Null is the class
// of a column whose values are all NULL.
ArrayClass arrayClassOf(DbValue::Kind kind)
{
    switch (kind) {
    case DbValue::Kind::Null: return ArrayClass::Null;
    case DbValue::Kind::Boolean: return ArrayClass::Tiny;
    case DbValue::Kind::Integer: return ArrayClass::Integer;
    case DbValue::Kind::Float: return ArrayClass::Float;
    case DbValue::Kind::Date:
    case DbValue::Kind::Time:
    case DbValue::Kind::DateTime: return ArrayClass::Time;
    default: return ArrayClass::Text;
    }
}

// One column of an array execute. Fixed-size values lie side by side; the
// connector takes texts, decimals and date-times as arrays of pointers.
struct ArrayColumn {
    // One entry per row; STMT_INDICATOR_NULL tells the connector to ignore that row's slot. Only
    // the value vectors matching the column's class are filled.
    std::vector<char> indicators;
    std::vector<unsigned long> lengths;
    std::vector<long long> integers;
    std::vector<double> floats;
    std::vector<signed char> tinies;
    std::vector<MYSQL_TIME> times;
    std::vector<QByteArray> bytes;
    // For the Time and Text classes the bound buffer is this array, with one pointer per row and
    // null for NULL rows.
    std::vector<void*> pointers;
};

// Array size back to 0 whatever happens, so that a later execute binds one row.
struct ArraySizeGuard {
    MYSQL_STMT* stmt;
    ~ArraySizeGuard()
    {
        unsigned int none = 0;
        mysql_stmt_attr_set(stmt, STMT_ATTR_ARRAY_SIZE, &none);
    }
};

} // namespace

// Works in two passes. The first finds each column's single non-NULL kind; a column mixing kinds,
// such as Integer and Float, returns false before anything reaches the server, and execute falls
// back to one row at a time. The second fills ArrayColumn storage that the binds point into, and
// that storage lives until the execute below returns.
bool MySqlStatement::executeArray(const DbParamList& params)
{
    checkParamCount(params);
    const int rows = params.arraySize();
    const size_t count = static_cast<size_t>(params.count());
    std::vector<ArrayClass> classes(count, ArrayClass::Null);
    std::vector<DbValue::Kind> kinds(count, DbValue::Kind::Null);
    for (size_t i = 0; i < count; ++i) {
        const DbParam& param = params.at(int(i));
        for (int r = 0; r < rows; ++r) {
            const DbValue::Kind kind = param.valueAt(r).kind();
            if (kind == DbValue::Kind::Null)
                continue;
            // The first non-NULL kind fixes the column and later NULLs are skipped, so NULL, 5,
            // NULL, 7 gives Integer.
            if (kinds[i] == DbValue::Kind::Null)
                kinds[i] = kind;
            else if (kinds[i] != kind)
                return false;
        }
        // A column of only NULLs keeps Kind::Null and is bound below through the text path, with
        // every row flagged NULL.
        classes[i] = arrayClassOf(kinds[i]);
    }
    std::vector<ArrayColumn> columns(count);
    std::vector<MYSQL_BIND> binds(count);
    const size_t n = static_cast<size_t>(rows);
    for (size_t i = 0; i < count; ++i) {
        const DbParam& param = params.at(int(i));
        ArrayColumn& c = columns[i];
        MYSQL_BIND& b = binds[i];
        b = MYSQL_BIND{};
        // NULL rows are flagged here for every class, so the fill loops below may skip them or
        // leave a value the server ignores.
        c.indicators.assign(n, STMT_INDICATOR_NONE);
        for (size_t r = 0; r < n; ++r)
            if (param.valueAt(int(r)).isNull())
                c.indicators[r] = STMT_INDICATOR_NULL;
        b.u.indicator = c.indicators.data();
        switch (classes[i]) {
        // Fixed-size classes lie side by side, one slot per row, NULL rows included.
        case ArrayClass::Tiny:
            c.tinies.assign(n, 0);
            for (size_t r = 0; r < n; ++r)
                c.tinies[r] = param.valueAt(int(r)).toBool() ? 1 : 0;
            b.buffer_type = MYSQL_TYPE_TINY;
            b.buffer = c.tinies.data();
            break;
        case ArrayClass::Integer:
            c.integers.assign(n, 0);
            for (size_t r = 0; r < n; ++r)
                c.integers[r] = param.valueAt(int(r)).toInt64();
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = c.integers.data();
            break;
        case ArrayClass::Float:
            c.floats.assign(n, 0);
            for (size_t r = 0; r < n; ++r)
                c.floats[r] = param.valueAt(int(r)).toDouble();
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = c.floats.data();
            break;
        // The field type is the one fillTime gave for a non-NULL row. A column holds only one
        // kind, so every such row gives the same type.
        case ArrayClass::Time: {
            c.times.assign(n, MYSQL_TIME{});
            c.pointers.assign(n, nullptr);
            enum_field_types type = MYSQL_TYPE_DATETIME;
            for (size_t r = 0; r < n; ++r) {
                const DbValue& v = param.valueAt(int(r));
                if (v.isNull())
                    continue;
                fillTime(v, param, c.times[r], type);
                c.pointers[r] = &c.times[r];
            }
            b.buffer_type = type;
            b.buffer = c.pointers.data();
            break;
        }
        case ArrayClass::Null:
        // For an all-NULL column every pointer stays null and every length 0, and the type falls
        // to MYSQL_TYPE_STRING.
        case ArrayClass::Text: {
            const bool binary = kinds[i] == DbValue::Kind::Bytes;
            const bool decimal = kinds[i] == DbValue::Kind::Decimal;
            c.bytes.assign(n, QByteArray());
            c.lengths.assign(n, 0);
            c.pointers.assign(n, nullptr);
            for (size_t r = 0; r < n; ++r) {
                const DbValue& v = param.valueAt(int(r));
                if (v.isNull())
                    continue;
                c.bytes[r] = binary ? v.toBytes() : decimal ? v.toString().toLatin1() : m_link->encode(v.toString());
                c.lengths[r] = static_cast<unsigned long>(c.bytes[r].size());
                c.pointers[r] = c.bytes[r].data();
            }
            b.buffer_type = binary ? MYSQL_TYPE_BLOB : decimal ? MYSQL_TYPE_NEWDECIMAL : MYSQL_TYPE_STRING;
            b.buffer = c.pointers.data();
            b.length = c.lengths.data();
            break;
        }
        }
    }
    unsigned int size = static_cast<unsigned int>(rows);
    // The guard is made before the size is set, so every exit below, including a raise, puts the
    // array size back to 0.
    const ArraySizeGuard guard{m_stmt};
    if (mysql_stmt_attr_set(m_stmt, STMT_ATTR_ARRAY_SIZE, &size))
        m_link->raise(m_stmt);
    if (!binds.empty() && mysql_stmt_bind_param(m_stmt, binds.data()))
        m_link->raise(m_stmt);
    if (mysql_stmt_execute(m_stmt))
        m_link->raise(m_stmt);
    // true means the array reached the server; failures throw and never return false.
    return true;
}

// Holds the link for the whole call, frees what it still holds and calls leaveChained, then
// applies any timeout. Counters from the previous execute are reset. An empty parameter list still
// runs once. Several rows go as one array execute when the link allows it and executeArray accepts
// the kinds; only a total warning count is then known, m_rowWarnings stays empty, and no cursor is
// returned.
std::unique_ptr<DbCursor> MySqlStatement::execute(const DbParamList& params)
{
    const MySqlLink::Use use(*m_link);
    m_link->freeForStatement();
    m_link->leaveChained();
    MYSQL* mysql = m_link->handle();
    applyTimeout();
    m_rowsAffected = 0;
    m_rowWarnings.clear();
    m_warningTotal = 0;
    const int rows = params.isEmpty() ? 1 : params.arraySize();
    if (rows > 1 && m_link->arrayExecution && executeArray(params)) {
        // The connector returns -1 when it has no count, as for a SELECT. That value is left out
        // rather than added.
        const my_ulonglong affected = mysql_stmt_affected_rows(m_stmt);
        if (affected != static_cast<my_ulonglong>(-1))
            m_rowsAffected = static_cast<int64_t>(affected);
        // One count for the whole array: which row drew it is not known.
        m_warningTotal = static_cast<int>(mysql_warning_count(mysql));
        return nullptr;
    }
    for (int r = 0; r < rows; ++r) {
        // Frees the result the previous row's execute left, so only the last row's result set can
        // reach a cursor.
        if (r > 0)
            mysql_stmt_free_result(m_stmt);
        executeRow(params, r);
        // Comes with the reply: a rounded decimal or a cut text is only a note, even in strict mode.
        m_rowWarnings.push_back(static_cast<int>(mysql_stmt_warning_count(m_stmt)));
        // For example, three rows with 0, 2 and 1 warnings give m_rowWarnings {0, 2, 1} and a
        // total of 3.
        m_warningTotal += m_rowWarnings.back();
        const my_ulonglong affected = mysql_stmt_affected_rows(m_stmt);
        if (affected != static_cast<my_ulonglong>(-1))
            m_rowsAffected += static_cast<int64_t>(affected);
    }
    // A statement with no result columns, such as an INSERT, returns no cursor.
    if (mysql_stmt_field_count(m_stmt) == 0)
        return nullptr;
    // Forward-only queries stream rows from the server. Others are buffered in full by
    // mysql_stmt_store_result before the cursor is made.
    const bool streaming = m_options.forwardOnly;
    if (!streaming && mysql_stmt_store_result(m_stmt))
        m_link->raise(m_stmt);
    // The cursor uses m_stmt, which this statement still owns and closes in its destructor.
    return std::make_unique<MySqlCursor>(m_link, m_stmt, streaming, m_options.preciseDecimal, m_enableBoolean);
}

// Text protocol: a prepared SHOW WARNINGS would be a new statement and could clear them.
QStringList MySqlStatement::warningTexts()
{
    // Formats each row as "Level Code: Message" from the first three columns. A query that yields
    // no result gives an empty list, and a row with fewer than three columns stops the loop.
    const MySqlLink::Use use(*m_link);
    QStringList texts;
    MYSQL* mysql = m_link->handle();
    static const QByteArray sql("SHOW WARNINGS");
    if (mysql_real_query(mysql, sql.constData(), static_cast<unsigned long>(sql.size())))
        m_link->raise();
    MYSQL_RES* result = mysql_store_result(mysql);
    if (!result)
        return texts;
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        if (mysql_num_fields(result) < 3)
            break;
        unsigned long* lengths = mysql_fetch_lengths(result);
        // Cells are decoded using their fetched lengths, so a value is read in full whatever bytes
        // it holds. A NULL cell becomes an empty string.
        const auto text = [&](int i) { return row[i] ? m_link->decode(row[i], qsizetype(lengths[i])) : QString(); };
        texts << QStringLiteral("%1 %2: %3").arg(text(0), text(1), text(2));
    }
    mysql_free_result(result);
    return texts;
}
