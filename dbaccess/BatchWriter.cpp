#include "dbaccess/BatchWriter.h"

#include "dbaccess/BatchSender.h"
#include "dbaccess/ConvertFieldError.h"
#include "dbaccess/CopyTransaction.h"
#include "dbaccess/PacketSize.h"
#include "dbaccess/DBConnection.h"
#include "dbaccess/RowBinder.h"
#include "foundation/DbKind.h"
#include "foundation/ErrorType.h"
#include "foundation/ScopeExit.h"
#include "foundation/StringResource.h"
#include "foundation/TypedStream.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbDialect.h"
#include "platform/db/DbLinkLost.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbWarnings.h"
#include "records/DatasetFieldDef.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "records/ReadDataRecord_Hash.h"

#include <QBuffer>

#include <algorithm>

namespace {
constexpr int kRowStoredChanged = 5012;
constexpr int kRowKeptChanged = 5020;
constexpr int kRowBeyondPacket = 5013;
// The server's code for a packet beyond max_allowed_packet ("Got a packet bigger than ...").
constexpr int kPacketTooLargeCode = 1153;
// The execute packet around a row's values: command, statement id, flags, NULL bitmap.
constexpr int64_t kRowPacketOverhead = 1024;
// The memory one batch may hold (values and stored records), so that rows of
// large objects go a few at a time.
constexpr int64_t kBatchMemoryBytes = 16 * 1024 * 1024;
// Room in a packet for the statement and the protocol around the values.
constexpr int64_t kPacketReserve = 64 * 1024;
// A row whose values take more than this is written on its own: its round
// trip is small beside its bytes, and a batch would only copy them again.
constexpr int64_t kLargeRowBytes = 256 * 1024;
// Placeholders one prepared MySQL statement can hold.
constexpr int kMaxPlaceholders = 65535;
// Rows of an array batch sent ahead at a time while the batch fills.
constexpr int kRowsAhead = 100;
// Batches in a row whose parts kept the full batch waiting longer than its binding took.
constexpr int kLateParts = 3;
// Batches in a row that do not go as a bulk load before the table stops trying.
constexpr int kLoadMisses = 3;

} // namespace

TBatchWriter::TBatchWriter(TDBConnection& connection, TRowBinder& binder, TCopyTransaction& transaction)
    : m_connection(connection), m_binder(binder), m_transaction(transaction),
      m_lengthCodes(connection.context().data())
{
    m_transaction.setOnLinkLost([this] { dropStatements(); });
}

TBatchWriter::~TBatchWriter() = default;

int TBatchWriter::destKind() const { return m_connection.getDBType(); }

void TBatchWriter::recordError(TErrInfoList& errors, const QString& message, const QString& statement, int code,
                          int kind, const IReadDataRecord* record, TErrorType type) const
{
    errors.tracker().addError(message, statement, code, kind, record, type);
}

void TBatchWriter::clear(const QString& table)
{
    if (m_sender)
        m_sender->wait();
    m_sentRows = 0;
    m_sentResult = TExecuted::Written;
    m_sendAhead = true;
    m_lateParts = 0;
    m_partsSent = 0;
    m_table = table;
    m_rowsOnQuery = 0;
    m_batch.clear();
    m_batchPacketBytes = 0;
    m_batchMemoryBytes = 0;
    m_batchQuery.reset();
    m_rowsPerBatch = 1;
    m_loadRows = false;
    m_loadMisses = 0;
    m_lateFailures = 0;
    m_unwrittenRows = 0;
    m_retryAfterReconnect = false;
    m_sourceDefs = nullptr;
    m_widen = nullptr;
    if (!m_query)
        m_query = m_connection.createQuery(true);
    m_loaded = TRowBinder::kNoStatement;
}

// MySQL takes many rows in one execute: as a parameter array where the server
// offers array execution, else as one statement of many rows. Other
// destinations get one row per execute.
void TBatchWriter::setUp(const TDatasetFieldDefList* sourceDefs, TWiden widen, bool loadable, bool transactional)
{
    m_widen = std::move(widen);
    m_transactional = transactional;
    m_rowsPerBatch = 1;
    m_loadRows = false;
    m_loadMisses = 0;
    m_sourceDefs = sourceDefs;
    const DbConnection& pack = m_connection.packConnection();
    // Read once per table: the session's limit does not change while it lives.
    const bool multiRow = m_connection.dialect().multiRowExecution;
    m_maxPacketBytes = multiRow ? pack.maxPacketBytes() : 0;
    // Outside transactions (MyISAM) a batch that fails or draws warnings
    // cannot be taken back, and which of its rows the server stored, or
    // stored changed, cannot be told: each row goes alone.
    if (!multiRow || !transactional || !m_sourceDefs || m_binder.columnCount() == 0 || !m_binder.built())
        return;
    m_arrayExecution = pack.arrayExecution();
    m_loadRows = loadable && pack.loadsRows();
    m_sendAhead = pack.sendsAhead();
    m_rowsPerBatch = m_arrayExecution ? kRowsPerTransaction
                                      : std::min(kRowsPerTransaction, kMaxPlaceholders / m_binder.columnCount());
    const int64_t packet = m_maxPacketBytes;
    m_batchPacketLimit = packet > 2 * kPacketReserve ? packet - kPacketReserve
                         : packet > 0                ? packet / 2
                                                     : kBatchMemoryBytes;
}

bool TBatchWriter::batching(const IReadDataRecord& record) const
{
    return m_rowsPerBatch > 1 && m_sourceDefs && m_sourceDefs->defCount() == record.fieldCount();
}

void TBatchWriter::dropStatements()
{
    m_query.reset();
    m_batchQuery.reset();
    m_loaded = TRowBinder::kNoStatement;
    m_rowsOnQuery = 0;
}

// The transaction's rows again; the statement of the next row is loaded afresh.
bool TBatchWriter::replay(TErrInfoList& errors)
{
    m_query.reset();
    m_loaded = TRowBinder::kNoStatement;
    return m_transaction.replay(errors);
}

// ---- one row ----

bool TBatchWriter::beginRow(IReadDataRecord& record, TErrInfoList& errors)
{
    try {
        m_transaction.beginRow();
        if (!m_query)
            m_query = m_connection.createQuery(true);
        ++m_rowsOnQuery;
        return true;
    } catch (const DbLinkLost&) {
        m_retryAfterReconnect = true;
        return false;
    } catch (const std::exception& e) {
        recordError(errors, exceptionMessage(e), QString(), errorCodeOf(e), destKind(), &record);
        return false;
    }
}

bool TBatchWriter::writeRow(int statement, IReadDataRecord& record, TErrInfoList& errors)
{
    if (!m_binder.built()) {
        recordError(errors, QStringLiteral("The table \"%1\" was not prepared for writing").arg(m_table), QString(), -1,
               destKind(), &record);
        return false;
    }
    loadStatement(statement);
    try {
        m_binder.bind(statement, record, m_query->params());
    } catch (const TConvertFieldError& e) {
        errors.tracker().addError(e.message(), m_query->sql(), e.code(), dbkind::FieldConversion, &record,
                                  TErrorType::Parameter);
        return false;
    } catch (const std::exception& e) {
        errors.tracker().addError(exceptionMessage(e), QString(), errorCodeOf(e), destKind(), &record,
                                  TErrorType::Parameter);
        return false;
    }
    // A value the destination would store changed is never sent.
    if (const QString refused = m_binder.refusal(m_query->params()); !refused.isEmpty()) {
        recordError(errors, refused, m_query->sql(), -1, destKind(), &record);
        return false;
    }
    if (refusedForPacket(m_query->params(), packetBytesOf(m_query->params()), record, errors))
        return false;
    return executeRow(record, errors);
}

void TBatchWriter::loadStatement(int statement)
{
    if (m_loaded == statement)
        return;
    m_query->setSQL(m_binder.statement(statement));
    // Every row sets every parameter, so the template is taken over once per query.
    m_query->params() = m_binder.parameters(statement);
    m_loaded = statement;
}

bool TBatchWriter::executeRow(IReadDataRecord& record, TErrInfoList& errors)
{
    try {
        m_query->execute();
        if (!keptUnchanged(record, errors))
            return false;
        m_transaction.written(m_loaded, m_query->params());
        return true;
    } catch (const DbLinkLost&) {
        m_retryAfterReconnect = true;
        return false;
    } catch (const std::exception& e) {
        const int code = errorCodeOf(e);
        if (m_widen && m_lengthCodes.isLengthError(destKind(), code) && m_widen(record)) {
            try {
                m_transaction.restart();
                m_query->execute();
                if (!keptUnchanged(record, errors))
                    return false;
                m_transaction.written(m_loaded, m_query->params());
                return true;
            } catch (const std::exception&) {
                // The first failure is the one worth recording.
            }
        }
        recordError(errors, exceptionMessage(e), m_query->sql(), code, destKind(), &record);
        return false;
    }
}

// The server's reply says whether it stored the row changed (a rounded decimal
// is only a note): such a row is taken back by rolling the transaction back and
// writing its earlier rows again, and recorded with the server's warning text.
bool TBatchWriter::keptUnchanged(IReadDataRecord& record, TErrInfoList& errors)
{
    DbWarnings warnings;
    try {
        warnings = lastExecuteWarnings(*m_query);
    } catch (const std::exception& e) {
        // Asking for the texts failed: the row is taken back all the same.
        warnings = lastExecuteWarnings(*m_query, false);
        warnings.texts << exceptionMessage(e);
    }
    if (!warnings.any())
        return true;
    if (!m_transactional) {
        // A rollback takes nothing back here, and writing the earlier rows
        // again would store them twice: the row stays as stored, recorded so,
        // and not as an insert, which a retry would make a second time.
        recordError(errors, formatStringResource(kRowKeptChanged, {warnings.text()}), m_query->sql(),
                    warnings.firstCode(), destKind(), &record, TErrorType::StoredChanged);
        return false;
    }
    const QString sql = m_query->sql(); // replaying takes the query
    try {
        m_connection.packConnection().rollback();
    } catch (const std::exception&) {
        // A lost link has rolled back by itself; replaying meets it.
    }
    // Over a lost link the row meets its warnings again once the link is back.
    try {
        if (!replay(errors)) {
            m_retryAfterReconnect = true;
            return false;
        }
    } catch (const DbLinkLost&) {
        m_retryAfterReconnect = true;
        return false;
    } catch (const std::exception&) {
        // No new transaction: the row is recorded all the same.
    }
    recordError(errors, formatStringResource(kRowStoredChanged, {warnings.text()}), sql, warnings.firstCode(),
           destKind(), &record);
    return false;
}

// A row beyond the server's max_allowed_packet would make the server drop the
// link, and the rest of the table would be lost with it: the row is refused
// before it is sent and recorded with the server's own reason.
bool TBatchWriter::refusedForPacket(const DbParamList& params, int64_t bound, IReadDataRecord& record,
                                    TErrInfoList& errors)
{
    if (m_maxPacketBytes <= 0 || bound + kRowPacketOverhead <= m_maxPacketBytes)
        return false;
    const int64_t bytes = exactPacketBytesOf(params) + kRowPacketOverhead;
    if (bytes <= m_maxPacketBytes)
        return false;
    recordError(errors, formatStringResource(kRowBeyondPacket, {qint64(bytes), qint64(m_maxPacketBytes)}),
           m_binder.insertStatement(), kPacketTooLargeCode, destKind(), &record);
    return true;
}

// ---- batches ----

bool TBatchWriter::take(IReadDataRecord& record, TErrInfoList& errors)
{
    bool ok = false;
    try {
        ok = bindIntoBatch(record, errors);
        if (int(m_batch.size()) >= m_rowsPerBatch)
            flush(errors);
    } catch (...) {
        if (m_sender)
            m_sender->wait(); // the connection is the caller's again
        endOfWrite(errors);
        throw;
    }
    return endOfWrite(errors) && ok && !m_transaction.connectionLost();
}

// Binds the row as the single-row path does (conversion errors and the NOT
// NULL repair happen here, with the record at hand) and keeps it for its batch.
bool TBatchWriter::bindIntoBatch(IReadDataRecord& record, TErrInfoList& errors)
{
    m_transaction.countRows(1);
    if (!m_query)
        m_query = m_connection.createQuery(true);
    ++m_rowsOnQuery;
    TBatchRow row;
    row.params = m_binder.parameters(TRowBinder::kInsert);
    try {
        m_binder.bind(TRowBinder::kInsert, record, row.params);
    } catch (const TConvertFieldError& e) {
        errors.tracker().addError(e.message(), m_binder.insertStatement(), e.code(), dbkind::FieldConversion,
                                  &record, TErrorType::Parameter);
        return false;
    } catch (const std::exception& e) {
        errors.tracker().addError(exceptionMessage(e), QString(), errorCodeOf(e), destKind(), &record,
                                  TErrorType::Parameter);
        return false;
    }
    // A value the destination would store changed is never sent.
    if (const QString refused = m_binder.refusal(row.params); !refused.isEmpty()) {
        recordError(errors, refused, m_binder.insertStatement(), -1, destKind(), &record);
        return false;
    }
    row.packetBytes = packetBytesOf(row.params);
    if (refusedForPacket(row.params, row.packetBytes, record, errors))
        return false;
    // A large row gains nothing from company: it goes at once, with its own
    // record, after the rows taken before it.
    if (row.packetBytes > kLargeRowBytes) {
        if (!flush(errors))
            return false;
        return writeOneRow(row.params, record, errors);
    }
    // The values only: the stored form is written for the few rows that fail.
    row.record = record.snapshot();
    row.exact = fragileValuesOf(record);
    const int64_t memory = row.packetBytes + row.record.memoryBytes();
    if (!m_batch.empty()
        && (m_batchPacketBytes + row.packetBytes > m_batchPacketLimit
            || m_batchMemoryBytes + memory > kBatchMemoryBytes))
        flush(errors);
    m_batchPacketBytes += row.packetBytes;
    m_batchMemoryBytes += memory;
    // Rows sent ahead are read in place while more are added: the batch never moves.
    if (m_batch.empty())
        m_batch.reserve(size_t(m_rowsPerBatch));
    m_batch.push_back(std::move(row));
    sendAhead();
    return true;
}

bool TBatchWriter::flush(TErrInfoList& errors)
{
    if (m_sender)
        m_sender->wait();
    if (m_batch.empty())
        return !m_transaction.connectionLost();
    m_batchPacketBytes = 0;
    m_batchMemoryBytes = 0;
    if (m_transaction.connectionLost()) {
        m_batch.clear();
        m_sentRows = 0;
        m_partsSent = 0;
        m_sentResult = TExecuted::Written;
        return false;
    }
    if (m_batch.size() == 1) {
        writeRowByRow(errors);
        return !m_transaction.connectionLost();
    }
    // The rows stay in the batch until written: a lost link counts them as not committed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (attempt == 0 && m_sentRows > 0 ? finishSent(errors) : executeBatch(m_batch, errors)) {
        case TBatchResult::Written:
            for (TBatchRow& row : m_batch)
                m_transaction.written(TRowBinder::kInsert, std::move(row.params));
            m_batch.clear();
            return true;
        case TBatchResult::Refused:
            writeRowByRow(errors);
            return !m_transaction.connectionLost();
        case TBatchResult::LinkLost:
            break;
        }
        // The open transaction is written again, then the batch once more.
        if (attempt > 0 || !m_transaction.restore(errors, waitingRows()))
            break;
        m_transaction.countRows(int(m_batch.size()));
    }
    m_batch.clear();
    m_transaction.giveUp(errors, nullptr);
    return false;
}

// One execute for all rows. Refused leaves the open transaction as it was
// before the batch: a failing execute writes none of its rows, and one that
// drew warnings is rolled back with its transaction, whose earlier rows are
// written again.
TBatchWriter::TBatchResult TBatchWriter::executeBatch(std::vector<TBatchRow>& rows, TErrInfoList& errors)
{
    if (m_loadRows)
        if (const std::optional<TBatchResult> loaded = loadBatch(rows, errors))
            return *loaded;
    TExecuted executed = TExecuted::Written;
    try {
        DbConnection& pack = m_connection.packConnection();
        if (!pack.inTransaction())
            pack.startTransaction();
        executed = executeRows(rows, 0, rows.size());
    } catch (const DbLinkLost&) {
        executed = TExecuted::LinkLost;
    } catch (const std::exception&) {
        executed = TExecuted::Failed;
    }
    switch (executed) {
    case TExecuted::Written: return TBatchResult::Written;
    case TExecuted::LinkLost: return TBatchResult::LinkLost;
    case TExecuted::Failed: return TBatchResult::Refused;
    case TExecuted::Warned: break;
    }
    TBatchResult result = TBatchResult::Refused;
    backToTransactionStart(errors, result);
    return result;
}

// Rows [from, to) in one execute inside the open transaction; raises nothing.
TBatchWriter::TExecuted TBatchWriter::executeRows(std::vector<TBatchRow>& rows, size_t from, size_t to)
{
    const int n = int(to - from);
    const DbParamList& one = m_binder.parameters(TRowBinder::kInsert);
    const int columns = one.count();
    try {
        if (!m_batchQuery)
            m_batchQuery = m_connection.createQuery(true);
        if (m_arrayExecution) {
            m_batchQuery->setSQL(m_binder.insertStatement());
            DbParamList& params = m_batchQuery->params();
            if (params.count() != columns)
                params = one;
            params.setArraySize(n);
            for (int c = 0; c < columns; ++c) {
                DbParam& param = params.at(c);
                for (int r = 0; r < n; ++r)
                    param.setValueAt(r, rows[from + size_t(r)].params.at(c).value());
            }
        } else {
            m_batchQuery->setSQL(m_binder.multiRowInsert(n));
            DbParamList& params = m_batchQuery->params();
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < columns; ++c)
                    params.at(r * columns + c) = rows[from + size_t(r)].params.at(c);
        }
        m_batchQuery->execute();
        return m_batchQuery->warningCount() == 0 ? TExecuted::Written : TExecuted::Warned;
    } catch (const DbLinkLost&) {
        return TExecuted::LinkLost;
    } catch (const std::exception&) {
        return TExecuted::Failed;
    }
}

// While an array batch fills, its rows bound so far are written on the
// sender's thread, in the open transaction, as the next ones are bound; the
// batch's last rows go with flush, which waits for them first.
void TBatchWriter::sendAhead()
{
    const size_t n = m_batch.size();
    if (!m_sendAhead || !m_arrayExecution || m_loadRows || n >= size_t(m_rowsPerBatch)
        || n - m_sentRows < size_t(kRowsAhead))
        return;
    // Its outcome is read once the part before has run.
    if ((m_sender && m_sender->busy()) || m_sentResult != TExecuted::Written)
        return;
    try {
        DbConnection& pack = m_connection.packConnection();
        if (!pack.inTransaction())
            pack.startTransaction();
    } catch (const std::exception&) {
        return; // flush meets it again
    }
    if (!m_sender)
        m_sender = std::make_unique<TBatchSender>();
    const size_t from = m_sentRows;
    m_sentRows = n;
    ++m_partsSent;
    m_lastSent = std::chrono::steady_clock::now();
    m_sender->start([this, from, n] {
        const TExecuted executed = executeRows(m_batch, from, n);
        if (executed != TExecuted::Written)
            m_sentResult = executed;
    });
}

// The batch whose first rows were sent ahead: its last rows after them. A
// part that failed or drew warnings leaves the batch Refused, the open
// transaction as it was before it.
TBatchWriter::TBatchResult TBatchWriter::finishSent(TErrInfoList& errors)
{
    // Waiting here longer than the rows bound since the last part took means
    // the parts are slow beside the binding (a slow link): each then costs a
    // round trip more than it saves, and after a few such batches the table
    // stops sending ahead.
    const std::chrono::steady_clock::time_point full = std::chrono::steady_clock::now();
    m_sender->wait();
    if (m_partsSent > 0 && std::chrono::steady_clock::now() - full > full - m_lastSent)
        m_sendAhead = ++m_lateParts < kLateParts;
    else
        m_lateParts = 0;
    m_partsSent = 0;
    TExecuted executed = m_sentResult;
    const size_t sent = m_sentRows;
    m_sentRows = 0;
    m_sentResult = TExecuted::Written;
    if (executed == TExecuted::Written && sent < m_batch.size())
        executed = executeRows(m_batch, sent, m_batch.size());
    switch (executed) {
    case TExecuted::Written: return TBatchResult::Written;
    case TExecuted::LinkLost: return TBatchResult::LinkLost;
    case TExecuted::Failed:
    case TExecuted::Warned: break;
    }
    const int counted = m_transaction.rowsInTransaction();
    TBatchResult result = TBatchResult::Refused;
    if (!backToTransactionStart(errors, result))
        return result;
    // A failed execute is taken back by itself and leaves the rows counted;
    // only a batch that drew warnings loses them, as when it goes in one execute.
    if (executed == TExecuted::Failed)
        m_transaction.setRows(counted);
    return TBatchResult::Refused;
}

// The open transaction rolled back and its rows before the batch written
// again; false (result set) when that did not leave it so.
bool TBatchWriter::backToTransactionStart(TErrInfoList& errors, TBatchResult& result)
{
    try {
        m_connection.packConnection().rollback();
        m_transaction.setRows(0);
        if (replay(errors))
            return true;
        result = TBatchResult::LinkLost;
    } catch (const DbLinkLost&) {
        result = TBatchResult::LinkLost;
    } catch (const std::exception&) {
        result = TBatchResult::Refused;
    }
    return false;
}

// The rows as one bulk text load. Its server reads them with IGNORE's
// leniency (a bad value stored changed, a duplicate left out, each with a
// warning), so a load that draws any warning or stores fewer rows is rolled
// back with its transaction, whose earlier rows are written again, and the
// batch is Refused: its rows go one by one, as after an array that drew
// warnings. A load that failed is rolled back the same way and the execute
// path takes the batch, as one that was not sent.
std::optional<TBatchWriter::TBatchResult> TBatchWriter::loadBatch(std::vector<TBatchRow>& rows, TErrInfoList& errors)
{
    DbConnection& pack = m_connection.packConnection();
    // NOT NULL as the columns are now: a repair may have dropped one.
    DbRowLoad load = m_binder.loadTarget();
    load.rows.reserve(rows.size());
    for (const TBatchRow& row : rows)
        load.rows.push_back(&row.params);
    const int counted = m_transaction.rowsInTransaction();
    DbLoadOutcome outcome;
    bool sent = false;
    bool failed = false;
    try {
        if (!pack.inTransaction())
            pack.startTransaction();
        sent = pack.loadRows(load, outcome);
        if (sent && outcome.warnings == 0 && outcome.rows == int64_t(rows.size())) {
            m_loadMisses = 0;
            return TBatchResult::Written;
        }
    } catch (const DbLinkLost&) {
        return TBatchResult::LinkLost;
    } catch (const std::exception&) {
        failed = true;
    }
    if (++m_loadMisses >= kLoadMisses || !pack.loadsRows())
        m_loadRows = false;
    if (!sent && !failed)
        return std::nullopt;
    TBatchResult result = TBatchResult::Refused;
    if (!backToTransactionStart(errors, result))
        return result;
    if (!failed)
        return TBatchResult::Refused;
    // The batch's rows count in the transaction again, as before the load.
    m_transaction.setRows(counted);
    return std::nullopt;
}

// Each row through the single-row path, with its source record read back
// from its stored form (written from its snapshot now) for the repairs and the error file.
void TBatchWriter::writeRowByRow(TErrInfoList& errors)
{
    std::vector<TBatchRow> rows;
    rows.swap(m_batch);
    m_unwrittenRows = int(rows.size());
    m_rowByRow = true;
    const TScopeExit done([this] {
        m_rowByRow = false;
        m_unwrittenRows = 0;
    });
    for (TBatchRow& row : rows) {
        --m_unwrittenRows;
        if (m_transaction.connectionLost())
            break;
        TExactRecord record(m_sourceDefs);
        record.setExactValues(std::move(row.exact));
        try {
            QByteArray stored = row.record.storedForm();
            QBuffer buffer(&stored);
            buffer.open(QIODevice::ReadOnly);
            TReader reader(&buffer, 65536);
            record.loadFromStream(reader, false);
        } catch (const std::exception&) {
            // Kept NULL: the values bound are still written and recorded.
        }
        if (!writeOneRow(row.params, record, errors) && !m_transaction.connectionLost())
            ++m_lateFailures;
    }
}

// One bound row through the single-row path; a lost link is restored and the row tried once more.
bool TBatchWriter::writeOneRow(const DbParamList& params, IReadDataRecord& record, TErrInfoList& errors)
{
    bool ok = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_retryAfterReconnect = false;
        try {
            DbConnection& pack = m_connection.packConnection();
            if (!pack.inTransaction())
                pack.startTransaction();
            if (!m_query)
                m_query = m_connection.createQuery(true);
            loadStatement(TRowBinder::kInsert);
            m_query->params() = params;
            ok = executeRow(record, errors);
        } catch (const DbLinkLost&) {
            m_retryAfterReconnect = true;
        } catch (const std::exception& e) {
            recordError(errors, exceptionMessage(e), m_binder.insertStatement(), errorCodeOf(e), destKind(),
                        &record);
        }
        if (!m_retryAfterReconnect || attempt > 0 || !m_transaction.restore(errors, waitingRows()))
            break;
    }
    if (m_retryAfterReconnect)
        m_transaction.giveUp(errors, &record);
    return ok;
}

bool TBatchWriter::endOfWrite(TErrInfoList& errors)
{
    // Dropping the query closes its statement on the connection, which a part
    // in flight is using: the query then goes after a later row, once the part is in.
    if (m_rowsOnQuery >= kRowsPerQuery && !(m_sender && m_sender->busy())) {
        m_rowsOnQuery = 0;
        m_query.reset();
        m_loaded = TRowBinder::kNoStatement;
    }
    if (m_transaction.rowsInTransaction() >= kRowsPerTransaction)
        return commitOpen(errors);
    return true;
}

bool TBatchWriter::commitOpen(TErrInfoList& errors)
{
    flush(errors);
    return m_transaction.commitOpen(errors, waitingRows());
}
