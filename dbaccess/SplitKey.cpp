/*
 * Answers the questions a run asks of a source table before splitting it into key ranges, using
 * metadata calls and plain SQL on the source connection. findSplitKey reads the table's index and
 * field lists. estimateRows and dictionaryTableSizes query the dictionary views USER_TABLES or
 * ALL_TABLES, and keyBounds asks for the chosen key's MIN and MAX. Every numeric answer passes
 * through wholeNumber, so a NULL, empty or fractional result counts as unknown rather than as a
 * value. Failures are caught and become empty, -1 or false; only dictionaryTableSizes lets a lost
 * link escape.
 */
#include "dbaccess/SplitKey.h"

#include "dbaccess/CreateTable.h"
#include "dbaccess/DBConnection.h"
#include "dbaccess/QualifiedTableName.h"
#include "platform/db/DbDialect.h"
#include "platform/db/DbField.h"
#include "platform/db/DbLinkLost.h"
#include "platform/db/DbQuery.h"
#include "records/FieldMetadata.h"
#include "records/IndexMetadata.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// Doubles each single quote inside the literal, so A'B becomes 'A''B'; the table and owner names
// go into the dictionary queries this way.
QString quoted(const QString& text) { return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\''; }

// Judged on the upper-cased type name: any of the four words anywhere in it counts, and a scale of
// 0 or below keeps it, so NUMBER(10,0) passes and NUMBER(10,2) does not.
bool holdsWholeNumbers(const TFieldMetadata& field)
{
    const QString type = field.getTypeName().toUpper();
    const bool numeric = type.contains(QStringLiteral("NUMBER")) || type.contains(QStringLiteral("INT"))
        || type.contains(QStringLiteral("NUMERIC")) || type.contains(QStringLiteral("DECIMAL"));
    return numeric && field.getScale() <= 0;
}

// Index fields and table fields are matched ignoring case; the first match wins.
const TFieldMetadata* fieldNamed(const TFieldMetadataList& fields, const QString& name)
{
    for (int i = 0; i < fields.getCount(); ++i)
        if (fields.getItem(i)->getName().compare(name, Qt::CaseInsensitive) == 0)
            return fields.getItem(i);
    return nullptr;
}

// Surrounding blanks are trimmed first; a NULL read as an empty string, or text such as 12.5,
// fails toLongLong and leaves ok false.
bool wholeNumber(const QString& text, qint64& value)
{
    bool ok = false;
    value = text.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

QString findSplitKey(TDBConnection& source, const QString& table)
{
    try {
        const std::unique_ptr<TIndexMetadataList> indexes = source.getIndexList(table);
        const std::unique_ptr<TFieldMetadataList> fields = source.getFieldList(table);
        if (!indexes || !fields)
            return {};
        // The primary key first; a unique index counts only over a NOT NULL
        // column, for a NULL key falls in no range.
        for (const bool primary : {true, false}) {
            for (int i = 0; i < indexes->count(); ++i) {
                const IIndexMetadata& index = *indexes->indexAt(i);
                // The first pass keeps only single-column primary keys, and the second keeps
                // single-column unique indexes that are not the primary key, so a qualifying
                // primary key always wins.
                if (index.fieldCount() != 1 || (primary ? !index.isPrimary : !index.isUnique || index.isPrimary))
                    continue;
                const TFieldMetadata* field = fieldNamed(*fields, index.fieldAt(0)->sourceName);
                if (field && holdsWholeNumbers(*field) && (primary || field->getNotNull()))
                    return field->getName();
            }
        }
    } catch (const std::exception&) {
        // Not judged: the table is copied whole.
    }
    return {};
}

qint64 estimateRows(TDBConnection& source, const QString& table)
{
    try {
        const TQualifiedTableName name = source.resolveTable(table);
        const QString tableName = source.generator().tableNameUnquoted(name.table);
        const QString sql = name.owner.isEmpty()
            ? QStringLiteral("select NUM_ROWS from USER_TABLES where TABLE_NAME = %1").arg(quoted(tableName))
            : QStringLiteral("select NUM_ROWS from ALL_TABLES where OWNER = %1 and TABLE_NAME = %2")
                  .arg(quoted(name.owner), quoted(tableName));
        qint64 rows = -1;
        // A NUM_ROWS of zero or NULL falls through to the count, since stale statistics can show 0
        // for a table that has rows.
        if (wholeNumber(source.getSQLValue(sql), rows) && rows > 0)
            return rows;
    } catch (const std::exception&) {
        // No dictionary statistics: counted below.
    }
    try {
        qint64 rows = -1;
        if (wholeNumber(source.getSQLValue(QStringLiteral("select count(*) from %1").arg(source.sourceTableForm(table))),
                        rows))
            return rows;
    } catch (const std::exception&) {
    }
    return -1;
}

bool keyBounds(TDBConnection& source, const QString& table, const QString& column, qint64& low, qint64& high)
{
    try {
        const QString key = source.generator().columnNameForm(column);
        const QString from = source.sourceTableForm(table);
        // An empty table gives NULL for both, which wholeNumber rejects; the MAX query runs only
        // when the MIN one succeeded.
        return wholeNumber(source.getSQLValue(QStringLiteral("select min(%1) from %2").arg(key, from)), low)
            && wholeNumber(source.getSQLValue(QStringLiteral("select max(%1) from %2").arg(key, from)), high)
            && low <= high;
    } catch (const std::exception&) {
        return false;
    }
}

QHash<QString, TTableSize> dictionaryTableSizes(TDBConnection& source)
{
    QHash<QString, TTableSize> sizes;
    if (!source.isConnected() || !source.dialect().ownerSchemas)
        return sizes;
    try {
        // Only the owner of the resolved name is used: an empty owner means the login's own schema
        // and selects USER_TABLES.
        const QString owner = source.resolveTable(QStringLiteral("T")).owner;
        const QString sql = owner.isEmpty()
            ? QStringLiteral("select TABLE_NAME, NUM_ROWS, AVG_ROW_LEN from USER_TABLES")
            : QStringLiteral("select TABLE_NAME, NUM_ROWS, AVG_ROW_LEN from ALL_TABLES where OWNER = %1").arg(quoted(owner));
        const std::unique_ptr<DbQuery> query = source.openSQL(sql);
        for (; !query->eof(); query->next()) {
            TTableSize size;
            qint64 rows = -1;
            qint64 rowLength = -1;
            // Statistics never gathered are NULL; negative ones are no estimate either.
            if (wholeNumber(query->field(1).asString(), rows) && rows >= 0)
                size.rows = rows;
            // The product is taken only when it cannot overflow: with 1000 rows, the row length
            // must be below the 64-bit maximum divided by 1000; with 0 rows the divisor is 1 and
            // bytes is 0.
            if (size.rows >= 0 && wholeNumber(query->field(2).asString(), rowLength) && rowLength >= 0
                && rowLength < (std::numeric_limits<qint64>::max() / std::max<qint64>(size.rows, 1)))
                size.bytes = size.rows * rowLength;
            sizes.insert(query->field(0).asString(), size);
        }
    } catch (const DbLinkLost&) {
        // A lost link is passed on to the caller; any other failure yields an empty map rather
        // than a partly filled one.
        throw;
    } catch (const std::exception&) {
        // No statistics: the page shows none.
        sizes.clear();
    }
    return sizes;
}
