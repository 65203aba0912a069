#pragma once
// One chunk's row of the run ledger kept in step with the commits of its
// rows: the table writer's commit hook writes the row inside the transaction,
// with the key up to which every row read in key order is written or refused.
// One per writer: the serial run's, or each worker's chunk on that worker's
// own destination connection.

#include "migration/RunLedger.h"
#include "shell/IDBConnection.h"
#include "shell/IImportTable.h"

#include <QString>

#include <functional>
#include <optional>

class IReadDataRecord;

class TChunkLedger {
public:
    // ledger: not owned, on the destination connection of the chunk's writer.
    // errorCount: the errors its writer recorded so far (only grows);
    // runErrors: what the row keeps as the run's errors at a commit.
    TChunkLedger(TRunLedger& ledger, std::function<int()> errorCount, std::function<qint64()> runErrors);

    // The chunk begins from its row as the ledger has it: a fresh one, or an
    // earlier run's that goes on. keyField: the column read in key order, empty when none.
    void begin(const TLedgerRow& row, const QString& keyField);
    const QString& keyField() const { return m_keyField; }
    int entry() const { return m_row.entry; }
    int part() const { return m_row.part; }
    // The run created or emptied the table (the larger reset counts).
    void noteTableReset(int reset);
    // Its rows commit outside the ledger's transaction, or no key tells them apart.
    void loseKey() { m_keyLost = true; }
    // The table is set up: the row says running. A failure is logged.
    void started();
    // Follows the key of each record read.
    TRecordCallback recordCallback(TRecordCallback inner);
    // The commit hook: in the writer's open transaction. Raises.
    void onCommit(const TCommitPoint& point);
    // Done with its counts (committed: its rows committed in this run), else
    // failed, keeping what its last commit wrote. A failure is logged.
    void end(bool complete, qint64 committed);

private:
    TLedgerRow rowNow(qint64 rowsThisRun) const;
    std::optional<qint64> keyOf(const IReadDataRecord& record);

    TRunLedger& m_ledger;
    std::function<int()> m_errorCount;
    std::function<qint64()> m_runErrors;
    TLedgerRow m_row;           // as it stands before this run's rows
    int m_errorsAtStart = 0;    // the count when the chunk began
    QString m_keyField;         // empty: not read in key order
    int m_keyIndex = -1;        // of the key in the records read
    bool m_keyLost = false;     // a commit stood where no key tells the rows apart
    bool m_inRecord = false;
    std::optional<qint64> m_currentKey;
    std::optional<qint64> m_doneKey;
};
