#pragma once
// Writes the rows of one source table into one destination table: makes the
// table ready (drop, empty or create), binds every row to one statement built
// per table, commits every 300 rows, and repairs two failures by itself (a
// NULL for a NOT NULL column, a value too long for its column) before it
// records the row as failed.
//
// Inserted rows into MySQL go in batches: bound and kept with a snapshot of
// their source record, then written in one execute (an array execute where
// the server has it, else one statement of many rows). A batch that fails or
// draws warnings writes nothing and is written again row by row through the
// single-row path, so that repairs and error records are those of one row.

#include "dbaccess/FieldLengthErrorCodeList.h"
#include "dbaccess/ValueFitCheck.h"
#include "platform/db/DbParamList.h"
#include "records/ExactValue.h"
#include "records/ReadDataFieldType.h"
#include "records/RecordSnapshot.h"
#include "shell/IImportTable.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class DbConnection;
class DbParam;
class DbQuery;
class DbParamList;
class IReadDataField;
class TFieldMetadata;
class TDBConnection;

// The table name followed by the run's time suffix when TimeSuffix is set.
QString fullDestinationName(const QString& table);
// "Table ... already held N rows before this run", in the current language.
QString rowsHeldBeforeText(const QString& table, qint64 rows);

class TDBImportTable : public TAbsImportTable {
public:
    static constexpr int kRowsPerTransaction = 300;
    static constexpr int kRowsPerQuery = 301;

    explicit TDBImportTable(TDBConnection* connection); // not owned
    ~TDBImportTable() override;
    TDBImportTable(const TDBImportTable&) = delete;
    TDBImportTable& operator=(const TDBImportTable&) = delete;

    bool prepare(const QString& destTable, const TImportTableSource& source, const TImportTableOptions& options,
                 bool& tableCreated, TErrInfoList* errors) override;
    // UpdateByKey and CheckKey raise "primary key not set! Table name=..." without a key.
    bool writeRecord(TWriteMode mode, IReadDataRecord& record, TErrInfoList* errors) override;
    void finish(TErrInfoList* errors) override;
    int committedRows() const override { return m_committedRows; }
    int takeLateFailures() override { return std::exchange(m_lateFailures, 0); }
    bool connectionLost() const override { return m_connectionLost; }
    qint64 rowsHeldBefore() const override { return m_rowsHeldBefore; }
    bool heldRowsKeyed() const override { return m_heldRowsKeyed; }

    bool isLengthError(int kind, int code) { return m_lengthCodes.isLengthError(kind, code); }
    // Commits, then drops the column's NOT NULL; false (nothing recorded) when that fails.
    bool changeColumnToNullable(const QString& table, const QString& column, const TFieldMetadata& destField);

    // What prepare built, for callers that report or inspect it. The update
    // statement binds the set values as :p<line> and the key values after
    // them as :k0, :k1 ... in the key's column order.
    const QString& insertStatement() const { return m_insertSql; }
    const QString& updateStatement() const { return m_updateSql; }
    const DbQuery* currentQuery() const { return m_query.get(); }
    int rowsInTransaction() const { return m_rowsInTransaction; }
    // Rows of the open transaction not yet committed (written, or waiting in the
    // batch), kept to be written again when the link is lost.
    int pendingRows() const { return int(m_pending.size() + m_batch.size()) + m_unwrittenRows; }
    int rowsOnQuery() const { return m_rowsOnQuery; }
    // Rows bound and waiting for their batch to be written.
    int batchedRows() const { return int(m_batch.size()); }
    // Rows one batch takes at most; 1 when rows are written one by one.
    int rowsPerBatch() const { return m_rowsPerBatch; }
    bool tableCreated() const { return m_tableCreated; }

private:
    // One mapped destination column, resolved once per table.
    struct TColumn {
        int line = 0;             // field map line: the parameter is :p<line>
        QString destName;
        QString sourceName;
        TFieldMetadata* destField = nullptr; // in m_destFields; none when the table lacks it
        int destFieldType = -1;              // layer type of the column's definition
        TReadDataFieldType destRecordType = rftUnknown;
        bool fractionalSeconds = false;      // the column keeps microseconds
        int largeObjectSubtype = 0;          // ftOraClob/ftOraBlob for Oracle memo/blob columns
    };

    void takeFreeTimeSuffix(const QString& table);
    void countRowsHeldBefore(const QString& fullName);
    bool createDestTable(const TImportTableSource& in, TErrInfoList* errors);
    void readDestColumns();
    void buildStatements();
    bool beginRow(IReadDataRecord& record, TErrInfoList* errors);
    bool writeRow(int statement, IReadDataRecord& record, TErrInfoList* errors);
    void loadStatement(int statement);
    void resolveSourceFields(const IReadDataRecord& record);
    void bindRow(DbParamList& params);
    void setColumnParameter(TColumn& column, const IReadDataField& source, DbParam& param);
    bool executeRow(IReadDataRecord& record, TErrInfoList* errors);
    void setUpFitCheck();
    bool keptUnchanged(IReadDataRecord& record, TErrInfoList* errors);
    // True (recorded) when the row's values do not fit in one packet of the server.
    bool refusedForPacket(const DbParamList& params, int64_t bound, IReadDataRecord& record, TErrInfoList* errors);
    void refreshDestFields();
    bool endOfWrite(TErrInfoList* errors);
    bool commitOpenTransaction(TErrInfoList* errors);
    void restartTransaction();
    void commitPending(DbConnection& pack);
    bool linkLost() const;
    // commitInDoubt: the link went during a commit, which may have landed.
    bool restoreLink(TErrInfoList* errors, bool commitInDoubt = false);
    enum class TCommitOutcome { NotCommitted, Committed, Unknown };
    TCommitOutcome lostCommitOutcome(QString& counted);
    bool replayPending(TErrInfoList* errors);
    QString linkLostText() const;
    [[noreturn]] void raiseNoPrimaryKey() const;

    // ---- batches ----
    struct TBatchRow {
        DbParamList params;
        TRecordSnapshot record;  // the source record, for its stored form when the row fails
        TExactValues exact;      // source values that form may not hold, for the error file
        int64_t packetBytes = 0; // what the values take in a statement at most
    };
    enum class TBatchResult { Written, Refused, LinkLost };
    void chooseBatching(const TImportTableSource& source);
    bool batching(const IReadDataRecord& record) const;
    bool takeIntoBatch(IReadDataRecord& record, TErrInfoList* errors);
    bool bindIntoBatch(IReadDataRecord& record, TErrInfoList* errors);
    bool flushBatch(TErrInfoList* errors);
    TBatchResult executeBatch(std::vector<TBatchRow>& rows, TErrInfoList* errors);
    void writeRowByRow(TErrInfoList* errors);
    bool writeOneRow(const DbParamList& params, IReadDataRecord& record, TErrInfoList* errors);
    QString multiRowInsert(int rows) const;
    int destKind() const;

    TDBConnection* m_connection; // not owned
    std::unique_ptr<DbQuery> m_query;
    int m_loaded = 0; // statement in the query: 0 none, 1 insert, 2 update
    QString m_insertSql;
    QString m_updateSql;
    std::unique_ptr<TFieldMetadataList> m_destFields;
    std::unique_ptr<TDatasetFieldDefList> m_destFieldDefs;
    std::unique_ptr<DbParamList> m_insertTemplate;
    std::unique_ptr<DbParamList> m_updateTemplate;
    std::vector<TColumn> m_columns;
    std::vector<int> m_keyColumns; // indexes into m_columns, in key order
    std::vector<const IReadDataField*> m_sourceFields; // per column, of m_resolvedFor
    const IReadDataRecord* m_resolvedFor = nullptr;
    int m_resolvedFieldCount = -1;
    int m_rowsInTransaction = 0;
    int m_rowsOnQuery = 0;
    // One written row of the open transaction: its statement and bound values.
    struct TPendingRow {
        int statement = 0;
        DbParamList params;
    };
    std::vector<TPendingRow> m_pending;
    int m_committedRows = 0;
    std::vector<TBatchRow> m_batch;
    int64_t m_batchPacketBytes = 0;
    int64_t m_batchMemoryBytes = 0;
    std::unique_ptr<DbQuery> m_batchQuery;
    int m_rowsPerBatch = 1;
    bool m_arrayExecution = false;
    int64_t m_batchPacketLimit = 0;
    int64_t m_maxPacketBytes = 0; // the destination's max_allowed_packet; 0 unknown or not MySQL
    const TDatasetFieldDefList* m_sourceDefs = nullptr; // not owned: the layout of the stored records
    TErrInfoList* m_writeErrors = nullptr;             // not owned, only during writeRecord
    int m_lateFailures = 0;
    int m_unwrittenRows = 0; // of a batch being written row by row
    bool m_retryAfterReconnect = false; // the current row met a lost link
    bool m_connectionLost = false;
    bool m_blankIsNull = false;
    bool m_autoChangeNotNull = false;
    bool m_tableCreated = false;
    qint64 m_rowsHeldBefore = 0;
    bool m_heldRowsKeyed = true;
    bool m_rowsBeforeKnown = false; // created, emptied or counted: a lost commit can be checked
    TLengthErrorCodeCache m_lengthCodes;
    TValueFitCheck m_fitCheck; // per m_columns, as the destination columns are now
};
