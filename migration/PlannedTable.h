#pragma once
// What a run will make of one table of the job, read before it runs: each
// mapped field's source type and destination type, and the statement that
// creates the destination table, built by the code the run uses.

#include <QString>
#include <QStringList>

class TCopyMapping;
class TStringList;

struct TPlannedTable {
    QString why;            // blank when planned; else why it cannot be
    QString statement;      // the create statement(s), as the run sends them
    bool tableExists = false; // the destination has the table (the run then creates it only after a drop)
    QStringList sourceTypes; // per line of the field match, e.g. "NUMBER(9)"
    QStringList destTypes;   // the existing column's type, or the one the run creates
};

// entry: a source table of "Config/Tables" (not a custom statement);
// fieldMatch: its lines, source field=destination field. Uses the mapping's
// connections, which must be open; applies the job's naming options first,
// as a run does.
TPlannedTable planTable(TCopyMapping& mapping, const QString& entry, const TStringList& fieldMatch);
