/*
 * Oracle session over ODBC that reads metadata from Oracle's USER_ and ALL_ dictionary views
 * instead of the ODBC catalogue. The constructor sets the session time zone to UTC. Metadata
 * queries go through dictionaryRows, which binds the schema (restriction or the cached current
 * user) and an optional table name, then runs the query with m_inDictionary set. describeColumns
 * refines driver types from ALL_TAB_COLUMNS for columns taken straight from a table, but skips
 * that step while m_inDictionary is set, which also guards its own lookups. Recycle-bin tables
 * named BIN$ are left out of every table and index listing.
 */
#include "platform/db/OracleSession.h"

#include "foundation/ScopeExit.h"
#include "platform/db/DbError.h"
#include "platform/db/DbMetaCursor.h"
#include "platform/db/OracleTypeMap.h"

#include <QRegularExpression>
#include <QStringList>
#include <map>
#include <utility>

namespace {

// Recycle-bin objects keep their table rows until purged; they are not tables of the user.
const char* const kNotDropped = " and DROPPED = 'NO' and TABLE_NAME not like 'BIN$%'";

// Yields an empty string when the key is absent; otherwise the value is normalised by
// restrictionName, so "HR.EMPLOYEES" becomes "EMPLOYEES".
QString restrictionValue(const DbRestrictions& r, const char* name)
{
    const auto it = r.find(QLatin1String(name));
    return it == r.end() ? QString() : OdbcSession::restrictionName(it->second);
}

// Digits of Oracle's NUMBER.
constexpr int kNumberDigits = 38;

// A null value gives the fallback; other values are narrowed from 64 bits to int.
int intOr(const DbValue& v, int fallback) { return v.isNull() ? fallback : static_cast<int>(v.toInt64()); }

using DbMetaCursor::numberOf;
using DbMetaCursor::textOf;

} // namespace

// The base constructor opens the connection and throws DbError on failure, so the time zone
// statement only runs on a live link.
OracleSession::OracleSession(const QString& providerName, const QString& connectionString, const QString& user,
                             const QString& password, bool unicode, int loginTimeoutSeconds)
    : OdbcSession(providerName, connectionString, user, password, unicode, loginTimeoutSeconds)
{
    SQLWCHAR name[128] = {0};
    SQLSMALLINT length = 0;
    QString dbms;
    // The buffer length is given in bytes; if the call fails the name stays empty and the Oracle
    // statement is used.
    if (odbc::ok(SQLGetInfoW(handle(), SQL_DBMS_NAME, name, sizeof name, &length)))
        dbms = odbc::fromWide(name, -1);
    // The stand-in speaks PostgreSQL's own statement for it.
    rows(dbms.contains(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive)
             ? QStringLiteral("set time zone 'UTC'")
             : QStringLiteral("alter session set TIME_ZONE = '+00:00'"));
}

// The schema is cached after the first successful query; if it returns no row the cache stays
// empty and the query reruns on the next call.
QString OracleSession::currentSchema()
{
    if (m_schema.isEmpty()) {
        const auto r = rows(QStringLiteral("select USER from DUAL"));
        if (!r.empty())
            m_schema = r[0][0].toString();
    }
    return m_schema;
}

QStringList OracleSession::tableNames()
{
    QStringList names;
    // USER_TABLES lists only tables owned by the connected user; "where 1 = 1" lets kNotDropped
    // start with " and".
    for (const auto& r : rows(QStringLiteral("select TABLE_NAME from USER_TABLES where 1 = 1")
                              + QLatin1String(kNotDropped) + QStringLiteral(" order by TABLE_NAME")))
        names.append(r[0].toString());
    return names;
}

QStringList OracleSession::databaseNames()
{
    QStringList names;
    // Oracle users, which are its schemas, are listed as the databases.
    for (const auto& r : rows(QStringLiteral("select USERNAME from ALL_USERS order by USERNAME")))
        names.append(r[0].toString());
    return names;
}

// The sql must end in a where clause whose only placeholder is the owner; tableColumn is compared
// with a TABLE_NAME restriction, and rest follows with any further condition and the ordering.
// With only TABLE_NAME EMP given, args become the current schema and "EMP", and " and TABLE_NAME =
// ?" is added before rest.
std::vector<std::vector<DbValue>> OracleSession::dictionaryRows(const DbRestrictions& restrictions, QString sql,
                                                                const QString& tableColumn, const QString& rest)
{
    QString schema = restrictionValue(restrictions, "TABLE_SCHEMA");
    if (schema.isEmpty())
        schema = currentSchema();
    const QString table = restrictionValue(restrictions, "TABLE_NAME");
    QStringList args{schema};
    if (!table.isEmpty()) {
        sql += QStringLiteral(" and ") + tableColumn + QStringLiteral(" = ?");
        args.append(table);
    }
    // Its columns are names, texts and small whole numbers, read as such: no
    // second dictionary query for the types of the view's columns.
    const bool nested = std::exchange(m_inDictionary, true);
    const TScopeExit reset([this, nested] { m_inDictionary = nested; });
    return rows(sql + rest, args);
}

std::vector<DbTableInfo> OracleSession::tableInfo(const DbRestrictions& restrictions)
{
    std::vector<DbTableInfo> out;
    // The catalogue is left empty and every entry is typed TABLE.
    for (const auto& r : dictionaryRows(restrictions,
                                        QStringLiteral("select OWNER, TABLE_NAME from ALL_TABLES where OWNER = ?"),
                                        QStringLiteral("TABLE_NAME"),
                                        QLatin1String(kNotDropped) + QStringLiteral(" order by TABLE_NAME")))
        out.push_back({std::nullopt, textOf(r[0]), r[1].toString(), QStringLiteral("TABLE")});
    return out;
}

std::vector<DbColumnInfo> OracleSession::columnInfo(const DbRestrictions& restrictions)
{
    // DATA_DEFAULT is a LONG: it has to be the last column read.
    const auto all = dictionaryRows(
        restrictions,
        QStringLiteral("select OWNER, TABLE_NAME, COLUMN_NAME, COLUMN_ID, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, "
                       "DATA_SCALE, NULLABLE, CHAR_LENGTH, DATA_DEFAULT from ALL_TAB_COLUMNS where OWNER = ?"),
        QStringLiteral("TABLE_NAME"), QStringLiteral(" order by TABLE_NAME, COLUMN_ID"));
    std::vector<DbColumnInfo> out;
    for (const auto& r : all) {
        DbColumnInfo c;
        c.schema = textOf(r[0]);
        c.table = r[1].toString();
        c.name = r[2].toString();
        c.position = numberOf(r[3]);
        c.dataType = r[4].toString();
        // Character lengths in characters where the dictionary has them.
        const int chars = intOr(r[9], 0);
        c.length = chars > 0 ? DbOptionalNumber(chars) : numberOf(r[5]);
        c.precision = numberOf(r[6]);
        c.scale = numberOf(r[7]);
        // Any value other than "N", null included, counts as nullable.
        c.nullable = r[8].toString() != QLatin1String("N");
        // A null DATA_DEFAULT leaves the default unset rather than empty.
        if (!r[10].isNull())
            c.defaultValue = r[10].toString().trimmed();
        out.push_back(std::move(c));
    }
    return out;
}

// Either list pointer may be null; each non-null one is filled by its own dictionary query.
void OracleSession::readIndexes(const DbRestrictions& restrictions, std::vector<DbIndexInfo>* indexes,
                                std::vector<DbIndexColumnInfo>* columns)
{
    if (indexes) {
        // The left join finds only a primary key constraint backing the index; LOB indexes are
        // left out.
        const auto all = dictionaryRows(
            restrictions,
            QStringLiteral("select i.TABLE_OWNER, i.TABLE_NAME, i.OWNER, i.INDEX_NAME, i.UNIQUENESS, "
                           "c.CONSTRAINT_TYPE "
                           "from ALL_INDEXES i left join ALL_CONSTRAINTS c on c.OWNER = i.TABLE_OWNER "
                           "and c.TABLE_NAME = i.TABLE_NAME and c.INDEX_OWNER = i.OWNER "
                           "and c.INDEX_NAME = i.INDEX_NAME and c.CONSTRAINT_TYPE = 'P' "
                           "where i.TABLE_OWNER = ? and i.INDEX_TYPE <> 'LOB' and i.TABLE_NAME not like 'BIN$%'"),
            QStringLiteral("i.TABLE_NAME"), QStringLiteral(" order by i.TABLE_NAME, i.INDEX_NAME"));
        for (const auto& r : all)
            indexes->push_back({std::nullopt, textOf(r[0]), r[1].toString(), std::nullopt, textOf(r[2]),
                                r[3].toString(), r[4].toString() == QLatin1String("UNIQUE"),
                                r[5].toString() == QLatin1String("P")});
    }
    if (columns) {
        // A descending key is a hidden column; its expression names the real one (LONG, read last).
        const auto all = dictionaryRows(
            restrictions,
            QStringLiteral("select ic.TABLE_OWNER, ic.TABLE_NAME, ic.INDEX_OWNER, ic.INDEX_NAME, ic.COLUMN_NAME, "
                           "ic.COLUMN_POSITION, ic.DESCEND, e.COLUMN_EXPRESSION "
                           "from ALL_IND_COLUMNS ic left join ALL_IND_EXPRESSIONS e "
                           "on e.INDEX_OWNER = ic.INDEX_OWNER and e.INDEX_NAME = ic.INDEX_NAME "
                           "and e.COLUMN_POSITION = ic.COLUMN_POSITION "
                           "where ic.TABLE_OWNER = ? and ic.TABLE_NAME not like 'BIN$%'"),
            QStringLiteral("ic.TABLE_NAME"),
            QStringLiteral(" order by ic.TABLE_NAME, ic.INDEX_NAME, ic.COLUMN_POSITION"));
        for (const auto& r : all) {
            // The expression is trimmed and passed through restrictionName to drop its surrounding
            // quotes, so "SAL" in quotes becomes SAL; without an expression the listed column name
            // is kept.
            const QString column = r[7].isNull() ? r[4].toString() : restrictionName(r[7].toString().trimmed());
            columns->push_back({std::nullopt, textOf(r[0]), r[1].toString(), std::nullopt, textOf(r[2]),
                                r[3].toString(), column, numberOf(r[5]), r[6].toString() == QLatin1String("DESC")});
        }
    }
}

// The driver's description is built first; unless a dictionary query is running, each column's
// type is then replaced by one derived from Oracle's own type data.
void OracleSession::describeColumns(SQLHSTMT stmt, const DbQueryOptions& options, std::vector<DbFieldDef>& defs)
{
    OdbcSession::describeColumns(stmt, options, defs);
    if (m_inDictionary)
        return;
    // Set so the ALL_TAB_COLUMNS lookups below are not themselves refined, and cleared on every
    // exit.
    m_inDictionary = true;
    const TScopeExit reset([this] { m_inDictionary = false; });
    // The dictionary's type of each column that comes straight from a table.
    std::map<QString, std::map<QString, OracleColumnType>> tables;
    // Columns of one table are looked up once per description, cached under "OWNER.TABLE".
    for (size_t i = 0; i < defs.size(); ++i) {
        // The buffer length is in bytes; a failing call yields an empty string, which sends the
        // column down the expression path.
        const auto attribute = [&](SQLUSMALLINT field) {
            SQLWCHAR text[512] = {0};
            SQLSMALLINT length = 0;
            if (!odbc::ok(SQLColAttributeW(stmt, static_cast<SQLUSMALLINT>(i + 1), field, text, sizeof text, &length,
                                           nullptr)))
                return QString();
            return odbc::fromWide(text, -1);
        };
        OracleColumnType type;
        bool known = false;
        const QString table = attribute(SQL_DESC_BASE_TABLE_NAME);
        const QString column = attribute(SQL_DESC_BASE_COLUMN_NAME);
        // Only a column with both a base table and a base column name is looked up; anything else
        // is treated as an expression.
        if (!table.isEmpty() && !column.isEmpty()) {
            QString owner = attribute(SQL_DESC_SCHEMA_NAME);
            // A driver that reports no schema is taken to mean the connected user's.
            if (owner.isEmpty())
                owner = currentSchema();
            const QString key = owner + u'.' + table;
            auto it = tables.find(key);
            if (it == tables.end()) {
                std::map<QString, OracleColumnType> columns;
                for (const auto& r : rows(QStringLiteral("select COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, "
                                                         "DATA_SCALE, CHAR_LENGTH from ALL_TAB_COLUMNS "
                                                         "where OWNER = ? and TABLE_NAME = ?"),
                                          {owner, table})) {
                    OracleColumnType c;
                    c.dataType = r[1].toString();
                    // The same character-length preference as columnInfo; a missing precision or
                    // scale becomes -1.
                    const int chars = intOr(r[5], 0);
                    c.length = chars > 0 ? chars : intOr(r[2], 0);
                    c.precision = intOr(r[3], -1);
                    c.scale = intOr(r[4], -1);
                    columns[r[0].toString()] = c;
                }
                it = tables.emplace(key, std::move(columns)).first;
            }
            // A column absent from the table's dictionary rows falls back to the driver's
            // description.
            const auto found = it->second.find(column);
            if (found != it->second.end()) {
                type = found->second;
                known = true;
            }
        }
        if (!known) {
            // An expression: Oracle's driver names the type; sizes come from the description.
            type.dataType = defs[i].nativeType;
            type.length = defs[i].size;
            // Oracle reports precision 0 and scale -127 for a NUMBER without them; only a
            // real NUMBER(p,s) narrows the type.
            const bool real = defs[i].precision >= 1 && defs[i].precision <= kNumberDigits && defs[i].scale >= 0
                              && defs[i].scale <= defs[i].precision;
            type.precision = real ? defs[i].precision : -1;
            type.scale = real ? defs[i].scale : -1;
        }
        // OracleTypeMap overwrites the definition the base class produced.
        OracleTypeMap::describe(type, unicode(), options.preciseDecimal, defs[i]);
    }
}

DbSchemaInfo OracleSession::schemaInfo(const DbRestrictions& restrictions)
{
    DbSchemaInfo info;
    // Without a table restriction no query runs and DbError is thrown.
    if (restrictionValue(restrictions, "TABLE_NAME").isEmpty())
        throw DbError(QStringLiteral("The schema objects are read for one table at a time"));

    // Foreign keys with their columns and, in the same order, the parent key's.
    std::map<QString, size_t> keys;
    // Rows come ordered by constraint name, then position, and keys maps each name to its index in
    // foreignKeys, so a two-column key FK_A yields one entry with two columns on each side.
    for (const auto& r : dictionaryRows(
             restrictions,
             QStringLiteral("select c.CONSTRAINT_NAME, c.DELETE_RULE, p.OWNER, p.TABLE_NAME, cc.COLUMN_NAME, "
                            "pc.COLUMN_NAME from ALL_CONSTRAINTS c "
                            "join ALL_CONSTRAINTS p on p.OWNER = c.R_OWNER and p.CONSTRAINT_NAME = c.R_CONSTRAINT_NAME "
                            "join ALL_CONS_COLUMNS cc on cc.OWNER = c.OWNER and cc.CONSTRAINT_NAME = c.CONSTRAINT_NAME "
                            "and cc.TABLE_NAME = c.TABLE_NAME "
                            "join ALL_CONS_COLUMNS pc on pc.OWNER = p.OWNER and pc.CONSTRAINT_NAME = p.CONSTRAINT_NAME "
                            "and pc.TABLE_NAME = p.TABLE_NAME and pc.POSITION = cc.POSITION "
                            "where c.CONSTRAINT_TYPE = 'R' and c.OWNER = ?"),
             QStringLiteral("c.TABLE_NAME"), QStringLiteral(" order by c.CONSTRAINT_NAME, cc.POSITION"))) {
        const QString name = r[0].toString();
        // The index is stored only the first time a constraint name appears; later rows reuse it.
        auto [at, added] = keys.try_emplace(name, info.foreignKeys.size());
        if (added) {
            DbForeignKeyInfo key;
            key.name = name;
            // A null delete rule is reported as NO ACTION.
            key.deleteRule = r[1].isNull() ? QStringLiteral("NO ACTION") : r[1].toString();
            key.parentOwner = r[2].toString();
            key.parentTable = r[3].toString();
            info.foreignKeys.push_back(std::move(key));
        }
        // The reference is taken after any push_back, so it cannot point into a reallocated
        // vector.
        DbForeignKeyInfo& key = info.foreignKeys[at->second];
        key.columns << r[4].toString();
        key.parentColumns << r[5].toString();
    }

    // Checks, without the ones Oracle keeps for NOT NULL columns: a generated
    // name over a single "COLUMN" IS NOT NULL. SEARCH_CONDITION is a LONG: read last.
    const bool keysOnly = restrictions.count(QStringLiteral("KEYS_ONLY")) > 0;
    // With KEYS_ONLY in the restrictions the checks query is not run at all.
    for (const auto& r : keysOnly ? std::vector<std::vector<DbValue>>() : dictionaryRows(
             restrictions,
             QStringLiteral("select CONSTRAINT_NAME, GENERATED, SEARCH_CONDITION from ALL_CONSTRAINTS "
                            "where CONSTRAINT_TYPE = 'C' and OWNER = ?"),
             QStringLiteral("TABLE_NAME"), QStringLiteral(" order by CONSTRAINT_NAME"))) {
        const QString condition = r[2].toString().trimmed();
        static const QRegularExpression notNull(QStringLiteral(R"(^"[^"]+" IS NOT NULL$)"),
                                                QRegularExpression::CaseInsensitiveOption);
        // Only a generated-name check matching a single quoted column IS NOT NULL is skipped; the
        // same condition under a user-given name, or a generated check such as "A" IS NOT NULL AND
        // "B" > 0, is kept.
        if (r[1].toString() == QLatin1String("GENERATED NAME") && notNull.match(condition).hasMatch())
            continue;
        info.checks.push_back({r[0].toString(), condition});
    }

    for (const auto& r : dictionaryRows(restrictions,
                                        QStringLiteral("select COLUMN_NAME, GENERATION_TYPE, SEQUENCE_NAME "
                                                       "from ALL_TAB_IDENTITY_COLS where OWNER = ?"),
                                        QStringLiteral("TABLE_NAME"), QStringLiteral(" order by COLUMN_NAME")))
        info.identities.push_back({r[0].toString(), r[1].toString() == QLatin1String("ALWAYS"), r[2].toString()});

    // KEYS_ONLY stops here, after foreign keys and identities, without reading comments.
    if (keysOnly)
        return info;
    for (const auto& r : dictionaryRows(restrictions,
                                        QStringLiteral("select COMMENTS from ALL_TAB_COMMENTS where OWNER = ?"),
                                        QStringLiteral("TABLE_NAME"), QStringLiteral(" and COMMENTS is not null")))
        info.comments.push_back({QString(), r[0].toString()});
    for (const auto& r : dictionaryRows(restrictions,
                                        QStringLiteral("select COLUMN_NAME, COMMENTS from ALL_COL_COMMENTS where OWNER = ?"),
                                        QStringLiteral("TABLE_NAME"),
                                        QStringLiteral(" and COMMENTS is not null order by COLUMN_NAME")))
        info.comments.push_back({r[0].toString(), r[1].toString()});
    return info;
}

// Only the TABLE_SCHEMA restriction is passed on, so a table restriction never narrows the object
// list; without a schema the current user's objects are listed.
std::vector<DbObjectInfo> OracleSession::objectInfo(const DbRestrictions& restrictions)
{
    DbRestrictions owner;
    if (const auto it = restrictions.find(QStringLiteral("TABLE_SCHEMA")); it != restrictions.end())
        owner.emplace(it->first, it->second);
    std::vector<DbObjectInfo> out;
    // Index kinds and tables are migrated; LOB segments and the like are parts of tables.
    for (const auto& r : dictionaryRows(owner,
                                        QStringLiteral("select OBJECT_TYPE, OBJECT_NAME from ALL_OBJECTS where OWNER = ? "
                                                       "and OBJECT_TYPE in ('VIEW', 'TRIGGER', 'PROCEDURE', "
                                                       "'FUNCTION', 'PACKAGE', 'SEQUENCE', 'SYNONYM', "
                                                       "'MATERIALIZED VIEW', 'TYPE')"),
                                        QStringLiteral("OBJECT_NAME"), QStringLiteral(" order by OBJECT_TYPE, OBJECT_NAME")))
        out.push_back({r[0].toString(), r[1].toString()});
    return out;
}
