/*
 * Turns a session's typed catalogue records into in-memory cursors with fixed column names and
 * types. Each builder declares its columns through withFields, then appends one row per record in
 * that same column order. An empty optional becomes a NULL cell. textOf and numberOf work the
 * other way, reading a catalogue cell back into an optional.
 */
#include "platform/db/DbMetaCursor.h"

#include "platform/db/DbMemoryCursor.h"

namespace {

// An empty optional becomes a default DbValue, the NULL cell; a present one becomes a string or
// integer.
DbValue text(const DbOptionalText& v) { return v ? DbValue::string(*v) : DbValue(); }
DbValue number(const DbOptionalNumber& v) { return v ? DbValue::integer(*v) : DbValue(); }

using Fields = std::initializer_list<std::pair<const char*, TFieldType>>;

// What names an index: its table and itself.
const Fields kIndexFields = {{"TABLE_CATALOG", ftWideString}, {"TABLE_SCHEMA", ftWideString},
                             {"TABLE_NAME", ftWideString},    {"INDEX_CATALOG", ftWideString},
                             {"INDEX_SCHEMA", ftWideString},  {"INDEX_NAME", ftWideString}};

// Declares the first list's columns, then the second's. The second defaults to empty, so index
// cursors add their own columns after the six shared ones.
std::unique_ptr<DbMemoryCursor> withFields(Fields fields, Fields more = {})
{
    auto cursor = std::make_unique<DbMemoryCursor>();
    for (const Fields& list : {fields, more})
        for (const auto& [name, type] : list)
            cursor->addField(QLatin1String(name), type);
    return cursor;
}

} // namespace

namespace DbMetaCursor {

DbOptionalText textOf(const DbValue& value)
{
    // NULL becomes the empty optional; any other value is read through toString.
    return value.isNull() ? DbOptionalText() : DbOptionalText(value.toString());
}

DbOptionalNumber numberOf(const DbValue& value)
{
    // NULL becomes the empty optional; any other value is read through toInt64.
    return value.isNull() ? DbOptionalNumber() : DbOptionalNumber(value.toInt64());
}

std::unique_ptr<DbCursor> tables(const std::vector<DbTableInfo>& tables)
{
    auto cursor = withFields({{"TABLE_CATALOG", ftWideString}, {"TABLE_SCHEMA", ftWideString},
                              {"TABLE_NAME", ftWideString}, {"TABLE_TYPE", ftWideString}});
    // The name and type cells are always strings, possibly empty; only catalog and schema can be
    // NULL.
    for (const DbTableInfo& t : tables)
        cursor->addRow({text(t.catalog), text(t.schema), DbValue::string(t.name), DbValue::string(t.type)});
    return cursor;
}

std::unique_ptr<DbCursor> columns(const std::vector<DbColumnInfo>& columns)
{
    // The server's type texts follow, under the name the column listing
    // statements give them, only where the records carry them.
    bool typed = false;
    // One record carrying a type text is enough to add the column to every row. Example: "int(10)
    // unsigned" on one record and none on another gives both rows 12 cells, the second with NULL
    // in the last.
    for (const DbColumnInfo& c : columns)
        typed = typed || c.columnType.has_value();
    auto cursor = withFields({{"TABLE_CATALOG", ftWideString}, {"TABLE_SCHEMA", ftWideString},
                              {"TABLE_NAME", ftWideString}, {"COLUMN_NAME", ftWideString},
                              {"POSITION", ftInteger}, {"DATA_TYPE", ftWideString},
                              {"DATA_LENGTH", ftInteger}, {"DATA_PRECISION", ftInteger},
                              {"DATA_SCALE", ftInteger}, {"NULLABLE", ftInteger},
                              {"DEFAULT_VALUE", ftWideString}},
                             typed ? Fields{{"MySQL_Type", ftWideString}} : Fields{});
    for (const DbColumnInfo& c : columns) {
        // The cells must follow the eleven fields above in order, or values land under the wrong
        // column.
        std::vector<DbValue> row{text(c.catalog), text(c.schema), DbValue::string(c.table), DbValue::string(c.name),
                                 number(c.position), DbValue::string(c.dataType), number(c.length), number(c.precision),
                                 number(c.scale), DbValue::integer(c.nullable ? 1 : 0), text(c.defaultValue)};
        // Pushed only when typed, so each row stays as wide as the field list.
        if (typed)
            row.push_back(text(c.columnType));
        cursor->addRow(std::move(row));
    }
    return cursor;
}

std::unique_ptr<DbCursor> indexes(const std::vector<DbIndexInfo>& indexes)
{
    // The six shared naming columns, then UNIQUE and ISPRIMARY.
    auto cursor = withFields(kIndexFields, {{"UNIQUE", ftInteger}, {"ISPRIMARY", ftWideString}});
    for (const DbIndexInfo& i : indexes)
        cursor->addRow({text(i.catalog), text(i.schema), DbValue::string(i.table), text(i.indexCatalog),
                        text(i.indexSchema), DbValue::string(i.name), DbValue::integer(i.unique ? 1 : 0),
                        i.primary ? DbValue::string(QStringLiteral("PRIMARY")) : DbValue()});
    return cursor;
}

std::unique_ptr<DbCursor> indexColumns(const std::vector<DbIndexColumnInfo>& columns)
{
    auto cursor = withFields(kIndexFields, {{"COLUMN_NAME", ftWideString}, {"COLUMN_POSITION", ftInteger},
                                            {"SORT_ORDER", ftWideString}});
    for (const DbIndexColumnInfo& c : columns)
        cursor->addRow({text(c.catalog), text(c.schema), DbValue::string(c.table), text(c.indexCatalog),
                        text(c.indexSchema), DbValue::string(c.index), text(c.column), number(c.position),
                        DbValue::string(c.descending ? QStringLiteral("DESC") : QStringLiteral("ASC"))});
    return cursor;
}

} // namespace DbMetaCursor
