#include "dbaccess/DBImportTable.h"

#include "dbaccess/DBConnection.h"
#include "dbaccess/TableEngine.h"
#include "foundation/Errors.h"
#include "foundation/LogUtils.h"
#include "foundation/StringResource.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbDialect.h"
#include "records/ErrInfoList.h"
#include "shell/CacheCurrentShowProcess.h"
#include "shell/CopyContext.h"

namespace {
// The error list of a call; a copy never writes without one.
TErrInfoList& errorList(TErrInfoList* errors)
{
    if (!errors)
        raiseMessage(QStringLiteral("A table is written without an error list"));
    return *errors;
}
} // namespace

TDBImportTable::TDBImportTable(TDBConnection* connection)
    : m_connection(connection), m_setup(*connection), m_transaction(*connection, m_binder),
      m_writer(*connection, m_binder, m_transaction)
{
}

TDBImportTable::~TDBImportTable() = default;

bool TDBImportTable::prepare(const QString& destTable, const TImportTableSource& source,
                             const TImportTableOptions& options, bool& tableCreated, TErrInfoList* errors)
{
    TErrInfoList& list = errorList(errors);
    tableCreated = false;
    m_tableName = destTable;
    m_fieldMap = source.fieldMap;
    m_indexList = source.indexes;
    m_deferIndexes = options.deferIndexes;
    // Nothing of an earlier table may serve this one, even when this prepare fails.
    m_transaction.clear(destTable);
    m_writer.clear(destTable);
    m_binder.clear();
    if (!m_setup.makeReady(destTable, source, options, list))
        return false;
    tableCreated = m_setup.tableCreated();
    m_transaction.setRowsBefore(m_setup.rowsHeldBefore(), m_setup.rowsBeforeKnown());
    m_binder.build(m_connection->generator(), destTable, m_setup.columns(), m_indexList);
    const TCopyOptions& run = m_connection->context().options();
    const bool extendField = run.extendField;
    TRowBinder::TNullRepair repair;
    if (run.autoChangeNotNull)
        repair = [this](TDestColumn& column) { return makeNullable(column); };
    m_binder.setOptions(run.blankIsNull, !extendField, std::move(repair));
    TBatchWriter::TWiden widenColumns;
    if (extendField)
        widenColumns = [this](IReadDataRecord& record) { return widen(record); };
    // A bulk load that draws warnings is taken back by a rollback: only into a
    // table whose engine says it can.
    // A table outside transactions keeps what a failing statement stored: the writer sends its rows one at a time.
    const QString engine =
        m_connection->dialect().multiRowExecution ? tableEngine(*m_connection, m_setup.fullName()) : QString();
    const bool transactional = isTransactionalEngine(engine);
    const bool loadable = m_connection->packConnection().loadsRows() && !engine.isEmpty() && transactional;
    m_writer.setUp(source.sourceFieldDefs, std::move(widenColumns), loadable, transactional);
    return true;
}

bool TDBImportTable::writeRecord(TWriteMode mode, IReadDataRecord& record, TErrInfoList* errors)
{
    TErrInfoList& list = errorList(errors);
    // After a link that could not be restored the failure is recorded once,
    // not once per remaining row.
    if (m_transaction.connectionLost())
        return false;
    // The NOT NULL repair writes the batch before it changes the table.
    struct TForgetErrors {
        TErrInfoList*& errors;
        ~TForgetErrors() { errors = nullptr; }
    } forget{m_writeErrors};
    m_writeErrors = &list;
    if (mode == TWriteMode::Insert && m_writer.batching(record))
        return m_writer.take(record, list);
    // A row written alone comes after the rows taken before it.
    if (!m_writer.flush(list))
        return false;
    bool ok = false;
    try {
        ok = writeAlone(mode, record, list);
    } catch (...) {
        m_writer.endOfWrite(list);
        throw;
    }
    return m_writer.endOfWrite(list) && ok;
}

// A lost link is restored (the open transaction written again) and the row
// tried once more; the restore gives up after its own tries.
bool TDBImportTable::writeAlone(TWriteMode mode, IReadDataRecord& record, TErrInfoList& errors)
{
    bool ok = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_writer.clearLostLink();
        ok = false;
        if (m_writer.beginRow(record, errors)) {
            switch (mode) {
            case TWriteMode::Insert: ok = m_writer.writeRow(TRowBinder::kInsert, record, errors); break;
            case TWriteMode::UpdateByKey:
                if (m_binder.updateStatement().isEmpty())
                    raiseNoPrimaryKey();
                ok = m_writer.writeRow(TRowBinder::kUpdate, record, errors);
                break;
            case TWriteMode::CheckKey:
                if (m_binder.updateStatement().isEmpty())
                    raiseNoPrimaryKey();
                ok = true;
                break;
            }
        }
        if (!m_writer.metLostLink() || !m_transaction.restore(errors, m_writer.waitingRows()))
            break;
    }
    // Lost again right after it was restored: give up on the table.
    if (m_writer.metLostLink())
        m_transaction.giveUp(errors, &record);
    return ok;
}

void TDBImportTable::raiseNoPrimaryKey() const
{
    raiseMessage(QStringLiteral("primary key not set! Table name=") + m_tableName);
}

bool TDBImportTable::makeNullable(TDestColumn& column)
{
    try {
        // The rows taken before this one are written before the table changes.
        if (!m_writer.flush(*m_writeErrors))
            return false;
        if (m_connection->packConnection().inTransaction())
            m_transaction.commit(TCommitPosition::BeforeRecord);
        m_transaction.setRows(0);
        const bool changed = m_setup.alterToNullable(column);
        // After the alter statement: it ends an open transaction by itself.
        m_transaction.restart();
        if (!changed)
            return false;
        if (m_connection->dialect().reportsWidening) {
            const QString message = formatStringResource(5001, {m_tableName, column.destName});
            m_connection->context().progress().addLine(message);
            appLog().logWarning(message);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TDBImportTable::widen(IReadDataRecord& record)
{
    // The alter statement commits the open transaction by itself: commit it
    // first, so that the commit hook sees it. Rows of a batch written one by
    // one stand where no record boundary holds.
    if (m_connection->packConnection().inTransaction())
        m_transaction.commit(m_writer.writingBatchRows() ? TCommitPosition::Unsettled : TCommitPosition::BeforeRecord);
    if (!m_setup.widenFor(record))
        return false;
    m_binder.refreshFitCheck();
    return true;
}

void TDBImportTable::finish(TErrInfoList* errors)
{
    TErrInfoList& list = errorList(errors);
    m_writer.commitOpen(list);
    if (m_transaction.connectionLost() || m_deferIndexes)
        return;
    m_setup.createIndexes(list);
}

void TDBImportTable::createDeferredIndexes(TErrInfoList* errors)
{
    if (m_deferIndexes && !m_transaction.connectionLost())
        m_setup.createIndexes(errorList(errors));
}
