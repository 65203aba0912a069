#pragma once
// The open transaction of one table's copy: the rows written in it (kept to
// be written again), the count of rows committed, the commit, and what
// follows a lost link: reconnecting, finding out whether a commit whose
// reply was lost has landed, and writing the transaction's rows again.

#include "platform/db/DbParamList.h"
#include "shell/IImportTable.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class DbConnection;
class IReadDataRecord;
class TDBConnection;
class TErrInfoList;
class TRowBinder;

class TCopyTransaction {
public:
    // Both not owned; the binder gives the statements rows are written again with.
    TCopyTransaction(TDBConnection& connection, const TRowBinder& binder);

    // A new table: nothing open, nothing committed.
    void clear(const QString& table);
    // Called when the link is found lost, before reconnecting: statements
    // prepared on the old session cannot serve the new one.
    void setOnLinkLost(std::function<void()> dropStatements) { m_dropStatements = std::move(dropStatements); }
    // Runs inside each transaction just before its commit (a new table drops it).
    void setCommitHook(TCommitHook hook) { m_commitHook = std::move(hook); }
    // What the table held before the run, for checking a lost commit by counting.
    void setRowsBefore(qint64 rows, bool known);

    int rowsInTransaction() const { return m_rows; }
    void countRows(int n) { m_rows += n; }
    void setRows(int n) { m_rows = n; }
    int writtenRows() const { return int(m_pending.size()); }
    int committedRows() const { return m_committedRows; }
    bool connectionLost() const { return m_connectionLost; }

    // Starts a transaction for the first row of one.
    void beginRow();
    // A row the server took in the open transaction.
    void written(int statement, DbParamList params) { m_pending.push_back({statement, std::move(params)}); }
    // Commits; the transaction's rows count as copied. Raises when it fails:
    // DbLinkLost when the link was gone before, TCommitInDoubt when it went
    // during the commit. position: where the commit stands with the records,
    // for the commit hook.
    void commit(TCommitPosition position = TCommitPosition::AfterRecord);
    // Commits an open transaction; a failure is recorded, never passed over.
    // waiting: rows held back by the caller, for the log.
    bool commitOpen(TErrInfoList& errors, int waiting);
    // The current row begins a new transaction (statements that change a table commit the open one).
    void restart(TCommitPosition position = TCommitPosition::BeforeRecord);
    // Reconnects (five tries over about half a minute, each logged), then
    // writes the rows of the lost transaction again in a new one. False when
    // the link cannot be restored: that is recorded once and the table takes
    // no more rows. commitInDoubt: the link went during a commit, which may
    // have landed. waiting: rows held back by the caller, for the log.
    bool restore(TErrInfoList& errors, int waiting, bool commitInDoubt = false);
    // Writes the transaction's rows again in a new one; false (nothing
    // recorded) when the link goes again; a row that fails for another reason
    // is recorded with its values and dropped. Raises when no transaction starts.
    bool replay(TErrInfoList& errors);
    // Records the lost link once; the table takes no more rows.
    void giveUp(TErrInfoList& errors, const IReadDataRecord* record);
    QString linkLostText() const;

private:
    enum class TCommitOutcome { NotCommitted, Committed, Unknown };
    TCommitOutcome lostCommitOutcome(QString& counted);

    // One written row of the open transaction: its statement and bound values.
    struct TPendingRow {
        int statement = 0;
        DbParamList params;
    };
    TDBConnection& m_connection;
    const TRowBinder& m_binder;
    QString m_table;
    std::vector<TPendingRow> m_pending;
    int m_rows = 0; // rows of the open transaction, written or waiting
    int m_committedRows = 0;
    bool m_connectionLost = false;
    qint64 m_rowsHeldBefore = 0;
    bool m_rowsBeforeKnown = false;
    std::function<void()> m_dropStatements;
    TCommitHook m_commitHook;
};
