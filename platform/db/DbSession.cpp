/*
 * Gives provider sessions their default behaviour. metadata() turns a kind name into a cursor
 * built from the typed catalogue records. Those record getters raise DbError unless a provider
 * overrides them. Both index lists come from the one readIndexes hook. commitAfter runs a
 * statement and then commits.
 */
#include "platform/db/DbSession.h"

#include "platform/db/DbError.h"
#include "platform/db/DbMetaCursor.h"
#include "platform/db/DbParamList.h"

namespace {

[[noreturn]] void noCatalogue()
{
    throw DbError(QStringLiteral("This provider gives no typed catalogue records"));
}

} // namespace

std::unique_ptr<DbCursor> DbSession::metadata(const QString& kind, const DbRestrictions& restrictions)
{
    // Kind names match without regard to case, so "tables" and "TABLES" both reach the Tables
    // branch.
    const auto is = [&](const char* k) { return kind.compare(QLatin1String(k), Qt::CaseInsensitive) == 0; };
    if (is("Tables"))
        return DbMetaCursor::tables(tableInfo(restrictions));
    if (is("COLUMNS"))
        return DbMetaCursor::columns(columnInfo(restrictions));
    if (is("Indexes"))
        return DbMetaCursor::indexes(indexInfo(restrictions));
    if (is("IndexColumns"))
        return DbMetaCursor::indexColumns(indexColumnInfo(restrictions));
    throw DbError(QStringLiteral("Unknown metadata kind \"%1\"").arg(kind));
}

// Returning false means nothing was sent; the caller falls back to bound execution.
bool DbSession::loadRows(const DbRowLoad&, DbLoadOutcome&) { return false; }

std::vector<DbTableInfo> DbSession::tableInfo(const DbRestrictions&) { noCatalogue(); }
std::vector<DbColumnInfo> DbSession::columnInfo(const DbRestrictions&) { noCatalogue(); }
void DbSession::readIndexes(const DbRestrictions&, std::vector<DbIndexInfo>*, std::vector<DbIndexColumnInfo>*)
{
    noCatalogue();
}

std::vector<DbIndexInfo> DbSession::indexInfo(const DbRestrictions& restrictions)
{
    std::vector<DbIndexInfo> out;
    // Only the index list pointer is set, so readIndexes fills the indexes alone.
    readIndexes(restrictions, &out, nullptr);
    return out;
}

std::vector<DbIndexColumnInfo> DbSession::indexColumnInfo(const DbRestrictions& restrictions)
{
    std::vector<DbIndexColumnInfo> out;
    readIndexes(restrictions, nullptr, &out);
    return out;
}

DbSchemaInfo DbSession::schemaInfo(const DbRestrictions&)
{
    throw DbError(QStringLiteral("This provider gives no foreign keys, checks, identity columns or comments"));
}

std::vector<DbObjectInfo> DbSession::objectInfo(const DbRestrictions&)
{
    throw DbError(QStringLiteral("This provider lists no views, triggers, procedures or sequences"));
}

void DbSession::commitAfter(const QString& sql, const DbParamList& params, const std::function<void()>& committing)
{
    // Prepared with default options, since the statement is only executed and never read.
    std::unique_ptr<DbStatement> statement = prepare(sql, DbQueryOptions());
    statement->execute(params);
    // The statement is released before the callback and commit run, so it is not left open while
    // the transaction commits.
    statement.reset();
    // The callback runs only if execute did not throw; a failure skips both it and the commit.
    committing();
    commit();
}
