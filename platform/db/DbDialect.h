#pragma once
// What differs between database kinds that shared code must know, held as
// data: quoting, name limits, the default port, the options a connection and
// its statements carry, and which features the server has. One record per
// kind (DbKind codes), filled by dbDialect; shared code reads the fields
// instead of branching on the kind. Behaviour keyed by kind name in the
// shipped data tables (type maps, statement templates, length-error codes)
// stays in those tables.

#include <QString>

#include <utility>
#include <vector>

class TStringList;

using DbOptionValues = std::vector<std::pair<QString, QString>>; // name, value

struct DbDialect {
    // How the metadata reader is narrowed to the connection's own tables.
    enum class MetadataScope {
        None,
        DatabaseAsSchema,  // TABLE_SCHEMA = the database
        Owner,             // TABLE_SCHEMA = the owner named, the Schema setting's, or the login's
        DatabaseAsCatalog, // TABLE_CATALOG = the database
    };

    int kind = 0;
    QString openQuote;  // empty: names go unquoted
    QString closeQuote;
    int maxNameLength = 0; // generated names (indexes, keys) are cut to it; 0: never cut
    int defaultPort = 0;   // 0: the provider's own

    DbOptionValues connectOptions; // set with the connection's settings
    DbOptionValues openOptions;    // set just before the connection opens
    DbOptionValues queryOptions;   // set on every statement
    bool charsetSelectsUnicode = false; // "Charset=UTF-8" switches on UseUnicode

    MetadataScope metadataScope = MetadataScope::None;
    // Tables belong to owners: "owner.table" names, the Schema setting, and
    // index names unique per owner rather than per table.
    bool ownerSchemas = false;
    bool columnsByStatement = false; // columns listed by the getMetaData templates
    bool backslashEscapes = false;   // a backslash in a string literal escapes
    bool showsColumnDefinitions = false; // full column definitions readable as text
    bool modifyRedefinesColumn = false;  // ALTER ... MODIFY restates the whole column
    bool textLengthInCharacters = false; // text columns sized in characters, not bytes
    bool inlinePrimaryKey = true;        // the key goes into the create statement
    int maxDecimalDigits = 0; // exact decimals of unknown size take the widest form; 0: the type's default
    int maxDecimalScale = 0;
    bool multiRowExecution = false; // many rows per execute, bounded by the server's packet
    bool untypedNullParams = false; // a missing value binds as an untyped NULL
    bool largeObjectSubtypes = false; // text and binary large objects bind as their LOB subtypes
    bool timestampTypeForms = false;  // "TIMESTAMP(n) WITH ..." source types read as timestamp
    QString longTextType;             // widened text this long or longer takes this type
    int longTextFrom = 0;
    bool reportsWidening = true;      // a widened column is reported on the progress
    bool worksheetTables = false;     // tables are worksheets ('Sheet$') or comma-separated files
    QString emptyDatabaseResource;    // a missing destination file is created from this resource
};

// The record of a kind; kinds without differences of their own share a plain record.
const DbDialect& dbDialect(int kind);

// Sets each value in order (an existing name keeps its place).
void setOptionValues(TStringList& options, const DbOptionValues& values);
