#include "migration/RunResume.h"

#include "dbaccess/DBConnection.h"
#include "dbaccess/TableSetup.h"
#include "foundation/LogUtils.h"
#include "foundation/ScopeExit.h"
#include "foundation/StringList.h"
#include "foundation/TextUtils.h"
#include "migration/ExecProcess.h"
#include "records/ErrTrack.h"
#include "records/FieldMetadata.h"
#include "records/IndexMetadata.h"
#include "records/ReadDataField.h"
#include "shell/DBOption.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <csignal>

namespace {

bool g_resumeRequested = false;

// Tests end the process hard inside the n-th commit hook of a run (before that
// commit): QUENLOR_TEST_KILL_AT_COMMIT=n. Read once.
void killWhenAsked()
{
    static const int killAt = qEnvironmentVariableIntValue("QUENLOR_TEST_KILL_AT_COMMIT");
    static int commits = 0;
    if (killAt > 0 && ++commits == killAt)
        std::raise(SIGKILL);
}

// Whole numbers only: a key read by > and ORDER BY must be exact in 64 bits.
bool isWholeNumberType(const TFieldMetadata& field)
{
    static const QStringList kTypes{QStringLiteral("number"),   QStringLiteral("numeric"),  QStringLiteral("decimal"),
                                    QStringLiteral("integer"),  QStringLiteral("int"),      QStringLiteral("int2"),
                                    QStringLiteral("int4"),     QStringLiteral("int8"),     QStringLiteral("smallint"),
                                    QStringLiteral("bigint"),   QStringLiteral("tinyint"),  QStringLiteral("mediumint")};
    const QString type = field.getTypeName().trimmed().toLower();
    return kTypes.contains(type) && field.getScale() == 0 && field.getPrecision() <= 18;
}

// The single whole-number key column of a source table among the columns
// read: its primary key, else a unique index over a NOT NULL column; blank
// when it has none.
QString singleNumericKey(IDBConnection& source, const QString& table, const QStringList& fields)
{
    std::unique_ptr<TIndexMetadataList> indexes;
    std::unique_ptr<TFieldMetadataList> columns;
    try {
        indexes = source.getIndexList(table);
        columns = source.getFieldList(table);
    } catch (const std::exception&) {
        return QString();
    }
    if (!indexes || !columns)
        return QString();
    for (const bool primary : {true, false}) {
        for (int i = 0; i < indexes->count(); ++i) {
            const IIndexMetadata* index = indexes->indexAt(i);
            if (index->isPrimary != primary || (!primary && !index->isUnique) || index->fieldCount() != 1)
                continue;
            const QString name = index->fieldAt(0)->sourceName;
            const TFieldMetadata* column = columns->findByName(name);
            if (!column || !isWholeNumberType(*column) || (!primary && !column->getNotNull()))
                continue;
            for (const QString& field : fields)
                if (field.compare(name, Qt::CaseInsensitive) == 0)
                    return field;
        }
    }
    return QString();
}

QString newRunId()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"))
        + QString::number(QRandomGenerator::global()->bounded(0x1000, 0xffff), 16);
}

} // namespace

void setResumeRequested(bool resume) { g_resumeRequested = resume; }

bool resumeRequested() { return g_resumeRequested; }

QString rerunOfCompletedText(const QString& runId, const QStringList& tables)
{
    return execConvertText(QStringLiteral("rerun of completed"), {runId, tables.join(QStringLiteral(", "))});
}

QString completedRerunWarning(TDBConnection& destination, const QString& database, const QString& jobGuid,
                              const QStringList& appendedTables)
{
    if (appendedTables.isEmpty() || jobGuid.isEmpty())
        return QString();
    try {
        TRunLedger ledger(destination, database, jobGuid);
        const std::optional<TLedgerRunRecord> last = ledger.latestRun();
        if (last && last->finished())
            return rerunOfCompletedText(last->runId, appendedTables);
    } catch (const std::exception&) {
        // No ledger to read: nothing is known about earlier runs.
    }
    return QString();
}

QString unfinishedRunQuestion(TDBConnection& destination, const QString& database, const QString& jobGuid)
{
    if (jobGuid.isEmpty())
        return QString();
    try {
        TRunLedger ledger(destination, database, jobGuid);
        const std::optional<TLedgerRunRecord> last = ledger.latestRun();
        if (last && !last->finished())
            return execConvertText(QStringLiteral("resume offer"), {last->runId, last->workFolder});
    } catch (const std::exception&) {
        // No ledger to read: nothing to offer.
    }
    return QString();
}

TRunResume::TRunResume(TDBConnection& destination, IDBConnection& source, TErrTrack& tracker)
    : m_destination(destination), m_source(source), m_tracker(tracker)
{
}

TRunResume::~TRunResume() = default;

qint64 TRunResume::resumedRunErrors() const
{
    qint64 errors = 0;
    if (m_resumed)
        for (const TLedgerRow& row : m_resumed->rows)
            errors = std::max(errors, row.runErrors);
    return errors;
}

bool TRunResume::start(const QString& database, const QString& jobGuid, const TRunPlan& plan, bool resume,
                       bool timeSuffix, bool dropsOrEmpties, const QString& workFolder, QStringList& lines,
                       bool& warning)
{
    warning = false;
    if (resume && timeSuffix) {
        lines << execConvertText(QStringLiteral("resume time suffix"));
        warning = true;
        return false;
    }
    auto ledger = std::make_unique<TRunLedger>(m_destination, database, jobGuid);
    QString why;
    if (jobGuid.trimmed().isEmpty())
        why = QStringLiteral("the job has no GUID");
    else if (!ledger->open(why) && why.isEmpty())
        why = QStringLiteral("unknown failure");
    if (!why.isEmpty()) {
        m_unavailable = why;
        lines << execConvertText(QStringLiteral("no ledger"), {database, why});
        warning = true;
        if (resume)
            lines << execConvertText(QStringLiteral("resume needs ledger"));
        return !resume;
    }
    try {
        std::optional<TLedgerRunRecord> last = ledger->latestRun();
        if (resume) {
            if (!last || last->finished()) {
                lines << execConvertText(QStringLiteral("nothing to resume"));
                warning = true;
                return false;
            }
            int done = 0;
            for (const TLedgerRow& row : last->rows)
                done += row.state == ledger::kDone ? 1 : 0;
            lines << execConvertText(QStringLiteral("ledger resumed"),
                                     {last->runId, last->workFolder, done, int(last->rows.size())});
            ledger->continueRun(last->runId);
            m_resumed = std::move(last);
        } else {
            if (last && last->finished() && !dropsOrEmpties) {
                QStringList tables;
                for (const TPlanChunk& chunk : plan.chunks)
                    if (chunk.part == 0)
                        tables << (chunk.destination.trimmed().isEmpty() ? chunk.source : chunk.destination);
                lines << rerunOfCompletedText(last->runId, tables);
                warning = true;
            }
            ledger->beginRun(newRunId(), workFolder, plan);
        }
    } catch (const std::exception& e) {
        m_unavailable = QString::fromUtf8(e.what());
        lines << execConvertText(QStringLiteral("no ledger"), {database, m_unavailable});
        warning = true;
        if (resume)
            lines << execConvertText(QStringLiteral("resume needs ledger"));
        return !resume;
    }
    m_ledger = std::move(ledger);
    return true;
}

TRunResume::TResumeStep TRunResume::stepOf(const TLedgerRow& row)
{
    if (row.state == ledger::kDone)
        return TResumeStep::Skip;
    if (row.state == ledger::kPending)
        return TResumeStep::Fresh;
    if (!row.keyColumn.isEmpty() && (row.lastKey || row.rowsCommitted == 0))
        return TResumeStep::Continue;
    return row.tableReset == kTableKept ? TResumeStep::Leave : TResumeStep::Again;
}

std::vector<std::pair<int, int>> TRunResume::supersededErrors(int found) const
{
    std::vector<std::pair<int, int>> ranges;
    if (!m_resumed)
        return ranges;
    const int recorded = int(resumedRunErrors());
    // One worker records one entry after another: an entry's errors are the
    // numbers just before the run's count at its last ledger write.
    for (const TLedgerRow& row : m_resumed->rows)
        if (stepOf(row) == TResumeStep::Again && row.errorsRecorded > 0)
            ranges.emplace_back(int(row.runErrors - row.errorsRecorded) + 1, int(row.runErrors));
    if (found > recorded)
        ranges.emplace_back(recorded + 1, found);
    return ranges;
}

TEntryStart TRunResume::entryStart(int entry, const QString& source, const QStringList& fields, bool custom)
{
    TEntryStart start;
    m_inEntry = false;
    if (!m_ledger)
        return start;
    m_row = TLedgerRow();
    m_keyField = custom ? QString() : singleNumericKey(m_source, source, fields);
    const TLedgerRow* earlier = m_resumed ? m_resumed->find(entry, 0) : nullptr;
    switch (earlier ? stepOf(*earlier) : TResumeStep::Fresh) {
    case TResumeStep::Fresh:
        break;
    case TResumeStep::Skip:
        start.action = TEntryStart::Skip;
        start.note = execConvertText(QStringLiteral("ledger skip"), {source});
        return start;
    case TResumeStep::Leave: {
        const QString why = earlier->keyColumn.isEmpty() && !earlier->lastKey && earlier->rowsCommitted > 0
            ? QStringLiteral("not read in the order of a single numeric key, and its table held rows before the run")
            : QStringLiteral("its key position is not known");
        start.action = TEntryStart::Leave;
        start.note = execConvertText(QStringLiteral("ledger left"), {source, why});
        m_left << source;
        return start;
    }
    case TResumeStep::Continue: {
        // Every row up to the key is in the table or recorded: go on after it.
        m_row = *earlier;
        m_keyField = earlier->keyColumn;
        TImportTableOptions options;
        options.indexesAfter = earlier->tableReset == kTableCreated;
        start.options = options;
        start.order = {m_keyField, earlier->lastKey.has_value(), earlier->lastKey.value_or(0)};
        start.note = execConvertText(QStringLiteral("ledger continue"),
                                     {source, m_keyField,
                                      earlier->lastKey ? QString::number(*earlier->lastKey) : QStringLiteral("-"),
                                      earlier->rowsCommitted});
        break;
    }
    case TResumeStep::Again: {
        // The run made the table: emptied, it holds none of the entry's rows.
        m_row.tableReset = earlier->tableReset;
        TImportTableOptions options;
        options.clearDestTable = true;
        options.indexesAfter = earlier->tableReset == kTableCreated;
        start.options = options;
        start.note = execConvertText(QStringLiteral("ledger again"),
                                     {source, custom ? QStringLiteral("a custom statement")
                                                     : QStringLiteral("not read in the order of a single numeric key")});
        break;
    }
    }
    start.order.column = m_keyField;
    m_row.entry = entry;
    m_row.part = 0;
    m_row.state = ledger::kRunning;
    m_row.keyColumn = m_keyField;
    m_inEntry = true;
    m_errorsAtStart = m_tracker.totalErrors();
    m_keyIndex = -1;
    m_keyLost = false;
    m_inRecord = false;
    m_currentKey = m_row.lastKey;
    m_doneKey = m_row.lastKey;
    return start;
}

TBeginTableCallback TRunResume::beginCallback(TBeginTableCallback inner, std::function<IImportTable*()> importer,
                                              std::function<int()> tableReset, std::function<QString()> destination)
{
    if (!m_ledger || !m_inEntry)
        return inner;
    return [this, inner = std::move(inner), importer = std::move(importer), tableReset = std::move(tableReset),
            destination = std::move(destination)](int sourceKind, TDatasetFieldDefList& defs, TFieldMetadataList& fields,
                                                  TIndexMetadataList* indexes, TErrInfoList* errors) {
        if (!inner(sourceKind, defs, fields, indexes, errors))
            return false;
        m_row.tableReset = std::max(m_row.tableReset, tableReset());
        const QString full = fullDestinationName(destination(), m_destination.context().naming());
        const QString engine = tableEngine(m_destination, full);
        if (!isTransactionalEngine(engine)) {
            // Its rows commit as they are written, whatever the ledger says.
            appLog().logWarning(execConvertText(QStringLiteral("ledger not transactional"), {full, engine}));
            m_keyLost = true;
        }
        try {
            m_ledger->startChunk(rowNow(0));
        } catch (const std::exception& e) {
            appLog().logWarning(QStringLiteral("The run ledger cannot be written: %1").arg(QString::fromUtf8(e.what())));
        }
        if (IImportTable* writer = importer())
            writer->setCommitHook([this](const TCommitPoint& point) { onCommit(point); });
        return true;
    };
}

std::optional<qint64> TRunResume::keyOf(const IReadDataRecord& record)
{
    if (m_keyIndex < 0) {
        for (int i = 0; i < record.fieldCount(); ++i)
            if (record.fieldAt(i)->fieldName().compare(m_keyField, Qt::CaseInsensitive) == 0)
                m_keyIndex = i;
        if (m_keyIndex < 0)
            return std::nullopt;
    }
    const IReadDataField* field = record.fieldAt(m_keyIndex);
    if (!field || field->isNull())
        return std::nullopt;
    return field->asInt64();
}

TRecordCallback TRunResume::recordCallback(TRecordCallback inner)
{
    if (!m_ledger || !m_inEntry || m_keyField.isEmpty())
        return inner;
    return [this, inner = std::move(inner)](IReadDataRecord& record, TErrInfoList* errors) {
        m_currentKey = keyOf(record);
        if (!m_currentKey)
            m_keyLost = true;
        m_inRecord = true;
        const TScopeExit left([this] { m_inRecord = false; });
        const bool ok = inner(record, errors);
        m_doneKey = m_currentKey;
        return ok;
    };
}

TLedgerRow TRunResume::rowNow(qint64 rowsThisRun) const
{
    TLedgerRow row = m_row;
    row.rowsCommitted += rowsThisRun;
    const int total = m_tracker.totalErrors();
    row.errorsRecorded += total - m_errorsAtStart;
    row.runErrors = total;
    if (m_keyLost) {
        row.keyColumn.clear();
        row.lastKey.reset();
    }
    return row;
}

// In the destination's open transaction: the row commits with the rows, or is lost with them.
void TRunResume::onCommit(const TCommitPoint& point)
{
    if (!m_keyField.isEmpty() && !m_keyLost) {
        switch (point.position) {
        case TCommitPosition::AfterRecord: m_row.lastKey = m_inRecord ? m_currentKey : m_doneKey; break;
        case TCommitPosition::BeforeRecord: m_row.lastKey = m_doneKey; break;
        case TCommitPosition::Unsettled: m_keyLost = true; break;
        }
    }
    m_ledger->recordCommit(rowNow(point.committedRows));
    killWhenAsked();
}

void TRunResume::entryEnded(bool complete, qint64 committed)
{
    if (!m_ledger || !m_inEntry)
        return;
    m_inEntry = false;
    m_row.state = complete ? ledger::kDone : ledger::kFailed;
    try {
        // Only a complete entry is known to have every commit landed.
        if (complete)
            m_ledger->endChunk(rowNow(committed));
        else
            m_ledger->failChunk(m_row.entry, m_row.part);
    } catch (const std::exception& e) {
        appLog().logWarning(QStringLiteral("The run ledger cannot be written: %1").arg(QString::fromUtf8(e.what())));
    }
}

void TRunResume::cancelledBeforeRows()
{
    if (m_ledger && !resuming())
        m_ledger->forgetRun();
}
