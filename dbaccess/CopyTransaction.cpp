#include "dbaccess/CopyTransaction.h"

#include "dbaccess/CommitInDoubt.h"
#include "dbaccess/CreateTable.h"
#include "dbaccess/DBConnection.h"
#include "dbaccess/HeldRows.h"
#include "dbaccess/RowBinder.h"
#include "dbaccess/TableSetup.h"
#include "foundation/ErrorType.h"
#include "foundation/Exception.h"
#include "foundation/LogUtils.h"
#include "foundation/StringList.h"
#include "foundation/TextFormat.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "shell/CopyContext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <iterator>

namespace {
// Sleeps in short slices so that a window stays responsive and a stop request is heard.
void waitKeepingEventsFlowing(int milliseconds, const TCopyContext& context)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds && !context.stop().requested()) {
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
}

// The bound values of a row written again, for the error file when it fails there.
QString paramValuesText(const DbParamList& params)
{
    QStringList values;
    for (int i = 0; i < params.count(); ++i) {
        const DbParam& param = params.at(i);
        values << param.name() + u'=' + (param.isNull() ? QStringLiteral("NULL") : param.value().toString());
    }
    return values.join(QStringLiteral(", "));
}
} // namespace

TCopyTransaction::TCopyTransaction(TDBConnection& connection, const TRowBinder& binder)
    : m_connection(connection), m_binder(binder)
{
}

void TCopyTransaction::clear(const QString& table)
{
    m_table = table;
    m_pending.clear();
    m_rows = 0;
    m_committedRows = 0;
    m_connectionLost = false;
    m_rowsHeldBefore = 0;
    m_rowsBeforeKnown = false;
    m_commitHook = nullptr;
}

void TCopyTransaction::setRowsBefore(qint64 rows, bool known)
{
    m_rowsHeldBefore = rows;
    m_rowsBeforeKnown = known;
}

void TCopyTransaction::beginRow()
{
    if (m_rows <= 0) {
        m_connection.packConnection().startTransaction();
        m_rows = 0;
    }
    ++m_rows;
}

// The rows of the open transaction count as copied only once it committed.
// A link found lost before the commit is sent leaves no doubt.
void TCopyTransaction::commit(TCommitPosition position)
{
    DbConnection& pack = m_connection.packConnection();
    pack.session(); // raises DbLinkLost when the link is known to be gone
    // In the transaction: what the hook writes lands, or is lost, with the rows.
    TCommitStatement withCommit;
    if (m_commitHook)
        m_commitHook({m_committedRows + qint64(m_pending.size()), position,
                      pack.commitsWithStatement() ? &withCommit : nullptr});
    try {
        if (withCommit.sql.isEmpty())
            pack.commit();
        else
            pack.commitAfter(withCommit.sql, withCommit.params);
    } catch (const DbLinkLost& lost) {
        throw TCommitInDoubt(lost);
    }
    m_committedRows += int(m_pending.size());
    m_pending.clear();
}

bool TCopyTransaction::commitOpen(TErrInfoList& errors, int waiting)
{
    m_rows = 0;
    // The transaction's refused rows reach their file before its rows count as copied.
    errors.tracker().flush();
    DbConnection& pack = m_connection.packConnection();
    if (m_connectionLost || !pack.inTransaction())
        return !m_connectionLost;
    // A lost link costs the transaction: write it again (once it is known
    // that the commit did not land) and commit once more.
    for (int attempt = 0;; ++attempt) {
        QString failure;
        bool linkGone = true;
        try {
            commit();
            return true;
        } catch (const TCommitInDoubt&) {
            if (attempt == 0 && restore(errors, waiting, true))
                continue;
            failure = linkLostText();
        } catch (const DbLinkLost&) {
            if (attempt == 0 && restore(errors, waiting))
                continue;
            failure = linkLostText();
        } catch (const std::exception& e) {
            failure = exceptionMessage(e);
            linkGone = false;
        }
        if (!m_connectionLost)
            errors.tracker().addExceptionNoRecord(Exception(failure), QStringLiteral("commit"),
                                                  m_connection.getDBType(), TErrorType::Insert);
        m_connectionLost = m_connectionLost || linkGone;
        m_pending.clear();
        return false;
    }
}

void TCopyTransaction::restart(TCommitPosition position)
{
    DbConnection& pack = m_connection.packConnection();
    if (pack.inTransaction())
        commit(position);
    pack.startTransaction();
    m_rows = 1;
}

QString TCopyTransaction::linkLostText() const
{
    return QStringLiteral("The connection to the destination was lost and could not be restored while writing "
                          "table \"%1\": %2 rows committed; the rest of the table was not written")
        .arg(m_table)
        .arg(m_committedRows);
}

void TCopyTransaction::giveUp(TErrInfoList& errors, const IReadDataRecord* record)
{
    if (m_connectionLost)
        return;
    m_connectionLost = true;
    errors.tracker().addError(linkLostText(), QString(), -1, m_connection.getDBType(), record, TErrorType::Insert);
}

bool TCopyTransaction::restore(TErrInfoList& errors, int waiting, bool commitInDoubt)
{
    static constexpr int kDelaysMs[] = {1000, 2000, 4000, 8000, 15000};
    constexpr int kTries = int(std::size(kDelaysMs));
    DbConnection& pack = m_connection.packConnection();
    appLog().logWarning(QStringLiteral("The connection to the destination was lost while writing table \"%1\": "
                                       "%2 rows of the open transaction are not committed; reconnecting")
                            .arg(m_table)
                            .arg(writtenRows() + waiting));
    if (m_dropStatements)
        m_dropStatements();
    m_rows = 0;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        waitKeepingEventsFlowing(kDelaysMs[attempt - 1], m_connection.context());
        try {
            pack.open();
            if (commitInDoubt) {
                QString counted;
                const TCommitOutcome outcome = lostCommitOutcome(counted);
                if (outcome == TCommitOutcome::Committed) {
                    appLog().logWarning(QStringLiteral("Reconnected to the destination (try %1 of %2); the lost commit "
                                                       "had reached it (%3): its %4 rows are not written again")
                                            .arg(attempt)
                                            .arg(kTries)
                                            .arg(counted)
                                            .arg(m_pending.size()));
                    m_committedRows += int(m_pending.size());
                    m_pending.clear();
                    pack.startTransaction(); // the commit that follows finds it empty
                    return true;
                }
                if (outcome == TCommitOutcome::Unknown) {
                    // Writing the rows again might store them twice; not writing them might lose them.
                    m_connectionLost = true;
                    errors.tracker().addError(
                        QStringLiteral("The connection to the destination was lost during a commit of table "
                                       "\"%1\" and whether its %2 rows were stored cannot be told (%3); "
                                       "the rest of the table was not written")
                            .arg(m_table)
                            .arg(m_pending.size())
                            .arg(counted),
                        QString(), -1, m_connection.getDBType(), nullptr, TErrorType::Insert);
                    m_pending.clear();
                    return false;
                }
                commitInDoubt = false; // once replayed, a later lost link is a plain one
            }
            appLog().logWarning(QStringLiteral("Reconnected to the destination (try %1 of %2); writing %3 rows again")
                                    .arg(attempt)
                                    .arg(kTries)
                                    .arg(writtenRows() + waiting));
            if (replay(errors))
                return true;
        } catch (const std::exception& e) {
            appLog().logWarning(QStringLiteral("Reconnecting to the destination failed (try %1 of %2): %3")
                                    .arg(attempt)
                                    .arg(kTries)
                                    .arg(exceptionMessage(e)));
        }
    }
    giveUp(errors, nullptr);
    m_pending.clear();
    return false;
}

// A commit whose reply was lost may have reached the destination all the
// same, and writing its rows again would store them twice. The table's row
// count tells: the rows it held before the run and those committed since, with
// or without the lost transaction's. Rows of updates, or a count that is
// neither (another writer), cannot be told apart. Raises when counting fails.
TCopyTransaction::TCommitOutcome TCopyTransaction::lostCommitOutcome(QString& counted)
{
    for (const TPendingRow& row : m_pending)
        if (row.statement != TRowBinder::kInsert)
            return TCommitOutcome::NotCommitted; // an update written twice changes nothing
    if (!m_rowsBeforeKnown) {
        counted = QStringLiteral("the rows the table held before the run are not known");
        return TCommitOutcome::Unknown;
    }
    const qint64 now = countTableRows(m_connection, fullDestinationName(m_table, m_connection.context().naming()));
    const qint64 before = m_rowsHeldBefore + m_committedRows;
    counted = QStringLiteral("the table holds %1 rows, %2 before the transaction").arg(now).arg(before);
    if (now == before)
        return TCommitOutcome::NotCommitted;
    if (now == before + qint64(m_pending.size()))
        return TCommitOutcome::Committed;
    return TCommitOutcome::Unknown;
}

bool TCopyTransaction::replay(TErrInfoList& errors)
{
    DbConnection& pack = m_connection.packConnection();
    pack.startTransaction();
    std::vector<TPendingRow> rows;
    rows.swap(m_pending);
    const std::unique_ptr<DbQuery> query = m_connection.createQuery(true);
    for (size_t i = 0; i < rows.size(); ++i) {
        TPendingRow& row = rows[i];
        query->setSQL(m_binder.statement(row.statement));
        query->params() = row.params;
        try {
            query->execute();
            m_pending.push_back(std::move(row));
        } catch (const DbLinkLost&) {
            // Every row not yet committed waits for the next try.
            for (size_t j = i; j < rows.size(); ++j)
                m_pending.push_back(std::move(rows[j]));
            return false;
        } catch (const std::exception& e) {
            errors.tracker().addError(exceptionMessage(e) + QStringLiteral("\r\nValues: ") + paramValuesText(row.params),
                                      query->sql(), errorCodeOf(e), m_connection.getDBType(), nullptr,
                                      TErrorType::Insert);
        }
    }
    m_rows = int(m_pending.size());
    return true;
}
