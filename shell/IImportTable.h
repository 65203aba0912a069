#pragma once
#include "platform/db/DbParamList.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>

class TStringList;
class TFieldMetadataList;
class TDatasetFieldDefList;
class TIndexMetadataList;
class IReadDataRecord;
class TErrInfoList;

// A destination column whose type the run chose itself instead of the type
// tables: a type name with precision and scale (bare: no size part, "INT"),
// and a character set and collation for a text column (empty: the database's).
struct TColumnTypeRule {
    QString typeName; // empty: the type tables' type
    int precision = -1;
    int scale = -1;
    bool bare = false;
    QString charset;
    QString collation;
};
// By source column name in upper case.
using TColumnTypeRules = std::map<QString, TColumnTypeRule>;

// What a table writer is given for one table; nothing of it is owned.
struct TImportTableSource {
    TStringList* fieldMap = nullptr;               // destination=source lines
    int sourceKind = 0;                            // database kind code of the source
    TFieldMetadataList* sourceFields = nullptr;
    TDatasetFieldDefList* sourceFieldDefs = nullptr;
    TIndexMetadataList* indexes = nullptr;         // none: no indexes are made
    const TColumnTypeRules* typeRules = nullptr;   // none: the type tables decide every column
};

// How an existing destination table is treated before the rows come.
struct TImportTableOptions {
    bool dropDestTable = false;
    bool clearDestTable = false;
    // Write into the table as it is: no drop, no clear, no create.
    bool keepTable = false;
    // finish commits the rows only; the indexes wait for createDeferredIndexes
    // (a table filled in parts by several writers).
    bool deferIndexes = false;
    // Make the indexes after the rows though the table was there: a resumed
    // copy goes on in the table its interrupted run created.
    bool indexesAfter = false;
    // The rows the kept table holds, known without counting them: a resumed
    // copy's own, as its ledger has them, in a table its run created or emptied.
    std::optional<qint64> rowsHeld;
};

enum class TWriteMode {
    Insert,
    UpdateByKey, // update the row with the record's primary key values
    CheckKey,    // only checks that the table has a primary key; writes nothing
};

// Where a commit stands with the records handed to writeRecord: after the
// current record was written or refused (or between records), before the
// current one (a table change commits first), or with rows still waiting in
// a batch, when no record boundary holds.
enum class TCommitPosition { AfterRecord, BeforeRecord, Unsettled };
// A statement that goes in the commit's own round trip.
struct TCommitStatement {
    QString sql;
    DbParamList params;
};
struct TCommitPoint {
    qint64 committedRows = 0; // the table's rows committed once this commit lands
    TCommitPosition position = TCommitPosition::AfterRecord;
    // Where the connection sends a statement with its commit: a hook's last
    // statement may go there instead of on its own (not owned).
    TCommitStatement* withCommit = nullptr;
};
// Called on the writer's own destination connection inside the transaction,
// just before its commit: what it writes commits, or is lost, with the rows.
// It may raise; the commit then fails like one whose link went.
using TCommitHook = std::function<void(const TCommitPoint& point)>;

// Writes the rows of one source table into one destination table.
class IImportTable {
public:
    virtual ~IImportTable() = default;
    // tableCreated is set when this call created the table.
    virtual bool prepare(const QString& destTable, const TImportTableSource& source,
                         const TImportTableOptions& options, bool& tableCreated, TErrInfoList* errors) = 0;
    virtual bool writeRecord(TWriteMode mode, IReadDataRecord& record, TErrInfoList* errors) = 0;
    // Commits the open transaction and makes the indexes.
    virtual void finish(TErrInfoList* errors) = 0;
    // After finish of a table prepared with deferIndexes: makes its indexes.
    virtual void createDeferredIndexes(TErrInfoList*) {}
    // Rows of this table whose transaction committed: the rows copied.
    virtual int committedRows() const = 0;
    // Rows taken by earlier writeRecord calls (which returned true) that
    // failed when their batch was written since the last call; each is
    // recorded. Resets the count.
    virtual int takeLateFailures() { return 0; }
    // The link to the destination was lost and could not be restored: the
    // failure is recorded once, and nothing more can be written.
    virtual bool connectionLost() const = 0;
    // The rows the destination table held when prepare found it and neither
    // dropped nor emptied it (a rerun appends to them); 0 otherwise.
    virtual qint64 rowsHeldBefore() const = 0;
    // Whether a primary key or unique index kept those rows from being
    // copied twice; without one the table may now hold duplicates.
    virtual bool heldRowsKeyed() const { return true; }
    // Set after prepare; kept for the table. A writer without transactions ignores it.
    virtual void setCommitHook(TCommitHook hook) { (void)hook; }
};

// Data every table writer keeps; implements none of the operations.
class TAbsImportTable : public IImportTable {
protected:
    QString m_tableName;                      // as configured, without time suffix
    TStringList* m_fieldMap = nullptr;        // not owned
    TIndexMetadataList* m_indexList = nullptr; // not owned
};
