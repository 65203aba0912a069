#pragma once
// Value-by-value comparison of one source and one destination table. Both
// sides are read at once, each by a thread of its own on its own connection.
// With a key on both sides (a primary key, or a unique index without NULLs)
// the rows are merged in key order, so that each differing row is named by
// its key; without one the rows are compared as a multiset of 128-bit hashes
// of their canonical forms, which tells how many rows differ.

#include "migration/VerifyValues.h"
#include "platform/db/DbValue.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class IDBConnection;
class TAbsCreateTable;

// A row the run refused and recorded in its error files: its field names and values.
struct TRecordedRow {
    QStringList names;
    std::vector<DbValue> values;
};

struct TVerifyDifference {
    enum class Kind { MissingRecorded, MissingUnrecorded, Extra, Differs };
    Kind kind = Kind::Differs;
    QString key;    // "COL=value, ..." of the key columns
    QString column; // the destination column, for Differs
    QString sourceValue;
    QString destValue;
};

struct TNarrowColumn {
    QString column;   // destination column
    QString destType; // as the destination reports it
    qint64 count = 0; // source values it could not hold
};

struct TTableVerification {
    QString source;
    QString destination;
    QStringList keyColumns; // destination names; empty: compared by row hashes
    qint64 sourceRows = 0;
    qint64 destRows = 0;
    qint64 equal = 0;
    qint64 differing = 0; // keyed: rows with changed values; hashed: changed rows
    qint64 missingRecorded = 0;
    qint64 missingUnrecorded = 0;
    qint64 extra = 0;
    std::vector<TNarrowColumn> narrow;
    std::vector<TVerifyDifference> details; // the first kMaxDetails
    // The source's checks, defaults, comments, identity and foreign keys the
    // destination lacks, one text each; they leave the rows' proof alone.
    QStringList missingObjects;
    QString failure;      // why the table could not be compared
    bool stopped = false; // a stop request ended it

    static constexpr int kMaxDetails = 20;
    // Every row equal or refused and recorded, no column too narrow.
    bool proved() const
    {
        return failure.isEmpty() && !stopped && differing == 0 && missingUnrecorded == 0 && extra == 0
            && narrow.empty();
    }
};

struct TTableVerifyInput {
    IDBConnection* source = nullptr; // not owned; both open
    IDBConnection* dest = nullptr;
    QString sourceName;   // a table, or the "SQL@..." name of a custom statement
    QString customSQL;    // the statement of a custom entry; empty for a table
    QString destTable;    // as the run created it
    QStringList sourceColumns; // for a table: the copied columns; for a custom statement: none (its result's)
    QStringList destColumns;   // position by position
    std::vector<TRecordedRow> recorded; // rows of this entry in the error files
};

// Progress of the read rows; called from the calling thread only.
using TVerifyProgress = std::function<void(qint64 sourceRows, qint64 destRows)>;

TTableVerification verifyTable(const TTableVerifyInput& input, const TVerifyProgress& progress);
