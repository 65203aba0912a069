/*
 * Reads a column's definition from information_schema.COLUMNS and rebuilds the column-definition
 * text that a MODIFY statement needs. With that text, a change of type keeps the charset,
 * collation, nullability, default, extra attributes and comment. One query serves both a single
 * column and all columns of a table. Each row becomes a definition unless it describes a generated
 * column. The server's version() string tells the MariaDB default form from the MySQL one.
 */
#include "dbaccess/MySqlColumnDefinition.h"

#include "dbaccess/DBConnection.h"
#include "platform/db/DbParamList.h"
#include "platform/db/DbQuery.h"

namespace {

// A text inside single quotes; MySQL reads backslashes as escapes there.
QString quotedLiteral(const QString& text)
{
    // Backslashes are doubled first, so the quotes added next are not escaped again. Examples:
    // it's becomes 'it''s', and a\b becomes 'a\\b'.
    QString out = text;
    out.replace(u'\\', QStringLiteral("\\\\"));
    out.replace(u'\'', QStringLiteral("''"));
    return u'\'' + out + u'\'';
}

// MariaDB reports the default as an expression ('text', NULL, 1,
// current_timestamp()); MySQL reports a literal's bare value and marks an
// expression as DEFAULT_GENERATED.
QString defaultClauseOf(const QString& reported, bool isNull, bool mariadb, const QString& type, const QString& extra)
{
    // A NULL COLUMN_DEFAULT yields no DEFAULT clause at all.
    if (isNull)
        return {};
    if (mariadb)
        return QStringLiteral("DEFAULT ") + reported;
    // CURRENT_TIMESTAMP expressions are written bare; any other expression is put in parentheses,
    // as in "DEFAULT (uuid())".
    if (extra.contains(QStringLiteral("DEFAULT_GENERATED"), Qt::CaseInsensitive))
        return reported.startsWith(QStringLiteral("CURRENT_TIMESTAMP"), Qt::CaseInsensitive)
            ? QStringLiteral("DEFAULT ") + reported
            : QStringLiteral("DEFAULT (") + reported + u')';
    if (type.startsWith(QStringLiteral("bit"), Qt::CaseInsensitive))
        return QStringLiteral("DEFAULT ") + reported; // b'101'
    // Any other reported value is a bare literal and is quoted: 0 becomes DEFAULT '0'.
    return QStringLiteral("DEFAULT ") + quotedLiteral(reported);
}

} // namespace

// Parts are joined by single spaces in the clause order: type, CHARACTER SET, COLLATE, NULL or NOT
// NULL, default, extra, COMMENT. The caller's allowNull decides nullability, not the stored
// nullable field. Example: "varchar(40) CHARACTER SET utf8mb4 NOT NULL DEFAULT 'x'".
QString TMySqlColumnDefinition::text(const QString& columnType, bool allowNull) const
{
    QStringList parts{columnType};
    if (!charset.isEmpty())
        parts << QStringLiteral("CHARACTER SET ") + charset;
    if (!collation.isEmpty())
        parts << QStringLiteral("COLLATE ") + collation;
    parts << (allowNull ? QStringLiteral("NULL") : QStringLiteral("NOT NULL"));
    if (!defaultClause.isEmpty())
        parts << defaultClause;
    if (!extra.isEmpty())
        parts << extra;
    if (!comment.isEmpty())
        parts << QStringLiteral("COMMENT ") + quotedLiteral(comment);
    return parts.join(u' ');
}

bool TMySqlColumnDefinition::hasCharacterLength() const
{
    // The check ignores case and accepts only char(n) and varchar(n); text types and varbinary
    // fail it.
    const QString lower = type.toLower();
    return lower.startsWith(QStringLiteral("varchar(")) || lower.startsWith(QStringLiteral("char("));
}

namespace {

std::unique_ptr<DbQuery> openColumns(TDBConnection& connection, const QString& table, const QString& column)
{
    // An empty column name makes ":c = ''" true, so every column of the table is returned in
    // ordinal order. The name is bound twice because it appears in two places. The table name
    // passes through metadataTableName first.
    const QString sql = QStringLiteral(
        "select COLUMN_TYPE, CHARACTER_SET_NAME, COLLATION_NAME, IS_NULLABLE, COLUMN_DEFAULT, EXTRA, "
        "COLUMN_COMMENT, version(), COLUMN_NAME from information_schema.COLUMNS "
        "where TABLE_SCHEMA = database() and TABLE_NAME = :t and (:c = '' or COLUMN_NAME = :c2) "
        "order by ORDINAL_POSITION");
    DbParamList params = DbParamList::fromStatement(sql, true);
    params.at(0).setAsString(connection.metadataTableName(table));
    params.at(1).setAsString(column);
    params.at(2).setAsString(column);
    return connection.openSQLWithParams(sql, &params);
}

// The current row's column; none for a generated column.
std::optional<TMySqlColumnDefinition> definitionOf(DbQuery* row)
{
    TMySqlColumnDefinition out;
    out.type = row->field(0).asString();
    out.charset = row->field(1).isNull() ? QString() : row->field(1).asString();
    out.collation = row->field(2).isNull() ? QString() : row->field(2).asString();
    // Only IS_NULLABLE "YES", in any case, counts as nullable.
    out.nullable = row->field(3).asString().compare(QStringLiteral("YES"), Qt::CaseInsensitive) == 0;
    const bool mariadb = row->field(7).asString().contains(QStringLiteral("MariaDB"), Qt::CaseInsensitive);
    const QString extra = row->field(5).asString().trimmed();
    // A generated column takes no values: nothing ever repairs it.
    const QString withoutDefault = QString(extra).remove(QStringLiteral("DEFAULT_GENERATED"), Qt::CaseInsensitive);
    for (const char* generated : {"GENERATED", "VIRTUAL", "PERSISTENT", "STORED"})
        if (withoutDefault.contains(QLatin1String(generated), Qt::CaseInsensitive))
            return std::nullopt;
    out.defaultClause = defaultClauseOf(row->field(4).asString(), row->field(4).isNull(), mariadb, out.type, extra);
    // The cleaned, whitespace-collapsed extra is written back by text(), for example "on update
    // CURRENT_TIMESTAMP".
    out.extra = withoutDefault.simplified();
    out.comment = row->field(6).asString();
    return out;
}

} // namespace

std::optional<TMySqlColumnDefinition> readMySqlColumnDefinition(TDBConnection& connection, const QString& table,
                                                                const QString& column)
{
    const std::unique_ptr<DbQuery> row = openColumns(connection, table, column);
    // Only the first row is read. The result is none when the column does not exist or is
    // generated.
    return row->eof() ? std::nullopt : definitionOf(row.get());
}

std::vector<std::pair<QString, TMySqlColumnDefinition>> readMySqlColumnDefinitions(TDBConnection& connection,
                                                                                   const QString& table)
{
    std::vector<std::pair<QString, TMySqlColumnDefinition>> columns;
    const std::unique_ptr<DbQuery> rows = openColumns(connection, table, QString());
    // Generated columns are left out; each name comes from COLUMN_NAME, in ordinal order.
    for (; !rows->eof(); rows->next())
        if (std::optional<TMySqlColumnDefinition> definition = definitionOf(rows.get()))
            columns.emplace_back(rows->field(8).asString(), std::move(*definition));
    return columns;
}
