#pragma once
// What a run of a job will meet, found before any row moves: per entry the
// rows, size and chunks, every column's chosen destination type and the
// create statement the run would send (computed by the run's own code), the
// destination's limits the table crosses, the values and keys the
// destination will refuse (counted by bounded aggregate queries on the
// source), what happens to tables that are already there, the largest large
// objects, the source objects no run migrates and an estimated time.

#include "platform/db/DbSchemaInfo.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class TCopyConvert;

struct TAssessFinding {
    // Note: worth knowing, nothing lost. Change: the run alters or discards
    // what the destination holds (drop, empty, append, widen, relax NOT
    // NULL). Refused: the destination will refuse rows, a table or an index.
    enum Severity { Note = 0, Change = 1, Refused = 2 };
    Severity severity = Note;
    QString kind;     // a stable key, e.g. "rowSize", "decimalRange", "drop"
    QString text;     // in the current language
    qint64 count = -1; // rows concerned; negative when the finding is no row count
    QStringList examples; // a few keys of the rows concerned
};

struct TAssessColumn {
    QString source;
    QString sourceType; // as the dictionary gives it
    QString destination;
    QString destType;   // as the create statement (or the existing table) has it
    QString why;        // which rule chose it
};

struct TAssessTable {
    QString source;
    QString destination; // as the run names it (time suffix, letter case)
    bool custom = false;
    qint64 rows = -1;    // the plan's estimate: NUM_ROWS, else a count
    qint64 bytes = -1;   // rows times the sampled average row size
    int chunks = 1;
    bool exists = false; // the destination table is there before the run
    std::vector<TAssessColumn> columns;
    QString createStatement; // empty when the run creates nothing
    std::vector<TAssessFinding> findings;
    QString lobColumn;   // the column of the largest large object
    qint64 lobMax = -1;  // its length (characters or bytes)
    qint64 lobP99 = -1;
    double sampleRowsPerSecond = 0; // the timed read of the source
    double seconds = 0;             // estimated on one worker
    qint64 refusedRows = 0;         // rows the destination will refuse
    bool tableRefused = false;      // the create statement will fail: no row arrives
    QString failure;                // why the entry could not be assessed
};

struct TAssessment {
    QString job;
    bool connected = false;
    QString connectFailure;
    QString collation;           // of the destination database
    std::vector<TAssessTable> tables;
    std::vector<TAssessFinding> jobFindings; // across entries (names that collide)
    std::vector<DbObjectInfo> objects;       // not migrated
    QString objectsFailure;
    double destRowsPerSecond = 0; // the timed write of the destination
    int parallel = 1;             // the job's workers
    std::vector<std::pair<int, double>> secondsByWorkers; // estimated job time per worker count
    QStringList queries;          // what was asked of the servers, with its cost
    double assessSeconds = 0;     // the assessment's own time

    bool refuses() const;
    qint64 refusedRows() const;
    double secondsFor(int workers) const;
};

// Connects both sides of the job (no login prompt: a job that would ask
// fails), reads what it must and releases the connections. Never raises:
// a failure is in connectFailure or in the table's failure.
TAssessment assessJob(TCopyConvert& job, const QString& jobName);

// The terminal's text form.
QString assessmentText(const TAssessment& assessment);
// 0 nothing will be refused, 1 something will, 2 a connection failed.
int assessmentExitStatus(const TAssessment& assessment);
// A text of the assessment's string table section.
QString assessText(const QString& key, const QVariantList& args = {});
