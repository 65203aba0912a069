/*
 * Keeps one chunk's ledger row in step with its writer. begin loads the row and resets the key
 * tracking, and started marks it running. recordCallback wraps the writer's per-record callback to
 * follow the key of the record in hand. onCommit writes the row inside the writer's transaction
 * with the last key known to be written, and end marks the row done or failed. Every row written
 * is m_row plus this run's committed rows and the errors recorded since begin, built by rowNow.
 * Once the key is lost, it stays lost until the next begin.
 */
#include "migration/ChunkLedger.h"

#include "foundation/LogUtils.h"
#include "foundation/ScopeExit.h"
#include "records/ReadDataField.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <csignal>

namespace {

// Tests end the process hard inside the n-th commit hook of a run (before that
// commit), whichever worker commits: QUENLOR_TEST_KILL_AT_COMMIT=n. Read once.
void killWhenAsked()
{
    // Static locals: the variable is read on the first call only, and the counter is shared by
    // every worker's ledger in the process; an unset or unreadable variable gives 0, which never
    // kills.
    static const int killAt = qEnvironmentVariableIntValue("QUENLOR_TEST_KILL_AT_COMMIT");
    static std::atomic<int> commits{0};
    // The atomic pre-increment counts each commit once even when workers commit at the same time,
    // so only the n-th call raises.
    if (killAt > 0 && ++commits == killAt)
        std::raise(SIGKILL);
}

// Ledger writes outside the commit hook only warn: the exception is swallowed here and the copy
// goes on without that mark.
void ledgerNotWritten(const std::exception& e)
{
    appLog().logWarning(QStringLiteral("The run ledger cannot be written: %1").arg(QString::fromUtf8(e.what())));
}

} // namespace

TChunkLedger::TChunkLedger(TRunLedger& ledger, std::function<int()> errorCount, std::function<qint64()> runErrors)
    : m_ledger(ledger), m_errorCount(std::move(errorCount)), m_runErrors(std::move(runErrors))
{
}

void TChunkLedger::begin(const TLedgerRow& row, const QString& keyField)
{
    m_row = row;
    m_row.state = ledger::kRunning;
    m_row.keyColumn = keyField;
    m_keyField = keyField;
    // Errors recorded before this chunk belong to others; rowNow adds only the growth since this
    // point.
    m_errorsAtStart = m_errorCount();
    // The key's field index is found afresh from the first record this chunk reads.
    m_keyIndex = -1;
    m_keyLost = false;
    m_inRecord = false;
    // Until a record finishes, a commit keeps the key the row already had: an earlier run's
    // lastKey of 5000 stays 5000 if a commit lands before any record is read.
    m_currentKey = m_row.lastKey;
    m_doneKey = m_row.lastKey;
}

void TChunkLedger::noteTableReset(int reset) { m_row.tableReset = std::max(m_row.tableReset, reset); }

void TChunkLedger::started()
{
    try {
        // rowNow(0): none of this run's rows are committed yet, so the row keeps its earlier
        // counts plus any errors already recorded.
        m_ledger.startChunk(rowNow(0));
    } catch (const std::exception& e) {
        ledgerNotWritten(e);
    }
}

std::optional<qint64> TChunkLedger::keyOf(const IReadDataRecord& record)
{
    // The field is searched by case-insensitive name; with duplicate names the last match wins. A
    // record without the field returns no key and leaves the index at -1, so the search runs again
    // on the next record.
    if (m_keyIndex < 0) {
        for (int i = 0; i < record.fieldCount(); ++i)
            if (record.fieldAt(i)->fieldName().compare(m_keyField, Qt::CaseInsensitive) == 0)
                m_keyIndex = i;
        if (m_keyIndex < 0)
            return std::nullopt;
    }
    const IReadDataField* field = record.fieldAt(m_keyIndex);
    // A missing field object or a null key gives no key, which the callback turns into a lost key.
    if (!field || field->isNull())
        return std::nullopt;
    return field->asInt64();
}

TRecordCallback TChunkLedger::recordCallback(TRecordCallback inner)
{
    // Without a key column nothing is followed: the writer's callback is returned unchanged and
    // commits never set lastKey.
    if (m_keyField.isEmpty())
        return inner;
    return [this, inner = std::move(inner)](IReadDataRecord& record, TErrInfoList* errors) {
        // The key is set before inner runs so that a commit fired from inside it knows which
        // record is in hand.
        m_currentKey = keyOf(record);
        if (!m_currentKey)
            m_keyLost = true;
        m_inRecord = true;
        // m_inRecord drops back even when inner throws, so a later commit is not taken as falling
        // inside a record.
        const TScopeExit left([this] { m_inRecord = false; });
        const bool ok = inner(record, errors);
        // The record counts as done once inner returns, whatever it returned: a refused row has
        // passed as well as a written one.
        m_doneKey = m_currentKey;
        return ok;
    };
}

TLedgerRow TChunkLedger::rowNow(qint64 rowsThisRun) const
{
    TLedgerRow row = m_row;
    row.rowsCommitted += rowsThisRun;
    // errorsRecorded grows by the errors since begin: 3 in the row, 10 at begin and 14 now give 7.
    row.errorsRecorded += m_errorCount() - m_errorsAtStart;
    row.runErrors = m_runErrors();
    // After a lost key, every row written carries no key column and no last key.
    if (m_keyLost) {
        row.keyColumn.clear();
        row.lastKey.reset();
    }
    return row;
}

// In the destination's open transaction: the row commits with the rows, or is lost with them.
void TChunkLedger::onCommit(const TCommitPoint& point)
{
    // AfterRecord inside a record puts the record in hand in the commit, so its key is the last
    // written; outside a record the last finished one is. BeforeRecord leaves the record in hand
    // out. Unsettled means no key tells the rows apart, so tracking stops for the chunk.
    if (!m_keyField.isEmpty() && !m_keyLost) {
        switch (point.position) {
        case TCommitPosition::AfterRecord: m_row.lastKey = m_inRecord ? m_currentKey : m_doneKey; break;
        case TCommitPosition::BeforeRecord: m_row.lastKey = m_doneKey; break;
        case TCommitPosition::Unsettled: m_keyLost = true; break;
        }
    }
    // Not caught, unlike the other ledger writes: a failure raises out of the commit hook to the
    // writer.
    m_ledger.recordCommit(rowNow(point.committedRows), point.withCommit);
    // Runs after the ledger row is written but before the writer's commit happens.
    killWhenAsked();
}

void TChunkLedger::end(bool complete, qint64 committed)
{
    // The state is set on m_row first, so the row endChunk gets from rowNow carries it.
    m_row.state = complete ? ledger::kDone : ledger::kFailed;
    try {
        // Only a complete chunk is known to have every commit landed.
        if (complete)
            m_ledger.endChunk(rowNow(committed));
        else
            m_ledger.failChunk(m_row.entry, m_row.part);
    } catch (const std::exception& e) {
        ledgerNotWritten(e);
    }
}
