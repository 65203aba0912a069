#pragma once
// What a run needs to know of a source table before it splits it into key
// ranges: a single-column numeric key that holds no NULL, the table's row
// estimate and the key's smallest and largest value. Every question here is
// answered "unknown" when the source cannot answer it: a table that cannot be
// judged is copied whole, as before.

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
