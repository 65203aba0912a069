#pragma once
// The catalogue as typed records: what a session knows of its tables, their
// columns and their indexes. An empty optional is the catalogue's NULL.

#include <QString>
#include <cstdint>
#include <optional>

using DbOptionalText = std::optional<QString>;
using DbOptionalNumber = std::optional<int64_t>;

struct DbTableInfo {
    DbOptionalText catalog;
    DbOptionalText schema;
    QString name;
    QString type;
};

struct DbColumnInfo {
    DbOptionalText catalog;
    DbOptionalText schema;
    QString table;
    QString name;
    DbOptionalNumber position;  // from 1, in column order
    QString dataType;           // the server's type name
    DbOptionalNumber length;    // character or byte length; none for exact numbers
    DbOptionalNumber precision; // exact numbers only
    DbOptionalNumber scale;     // exact numbers only
    bool nullable = true;
    DbOptionalText defaultValue;
    // The server's whole type text with its sizes and attributes ("int(10)
    // unsigned"), where the server gives one.
    DbOptionalText columnType;
};

struct DbIndexInfo {
    DbOptionalText catalog;
    DbOptionalText schema;
    QString table;
    DbOptionalText indexCatalog;
    DbOptionalText indexSchema;
    QString name;
    bool unique = false;
    bool primary = false;
};

struct DbIndexColumnInfo {
    DbOptionalText catalog;
    DbOptionalText schema;
    QString table;
    DbOptionalText indexCatalog;
    DbOptionalText indexSchema;
    QString index;
    DbOptionalText column; // none where the driver names no column (an expression)
    DbOptionalNumber position;
    bool descending = false;
};
