/*
 * Copies one source table at a time into the destination through a table writer that the
 * destination connection makes. The caller runs prepareTable for each table, then hands the reader
 * the two callbacks: the begin-table callback maps key columns and prepares the destination table,
 * and the record callback writes each row. finishTable then flushes the writer and settles the
 * counts. The per-table counters, the writer and the shared run progress tie these steps together.
 * A worker can install its own connection and progress display; its refused rows are then left out
 * of the job's error count.
 */
#include "migration/DoExport_CopyConvert.h"

#include "foundation/ErrorType.h"
#include "foundation/Exception.h"
#include "foundation/TextFormat.h"
#include "foundation/TextUtils.h"
#include "migration/CopyConvert.h"
#include "migration/ExecProcess.h"
#include "platform/db/DbLinkLost.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "records/IndexMetadata.h"
#include "shell/CacheCurrentShowProcess.h"
#include "shell/GlobalOptions.h"
#include "shell/RunProgress.h"
#include "shell/StopFlag.h"

namespace {
// Kind given to the error tracker when no destination connection reports one, and for key-mapping
// failures, which belong to no database.
constexpr int kUnknownKind = -1;
} // namespace

TDoExport_CopyConvert::TDoExport_CopyConvert(TCopyMapping* mapping) : m_mapping(mapping) {}

TDoExport_CopyConvert::~TDoExport_CopyConvert() = default;

// When set, these replace the mapping's destination connection and the process's progress display.
// Passing null for both brings the defaults back.
void TDoExport_CopyConvert::useWorker(IDBConnection* dest, TCacheCurrentShowProcess* progress)
{
    m_workerDest = dest;
    m_workerProgress = progress;
}

// Both flags reach the table options in onBeginTable, unless per-table options replace them there.
void TDoExport_CopyConvert::setTablePart(bool keepTable, bool deferIndexes)
{
    m_keepTable = keepTable;
    m_deferIndexes = deferIndexes;
}

IDBConnection* TDoExport_CopyConvert::destConnection() const
{
    return m_workerDest ? m_workerDest : m_mapping->destConnection();
}

TCacheCurrentShowProcess& TDoExport_CopyConvert::progress() const
{
    return m_workerProgress ? *m_workerProgress : currentShowProcess();
}

// Must run before each table is read, because it resets every counter and makes a new writer. The
// field-match lines are reversed so that, as mapIndexColumns reads them, each name is a
// destination field and each value is its source field.
void TDoExport_CopyConvert::prepareTable(const QString& source, const QString& destination,
                                         const TStringList* fieldMatch)
{
    m_sourceName = source;
    m_destName = destination;
    // A read that fails before the table-start callback must not report the previous table's counts.
    tableCreated = false;
    m_tableEmptied = false;
    m_tableOptions.reset();
    failedRecords = 0;
    copiedRecords = 0;
    m_rowsSeen = 0;
    m_fedRows = 0;
    m_selectedFields = fieldMatch ? lineNames(*fieldMatch) : TStringList();
    // The old importer goes first: it may still hold the previous table's statement.
    m_importer.reset();
    // Without a destination connection the writer stays null, and onBeginTable then fails the
    // table.
    if (IDBConnection* dest = destConnection())
        m_importer = dest->createImportTable();
    m_fieldMap.clear();
    if (fieldMatch)
        reverseNameValueLines(*fieldMatch, m_fieldMap);
    m_copyDataFormat = execConvertText(QStringLiteral("copy data"));
}

int TDoExport_CopyConvert::destKind() const
{
    const IDBConnection* dest = destConnection();
    return dest ? dest->getDBType() : kUnknownKind;
}

void TDoExport_CopyConvert::showErrorCount(int count) const
{
    progress().setBottomText(execConvertText(QStringLiteral("error count"), {count}));
}

// Each key column takes the first destination name whose source matches, ignoring letter case.
// Example: a key on (ID, NAME) with the only line "CUST_ID=ID" gives ID the name CUST_ID, but NAME
// finds nothing, so the whole key is skipped and its later columns are not examined. With an empty
// map, every key that has columns is skipped.
void mapIndexColumns(TIndexMetadataList* indexes, const TStringList& fieldMap)
{
    if (!indexes)
        return;
    for (int i = 0; i < indexes->count(); ++i) {
        IIndexMetadata* index = indexes->indexAt(i);
        for (int c = 0; c < index->fieldCount(); ++c) {
            IIndexField* column = index->fieldAt(c);
            column->destName.clear();
            for (qsizetype m = 0; m < fieldMap.count(); ++m) {
                if (fieldMap.valueFromIndex(m).compare(column->sourceName, Qt::CaseInsensitive) == 0) {
                    column->destName = fieldMap.name(m);
                    break;
                }
            }
            if (column->destName.isEmpty()) {
                // A key over a column that is not copied cannot be built.
                index->skipped = true;
                break;
            }
        }
    }
}

bool TDoExport_CopyConvert::onBeginTable(int sourceKind, TDatasetFieldDefList& fieldDefs,
                                         TFieldMetadataList& fields, TIndexMetadataList* indexes,
                                         TErrInfoList* errors)
{
    tableCreated = false;
    failedRecords = 0;
    copiedRecords = 0;
    m_rowsSeen = 0;
    m_fedRows = 0;
    // The count the source reading made, when it made one, bounded by the row limit.
    if (const int counted = currentShowProcess().stepUnits; counted > 0 && m_countEstimates) {
        const int limit = getOptionInt(QStringLiteral("ExportTableRecordCount"));
        runProgress().setEstimate(m_progressEntry, limit >= 0 ? qMin(counted, limit) : counted);
    }
    try {
        // A failure here is filed as a key-name error, and the table is not prepared.
        mapIndexColumns(indexes, m_fieldMap);
    } catch (const std::exception& e) {
        if (errors) {
            errors->tracker().addExceptionNoRecord(e, QString(), kUnknownKind, TErrorType::PrimaryKeyNames);
            showErrorCount(errors->tracker().totalErrors());
        }
        return false;
    }
    try {
        if (!m_importer)
            throw Exception(QStringLiteral("The destination connection gives no table writer, table name=")
                            + m_destName);
        const TImportTableSource source{&m_fieldMap, sourceKind, &fields, &fieldDefs, indexes};
        // The job-wide flags apply first, and a table listed in m_tablesToEmpty is cleared as
        // well. When per-table options are set, they replace all of these, keepTable and
        // deferIndexes included.
        TImportTableOptions options;
        options.dropDestTable = m_mapping->job()->dropDestTable;
        options.clearDestTable =
            m_mapping->job()->clearDestTable || m_tablesToEmpty.contains(m_destName, Qt::CaseInsensitive);
        options.keepTable = m_keepTable;
        options.deferIndexes = m_deferIndexes;
        if (m_tableOptions)
            options = *m_tableOptions;
        m_tableEmptied = options.dropDestTable || options.clearDestTable;
        return m_importer->prepare(m_destName, source, options, tableCreated, errors);
    } catch (const DbLinkLost& e) {
        recordTableFailure(e, errors, TErrorType::CreateTable);
        // No later table could be written either.
        requestStopForFailure();
        return false;
    } catch (const std::exception& e) {
        recordTableFailure(e, errors, TErrorType::CreateTable);
        return false;
    }
}

void TDoExport_CopyConvert::recordTableFailure(const std::exception& e, TErrInfoList* errors, TErrorType type) const
{
    if (!errors)
        return;
    errors->tracker().addExceptionNoRecord(e, QString(), destKind(), type);
    showErrorCount(errors->tracker().totalErrors());
}

// Returns true only when this row was written and no earlier batched row failed in the meantime.
// The progress text shows "(12/500)" for the twelfth row of 500 counted rows, or just "12" when
// nothing was counted.
bool TDoExport_CopyConvert::onRecord(IReadDataRecord& record, TErrInfoList* errors)
{
    bool written = false;
    try {
        written = m_importer && m_importer->writeRecord(TWriteMode::Insert, record, errors);
        TCacheCurrentShowProcess& progress = this->progress();
        const int n = ++m_rowsSeen;
        progress.reportUnitsWith(n, [&] {
            const QString count = progress.stepUnits < 1
                ? QString::number(n)
                : u'(' + QString::number(n) + u'/' + QString::number(progress.stepUnits) + u')';
            return formatText(m_copyDataFormat, {m_destName, count});
        });
    } catch (const std::exception& e) {
        if (errors)
            errors->tracker().addErrorFromException(e, QString(), destKind(), &record, TErrorType::Insert);
        written = false;
    }
    // Going on without error files would lose the record of refused rows.
    if (errors && errors->tracker().failed())
        requestStopForFailure();
    // Committed rows come from the writer, so the progress receives only rows that actually
    // reached the destination.
    bool earlierFailed = false;
    if (m_importer) {
        earlierFailed = countLateFailures() > 0;
        copiedRecords = m_importer->committedRows();
        if (copiedRecords != m_fedRows)
            feedProgress();
        if (m_importer->connectionLost()) {
            // Recorded once by the importer; the rest of the run cannot be written.
            requestStopForFailure();
            return false;
        }
    }
    if (written)
        return !earlierFailed; // a row of an earlier call failed, and is counted
    ++failedRecords;
    // A worker's refused rows stay out of the job's errorCount and its display.
    if (m_workerProgress)
        return false; // the run counts its workers' refused rows
    TCopyConvert* job = m_mapping->job();
    ++job->errorCount;
    showErrorCount(job->errorCount);
    return false;
}

// Rows written in batches fail after the call that took them.
int TDoExport_CopyConvert::countLateFailures()
{
    // Each late failure is counted once, because the writer hands it over only on this call. The
    // result tells onRecord whether an earlier row failed.
    const int late = m_importer->takeLateFailures();
    if (late <= 0)
        return 0;
    failedRecords += late;
    if (m_workerProgress)
        return late;
    TCopyConvert* job = m_mapping->job();
    job->errorCount += late;
    showErrorCount(job->errorCount);
    return late;
}

// Only a lost link is caught here; any other exception from finish goes to the caller.
void TDoExport_CopyConvert::finishTable(TErrInfoList* errors)
{
    if (!m_importer)
        return;
    try {
        m_importer->finish(errors);
    } catch (const DbLinkLost& e) {
        // Lost while building the indexes, after the rows committed.
        recordTableFailure(e, errors, TErrorType::CreateIndex);
        requestStopForFailure();
    }
    // The final flush inside finish can refuse rows, so late failures are counted again after it.
    countLateFailures();
    copiedRecords = m_importer->committedRows();
    feedProgress();
    if (m_importer->connectionLost())
        requestStopForFailure();
}

// Adds only the rows committed since the last call, so a second call with no new rows adds
// nothing. Example: 300 committed and 200 fed adds 100.
void TDoExport_CopyConvert::feedProgress()
{
    runProgress().addRows(m_progressEntry, copiedRecords - m_fedRows);
    m_fedRows = copiedRecords;
}

// The callbacks capture this object, so it must outlive the read that calls them.
TBeginTableCallback TDoExport_CopyConvert::beginTableCallback()
{
    return [this](int sourceKind, TDatasetFieldDefList& fieldDefs, TFieldMetadataList& fields,
                  TIndexMetadataList* indexes, TErrInfoList* errors) {
        return onBeginTable(sourceKind, fieldDefs, fields, indexes, errors);
    };
}

TRecordCallback TDoExport_CopyConvert::recordCallback()
{
    return [this](IReadDataRecord& record, TErrInfoList* errors) { return onRecord(record, errors); };
}
