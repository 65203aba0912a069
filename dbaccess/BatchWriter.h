#pragma once
// Writes bound rows of one table into the destination. Inserted rows into
// MySQL go in batches bounded by rows and bytes: bound and kept with a
// snapshot of their source record, then written in one bulk text load where
// the session offers it and every value goes as text exactly, else in one
// execute (an array execute where the server has it, else one statement of
// many rows). An array batch's first rows are executed on a thread of their
// own while its last ones are bound, in the same transaction. A batch that fails or draws warnings writes nothing and is
// written again row by row through the single-row path, so that repairs and
// error records are those of one row. Every 300 rows the transaction commits;
// a lost link is restored and the open transaction written again.

#include "dbaccess/FieldLengthErrorCodeList.h"
#include "foundation/ErrorType.h"
#include "platform/db/DbParamList.h"
#include "records/ExactValue.h"
#include "records/RecordSnapshot.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class DbQuery;
class IReadDataRecord;
class TCopyTransaction;
class TDatasetFieldDefList;
class TDBConnection;
class TErrInfoList;
class TRowBinder;

class TBatchSender;

class TBatchWriter {
public:
    static constexpr int kRowsPerTransaction = 300;
    static constexpr int kRowsPerQuery = 301;
    // Widens the columns whose values of the record are too long; true when done.
    using TWiden = std::function<bool(IReadDataRecord& record)>;

    // All not owned.
    TBatchWriter(TDBConnection& connection, TRowBinder& binder, TCopyTransaction& transaction);
    ~TBatchWriter();
    TBatchWriter(const TBatchWriter&) = delete;
    TBatchWriter& operator=(const TBatchWriter&) = delete;

    // A new table: nothing waits, no statement is loaded.
    void clear(const QString& table);
    // Batches for MySQL when the stored records' layout is known (sourceDefs,
    // not owned); widen, when set, repairs a length error. loadable: the
    // table takes rows back on rollback, so a batch may go as a bulk load first.
    // transactional false: a statement's rows stay even when it fails or the
    // transaction rolls back (MyISAM), so rows go one at a time and a row the
    // server stored changed stays, recorded so, instead of being rolled back.
    void setUp(const TDatasetFieldDefList* sourceDefs, TWiden widen, bool loadable, bool transactional = true);
    // Whether an inserted record goes into a batch.
    bool batching(const IReadDataRecord& record) const;

    // Binds the record into the batch, writing the batch when it is full.
    bool take(IReadDataRecord& record, TErrInfoList& errors);
    // One row on its own: false when it failed (recorded) or met a lost link (metLostLink).
    bool beginRow(IReadDataRecord& record, TErrInfoList& errors);
    bool writeRow(int statement, IReadDataRecord& record, TErrInfoList& errors);
    bool metLostLink() const { return m_retryAfterReconnect; }
    void clearLostLink() { m_retryAfterReconnect = false; }
    // Writes the rows taken so far; false when the link is gone for good.
    bool flush(TErrInfoList& errors);
    // After each record: a fresh query every 301 rows, a commit every 300.
    bool endOfWrite(TErrInfoList& errors);
    // Writes the batch and commits the open transaction.
    bool commitOpen(TErrInfoList& errors);
    // Rows held here (in the batch, or being written row by row) not yet written.
    int waitingRows() const { return int(m_batch.size()) + m_unwrittenRows; }
    // A refused batch is being written again row by row.
    bool writingBatchRows() const { return m_rowByRow; }
    int takeLateFailures() { return std::exchange(m_lateFailures, 0); }

    const DbQuery* currentQuery() const { return m_query.get(); }
    int rowsOnQuery() const { return m_rowsOnQuery; }
    int batchedRows() const { return int(m_batch.size()); }
    int rowsPerBatch() const { return m_rowsPerBatch; }

private:
    struct TBatchRow {
        DbParamList params;
        TRecordSnapshot record;  // the source record, for its stored form when the row fails
        TExactValues exact;      // source values that form may not hold, for the error file
        int64_t packetBytes = 0; // what the values take in a statement at most
    };
    enum class TBatchResult { Written, Refused, LinkLost };
    enum class TExecuted { Written, Warned, Failed, LinkLost };

    void loadStatement(int statement);
    bool executeRow(IReadDataRecord& record, TErrInfoList& errors);
    bool keptUnchanged(IReadDataRecord& record, TErrInfoList& errors);
    // True (recorded) when the row's values do not fit in one packet of the server.
    bool refusedForPacket(const DbParamList& params, int64_t bound, IReadDataRecord& record, TErrInfoList& errors);
    bool bindIntoBatch(IReadDataRecord& record, TErrInfoList& errors);
    TBatchResult executeBatch(std::vector<TBatchRow>& rows, TErrInfoList& errors);
    TExecuted executeRows(std::vector<TBatchRow>& rows, size_t from, size_t to);
    void sendAhead();
    TBatchResult finishSent(TErrInfoList& errors);
    // Nothing when the rows were not loaded and the execute path decides.
    std::optional<TBatchResult> loadBatch(std::vector<TBatchRow>& rows, TErrInfoList& errors);
    bool backToTransactionStart(TErrInfoList& errors, TBatchResult& result);
    void writeRowByRow(TErrInfoList& errors);
    bool writeOneRow(const DbParamList& params, IReadDataRecord& record, TErrInfoList& errors);
    bool replay(TErrInfoList& errors);
    void dropStatements();
    void recordError(TErrInfoList& errors, const QString& message, const QString& statement, int code, int kind,
                     const IReadDataRecord* record, TErrorType type = TErrorType::Insert) const;
    int destKind() const;

    TDBConnection& m_connection;
    TRowBinder& m_binder;
    TCopyTransaction& m_transaction;
    QString m_table;
    std::unique_ptr<DbQuery> m_query;
    int m_loaded = 0; // statement in the query: TRowBinder::TStatement
    int m_rowsOnQuery = 0;
    std::vector<TBatchRow> m_batch;
    int64_t m_batchPacketBytes = 0;
    int64_t m_batchMemoryBytes = 0;
    std::unique_ptr<DbQuery> m_batchQuery;
    int m_rowsPerBatch = 1;
    bool m_arrayExecution = false;
    bool m_loadRows = false; // batches go as a bulk text load first
    bool m_transactional = true; // a failed statement or a rollback takes its rows back
    int m_loadMisses = 0;    // batches in a row that did not go that way
    int64_t m_batchPacketLimit = 0;
    int64_t m_maxPacketBytes = 0; // the destination's max_allowed_packet; 0 unknown or not MySQL
    const TDatasetFieldDefList* m_sourceDefs = nullptr; // not owned: the layout of the stored records
    TWiden m_widen;
    int m_lateFailures = 0;
    int m_unwrittenRows = 0; // of a batch being written row by row
    bool m_rowByRow = false;
    bool m_retryAfterReconnect = false; // the current row met a lost link
    TLengthErrorCodeCache m_lengthCodes;
    bool m_sendAhead = false; // as the session says; off once parts kept arriving late
    int m_lateParts = 0;
    int m_partsSent = 0; // of the batch
    std::chrono::steady_clock::time_point m_lastSent; // when its last part went
    size_t m_sentRows = 0; // of the batch, sent ahead
    TExecuted m_sentResult = TExecuted::Written; // of the rows sent ahead; set on the sender's thread
    std::unique_ptr<TBatchSender> m_sender; // last: it ends before what its job reads
};
