#pragma once
// Writes the rows of one source table into one destination table: the table
// setup makes the table ready, the row binder binds every row to one
// statement built per table, the batch writer writes the rows (in batches
// where it can) in transactions of 300 rows, reconnecting when the link is
// lost. Two failures are repaired before a row is recorded as failed: a
// NULL for a NOT NULL column, a value too long for its column.

#include "dbaccess/BatchWriter.h"
#include "dbaccess/CopyTransaction.h"
#include "dbaccess/RowBinder.h"
#include "dbaccess/TableSetup.h"
#include "shell/IImportTable.h"

#include <QString>

class DbQuery;
class TDBConnection;

class TDBImportTable : public TAbsImportTable {
public:
    static constexpr int kRowsPerTransaction = TBatchWriter::kRowsPerTransaction;
    static constexpr int kRowsPerQuery = TBatchWriter::kRowsPerQuery;

    explicit TDBImportTable(TDBConnection* connection); // not owned
    ~TDBImportTable() override;
    TDBImportTable(const TDBImportTable&) = delete;
    TDBImportTable& operator=(const TDBImportTable&) = delete;

    bool prepare(const QString& destTable, const TImportTableSource& source, const TImportTableOptions& options,
                 bool& tableCreated, TErrInfoList* errors) override;
    // UpdateByKey and CheckKey raise "primary key not set! Table name=..." without a key.
    bool writeRecord(TWriteMode mode, IReadDataRecord& record, TErrInfoList* errors) override;
    void finish(TErrInfoList* errors) override;
    void createDeferredIndexes(TErrInfoList* errors) override;
    int committedRows() const override { return m_transaction.committedRows(); }
    int takeLateFailures() override { return m_writer.takeLateFailures(); }
    bool connectionLost() const override { return m_transaction.connectionLost(); }
    qint64 rowsHeldBefore() const override { return m_setup.rowsHeldBefore(); }
    bool heldRowsKeyed() const override { return m_setup.heldRowsKeyed(); }
    void setCommitHook(TCommitHook hook) override { m_transaction.setCommitHook(std::move(hook)); }

    // What prepare built, for callers that report or inspect it.
    const QString& insertStatement() const { return m_binder.insertStatement(); }
    const QString& updateStatement() const { return m_binder.updateStatement(); }
    const DbQuery* currentQuery() const { return m_writer.currentQuery(); }
    int rowsInTransaction() const { return m_transaction.rowsInTransaction(); }
    // Rows of the open transaction not yet committed (written, or waiting in the
    // batch), kept to be written again when the link is lost.
    int pendingRows() const { return m_transaction.writtenRows() + m_writer.waitingRows(); }
    int rowsOnQuery() const { return m_writer.rowsOnQuery(); }
    // Rows bound and waiting for their batch to be written.
    int batchedRows() const { return m_writer.batchedRows(); }
    // Rows one batch takes at most; 1 when rows are written one by one.
    int rowsPerBatch() const { return m_writer.rowsPerBatch(); }
    bool tableCreated() const { return m_setup.tableCreated(); }

private:
    bool writeAlone(TWriteMode mode, IReadDataRecord& record, TErrInfoList& errors);
    // Commits, then drops the column's NOT NULL; false (nothing recorded) when that fails.
    bool makeNullable(TDestColumn& column);
    bool widen(IReadDataRecord& record);
    [[noreturn]] void raiseNoPrimaryKey() const;

    TDBConnection* m_connection; // not owned
    TTableSetup m_setup;
    TRowBinder m_binder;
    TCopyTransaction m_transaction;
    TBatchWriter m_writer;
    TErrInfoList* m_writeErrors = nullptr; // not owned, only during writeRecord
    bool m_deferIndexes = false;
};
