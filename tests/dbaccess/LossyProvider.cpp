/*
 * Wraps each session of the real MySQL provider so a test can inject the faults described by one
 * shared TCommitFault. Statements check the fault before running and either throw a lost link,
 * throw a refusal, or pass through. A commit may really commit or roll back on the server and then
 * report the link as lost. The session owns a lost flag that each of its statements writes through
 * a reference, so isAlive turns false after any injected loss. The fault's counters live outside
 * the sessions, so they keep counting across reconnects.
 */
#include "LossyProvider.h"

#include "platform/db/DbError.h"
#include "platform/db/DbLinkLost.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbStatement.h"

namespace {

// The flag is set before the throw, so the session already reads as dead when the importer catches
// the error.
[[noreturn]] void loseLink(bool& lost)
{
    lost = true;
    throw DbLinkLost(QStringLiteral("Lost connection to server during query"), 2013, QStringLiteral("HY000"));
}

// A real statement that fails as the fault says.
class TFaultyStatement : public DbStatement {
public:
    TFaultyStatement(std::unique_ptr<DbStatement> inner, const QString& sql, TCommitFault& fault, bool& lost)
        : m_inner(std::move(inner)), m_sql(sql), m_fault(fault), m_lost(lost),
          m_insert(sql.startsWith(QStringLiteral("insert"), Qt::CaseInsensitive)),
          m_multiRow(sql.contains(QStringLiteral("),(")))
    {
    }
    std::unique_ptr<DbCursor> execute(const DbParamList& params) override
    {
        // Clearing lostOn makes it fire once only, on the first matching execute across every
        // session sharing this fault.
        if (m_fault.lostOn && m_fault.lostOn(m_sql)) {
            m_fault.lostOn = nullptr;
            loseLink(m_lost);
        }
        // Only multi-row inserts count as batches: array parameters with more than one row, or SQL
        // containing "),(". With lostBatch 2, the second such execute loses the link; with 0, it
        // never matches, since the counter is at least 1 after the increment.
        if (m_insert && (params.arraySize() > 1 || m_multiRow) && ++m_fault.batches == m_fault.lostBatch)
            loseLink(m_lost);
        // Every value of every array row is compared as text, and a match throws before the inner
        // execute, so none of that batch reaches the server.
        if (m_insert && !m_fault.refusedValue.isEmpty())
            for (int p = 0; p < params.count(); ++p)
                for (int r = 0; r < params.arraySize(); ++r)
                    if (params.at(p).valueAt(r).toString() == m_fault.refusedValue)
                        throw DbError(QStringLiteral("Refused by the server"), 1366, QStringLiteral("HY000"));
        return m_inner->execute(params);
    }
    int64_t rowsAffected() const override { return m_inner->rowsAffected(); }
    std::vector<int> rowWarningCounts() const override { return m_inner->rowWarningCounts(); }
    int warningCount() const override { return m_inner->warningCount(); }
    QStringList warningTexts() override { return m_inner->warningTexts(); }

private:
    std::unique_ptr<DbStatement> m_inner;
    QString m_sql;
    TCommitFault& m_fault;
    bool& m_lost;
    bool m_insert;
    bool m_multiRow;
};

// A real MariaDB session that fails as the fault says.
class TLossySession : public DbSession {
public:
    TLossySession(std::unique_ptr<DbSession> inner, TCommitFault& fault) : m_inner(std::move(inner)), m_fault(fault) {}
    std::unique_ptr<DbStatement> prepare(const QString& sql, const DbQueryOptions& options) override
    {
        // The statement keeps references to m_fault and m_lost, so it must not outlive this
        // session.
        return std::make_unique<TFaultyStatement>(m_inner->prepare(sql, options), sql, m_fault, m_lost);
    }
    bool backslashEscapes() const override { return m_inner->backslashEscapes(); }
    bool isAlive() const override { return !m_lost && m_inner->isAlive(); }
    bool arrayExecution() const override { return m_inner->arrayExecution(); }
    int64_t maxPacketBytes() const override { return m_inner->maxPacketBytes(); }
    void startTransaction() override { m_inner->startTransaction(); }
    void commit() override
    {
        // Only commit number at is faulty, and at 0 never matches.
        if (++m_fault.commits != m_fault.at) {
            m_inner->commit();
            return;
        }
        if (m_fault.committed)
            m_inner->commit();
        else
            m_inner->rollback();
        // The link is marked lost before meanwhile runs, so the callback acts while the importer's
        // session is already dead.
        m_lost = true;
        if (m_fault.meanwhile)
            m_fault.meanwhile();
        loseLink(m_lost);
    }
    void rollback() override
    {
        // After a loss, the inner rollback is skipped and the call does nothing.
        if (!m_lost)
            m_inner->rollback();
    }
    QStringList tableNames() override { return m_inner->tableNames(); }
    QStringList databaseNames() override { return m_inner->databaseNames(); }
    std::unique_ptr<DbCursor> metadata(const QString& kind, const DbRestrictions& restrictions) override
    {
        return m_inner->metadata(kind, restrictions);
    }

private:
    std::unique_ptr<DbSession> m_inner;
    TCommitFault& m_fault;
    bool m_lost = false;
};

} // namespace

std::unique_ptr<DbSession> TLossyProvider::connect(const DbConnectSettings& settings)
{
    // Each reconnect gets a fresh real session wrapped around the same fault, so its counters
    // continue.
    return std::make_unique<TLossySession>(MySqlProvider::connect(settings), m_fault);
}
