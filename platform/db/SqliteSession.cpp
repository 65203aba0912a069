/*
 * Runs a database session on one SQLite file through the sqlite3 C API. The constructor opens the
 * file, every later call goes through the handle m_db, and failures become DbError through raise.
 * Catalogue reads use the private rows helper, which runs a statement with at most one named
 * parameter, :arg. Table, column and index metadata are all narrowed to tables by tablesFor and
 * reported under the fixed catalogue "main" with no schema.
 */
#include "platform/db/SqliteSession.h"

#include "platform/db/DbError.h"
#include "platform/db/DbMetaCursor.h"
#include "platform/db/SqliteStatement.h"
#include "platform/db/SqliteTypeMap.h"

#include <sqlite3.h>

namespace {

// SQLite's catalogue of the opened file; it has no schemas.
const QString kCatalog = QStringLiteral("main");

} // namespace

SqliteSession::SqliteSession(const DbConnectSettings& settings)
{
    if (settings.database.isEmpty())
        throw DbError(QStringLiteral("SQLite needs a database file name"));
    const QByteArray path = settings.database.toUtf8();
    // READWRITE together with CREATE means a missing file is created rather than refused.
    const int rc = sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still hand back a handle, so its message is read before the handle is
        // closed; a null handle means allocation failed.
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw DbError(QStringLiteral("Cannot open SQLite database \"%1\": %2").arg(settings.database, message), rc);
    }
    // Extended result codes let DbError carry the finer code that raise reads with
    // sqlite3_extended_errcode.
    sqlite3_extended_result_codes(m_db, 1);
    // ConnectionTimeout is given in seconds (default 5) but busy_timeout takes milliseconds, so 5
    // becomes 5000.
    sqlite3_busy_timeout(m_db, settings.intOption(QStringLiteral("ConnectionTimeout"), 5) * 1000);
}

// close_v2 waits for statements still held by queries to be finalized.
SqliteSession::~SqliteSession() { sqlite3_close_v2(m_db); }

void SqliteSession::raise() const
{
    throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)), sqlite3_extended_errcode(m_db));
}

std::unique_ptr<DbStatement> SqliteSession::prepare(const QString& sql, const DbQueryOptions& options)
{
    return std::make_unique<SqliteStatement>(const_cast<SqliteSession*>(this), sql, options);
}

void SqliteSession::exec(const char* sql)
{
    // sqlite3_exec without a callback discards any rows, and the error text is taken from the
    // handle in raise.
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        raise();
}

void SqliteSession::startTransaction() { exec("BEGIN"); }
void SqliteSession::commit() { exec("COMMIT"); }
void SqliteSession::rollback() { exec("ROLLBACK"); }

std::vector<std::vector<DbValue>> SqliteSession::rows(const QString& sql, const QString& arg)
{
    DbQueryOptions options;
    SqliteStatement statement(this, sql, options);
    DbParamList params;
    // The parameter is bound only when the SQL names :arg, so queries without it get an empty
    // parameter list.
    if (sql.contains(QLatin1String(":arg")))
        params.add(QStringLiteral("arg")).setAsString(arg);
    std::vector<std::vector<DbValue>> out;
    std::unique_ptr<DbCursor> cursor = statement.execute(params);
    std::vector<DbValue> row;
    // A null cursor gives an empty result, and each fetched row is copied into out.
    while (cursor && cursor->fetch(row))
        out.push_back(row);
    return out;
}

QStringList SqliteSession::tableNames()
{
    QStringList names;
    // The LIKE escape keeps '_' literal, so only names starting exactly with "sqlite_" (SQLite's
    // internal tables) are dropped, and type='table' leaves views out.
    for (const auto& r : rows(QStringLiteral(
             "select name from sqlite_master where type='table' and name not like 'sqlite\\_%' escape '\\' "
             "order by name")))
        names.append(r[0].toString());
    return names;
}

QStringList SqliteSession::databaseNames()
{
    QStringList names;
    // Ordered by seq, so the databases come in attach order, starting with "main".
    for (const auto& r : rows(QStringLiteral("select name from pragma_database_list order by seq")))
        names.append(r[0].toString());
    return names;
}

QStringList SqliteSession::tablesFor(const DbRestrictions& restrictions)
{
    // Without a TABLE_NAME restriction every table is returned. With one, the name is matched
    // case-insensitively but the stored spelling is returned, and an unknown name gives an empty
    // list.
    const auto it = restrictions.find(QStringLiteral("TABLE_NAME"));
    if (it == restrictions.end())
        return tableNames();
    for (const QString& name : tableNames())
        if (name.compare(it->second, Qt::CaseInsensitive) == 0)
            return {name};
    return {};
}

std::vector<DbTableInfo> SqliteSession::tableInfo(const DbRestrictions& restrictions)
{
    std::vector<DbTableInfo> out;
    for (const QString& t : tablesFor(restrictions))
        out.push_back({kCatalog, std::nullopt, t, QStringLiteral("TABLE")});
    return out;
}

std::vector<DbColumnInfo> SqliteSession::columnInfo(const DbRestrictions& restrictions)
{
    std::vector<DbColumnInfo> out;
    for (const QString& t : tablesFor(restrictions)) {
        for (const auto& r : rows(QStringLiteral("select cid, name, type, \"notnull\", dflt_value, pk "
                                                 "from pragma_table_info(:arg) order by cid"), t)) {
            int first = -1, second = -1;
            // first and second start at -1, and below only a positive first or a non-negative
            // second is reported.
            const QString base = SqliteTypeMap::splitDeclared(r[2].toString(), first, second);
            DbFieldDef def;
            SqliteTypeMap::describe(r[2].toString(), def);
            // Only an exact decimal reports precision and scale; any other type reports its first
            // declared number as a length.
            const bool exact = def.dataType == ftFMTBcd;
            const bool pk = r[5].toInt64() > 0;
            DbColumnInfo c;
            c.catalog = kCatalog;
            c.table = t;
            c.name = r[1].toString();
            c.position = r[0].toInt64() + 1;
            c.dataType = base;
            if (exact) {
                if (first > 0)
                    c.precision = first;
                if (second >= 0)
                    c.scale = second;
            } else if (first > 0) {
                c.length = first;
            }
            // An INTEGER PRIMARY KEY is the rowid: never NULL, whatever is declared.
            c.nullable = r[3].toInt64() == 0
                         && !(pk && base.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0);
            c.defaultValue = DbMetaCursor::textOf(r[4]);
            out.push_back(std::move(c));
        }
    }
    return out;
}

void SqliteSession::readIndexes(const DbRestrictions& restrictions, std::vector<DbIndexInfo>* indexes,
                                std::vector<DbIndexColumnInfo>* columns)
{
    // Index columns report the table and the index under the same catalogue, with no schema for
    // either.
    const auto indexColumn = [](const QString& table, const QString& index, const QString& column, int position,
                                bool descending) {
        return DbIndexColumnInfo{kCatalog, std::nullopt, table, kCatalog, std::nullopt, index, column, position,
                                 descending};
    };
    for (const QString& t : tablesFor(restrictions)) {
        const auto list = rows(QStringLiteral("select name, \"unique\", origin from pragma_index_list(:arg) "
                                              "order by seq desc"), t);
        bool hasPrimary = false;
        // Origin "pk" marks an index made for a PRIMARY KEY constraint; a key that is the rowid
        // has no such index and is synthesised below.
        for (const auto& ix : list)
            hasPrimary = hasPrimary || ix[2].toString() == QLatin1String("pk");
        if (!hasPrimary) {
            // A rowid primary key has no index of its own in the catalogue.
            const auto pkCols = rows(QStringLiteral("select name from pragma_table_info(:arg) where pk > 0 "
                                                    "order by pk"), t);
            const QString name = QStringLiteral("PRIMARY");
            // The synthesised PRIMARY entry goes to whichever output was asked for: key columns
            // when columns is non-null, otherwise one unique, primary index row. A table with no
            // key columns adds nothing.
            if (!pkCols.empty() && columns) {
                int pos = 1;
                for (const auto& c : pkCols)
                    columns->push_back(indexColumn(t, name, c[0].toString(), pos++, false));
            } else if (!pkCols.empty()) {
                indexes->push_back({kCatalog, std::nullopt, t, kCatalog, std::nullopt, name, true, true});
            }
        }
        for (const auto& ix : list) {
            const QString name = ix[0].toString();
            // A non-null columns selects the column list for every index and leaves indexes
            // untouched, so indexes must be non-null whenever columns is null.
            if (columns) {
                int pos = 1;
                // index_xinfo with key = 1 lists only the key columns and drops the trailing rowid
                // entry; desc marks a descending key.
                for (const auto& c : rows(QStringLiteral("select name, \"desc\" from pragma_index_xinfo(:arg) "
                                                         "where key = 1 order by seqno"), name))
                    columns->push_back(indexColumn(t, name, c[0].toString(), pos++, c[1].toInt64() != 0));
            } else {
                // The last two values are unique and primary, and primary holds only for a
                // constraint-made key index.
                indexes->push_back({kCatalog, std::nullopt, t, kCatalog, std::nullopt, name, ix[1].toInt64() != 0,
                                    ix[2].toString() == QLatin1String("pk")});
            }
        }
    }
}
