/*
 * Reads a source table, or the result of a free SQL statement, through a TDBConnection and hands
 * it to two callbacks: onBeginTable once, with the column definitions, metadata and indexes, then
 * onRecord for each row. readTable checks the dictionary first, then selects the quoted columns,
 * with an optional key order and range. The metadata lists are registered with
 * TConnectionResourceList, which owns the pointers the callbacks and the error tracker receive.
 * Failures caught while reading are recorded through the optional error list and end in a false
 * return; a lost link while reading schema objects is rethrown. copyRows is the row loop both
 * readers share, and it honours the row limit and stop requests.
 */
#include "dbaccess/SourceReading.h"

#include "dbaccess/ConnectionResourceList.h"
#include "dbaccess/CreateTable.h"
#include "dbaccess/DBConnection.h"
#include "foundation/Errors.h"
#include "foundation/LogUtils.h"
#include "foundation/StringList.h"
#include "foundation/TextFormat.h"
#include "platform/db/DbLinkLost.h"
#include "platform/db/DbQuery.h"
#include "records/DatasetFieldDef.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "records/FieldMetadata.h"
#include "records/IndexMetadata.h"
#include "records/ReadDataRecord_DataSet.h"
#include "shell/CacheCurrentShowProcess.h"
#include "shell/MainDataModule.h"
#include "shell/TypeMapping.h"

#include <QStringList>

namespace {

// A table's share of the progress bar above which its rows are counted.
constexpr double kCountRowsAbovePercent = 19;
// Error codes raised through raiseCommonError with the table name as their argument; readTable
// catches them and records them as metadata errors.
constexpr int kTableMetadataNotFound = 5000;
constexpr int kNoReadableFields = 5001;
// The rows read ahead while the destination writes: enough for a few batches,
// bounded in bytes for rows of large objects.
constexpr int kReadAheadRows = 2000;
// 16 MiB, the byte bound passed to startReadAhead alongside kReadAheadRows.
constexpr int64_t kReadAheadBytes = 16 * 1024 * 1024;

} // namespace

// The connection and the resource list are held by reference and must outlive this reader; errors
// may be null, and then nothing is recorded.
TSourceReading::TSourceReading(TDBConnection& connection, TConnectionResourceList& resources,
                               TErrInfoList* errors)
    : m_connection(connection), m_resources(resources), m_errors(errors)
{
}

void TSourceReading::record(const std::exception& error, const QString& statement, TErrorType errorType)
{
    if (m_errors)
        m_errors->tracker().addExceptionNoRecord(error, statement, m_connection.getDBType(), errorType);
}

// Gives 0 when the query throws, when the answer is not an integer or when it is not positive, so
// a caller can treat 0 as an unknown total.
int TSourceReading::countRows(const QString& tableForm)
{
    try {
        bool ok = false;
        const int n = m_connection.getSQLValue(formatText(QStringLiteral("select count(*) from %s"), {tableForm}))
                          .trimmed()
                          .toInt(&ok);
        return ok && n > 0 ? n : 0;
    } catch (const std::exception&) {
        return 0; // only the progress display needs the total
    }
}

namespace {

// Said once per column, so that nobody takes the UTC values for a shift.
void noteTimeZoneColumns(const DbQuery& query, const QString& source)
{
    // Matches native types that name a time zone, such as TIMESTAMP WITH TIME ZONE, or that end in
    // tz, such as timestamptz; every other column is skipped.
    for (const DbFieldDef& def : query.fieldDefs()) {
        const QString type = def.nativeType.trimmed();
        if (!type.contains(QStringLiteral("time zone"), Qt::CaseInsensitive)
            && !type.endsWith(QStringLiteral("tz"), Qt::CaseInsensitive))
            continue;
        appLog().logHint(QStringLiteral("Field \"%1\" (%2) of \"%3\": time stamps with a time zone are written "
                                        "converted to UTC")
                             .arg(def.name, type, source));
    }
}

} // namespace

// Builds the suffix of the select: empty when there is no key column, otherwise optional where
// conditions followed by an order by on the key. A range's key column takes precedence over the
// order's.
QString TSourceReading::keyOrderClause(const TKeyOrder& order, const TReadRange* range) const
{
    const QString column = range ? range->keyColumn : order.column;
    if (column.isEmpty())
        return QString();
    const QString key = m_connection.generator().columnNameForm(column);
    QStringList conditions;
    if (order.after)
        conditions << QStringLiteral("%1 > %2").arg(key).arg(order.lastKey);
    if (range) {
        // With a range from 100 up to 200, open at the top, resuming after 150 gives "K > 150 and
        // K < 200"; resuming after 50 also keeps "K >= 100", because the lower bound still cuts
        // rows.
        if (!order.after || order.lastKey < range->low)
            conditions << QStringLiteral("%1 >= %2").arg(key).arg(range->low);
        conditions << QStringLiteral("%1 %2 %3").arg(key, range->closed ? QStringLiteral("<=") : QStringLiteral("<"))
                              .arg(range->high);
    }
    const QString where = conditions.isEmpty() ? QString() : QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    return where + QStringLiteral(" order by ") + key;
}

// Only what a created table is to take over, and only for the part that creates it.
void TSourceReading::readSchemaObjects(const QString& table, TFieldMetadataList& fields, const TReadRange* range)
{
    const TCopyOptions& options = m_connection.context().options();
    // Skipped for a range that does not set up the table, and when none of checks, identity or
    // comments is to be copied.
    if ((range && !range->setsUpTable)
        || !(options.copyChecks || options.copyIdentity || options.copyComments))
        return;
    try {
        m_connection.readSchemaObjects(table, fields);
    } catch (const DbLinkLost&) {
        // A lost link is rethrown, so the caller sees the connection failure instead of a table
        // copied without its schema objects.
        throw;
    } catch (const std::exception& e) {
        // The rows do not depend on them: the table is copied, without them.
        appLog().logWarning(QStringLiteral("The checks, identity and comments of \"%1\" could not be read: %2")
                                .arg(table, exceptionMessage(e)));
    }
}

bool TSourceReading::copyRows(DbQuery& query, IReadDataRecord& reader, const TRecordCallback& onRecord,
                              const QString& statement)
{
    // A negative limit means no limit. The stop request is checked only after a row has been
    // handed on.
    const int limit = m_connection.context().options().sourceRowLimit;
    bool result = true;
    int count = 0;
    try {
        query.first();
        query.startReadAhead(kReadAheadRows, kReadAheadBytes);
        while (!query.eof()) {
            // A rejected row makes the result false, but the loop still goes on to the next row.
            if (!onRecord(reader, m_errors))
                result = false;
            ++count;
            query.next();
            // Tested after the row: a limit of 0 still copies the first row.
            if (limit >= 0 && count >= limit)
                break;
            // A stop returns false even when every row so far was accepted.
            if (m_connection.context().stop().requested())
                return false;
        }
    } catch (const std::exception& e) {
        record(e, statement, TErrorType::ReadData);
        return false;
    }
    return result;
}

bool TSourceReading::readTable(const QString& table, const TStringList& fieldNames,
                               const TBeginTableCallback& onBeginTable, const TRecordCallback& onRecord,
                               bool structureOnly, const TKeyOrder& order, const TReadRange* range)
{
    // Without both callbacks nothing is read and nothing is recorded.
    if (!onBeginTable || !onRecord)
        return false;
    // The dictionary first: a table it does not have, or one without a column
    // to read, gets no statement here and no table at the destination.
    std::unique_ptr<TFieldMetadataList> tableFields;
    try {
        tableFields = m_connection.getFieldList(table);
        if (!tableFields || tableFields->getCount() == 0)
            raiseCommonError(kTableMetadataNotFound, 0, {table});
        if (fieldNames.isEmpty())
            raiseCommonError(kNoReadableFields, 0, {table});
    } catch (const std::exception& e) {
        record(e, QString(), TErrorType::ReadMetadata);
        return false;
    }

    const TAbsCreateTable& generator = m_connection.generator();
    QStringList columns;
    for (const QString& name : fieldNames.lines())
        columns << generator.columnNameForm(name);
    const QString columnList = columns.join(u',');
    // Owner and table each quoted: "HR"."REGIONS", never one name "HR.REGIONS".
    const QString tableForm = m_connection.sourceTableForm(table);
    // The column forms are joined by commas with no spaces, followed by the owner-quoted table
    // form and the suffix from keyOrderClause.
    const QString select =
        formatText(QStringLiteral("select %s from %s"), {columnList, tableForm}) + keyOrderClause(order, range);

    std::unique_ptr<TReadDataRecord_DataSet> reader;
    try {
        std::unique_ptr<DbQuery> query = m_connection.openSQL(select);
        // The reader takes over both the query and the dictionary's field list; from here on they
        // are reached only through the reader.
        reader = std::make_unique<TReadDataRecord_DataSet>(std::move(query), std::move(tableFields));
    } catch (const std::exception& e) {
        record(e, select, TErrorType::ReadData);
        return false;
    }

    TFieldMetadataList* fields = nullptr;
    TDatasetFieldDefList* defs = nullptr;
    TIndexMetadataList* indexes = nullptr;
    try {
        // The reader's list is the table's column list; the error list keeps its own copy.
        fields = m_resources.hold(table, reader->metadata()->clone());
        auto fieldDefs = std::make_unique<TDatasetFieldDefList>();
        fieldDefs->fillFromQuery(*reader->query());
        // A query with no result columns is refused, even when the dictionary listed fields.
        if (fieldDefs->defCount() == 0)
            raiseCommonError(kNoReadableFields, 0, {table});
        defs = m_resources.hold(table, std::move(fieldDefs));
        if (m_errors)
            m_errors->tracker().setTableContext(defs, fields, fieldNames);
        indexes = m_resources.hold(table, m_connection.getIndexList(table));
    } catch (const std::exception& e) {
        record(e, columnList, TErrorType::ReadMetadata);
        return false;
    }
    // Schema objects are added to the held clone before onBeginTable sees it; a failure here only
    // logs a warning.
    readSchemaObjects(table, *fields, range);

    TCacheCurrentShowProcess& progress = m_connection.context().progress();
    // A range's caller knows the table's rows from its plan.
    if (!range && progress.stepPercent > kCountRowsAbovePercent)
        progress.stepUnits = countRows(tableForm);

    if (!onBeginTable(m_connection.getDBType(), *defs, *fields, indexes, m_errors))
        return false;
    // With structureOnly the destination table is begun, but no row is fetched.
    if (structureOnly)
        return true;
    noteTimeZoneColumns(*reader->query(), table);
    return copyRows(*reader->query(), *reader, onRecord, select);
}

bool TSourceReading::readCustomSQL(const QString& sourceName, const QString& sql, TStringList& fieldMap,
                                   const TBeginTableCallback& onBeginTable, const TRecordCallback& onRecord)
{
    // Cleared first, so the map is empty on every early return.
    fieldMap.clear();
    if (!onBeginTable || !onRecord)
        return false;
    std::unique_ptr<DbQuery> query;
    try {
        query = m_connection.openSQL(sql);
    } catch (const std::exception& e) {
        record(e, sql, TErrorType::ReadData);
        return false;
    }

    const int kind = m_connection.getDBType();
    TFieldMetadataList* fields = nullptr;
    TDatasetFieldDefList* defs = nullptr;
    std::unique_ptr<TReadDataRecord_DataSet> reader;
    try {
        const TMainDataModule& data = m_connection.context().data();
        const std::unique_ptr<TStringList> typeMap = data.mergedFieldMapping(kind);
        const std::unique_ptr<TStringList> scopeMap = data.mergedScopeTable(kind);
        const TStringList noTypes;
        // The fields are built from the query's own columns, mapped through the merged type table,
        // or through an empty table when there is none. This must happen before the query moves
        // into the reader.
        fields = m_resources.hold(sourceName, std::make_unique<TFieldMetadataList>(*query, typeMap ? *typeMap : noTypes));
        const std::vector<DbFieldDef>& queryDefs = query->fieldDefs();
        // The i-th field pairs with the i-th query column definition, and each field maps to
        // itself in fieldMap as name=name.
        for (int i = 0; i < fields->getCount(); ++i) {
            TFieldMetadata& item = *fields->getItem(i);
            const DbFieldDef& def = queryDefs[size_t(i)];
            fieldMap.add(item.getName() + u'=' + item.getName());
            // The scope class comes from the scope table's entry for the field's type name; a type
            // with no entry gives an empty word.
            switch (scopeClassOfWord(scopeMap ? scopeMap->value(item.getTypeName()) : QString())) {
            case scLength:
                // A length type keeps the larger of the column's size and its reported precision,
                // so size 20 with precision 30 gives length 30. Precision and scale are dropped.
                item.setLength(std::max(def.size, item.getPrecision()));
                item.setPrecision(-1);
                item.setScale(-1);
                break;
            case scInteger:
                item.setLength(-1);
                item.setScale(-1);
                // An integer without a precision takes the data size of its query column.
                if (item.getPrecision() < 1)
                    item.setPrecision(def.dataSize());
                break;
            case scScope:
            case scAutoDetect:
                item.setLength(-1);
                // The layer reports a decimal's digits, not its display width
                // with sign and point, so the precision needs no correction:
                // taking 1 or 2 off would lose the leading digits. A decimal's
                // unknown precision or scale stays -1: the widest exact type,
                // as a table column of the same declaration gets.
                if (def.dataType == ftFMTBcd || def.dataType == ftBCD) {
                    item.setPrecision(def.precision >= 1 ? def.precision : -1);
                    item.setScale(def.scale >= 0 ? def.scale : -1);
                } else {
                    item.setScale(def.scale);
                }
                break;
            default:
                break;
            }
        }
        auto fieldDefs = std::make_unique<TDatasetFieldDefList>();
        fieldDefs->fillFromQuery(*query);
        defs = m_resources.hold(sourceName, std::move(fieldDefs));
        // The query moves into the reader here, so the code after this point reaches it through
        // reader->query().
        reader = std::make_unique<TReadDataRecord_DataSet>(std::move(query), fields->clone());
        if (m_errors)
            m_errors->tracker().setTableContext(defs, fields, TStringList());
    } catch (const std::exception& e) {
        record(e, QString(), TErrorType::ReadMetadata);
        return false;
    }

    // The row total of a free statement is unknown, so the progress step gets no units.
    m_connection.context().progress().stepUnits = 0;
    // No index list is passed, since a statement's result has no indexes.
    if (!onBeginTable(kind, *defs, *fields, nullptr, m_errors))
        return false;
    noteTimeZoneColumns(*reader->query(), sourceName);
    return copyRows(*reader->query(), *reader, onRecord, sql);
}
