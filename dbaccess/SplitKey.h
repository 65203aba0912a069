#pragma once
// What a run needs to know of a source table before it splits it into key
// ranges: a single-column numeric key that holds no NULL, the table's row
// estimate and the key's smallest and largest value. Every question here is
// answered "unknown" when the source cannot answer it: a table that cannot be
// judged is copied whole, as before.

#include <QHash>
#include <QString>

class TDBConnection;

// The key column as the dictionary names it, or empty: the primary key of one
// column, else a unique index of one column that is NOT NULL; its type must
// hold whole numbers (a declared scale above 0 rules it out).
QString findSplitKey(TDBConnection& source, const QString& table);

// The dictionary's NUM_ROWS when it is positive (the statistics may be
// missing or stale), else a count; -1 when neither can be had.
qint64 estimateRows(TDBConnection& source, const QString& table);

// MIN and MAX of the key; false when the table is empty or either value is no
// whole number within 64 bits (a fraction, a larger number).
bool keyBounds(TDBConnection& source, const QString& table, const QString& column, qint64& low, qint64& high);

// A table's size as the dictionary's statistics estimate it; -1 unknown.
struct TTableSize {
    qint64 rows = -1;  // NUM_ROWS
    qint64 bytes = -1; // NUM_ROWS times AVG_ROW_LEN: the data, without indexes
};

// The statistics of every table of the source's schema (the owner set, else
// the login's own) in one question, by table name as the dictionary holds it;
// empty when the source has no such dictionary or cannot answer. Raises only
// when the link is lost.
QHash<QString, TTableSize> dictionaryTableSizes(TDBConnection& source);
