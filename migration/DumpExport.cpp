/*
 * Runs a copy-style pass over the job's source tables, but each table's rows go into numbered data
 * members of a "package/" folder rather than into a destination, and that folder is then packed
 * into the dump file. beginRun refuses a blank or existing package name before anything is read,
 * and it fills the head with program, time, guid and source details. For each table,
 * copySourceTable or copyCustomSQL opens a head entry and a member writer through newTableEntry.
 * The source read then calls onBeginTable once and onRecord for each row. afterTable closes the
 * writer and stores the members, row count and completeness flag in the entry. finishTables writes
 * the head and an inner config and packs everything, unless a member write failed in any table.
 */
#include "migration/DumpExport.h"

#include "foundation/CommonUtils.h"
#include "foundation/ErrorType.h"
#include "foundation/Exception.h"
#include "foundation/LogUtils.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "foundation/TextUtils.h"
#include "migration/CopyConvert.h"
#include "migration/DoExport_CopyConvert.h"
#include "migration/ExecuteConvert.h"
#include "migration/FilePathDBDumpData.h"
#include "records/DatasetFieldDef.h"
#include "records/DumpHead.h"
#include "records/DumpTableData.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "records/IndexMetadata.h"
#include "records/ReadDataField.h"
#include "shell/CacheCurrentShowProcess.h"
#include "shell/DBOption.h"
#include "shell/IDBConnectConfig.h"
#include "shell/MainConfigInfo.h"
#include "shell/RunParam.h"
#include "shell/StopFlag.h"
#include "shell/UIContext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>

namespace {
// Resource id of the message recorded when a custom statement is missing or blank; it is formatted
// with the source name.
constexpr int kNoSQLDefinition = 8000;
// The bounds are process-wide, so setMemberBounds affects every writer made after it, in any
// export.
qint64 g_memberRows = 100000;
qint64 g_memberBytes = 64LL * 1024 * 1024;
} // namespace

TExecProcess_Export::TExecProcess_Export(IUIContext* context, TCopyConvert& job,
                                         std::unique_ptr<TAbsDBDumpData> folder, const QString& packageName)
    : TExecProcess_Convert(context, job, std::move(folder), false), m_packageName(packageName)
{
}

TExecProcess_Export::~TExecProcess_Export() = default;

// Only writers created by later newTableEntry calls see the new bounds; a writer that is already
// open keeps the bounds it was given.
void TExecProcess_Export::setMemberBounds(qint64 rows, qint64 bytes)
{
    g_memberRows = rows;
    g_memberBytes = bytes;
}

int TExecProcess_Export::operationCode() const { return opExport; }

bool TExecProcess_Export::openDatabases(QString& failureText, int& failedKind, int& errorCode)
{
    // An export reads through mapping()->sourceConnection() and writes no destination, which is
    // why the flag here is false where the import passes true.
    return mapping()->connectOne(false, failureText, failedKind, errorCode);
}

void TExecProcess_Export::recordFailure(const QString& message)
{
    // The failure is filed without a record, typed as a dump-file error, and the bottom text shows
    // the new total error count.
    errorList()->tracker().addErrorNoRecord(message, QString(), -1, -1, TErrorType::DumpFile);
    currentShowProcess().setBottomText(
        execConvertText(QStringLiteral("error count"), {errorList()->tracker().totalErrors()}));
}

bool TExecProcess_Export::beginRun()
{
    // If the base run cannot start, none of the export's folder or head is made.
    if (!TExecProcess_Convert::beginRun())
        return false;
    // Refused before anything is read: packing would fail at the very end.
    QString refusal;
    // QFileInfo::exists follows links, so a dangling link reports false; isSymLink catches that
    // case, and the pack never writes through a link.
    if (isBlankText(m_packageName))
        refusal = QStringLiteral("No dump file name given for the export");
    else if (QFileInfo::exists(m_packageName) || QFileInfo(m_packageName).isSymLink())
        refusal = QStringLiteral("The dump file \"%1\" exists already; it is not replaced").arg(m_packageName);
    if (!refusal.isEmpty()) {
        // Empty names file the refusal outside any table, because no table has started yet.
        errorList()->tracker().beginTable(QString(), QString());
        recordFailure(refusal);
        currentShowProcess().addLine(refusal);
        return false;
    }
    if (job().clearSourceTable)
        appLog().logWarning(QStringLiteral("ClearSourceTable is not applied to an export: the rows reach the "
                                           "destination only when the package is imported"));
    // The members and the head all go under this subfolder of the run's work folder, and only this
    // subtree is packed.
    m_packageFolder = std::make_unique<TFilePathDBDumpData>(workFolder()->getFolder() + QStringLiteral("package/"));
    m_head = std::make_unique<TDumpHead>();
    m_head->programVersion = QCoreApplication::applicationVersion();
    // This fallback is used when the application sets no version of its own.
    if (m_head->programVersion.isEmpty())
        m_head->programVersion = QStringLiteral("2.0");
    // The time is in UTC, in ISO form with milliseconds.
    m_head->exportTime = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const TMainConfigInfo* config = context() ? context()->getConfigInfo() : nullptr;
    // Without a context or a config, the guid stays empty; writePackage copies it into the inner
    // config.
    m_head->guid = config ? config->guid : QString();
    if (IDBConnectConfig* source = job().getSourceConfig()) {
        m_head->sourceKind = source->getDBType();
        m_head->sourceSettings = source->getPublicSettingsText();
    }
    // The format is looked up once per run; onRecord fills it in for every row.
    m_copyDataFormat = execConvertText(QStringLiteral("copy data"));
    return true;
}

TDumpTable& TExecProcess_Export::newTableEntry(bool custom)
{
    auto table = std::make_unique<TDumpTable>();
    table->sourceName = driver()->sourceName();
    table->destName = driver()->destName();
    table->custom = custom;
    // The head owns the entry, so m_table stays valid for the rest of the run, even after later
    // entries are added.
    m_table = table.get();
    m_head->tables.push_back(std::move(table));
    // The writer is numbered by the entry's 1-based position in the head; for example, the third
    // table's writer gets 3.
    m_writer = std::make_unique<TDumpMemberWriter>(m_packageFolder.get(), int(m_head->tables.size()), g_memberRows,
                                                   g_memberBytes);
    // The per-table flags are reset so a failure in the previous table does not carry over;
    // m_anyWriteFailed is deliberately kept for the package decision.
    m_readOk = false;
    m_writeFailed = false;
    m_columnsTaken = false;
    return *m_table;
}

bool TExecProcess_Export::onBeginTable(int sourceKind, TDatasetFieldDefList& fieldDefs, TFieldMetadataList& fields,
                                       TIndexMetadataList* indexes)
{
    TDumpTable& table = *m_table;
    table.sourceKind = sourceKind;
    // The entry keeps its own copies, which are independent of the lists the read passes in.
    table.fieldDefs = fieldDefs.clone();
    table.fields = fields.clone();
    table.indexes = indexes ? cloneIndexList(*indexes) : nullptr;
    // A custom table has no selected-field list; copyCustomSQL stores its field map instead, once
    // the read is over.
    if (!table.custom)
        table.selectedFields = driver()->selectedFields().lines();
    table.columns.clear();
    // These columns are provisional: the first row may replace them in onRecord.
    for (int i = 0; i < fieldDefs.defCount(); ++i) {
        DbFieldDef column;
        column.name = fieldDefs.defAt(i).name;
        column.dataType = TFieldType(fieldDefs.defAt(i).dataType);
        column.required = fieldDefs.defAt(i).required;
        table.columns.push_back(column);
    }
    // The table's entry and members are what an export creates.
    driver()->tableCreated = true;
    return true;
}

bool TExecProcess_Export::onRecord(IReadDataRecord& record)
{
    // Once a write has failed, every further row of this table is refused.
    if (m_writeFailed)
        return false;
    try {
        // The columns are taken once, from the first row. If the record offers none, the columns
        // built in onBeginTable stay.
        if (!m_columnsTaken) {
            // The layer's own column definitions, sizes and scales included.
            if (const std::vector<DbFieldDef>* columns = record.sourceFieldDefs())
                m_table->columns = *columns;
            m_columnsTaken = true;
        }
        m_writer->writeRow(record);
    } catch (const std::exception& e) {
        // A package member that cannot be written stops the run.
        m_writeFailed = true;
        m_anyWriteFailed = true;
        recordFailure(exceptionMessage(e));
        requestStopForFailure();
        return false;
    }
    // copiedRecords is set to the writer's running total rather than incremented. The text shows
    // "(250/1000)" for 250 rows of an estimated 1000, and just "250" when no estimate is set.
    const int n = int(m_writer->rows());
    driver()->copiedRecords = n;
    TCacheCurrentShowProcess& progress = currentShowProcess();
    progress.reportUnitsWith(n, [&] {
        const QString count = progress.stepUnits < 1
            ? QString::number(n)
            : u'(' + QString::number(n) + u'/' + QString::number(progress.stepUnits) + u')';
        return formatText(m_copyDataFormat, {driver()->destName(), count});
    });
    return true;
}

void TExecProcess_Export::copySourceTable()
{
    newTableEntry(false);
    IDBConnection* connection = mapping()->sourceConnection();
    // The read's result is one of the three conditions afterTable uses for the entry's complete
    // flag.
    m_readOk = connection->readTable(
        driver()->sourceName(), driver()->selectedFields(),
        [this](int kind, TDatasetFieldDefList& defs, TFieldMetadataList& fields, TIndexMetadataList* indexes,
               TErrInfoList*) { return onBeginTable(kind, defs, fields, indexes); },
        [this](IReadDataRecord& record, TErrInfoList*) { return onRecord(record); }, false, errorList());
}

void TExecProcess_Export::copyCustomSQL()
{
    TDumpTable& table = newTableEntry(true);
    const QString& source = driver()->sourceName();
    bool found = false;
    const QString sql = mapping()->customSQL(source, &found);
    // When the statement is missing or blank, nothing is read and m_readOk stays false, so
    // afterTable marks the entry incomplete.
    if (!found || isBlankText(sql)) {
        errorList()->tracker().addErrorNoRecord(formatStringResource(kNoSQLDefinition, {source}), QString(), -1,
                                                mapping()->sourceConnection()->getDBType(), TErrorType::ReadData);
        return;
    }
    const TDBOption& option = dbOption();
    // When the time-suffix option is on, the run's suffix text is appended to the destination name
    // handed to the read.
    const QString destination = driver()->destName() + (option.timeSuffix ? option.suffixText : QString());
    m_readOk = mapping()->sourceConnection()->readCustomSQL(
        source, destination, sql, driver()->fieldMap(),
        [this](int kind, TDatasetFieldDefList& defs, TFieldMetadataList& fields, TIndexMetadataList* indexes,
               TErrInfoList*) { return onBeginTable(kind, defs, fields, indexes); },
        [this](IReadDataRecord& record, TErrInfoList*) { return onRecord(record); }, errorList());
    // This is stored after the read, because the custom statement's read is what fills the
    // driver's field map.
    table.fieldMap = driver()->fieldMap().lines();
}

void TExecProcess_Export::afterTable(int index)
{
    // The member writer only exists after newTableEntry; the writer is reset below whether or not
    // it was closed.
    if (m_writer && m_table) {
        try {
            // finish may throw. In that case the stop is requested, but members and rows are still
            // stored, so the head describes what was actually written.
            m_writer->finish();
        } catch (const std::exception& e) {
            m_writeFailed = true;
            m_anyWriteFailed = true;
            recordFailure(exceptionMessage(e));
            requestStopForFailure();
        }
        m_table->members = m_writer->members();
        m_table->rows = m_writer->rows();
        // For example, a read that succeeded with no write failure but with no metadata in the
        // entry still leaves the entry incomplete.
        m_table->complete = m_readOk && !m_writeFailed && m_table->hasMetadata();
        driver()->copiedRecords = int(m_table->rows);
    }
    m_writer.reset();
    TExecProcess_Convert::afterTable(index);
}

bool TExecProcess_Export::writePackage()
{
    TCacheCurrentShowProcess& progress = currentShowProcess();
    const QString start = execConvertText(QStringLiteral("start zip"), {m_packageName});
    progress.showBase(start);
    appLog().addBlankLine();
    appLog().logHint(start);
    try {
        {
            // The inner scope closes and destroys the device before the folder is packed.
            std::unique_ptr<QIODevice> file = m_packageFolder->createFile(QStringLiteral("ExportData"),
                                                                          QStringLiteral("head.expinfo"));
            m_head->saveToStream(*file);
            file->close();
        }
        TMainConfigInfo inner;
        const TMainConfigInfo* config = context() ? context()->getConfigInfo() : nullptr;
        // An empty or missing convert name falls back to "CopyConvert", and a missing config gives
        // version 0.
        inner.convertName = config && !config->convertName.isEmpty() ? config->convertName
                                                                     : QStringLiteral("CopyConvert");
        inner.convertVersion = config ? config->convertVersion : 0;
        inner.guid = m_head->guid;
        const QString innerPath =
            m_packageFolder->filePath(QStringLiteral("ExportData/Config"), QStringLiteral("innerConfig.ccg"));
        forceFileFolder(innerPath);
        // A package travels: the job goes without its passwords.
        inner.writeConfigFile(innerPath, &job(), true);
        // Any exception from writing the head, the config or the pack is recorded, and the work
        // folder is left in place.
        m_packageFolder->packFolder(m_packageName);
    } catch (const std::exception& e) {
        recordFailure(exceptionMessage(e));
        return false;
    }
    // The package holds it all now; a second copy of the rows would only fill the disk.
    QDir(m_packageFolder->getFolder()).removeRecursively();
    const QString end = execConvertText(QStringLiteral("end  zip"), {m_packageName});
    progress.showBase(end);
    appLog().logInfo(end);
    return true;
}

void TExecProcess_Export::finishTables()
{
    // A run refused in beginRun never made a head, so there is nothing to pack.
    if (!m_head)
        return;
    // A member that could not be written leaves no package that claims to be whole.
    if (m_anyWriteFailed) {
        recordFailure(QStringLiteral("No dump file was written: a member of it could not be written"));
        return;
    }
    // The result is not needed here, because writePackage records its own failure.
    writePackage();
}

void executeDumpExport(TCopyConvert& job, TAbsDBDumpData*, IUIContext* context, bool quiet)
{
    const TRunTextSection section(QStringLiteral("execExport"));
    // Without a context the name is empty, and beginRun then refuses the run as having no dump
    // file name.
    const QString package = context ? context->getDumpFileName() : QString();
    executeCopyRun(
        [&](std::unique_ptr<TAbsDBDumpData> folder) {
            return std::make_unique<TExecProcess_Export>(context, job, std::move(folder), package);
        },
        quiet);
}
