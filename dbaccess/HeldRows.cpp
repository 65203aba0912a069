/*
 * Reports how many rows a destination table holds and, when it holds any, whether a primary or
 * unique index exists on it. The count comes from a count(*) query; the index check uses the
 * connection's index list.
 */
#include "dbaccess/HeldRows.h"

#include "dbaccess/CreateTable.h"
#include "dbaccess/DBConnection.h"
#include "foundation/Exception.h"
#include "foundation/StringList.h"
#include "foundation/TextFormat.h"
#include "records/IndexMetadata.h"

// A missing table returns 0 rows, not keyed, without any query, and an empty table skips the index
// listing. The loop stops at the first primary or unique index.
THeldRows countHeldRows(TDBConnection& connection, const QString& fullName)
{
    THeldRows held;
    held.table = fullName;
    if (!connection.tableExists(fullName))
        return held;
    held.rows = countTableRows(connection, fullName);
    if (held.rows == 0)
        return held;
    const std::unique_ptr<TIndexMetadataList> indexes = connection.getIndexList(fullName);
    for (int i = 0; indexes && i < indexes->count() && !held.keyed; ++i)
        held.keyed = indexes->indexAt(i)->isPrimary || indexes->indexAt(i)->isUnique;
    return held;
}

qint64 countTableRows(TDBConnection& connection, const QString& fullName)
{
    // The table name goes through the generator's tableNameForm before substitution. The first
    // result line, trimmed, is read as the count.
    const std::unique_ptr<TStringList> count = connection.getSQLList(
        formatText(QStringLiteral("select count(*) from %s"), {connection.generator().tableNameForm(fullName)}));
    if (!count || count->count() == 0)
        throw Exception(QStringLiteral("The rows of \"%1\" cannot be counted").arg(fullName));
    return count->at(0).trimmed().toLongLong();
}
