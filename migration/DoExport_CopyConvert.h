#pragma once
// The per-table driver of a run: holds the current table's names, selected
// fields and field map, owns the destination importer of that table, and
// supplies the callbacks the source connection drives while it reads.

#include "foundation/ErrorType.h"
#include "foundation/StringList.h"
#include "shell/IDBConnection.h"
#include "shell/IImportTable.h"

#include <optional>

#include <QString>

#include <memory>

class TCacheCurrentShowProcess;
class TCopyMapping;

// Gives each index column its destination name from the field map
// (destination=source lines); an index over a column that is not copied is
// skipped, as it cannot be built.
void mapIndexColumns(TIndexMetadataList* indexes, const TStringList& fieldMap);

class TDoExport_CopyConvert {
public:
    explicit TDoExport_CopyConvert(TCopyMapping* mapping); // not owned
    ~TDoExport_CopyConvert();
    TDoExport_CopyConvert(const TDoExport_CopyConvert&) = delete;
    TDoExport_CopyConvert& operator=(const TDoExport_CopyConvert&) = delete;

    // fieldMatch: source field=destination field lines, or none. Replaces the
    // importer by a new one of the destination connection.
    void prepareTable(const QString& source, const QString& destination, const TStringList* fieldMatch);

    bool onBeginTable(int sourceKind, TDatasetFieldDefList& fieldDefs, TFieldMetadataList& fields,
                      TIndexMetadataList* indexes, TErrInfoList* errors);
    bool onRecord(IReadDataRecord& record, TErrInfoList* errors);
    // The importer's closing step (transaction, indexes). A lost link, here or
    // while the table is prepared, is recorded and stops the run.
    void finishTable(TErrInfoList* errors);

    TBeginTableCallback beginTableCallback();
    TRecordCallback recordCallback();

    const QString& sourceName() const { return m_sourceName; }
    const QString& destName() const { return m_destName; }
    const TStringList& selectedFields() const { return m_selectedFields; }
    // destination=source lines; a custom statement's read fills it.
    TStringList& fieldMap() { return m_fieldMap; }
    IImportTable* importer() const { return m_importer.get(); }
    // Destination tables (as named in the entries) emptied before their rows
    // come, as ClearDestTable does, for this run only.
    void setTablesToEmpty(const QStringList& tables) { m_tablesToEmpty = tables; }
    // The entry of the run's progress that this table's committed rows feed;
    // counted: the count the source reading made is the entry's estimate (not
    // in a run that creates tables only, where no row of a table moves).
    void setProgressEntry(int entry, bool counted)
    {
        m_progressEntry = entry;
        m_countEstimates = counted;
    }
    // Hands the rows committed since the last call to the run's progress.
    void feedProgress();
    const QStringList& tablesToEmpty() const { return m_tablesToEmpty; }

    // A copy on a worker thread: its own destination connection and progress
    // (neither owned), and the job's error count left to the run.
    void useWorker(IDBConnection* dest, TCacheCurrentShowProcess* progress);
    // How the next prepareTable's table is treated: a later part of a table
    // another part set up is written as it is; a table filled in parts keeps
    // its indexes until every part is in.
    void setTablePart(bool keepTable, bool deferIndexes);
    // The importer, taken over (its indexes still to make).
    std::unique_ptr<IImportTable> takeImporter() { return std::move(m_importer); }
    // How the next table is set up instead of the job's options (a resumed
    // run); prepareTable forgets it.
    void setTableOptions(const TImportTableOptions& options) { m_tableOptions = options; }
    // The table just set up was dropped or emptied by the run.
    bool tableEmptied() const { return m_tableEmptied; }

    int failedRecords = 0; // rows refused and recorded
    int copiedRecords = 0; // rows whose transaction committed
    bool tableCreated = false;

private:
    int destKind() const;
    void showErrorCount(int count) const;
    // Recorded in the list without a record, the error count shown.
    void recordTableFailure(const std::exception& e, TErrInfoList* errors, TErrorType type) const;
    int countLateFailures(); // the rows counted

    IDBConnection* destConnection() const;
    TCacheCurrentShowProcess& progress() const;

    TCopyMapping* m_mapping; // not owned
    IDBConnection* m_workerDest = nullptr;               // not owned
    TCacheCurrentShowProcess* m_workerProgress = nullptr; // not owned
    bool m_keepTable = false;
    bool m_deferIndexes = false;
    QString m_sourceName;
    QString m_destName;
    TStringList m_selectedFields;
    TStringList m_fieldMap;
    QString m_copyDataFormat; // looked up once per table, used for every row
    int m_rowsSeen = 0;       // rows handed to the importer, for the progress text
    int m_progressEntry = -1;
    bool m_countEstimates = true;
    int m_fedRows = 0;        // of copiedRecords, handed to the run's progress
    std::unique_ptr<IImportTable> m_importer;
    QStringList m_tablesToEmpty;
    std::optional<TImportTableOptions> m_tableOptions;
    bool m_tableEmptied = false;
};
