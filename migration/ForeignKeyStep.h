#pragma once
// The run's finishing step for foreign keys, once every table of the job has
// its rows and indexes: a key whose child rows all have a parent (NULLs
// aside) is created with its delete rule; otherwise each orphan row is
// recorded with the key's name and the key is not created.

#include "migration/SchemaRules.h"

#include <QString>

#include <vector>

class TDBConnection;
class TErrInfoList;

struct TForeignKeyOutcome {
    int created = 0;
    int notCreated = 0;
    qint64 orphans = 0;
};

// The rows recorded one by one per key; the count covers them all.
constexpr int kMostOrphansRecorded = 1000;

// Failures are recorded in the list (error type ForeignKey); a lost link ends the step.
TForeignKeyOutcome createForeignKeys(TDBConnection& dest, const std::vector<TPlannedForeignKey>& keys,
                                     TErrInfoList& errors);

// A copy's destination session loads tables in any order, drops and empties
// tables that keys of an earlier run refer to: it does so with the server's
// key checks off, and the finishing step checks the rows itself. Only a
// MySQL connection; a failure is logged (a lost link raises).
class IDBConnection;
void setForeignKeyChecks(IDBConnection* dest, bool on);

// The summary line of the step, in the current language.
QString foreignKeySummaryText(const TForeignKeyOutcome& outcome);
