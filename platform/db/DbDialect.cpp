/*
 * Builds one dialect record per database kind. Each factory starts from the default fields and
 * sets only what differs for its kind, and the three bracket-quoted kinds share accessDialect as
 * their base. dbDialect builds the whole table on its first call and returns references into it. A
 * kind missing from the table gets a shared plain record of kind Other. setOptionValues copies a
 * kind's option pairs into a connection's option list.
 */
#include "platform/db/DbDialect.h"

#include "foundation/DbKind.h"
#include "foundation/StringList.h"

namespace {

DbDialect mySqlDialect()
{
    DbDialect d;
    d.kind = dbkind::MySQL;
    d.openQuote = d.closeQuote = QStringLiteral("`");
    d.defaultPort = 3306;
    // Option values are text, as the option lists hold them: the timeout here is "300".
    d.connectOptions = {{QStringLiteral("MySQL.ConnectionTimeout"), QStringLiteral("300")}};
    d.queryOptions = {{QStringLiteral("MySQL.EnableBoolean"), QStringLiteral("False")},
                      {QStringLiteral("MySQL.CommandTimeout"), QStringLiteral("300")}};
    d.charsetSelectsUnicode = true;
    d.metadataScope = DbDialect::MetadataScope::DatabaseAsSchema;
    d.columnsByStatement = true;
    d.backslashEscapes = true;
    d.showsColumnDefinitions = true;
    d.modifyRedefinesColumn = true;
    d.textLengthInCharacters = true;
    d.maxDecimalDigits = 65;
    d.maxDecimalScale = 30;
    d.multiRowExecution = true;
    return d;
}

DbDialect oracleDialect()
{
    DbDialect d;
    d.kind = dbkind::Oracle;
    d.openQuote = d.closeQuote = QStringLiteral("\"");
    d.maxNameLength = 30;
    d.defaultPort = 1521;
    d.connectOptions = {{QStringLiteral("Oracle.ConnectionTimeout"), QStringLiteral("300")}};
    d.openOptions = {{QStringLiteral("Oracle.CharLength"), QStringLiteral("0")}};
    d.queryOptions = {{QStringLiteral("Oracle.CommandTimeout"), QStringLiteral("300")}};
    d.metadataScope = DbDialect::MetadataScope::Owner;
    d.ownerSchemas = true;
    d.inlinePrimaryKey = false;
    d.untypedNullParams = true;
    d.largeObjectSubtypes = true;
    d.timestampTypeForms = true;
    return d;
}

// The base record for MSSQL, Access and Excel: square-bracket quoting, with every other field at
// its default (port 0, the provider's own).
DbDialect accessDialect(int kind)
{
    DbDialect d;
    d.kind = kind;
    d.openQuote = QStringLiteral("[");
    d.closeQuote = QStringLiteral("]");
    return d;
}

DbDialect msSqlDialect()
{
    DbDialect d = accessDialect(dbkind::MSSQL);
    d.defaultPort = 1433;
    d.metadataScope = DbDialect::MetadataScope::DatabaseAsCatalog;
    d.columnsByStatement = true;
    return d;
}

DbDialect msAccessDialect()
{
    DbDialect d = accessDialect(dbkind::Access);
    d.longTextType = QStringLiteral("MEMO");
    // With 255, widened text of 255 or more takes MEMO, and shorter text keeps the ordinary type.
    d.longTextFrom = 255;
    d.reportsWidening = false;
    d.emptyDatabaseResource = QStringLiteral("emptyaccessdb_2003");
    return d;
}

DbDialect excelDialect()
{
    DbDialect d = accessDialect(dbkind::Excel);
    d.worksheetTables = true;
    return d;
}

// Only PostgreSQL passes a port here; the other plain kinds keep 0.
DbDialect plainDialect(int kind, int port = 0)
{
    DbDialect d;
    d.kind = kind;
    d.defaultPort = port;
    return d;
}

} // namespace

const DbDialect& dbDialect(int kind)
{
    // A function-local static, built once on the first call; the references handed out stay valid
    // for the rest of the program.
    static const std::vector<DbDialect> dialects = {
        mySqlDialect(),
        oracleDialect(),
        msSqlDialect(),
        msAccessDialect(),
        excelDialect(),
        plainDialect(dbkind::PostgreSQL, 5432),
        plainDialect(dbkind::DB2),
        plainDialect(dbkind::Firebird),
        plainDialect(dbkind::SQLite),
    };
    for (const DbDialect& d : dialects)
        if (d.kind == kind)
            return d;
    // This record's kind is dbkind::Other, so for an unlisted kind the returned kind differs from
    // the argument.
    static const DbDialect other = plainDialect(dbkind::Other);
    return other;
}

void setOptionValues(TStringList& options, const DbOptionValues& values)
{
    // Pairs are set in vector order: MySQL's query options set MySQL.EnableBoolean, then
    // MySQL.CommandTimeout.
    for (const auto& [name, value] : values)
        options.setValue(name, value);
}
