/*
 * For one copied table, lists the schema objects the source declares that the destination lacks.
 * Copied columns are paired by position: an identity column needs auto_increment, a source default
 * needs a destination default, and a column comment needs a destination comment. The table
 * comment, check constraints and foreign keys are then looked up in the destination's
 * information_schema through destNames. Checks and keys match by name prefix, so a renamed object
 * with a suffix still counts as present.
 */
#include "migration/VerifyObjects.h"

#include "dbaccess/DBConnection.h"
#include "dbaccess/MySqlColumnDefinition.h"
#include "platform/db/DbParamList.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSchemaInfo.h"
#include "records/FieldMetadata.h"

#include <memory>

namespace {

// One text column of the destination table's rows of an information_schema view.
QStringList destNames(TDBConnection& dest, const QString& sql, const QString& table)
{
    DbParamList params = DbParamList::fromStatement(sql, true);
    // Each statement given here has one parameter, :t. It is filled with the table name in the
    // form the destination's catalogue stores.
    params.at(0).setAsString(dest.metadataTableName(table));
    QStringList names;
    // Returns the first column of every row. The query object is released when the loop ends.
    for (const std::unique_ptr<DbQuery> rows = dest.openSQLWithParams(sql, &params); !rows->eof(); rows->next())
        names << rows->field(0).asString();
    return names;
}

// A destination object keeps the source's name, or that name with the run's time suffix.
bool hasNameOf(const QStringList& names, const QString& name)
{
    // A case-insensitive prefix test. For example, FK_DEPT is found in fk_dept and in any longer
    // name that starts with it.
    for (const QString& candidate : names)
        if (candidate.startsWith(name, Qt::CaseInsensitive))
            return true;
    return false;
}

bool meansNoDefault(const QString& text)
{
    // An empty text and the word NULL, in any case, both mean the column has no default.
    return text.isEmpty() || text.compare(QStringLiteral("NULL"), Qt::CaseInsensitive) == 0;
}

} // namespace

std::vector<TMissingObject> missingSchemaObjects(TDBConnection& source, TDBConnection& dest,
                                                 const QString& sourceTable, const QString& destTable,
                                                 const QStringList& sourceColumns, const QStringList& destColumns)
{
    std::vector<TMissingObject> missing;
    using Kind = TMissingObject::Kind;
    std::unique_ptr<TFieldMetadataList> fields = source.getFieldList(sourceTable);
    // Without the source's field list nothing can be checked, and the result is empty.
    if (!fields)
        return missing;
    // This supplies the foreign keys. The checks and the table comment come from
    // fields->tableObjects further down.
    const DbSchemaInfo info = source.readSchemaObjects(sourceTable, *fields);

    const auto columns = readMySqlColumnDefinitions(dest, destTable);
    // Finds a destination column by case-insensitive name with a linear search, or null when it is
    // absent.
    const auto destColumn = [&](const QString& name) -> const TMySqlColumnDefinition* {
        for (const auto& [column, definition] : columns)
            if (column.compare(name, Qt::CaseInsensitive) == 0)
                return &definition;
        return nullptr;
    };
    // Pairs beyond the shorter of the two lists are ignored.
    for (qsizetype i = 0; i < sourceColumns.size() && i < destColumns.size(); ++i) {
        const TFieldMetadata* field = fields->findByName(sourceColumns.at(i));
        const TMySqlColumnDefinition* definition = destColumn(destColumns.at(i));
        // A column missing on either side is skipped, not reported.
        if (!field || !definition)
            continue;
        const QString& name = destColumns.at(i);
        // An identity column is tested only for auto_increment. Its default is never compared,
        // because of the else.
        if (field->identity) {
            if (!definition->extra.contains(QStringLiteral("auto_increment"), Qt::CaseInsensitive))
                missing.push_back({Kind::Identity, name});
        } else if (!meansNoDefault(field->defaultText)
                   && meansNoDefault(definition->defaultClause.mid(QStringLiteral("DEFAULT ").size()).trimmed())) {
            missing.push_back({Kind::Default, name});
        }
        // Comments are checked for every paired column, identity ones included.
        if (!field->comment.isEmpty() && definition->comment.isEmpty())
            missing.push_back({Kind::Comment, name});
    }

    const TTableObjects& objects = fields->tableObjects;
    if (!objects.comment.isEmpty()) {
        const QStringList comments = destNames(
            dest,
            QStringLiteral("select TABLE_COMMENT from information_schema.TABLES where TABLE_SCHEMA = database() "
                           "and TABLE_NAME = :t"),
            destTable);
        // A missing TABLES row and an empty comment both count as missing. This kind carries no
        // name.
        if (comments.isEmpty() || comments.first().isEmpty())
            missing.push_back({Kind::TableComment, QString()});
    }
    if (!objects.checks.empty()) {
        const QStringList checks = destNames(
            dest,
            QStringLiteral("select CONSTRAINT_NAME from information_schema.TABLE_CONSTRAINTS "
                           "where TABLE_SCHEMA = database() and TABLE_NAME = :t and CONSTRAINT_TYPE = 'CHECK'"),
            destTable);
        for (const TCheckConstraint& check : objects.checks)
            if (!hasNameOf(checks, check.name))
                missing.push_back({Kind::Check, check.name});
    }
    if (!info.foreignKeys.empty()) {
        const QStringList keys = destNames(
            dest,
            QStringLiteral("select CONSTRAINT_NAME from information_schema.REFERENTIAL_CONSTRAINTS "
                           "where CONSTRAINT_SCHEMA = database() and TABLE_NAME = :t"),
            destTable);
        for (const DbForeignKeyInfo& key : info.foreignKeys)
            if (!hasNameOf(keys, key.name))
                missing.push_back({Kind::ForeignKey, key.name});
    }
    return missing;
}
