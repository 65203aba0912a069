#pragma once
// What a destination table holds before a run appends to it: its rows and
// whether a key keeps a row copied again from being stored twice. Asked by
// the run before any row moves (to warn, or ask) and by the importer when it
// takes the table.

#include <QString>

class TDBConnection;

struct THeldRows {
    QString table;      // as created: time suffix included
    qint64 rows = 0;    // 0 also when the table does not exist
    bool keyed = false; // a primary key or unique index: rows copied again are refused, not doubled
};

// Raises when the table cannot be counted or its indexes not listed.
THeldRows countHeldRows(TDBConnection& connection, const QString& fullName);
// The rows of an existing table (fullName: as created). Raises when it cannot be counted.
qint64 countTableRows(TDBConnection& connection, const QString& fullName);
