/*
 * Drives a copy between the job's source and destination databases as a TExecProcess:
 * connectDatabases opens both sides, beginRun hands a copy context to each connection and builds
 * the export driver and, for Oracle to MySQL, schema rules, copyTable reads each
 * "source=destination" entry through the driver's callbacks, afterTable finishes it, finishTables
 * makes foreign keys and endRun restores key checks. When a run ledger is kept, startLedger wraps
 * those callbacks in TRunResume so entries can be skipped, continued or shared out by chunk. Each
 * entry's outcome lands in failed, incomplete, left or duplicate-risk lists that summaryText
 * reports. createErrorList must come first, since most steps record into m_errors; startLedger
 * reads the plan and worker count that planRun sets, and buildSchemaRules consults the ledger, so
 * a resumed run's finished entries are only known when startLedger ran before beginRun.
 */
#include "migration/ExecProcess_Convert.h"

#include "dbaccess/DBConnection.h"
#include "dbaccess/DBImportTable.h"
#include "dbaccess/QualifiedTableName.h"
#include "foundation/CommonUtils.h"
#include "foundation/DbKind.h"
#include "foundation/ErrorType.h"
#include "foundation/LogUtils.h"
#include "foundation/StringResource.h"
#include "foundation/TextUtils.h"
#include "migration/CopyConvert.h"
#include "migration/DoExport_CopyConvert.h"
#include "migration/EntryErrorNotes.h"
#include "platform/db/DbLinkLost.h"
#include "migration/ParallelCopy.h"
#include "migration/FilePathDBDumpData.h"
#include "migration/RunResume.h"
#include "records/AbsDBDumpData.h"
#include "records/ErrInfoList.h"
#include "records/ErrStates.h"
#include "records/ErrTrack.h"
#include "shell/IImportTable.h"
#include "records/FieldMetadata.h"
#include "shell/CacheCurrentShowProcess.h"
#include "shell/CopyContext.h"
#include "shell/DBOption.h"
#include "shell/GlobalOptions.h"
#include "shell/MainConfigInfo.h"
#include "shell/UIContext.h"
#include "shell/RunParam.h"
#include "shell/RunProgress.h"
#include "shell/StopFlag.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {
constexpr int kNoSQLDefinition = 8000;
constexpr int kErrorSuperseded = TErrStates::kSuperseded;
const QString kCustomPrefix = QStringLiteral("SQL@");
} // namespace

// Holds the job by reference and owns the work folder; structureOnly makes operationCode opStruct
// instead of opMove and keeps rows from being read or the source emptied.
TExecProcess_Convert::TExecProcess_Convert(IUIContext* context, TCopyConvert& job,
                                           std::unique_ptr<TAbsDBDumpData> folder, bool structureOnly)
    : m_context(context)
    , m_job(job)
    , m_mapping(job.copyMapping())
    , m_folder(std::move(folder))
    , m_structureOnly(structureOnly)
{
}

TExecProcess_Convert::~TExecProcess_Convert()
{
    // The driver's importer and the error list refer to the folder and the
    // connections: release them in this order.
    m_driver.reset();
    // m_resume was built on the error list's tracker (startLedger), so it also goes before the
    // list.
    m_resume.reset();
    m_errors.reset();
}

// Replaces any earlier list; the list is bound to the current work folder.
TErrInfoList* TExecProcess_Convert::createErrorList()
{
    m_errors = std::make_unique<TErrInfoList>(m_folder.get());
    return m_errors.get();
}

void TExecProcess_Convert::releaseErrorList() { m_errors.reset(); }

bool TExecProcess_Convert::connectDatabases()
{
    // Stays -1 in the recorded error when connectBoth reports no code.
    int errorCode = -1;
    if (openDatabases(m_connectFailure, m_failedKind, errorCode))
        return true;
    TErrTrack& tracker = m_errors->tracker();
    // Recorded without a row or table, typed Connect, under the kind of database that failed.
    tracker.addErrorNoRecord(m_connectFailure, QString(), errorCode, m_failedKind, TErrorType::Connect);
    TCacheCurrentShowProcess& progress = currentShowProcess();
    progress.setBottomText(execConvertText(QStringLiteral("error count"), {tracker.totalErrors()}));
    progress.showBase(execConvertText(QStringLiteral("connect database fial"), {dbKindName(m_failedKind)}));
    return false;
}

bool TExecProcess_Convert::openDatabases(QString& failureText, int& failedKind, int& errorCode)
{
    return m_mapping->connectBoth(failureText, failedKind, errorCode, true);
}

bool TExecProcess_Convert::beginRun()
{
    // The run's options are resolved once, here; its copies read them from the context.
    const TCopyContext context = m_job.copyContext(m_folder ? m_folder->getFolder() : QString());
    for (IDBConnection* connection : {m_mapping->sourceConnection(), m_mapping->destConnection()})
        if (connection)
            connection->setCopyContext(context);
    // A new driver each run; endRun releases it.
    m_driver = std::make_unique<TDoExport_CopyConvert>(m_mapping);
    // The rules come first so that the lookup handed to the driver sees them; with no rules the
    // lookup is empty.
    buildSchemaRules();
    m_driver->setTypeRules(typeRulesLookup());
    m_currentSource.clear();
    // Counters reported by summaryText start from zero for each run.
    currentShowProcess().basePercent = 0;
    createdTables = 0;
    copiedTables = 0;
    return true;
}

// Only a copy between two databases of the kinds the rules are written for
// creates tables from a source dictionary.
void TExecProcess_Convert::buildSchemaRules()
{
    // Cleared first, so a run that does not qualify keeps no rules or key counts from an earlier
    // run.
    m_schema.reset();
    m_foreignKeys = {};
    auto* source = dynamic_cast<TDBConnection*>(m_mapping->sourceConnection());
    auto* dest = dynamic_cast<TDBConnection*>(m_mapping->destConnection());
    // Example: an Oracle source and a MySQL destination on a move or structure run go on; any
    // other pairing, or a connection that is no TDBConnection, leaves m_schema empty, and then
    // finishTables makes no key and keyChecksOff is false.
    if (!source || !dest || source->getDBType() != dbkind::Oracle || dest->getDBType() != dbkind::MySQL
        || (operationCode() != opMove && operationCode() != opStruct))
        return;
    // Without the dictionary the type tables decide and no key is made; a
    // lost link is then met again, and recorded, by the first table.
    try {
        auto rules = std::make_unique<TSchemaRules>();
        // Tables the resumed run finished are only read for the keys made at the end.
        std::set<int> kept;
        // With no ledger, or one that is not resuming, kept stays empty and every entry is built
        // in full.
        for (int entry = 0; m_resume && m_resume->resuming() && entry < tableCount(); ++entry)
            if (m_resume->entryDone(entry))
                kept.insert(entry);
        rules->build(*source, *dest, *m_mapping, m_job.schemaOptions(), kept);
        m_schema = std::move(rules);
        // Key checks go off only when rules exist and destination tables are dropped or emptied;
        // endRun uses the same test to turn them back on.
        if (keyChecksOff())
            setForeignKeyChecks(dest, false);
    } catch (const std::exception& e) {
        // Rules half-built are dropped: the run goes on with the type tables, with only a warning.
        m_schema.reset();
        appLog().logWarning(schemaRulesText(QStringLiteral("rules failed"), {exceptionMessage(e)}));
    }
}

bool TExecProcess_Convert::keyChecksOff() const
{
    // Shared by buildSchemaRules and endRun so that turning key checks off and back on follow one
    // condition.
    return m_schema && (m_job.dropDestTable || m_job.clearDestTable);
}

TDoExport_CopyConvert::TTypeRulesLookup TExecProcess_Convert::typeRulesLookup() const
{
    const TSchemaRules* rules = m_schema.get();
    if (!rules)
        return {};
    // The lambda keeps a plain pointer to the rules m_schema owns; m_schema changes only in
    // buildSchemaRules, before a new driver gets a new lookup.
    return [rules](const QString& source) { return rules->typeRules(source); };
}

void TExecProcess_Convert::finishTables()
{
    auto* dest = dynamic_cast<TDBConnection*>(m_mapping->destConnection());
    // Nothing to do with no rules, no usable destination, no error list or no keys in the rules.
    if (!m_schema || !dest || !m_errors || m_schema->foreignKeys().empty())
        return;
    // A stopped run left tables without all their rows: their keys wait for the run that finishes them.
    if (stopRequested())
        return;
    TCacheCurrentShowProcess& progress = currentShowProcess();
    progress.showStep(schemaRulesText(QStringLiteral("creating foreign keys")));
    try {
        // On success the counts of created and not created keys come back as a whole.
        m_foreignKeys = createForeignKeys(*dest, m_schema->foreignKeys(), *m_errors);
    } catch (const std::exception& e) {
        // The link was lost: the keys not reached are not made.
        m_errors->tracker().addExceptionNoRecord(e, QString(), dest->getDBType(), TErrorType::ForeignKey);
        // Example: with 10 keys and created at 4, notCreated becomes 6, so the summary line is
        // logged as a warning.
        m_foreignKeys.notCreated = int(m_schema->foreignKeys().size()) - m_foreignKeys.created;
    }
    const QString text = foreignKeySummaryText(m_foreignKeys);
    progress.addLine(text);
    // Any key not made turns the summary into a warning; otherwise it is logged as information.
    if (m_foreignKeys.notCreated > 0)
        appLog().logWarning(text);
    else
        appLog().logInfo(text);
}

void TExecProcess_Convert::planRun()
{
    // A row limit per table, no rows to copy, or steps that follow a table
    // as a whole (emptying the source, a new time-suffixed table): every entry
    // is read whole. A resumed run goes on as its ledger says: its ranges come from there.
    const bool resume = resumeRequested() || sharedStep().kind == TSharedStep::Work
        || sharedStep().kind == TSharedStep::Finish;
    // Entries are split into chunks only for a fresh move that copies rows, keeps the source, adds
    // no time suffix and has no row limit; ExportTableRecordCount=1000, for instance, makes split
    // false.
    const bool split = !resume && operationCode() == opMove && !m_structureOnly && !m_job.clearSourceTable
        && !m_job.timeSuffix && getOptionInt(QStringLiteral("ExportTableRecordCount")) < 0;
    // The chunk size comes from the job; with split false each entry stays one piece.
    m_plan = makeRunPlan(*m_mapping, runChunkRows(m_job), split);
    logSplitTables(m_plan);
    // Read back in startLedger to decide whether superseded errors are chosen by chunk.
    m_workers = runParallel(m_job);
}

void TExecProcess_Convert::endRun()
{
    // The driver goes before key checks are restored; a failed restore is only warned about, since
    // the rows are already in.
    m_driver.reset();
    if (!keyChecksOff())
        return;
    try {
        setForeignKeyChecks(m_mapping->destConnection(), true);
    } catch (const std::exception& e) {
        appLog().logWarning(QStringLiteral("The key checks of the destination session could not be restored: %1")
                                .arg(exceptionMessage(e)));
    }
}

// One entry per table line of the mapping, in order.
int TExecProcess_Convert::tableCount() const { return int(m_mapping->tableLines().count()); }

QString TExecProcess_Convert::tableLine(int index) const
{
    const TStringList& lines = m_mapping->tableLines();
    // An index out of range gives an empty line instead of failing.
    return index >= 0 && index < lines.count() ? lines.at(index) : QString();
}

void TExecProcess_Convert::noteError(TErrorType type)
{
    // While a table is open the error counts against entry m_tablesStarted - 1; otherwise against
    // -1, the run as a whole.
    runProgress().addErrors(m_inTable ? m_tablesStarted - 1 : -1, 1);
    ++m_tableErrors;
    // Example: an Insert error leaves the table incomplete, while a Connect or any other unlisted
    // type marks it failed.
    switch (type) {
    case TErrorType::Insert:
    case TErrorType::Parameter:
    case TErrorType::CreateIndex:
    case TErrorType::DeleteRows:
        break; // the table is there; some of it is missing or left over
    default:
        m_tableFailed = true;
        break;
    }
}

void TExecProcess_Convert::beginTableReport(const QString& name)
{
    // Per-table state is reset here; m_tablesStarted also tells summaryText which entries never
    // began.
    m_currentSource = name;
    m_tableErrors = 0;
    m_tableFailed = false;
    m_inTable = true;
    ++m_tablesStarted;
}

void TExecProcess_Convert::endTableReport()
{
    // A second call for the same table does nothing, so it is listed once.
    if (!m_inTable)
        return;
    m_inTable = false;
    const IImportTable* importer = m_driver ? m_driver->importer() : nullptr;
    // A failure type, a lost connection or failing error files put the table among the failed;
    // errors or a stop without those make it incomplete.
    if (m_tableFailed || (importer && importer->connectionLost()) || m_errors->tracker().failed())
        m_failedTables << m_currentSource;
    else if (m_tableErrors > 0 || stopRequested())
        m_incompleteTables << m_currentSource;
}

bool TExecProcess_Convert::copyTable(int index)
{
    QString source;
    QString destination;
    const QString line = tableLine(index);
    beginTableReport(line);
    // A line without "=" is recorded as an Initialising error grouped under the whole line, and
    // the entry reports it cannot be read.
    if (!splitAtFirst(line, QStringLiteral("="), &source, &destination)) {
        m_errors->tracker().beginTable(line, QString());
        m_errors->tracker().addErrorNoRecord(
            QStringLiteral("The table line \"%1\" names no destination (source=destination expected)").arg(line),
            QString(), -1, -1, TErrorType::Initialising);
        endTableReport();
        return false;
    }
    m_currentSource = source;
    m_clearSourceAfterFinish = false;
    // Entries starting with "SQL@" (case-sensitive) run a custom statement instead of reading a
    // table.
    const bool custom = source.startsWith(kCustomPrefix, Qt::CaseSensitive);
    // "HR.REGIONS=" fills REGIONS: the destination is named after the table, not its owner.
    if (!custom && destination.trimmed().isEmpty())
        destination = splitQualifiedTableName(source).table;
    // Custom entries too, so that their failures are grouped under their name.
    m_errors->tracker().beginTable(source, destination);
    // Another entry of the same source records into the same group: each error is noted as this entry's.
    if (TEntryErrorNotes* notes = m_entryNotes.get(); notes && notes->notes(index))
        m_errors->tracker().setNumberObserver([notes, index](int number) { notes->note(number, index); });
    else
        m_errors->tracker().setNumberObserver({});

    // Explicit field matches win; a table entry without them copies every source field under its
    // own name.
    const TStringList* matches = m_mapping->fieldMatchLines(source);
    std::unique_ptr<TStringList> allFields;
    if (!matches && !custom) {
        allFields = allFieldsMatch(source);
        if (!allFields) {
            // Recorded; handled like a failed read. The previous table's importer
            // goes, or finishing this entry would build that table's indexes again.
            m_driver->prepareTable(source, destination, nullptr);
            return true;
        }
        matches = allFields.get();
    }
    // Runs on every path that reaches a read, including the failed field lookup above, so the
    // driver always holds this entry's table.
    m_driver->prepareTable(source, destination, matches);
    // A fresh start per entry, so an earlier entry's key order is never reused; without a ledger
    // it stays default.
    m_entryStart = std::make_unique<TEntryStart>();
    if (m_resume) {
        *m_entryStart = m_resume->entryStart(index, source, m_driver->selectedFields().lines(), custom);
        if (!m_entryStart->note.isEmpty()) {
            currentShowProcess().addLine(m_entryStart->note);
            // Only the Leave action is a warning; other notes are information.
            if (m_entryStart->action == TEntryStart::Leave)
                appLog().logWarning(m_entryStart->note);
            else
                appLog().logInfo(m_entryStart->note);
        }
        // Any action but Copy ends the entry here, without a read.
        if (m_entryStart->action != TEntryStart::Copy) {
            notCopied(*m_entryStart);
            return false;
        }
        // Table options kept by the ledger replace the driver's for this entry.
        if (m_entryStart->options)
            m_driver->setTableOptions(*m_entryStart->options);
    }
    if (custom)
        copyCustomSQL();
    else
        copySourceTable();
    return true;
}

void TExecProcess_Convert::notCopied(const TEntryStart& start)
{
    m_inTable = false;
    // An entry the resumed run already finished counts as copied and records nothing.
    if (start.action == TEntryStart::Skip) {
        ++copiedTables;
        return;
    }
    // Recorded, so that the run does not end as if every row were there.
    m_leftTables << m_currentSource;
    // The ledger's note becomes the error text, so the error count and summary show the entry was
    // left.
    m_errors->tracker().addErrorNoRecord(start.note, QString(), -1, -1, TErrorType::Initialising);
}

TBeginTableCallback TExecProcess_Convert::beginCallback()
{
    // Without a ledger the driver's callback is used unchanged.
    if (!m_resume)
        return m_driver->beginTableCallback();
    TDoExport_CopyConvert* driver = m_driver.get();
    // An entry continued after a key position reports its table as kept, whatever the driver did.
    const bool continued = m_entryStart && m_entryStart->order.after;
    // The lambdas hold the raw driver, which m_driver owns until endRun or destruction.
    return m_resume->beginCallback(
        m_driver->beginTableCallback(), [driver] { return driver->importer(); },
        [driver, continued] {
            if (continued)
                return int(TRunResume::kTableKept);
            // Created wins over emptied; neither means the table was kept as it was.
            return driver->tableCreated ? int(TRunResume::kTableCreated)
                : driver->tableEmptied() ? int(TRunResume::kTableEmptied)
                                         : int(TRunResume::kTableKept);
        },
        [driver] { return driver->destName(); });
}

TRecordCallback TExecProcess_Convert::recordCallback()
{
    // With a ledger each row passes through it before reaching the driver's callback.
    return m_resume ? m_resume->recordCallback(m_driver->recordCallback()) : m_driver->recordCallback();
}

// False both with no ledger and with one that turned out unavailable.
bool TExecProcess_Convert::keepsLedgerRows() const { return m_resume && m_resume->available(); }

void TExecProcess_Convert::cancelledBeforeRows()
{
    if (!m_resume)
        return;
    try {
        // A failure here is only warned about: the cancelled run's ledger rows remain.
        m_resume->cancelledBeforeRows();
    } catch (const std::exception& e) {
        appLog().logWarning(QStringLiteral("The cancelled run's rows stay in the run ledger: %1").arg(exceptionMessage(e)));
    }
}

bool TExecProcess_Convert::startLedger()
{
    auto* dest = dynamic_cast<TDBConnection*>(m_mapping->destConnection());
    IDBConnection* source = m_mapping->sourceConnection();
    const TSharedStep::TKind shared = sharedStep().kind;
    // A shared step (work or finish) implies resuming from the ledger.
    const bool resume = resumeRequested() || shared != TSharedStep::None;
    // Without ledger support, on a structure-only run or without both connections, a plain run
    // goes on, but one that must resume fails.
    if (!m_keepsLedger || m_structureOnly || !dest || !source) {
        if (resume)
            m_ledgerFailure = execConvertText(QStringLiteral("resume needs ledger"));
        return !resume;
    }
    // Steps that follow a table as a whole cannot be shared out by chunk.
    if (shared != TSharedStep::None
        && (m_job.timeSuffix || m_job.clearSourceTable || getOptionInt(QStringLiteral("ExportTableRecordCount")) >= 0)) {
        m_ledgerFailure = execConvertText(QStringLiteral("plan options"));
        return false;
    }
    // The ledger records its errors through the tracker of m_errors.
    m_resume = std::make_unique<TRunResume>(*dest, *source, m_errors->tracker());
    const TMainConfigInfo* config = m_context ? m_context->getConfigInfo() : nullptr;
    QStringList lines;
    bool warning = false;
    // The ledger gets the plan, whether to resume, the time suffix, whether destinations are
    // dropped or emptied, and the work folder; it fills lines and one warning flag for them all.
    const bool go = m_resume->start(m_job.ledgerDatabaseName(), config ? config->guid : QString(),
                                    m_plan, resume, m_job.timeSuffix,
                                    m_job.dropDestTable || m_job.clearDestTable,
                                    m_folder ? m_folder->getFolder() : QString(), lines, warning);
    for (const QString& line : lines) {
        currentShowProcess().addLine(line);
        // The single warning flag decides the level of every line.
        if (warning)
            appLog().logWarning(line);
        else
            appLog().logInfo(line);
    }
    if (!go) {
        m_resume.reset();
        // The last line explains the refusal; value() gives an empty string when there is none.
        m_ledgerFailure = lines.value(lines.size() - 1);
        return false;
    }
    // A shared step cannot go on without an available ledger.
    if (!m_resume->available() && shared != TSharedStep::None) {
        m_ledgerFailure = execConvertText(QStringLiteral("resume needs ledger"));
        m_resume.reset();
        return false;
    }
    // A plain run goes on without a ledger; summaryText then adds the "no resume" note.
    if (!m_resume->available()) {
        m_noLedger = m_resume->unavailableReason();
        m_resume.reset();
        return true;
    }
    if (!m_resume->resuming()) {
        // Error notes per entry are kept only for a fresh, unshared run.
        if (shared == TSharedStep::None)
            m_entryNotes = std::make_unique<TEntryErrorNotes>(m_folder ? m_folder->getFolder() : QString(), m_plan.chunks);
        return true;
    }
    if (shared != TSharedStep::None) {
        // A worker keeps its own folder: the plan's chunks come from the ledger as they stand.
        m_resume->resumedPlan(m_plan);
        if (shared == TSharedStep::Finish) {
            // A finish step refuses while any chunk is undone; the message gives their count, the
            // total, the run id and the missing chunks.
            const QStringList missing = m_resume->chunksNotDone(m_plan);
            if (!missing.isEmpty()) {
                m_ledgerFailure = execConvertText(QStringLiteral("plan not done"),
                                                  {int(missing.size()), int(m_plan.chunks.size()),
                                                   m_resume->resumedRun()->runId, missing.join(QStringLiteral("; "))});
                const std::vector<TLedgerRow>& rows = m_resume->resumedRun()->rows;
                const auto failed = std::count_if(rows.begin(), rows.end(),
                                                  [](const TLedgerRow& row) { return row.state == ledger::kFailed; });
                // When the ledger holds failed rows, a hint naming their count and the job's
                // config file is added on a new line.
                if (failed > 0)
                    m_ledgerFailure += u'\n' + sharedPlanText(QStringLiteral("retry failed hint"),
                                                               {int(failed), m_context ? m_context->getConfigFileName()
                                                                                       : QString()});
                m_resume.reset();
                return false;
            }
        }
        return true;
    }
    // The resumed run's folder: its error files go on, numbered after the ones there.
    const QString path = m_resume->resumedFolder();
    // A resumed run whose folder is gone stops before anything is copied.
    if (!QFileInfo(path).isDir()) {
        m_ledgerFailure = QStringLiteral("The work folder \"%1\" of the resumed run is gone: nothing was copied").arg(path);
        m_resume.reset();
        return false;
    }
    auto folder = std::make_unique<TFilePathDBDumpData>(withTrailingBackslash(path));
    TErrTrack& tracker = m_errors->tracker();
    int found = 0;
    try {
        // The tracker now writes into the resumed folder; the value returned decides which earlier
        // errors are superseded.
        found = tracker.continueFolder(folder.get());
    } catch (const std::exception& e) {
        m_ledgerFailure = QStringLiteral("The error files of the resumed run in \"%1\" cannot be read (%2): nothing was copied")
                              .arg(path, exceptionMessage(e));
        m_resume.reset();
        return false;
    }
    const QString claimed = m_folder ? m_folder->getFolder() : QString();
    // From here the resumed folder is the run's work folder, for error notes and for later
    // entries.
    m_folder = std::move(folder);
    if (!claimed.isEmpty() && QFileInfo(claimed).absoluteFilePath() != QFileInfo(path).absoluteFilePath())
        QDir().rmdir(claimed); // still empty: nothing was written into it
    // The plan is taken from the ledger, as for shared steps.
    m_resume->resumedPlan(m_plan);
    m_entryNotes = std::make_unique<TEntryErrorNotes>(path, m_plan.chunks);
    std::vector<std::pair<int, int>> states;
    // Several workers interleave their errors: those of the rows read again
    // are chosen by chunk and key, not by number.
    if (planCopiesInParallel(*this, m_workers) || m_resume->resumedOnWorkers()) {
        try {
            for (const int number : m_resume->supersededChunkErrors(m_folder.get(), m_plan, found))
                states.emplace_back(number, kErrorSuperseded);
        } catch (const std::exception& e) {
            m_ledgerFailure = QStringLiteral("The error files of the resumed run in \"%1\" cannot be read (%2): nothing was copied")
                                  .arg(path, exceptionMessage(e));
            m_resume.reset();
            return false;
        }
        if (!states.empty()) {
            const QString text = execConvertText(QStringLiteral("ledger superseded chunks"), {int(states.size())});
            currentShowProcess().addLine(text);
            appLog().logWarning(text);
        }
    } else {
        for (const auto& [first, last] : m_resume->supersededErrors(found)) {
            // Empty ranges are skipped; a range (41, 50) marks 10 errors superseded and reports
            // 10, 41 and 50.
            if (first > last)
                continue;
            for (int n = first; n <= last; ++n)
                states.emplace_back(n, kErrorSuperseded);
            const QString text = execConvertText(QStringLiteral("ledger superseded"), {last - first + 1, first, last});
            currentShowProcess().addLine(text);
            appLog().logWarning(text);
        }
    }
    if (!states.empty()) {
        try {
            // All states are written at once; a failure stops the run with its message.
            tracker.setErrorStates(states);
        } catch (const std::exception& e) {
            m_ledgerFailure = exceptionMessage(e);
            m_resume.reset();
            return false;
        }
    }
    return true;
}

std::unique_ptr<TStringList> TExecProcess_Convert::allFieldsMatch(const QString& source)
{
    IDBConnection* connection = m_mapping->sourceConnection();
    std::unique_ptr<TFieldMetadataList> fields;
    try {
        // A failed field read is recorded as ReadMetadata against the source and null is returned.
        fields = connection->getFieldList(source);
    } catch (const std::exception& e) {
        m_errors->tracker().addExceptionNoRecord(e, QString(), connection->getDBType(), TErrorType::ReadMetadata);
        return nullptr;
    }
    auto lines = std::make_unique<TStringList>();
    // A null list gives an empty match list; each field maps to itself, as "ID=ID".
    for (int i = 0; fields && i < fields->getCount(); ++i) {
        const QString name = fields->getItem(i)->getName();
        lines->add(name + u'=' + name);
    }
    appLog().logHint(execConvertText(QStringLiteral("all fields"), {source}));
    return lines;
}

void TExecProcess_Convert::copyCustomSQL()
{
    const QString& source = m_driver->sourceName();
    bool found = false;
    const QString sql = m_mapping->customSQL(source, &found);
    // A missing or blank statement is recorded as a ReadData error under the entry's name, using
    // the kNoSQLDefinition string resource.
    if (!found || isBlankText(sql)) {
        // Nothing is sent: the message text is no statement.
        m_errors->tracker().addErrorNoRecord(formatStringResource(kNoSQLDefinition, {source}), QString(), -1,
                                             m_mapping->sourceConnection()->getDBType(), TErrorType::ReadData);
        return;
    }
    const TDBOption& option = dbOption();
    // With the time-suffix option the suffix text is added to the destination name, as the table
    // was created.
    const QString destination = m_driver->destName() + (option.timeSuffix ? option.suffixText : QString());
    m_mapping->sourceConnection()->readCustomSQL(source, destination, sql, m_driver->fieldMap(), beginCallback(),
                                                 recordCallback(), m_errors.get());
}

void TExecProcess_Convert::copySourceTable()
{
    IDBConnection* connection = m_mapping->sourceConnection();
    const QString& source = m_driver->sourceName();
    // A ledger's key order lets a continued entry resume past the rows already copied.
    const bool read = connection->readTable(source, m_driver->selectedFields(), beginCallback(), recordCallback(),
                                            m_structureOnly, m_errors.get(),
                                            m_entryStart ? m_entryStart->order : TKeyOrder());
    // A structure-only run copied no row: emptying the source would lose them.
    // The rows go only after the destination committed them (afterTable).
    m_clearSourceAfterFinish = read && m_job.clearSourceTable && !m_structureOnly;
    // With a row limit only part of the table was copied: emptying it would
    // lose the rest.
    const int limit = getOptionInt(QStringLiteral("ExportTableRecordCount"));
    // Example: ExportTableRecordCount=500 copies at most that many rows, so the source is kept and
    // a warning names the table and limit.
    if (m_clearSourceAfterFinish && limit >= 0) {
        m_clearSourceAfterFinish = false;
        appLog().logWarning(QStringLiteral("ClearSourceTable is not applied to \"%1\": ExportTableRecordCount=%2 "
                                           "copies only part of the table")
                                .arg(source)
                                .arg(limit));
    }
}

void TExecProcess_Convert::afterTable(int)
{
    TErrTrack& tracker = m_errors->tracker();
    const int errorsBefore = tracker.totalErrors();
    // Errors are counted before and after finishing, so any new error (such as a failed final
    // commit) keeps the source.
    m_driver->finishTable(m_errors.get());
    // A failed final commit would otherwise cost the rows on both sides.
    if (m_clearSourceAfterFinish && tracker.totalErrors() == errorsBefore) {
        IDBConnection* source = m_mapping->sourceConnection();
        try {
            source->deleteAllRows(m_driver->sourceName(), m_errors.get());
        } catch (const DbLinkLost& e) {
            tracker.addExceptionNoRecord(e, QString(), source->getDBType(), TErrorType::DeleteRows);
            requestStopForFailure();
        }
    }
    // Reset so the next entry never inherits the emptying.
    m_clearSourceAfterFinish = false;
    if (m_driver->tableCreated)
        ++createdTables;
    const IImportTable* importer = m_driver->importer();
    // Rows held before the copy without keys to tell them apart put the destination among the
    // duplicate-risk tables.
    if (importer && importer->rowsHeldBefore() > 0 && !importer->heldRowsKeyed())
        m_duplicateRiskTables << fullDestinationName(m_driver->destName(), dbOption());
    endTableReport();
    // Incomplete tables still count as copied; only failed ones do not.
    if (!m_failedTables.contains(m_currentSource))
        ++copiedTables;
    if (m_resume)
        m_resume->entryEnded(!m_failedTables.contains(m_currentSource) && !stopRequested()
                                 && !(importer && importer->connectionLost()),
                             m_driver->copiedRecords);
}

// Applies an outcome gathered outside copyTable and afterTable to the same counters and lists.
void TExecProcess_Convert::noteEntryOutcome(const TEntryOutcome& outcome)
{
    // An unstarted entry does not move m_tablesStarted, so summaryText names it as not started.
    if (!outcome.started)
        return; // named among the tables not started
    ++m_tablesStarted;
    // A resumed run's entry done before, or left for the user (its error recorded).
    if (outcome.skipped) {
        ++copiedTables;
        return;
    }
    if (outcome.left) {
        m_leftTables << outcome.source;
        return;
    }
    if (outcome.created)
        ++createdTables;
    if (outcome.heldBefore > 0 && !outcome.heldKeyed)
        m_duplicateRiskTables << fullDestinationName(outcome.destination, dbOption());
    // A failed entry, or failing error files, excludes the entry from the copied count.
    if (outcome.failed || m_errors->tracker().failed()) {
        m_failedTables << outcome.source;
        return;
    }
    // Errors, a partial copy or a stop list it as incomplete, but it still counts as copied.
    if (outcome.errors > 0 || outcome.incomplete || stopRequested())
        m_incompleteTables << outcome.source;
    ++copiedTables;
}

QString TExecProcess_Convert::tableStartText(int index) const
{
    const QString line = tableLine(index);
    QString source;
    // A line without "=" is shown whole.
    if (!splitAtFirst(line, QStringLiteral("="), &source, nullptr))
        source = line;
    return execConvertText(QStringLiteral("start copy table data"), {source});
}

QString TExecProcess_Convert::tableEndText(int) const
{
    const TDoExport_CopyConvert* driver = m_driver.get();
    // With no driver the rows are 0 and the created flag "False".
    return execConvertText(QStringLiteral("end  copy table data"),
                           {m_currentSource, m_tableErrors, driver ? driver->copiedRecords : 0,
                            QString::fromLatin1(driver && driver->tableCreated ? "True" : "False")});
}

QString TExecProcess_Convert::summaryText() const
{
    const int errors = m_errors ? m_errors->tracker().totalErrors() : 0;
    QStringList notStarted;
    // Entries from m_tablesStarted on never began; with 5 entries and 3 started, entries 3 and 4
    // are named.
    for (int i = m_tablesStarted; i < tableCount(); ++i) {
        QString source;
        notStarted << (splitAtFirst(tableLine(i), QStringLiteral("="), &source, nullptr) ? source : tableLine(i));
    }
    const bool filesFailed = m_errors && m_errors->tracker().failed();
    const bool logFailed = !appLog().fileError().isEmpty();
    const QString noResume = m_noLedger.isEmpty() ? QString()
                                                  : QStringLiteral("; ") + execConvertText(QStringLiteral("no resume"));
    // Success needs no errors, working error and log files, every entry started and no failed,
    // incomplete or duplicate-risk table.
    if (errors == 0 && !filesFailed && !logFailed && notStarted.isEmpty() && m_failedTables.isEmpty()
        && m_incompleteTables.isEmpty() && m_duplicateRiskTables.isEmpty())
        return execConvertText(QStringLiteral("success copy data"), {createdTables, copiedTables}) + noResume;
    QStringList parts{execConvertText(QStringLiteral("failed copy data"), {errors, createdTables, copiedTables})};
    if (!m_failedTables.isEmpty())
        parts << execConvertText(QStringLiteral("failed tables"), {m_failedTables.join(QStringLiteral(", "))});
    if (!m_incompleteTables.isEmpty())
        parts << execConvertText(QStringLiteral("incomplete tables"), {m_incompleteTables.join(QStringLiteral(", "))});
    if (!notStarted.isEmpty())
        parts << execConvertText(QStringLiteral("tables not started"), {notStarted.join(QStringLiteral(", "))});
    if (!m_duplicateRiskTables.isEmpty())
        parts << execConvertText(QStringLiteral("duplicate risk tables"), {m_duplicateRiskTables.join(QStringLiteral(", "))});
    if (filesFailed)
        parts << execConvertText(QStringLiteral("error files failed"), {m_errors->tracker().failureMessage()});
    if (logFailed)
        parts << execConvertText(QStringLiteral("log file failed"), {appLog().logFileName(), appLog().fileError()});
    if (!m_leftTables.isEmpty())
        parts << execConvertText(QStringLiteral("cannot resume exactly"), {m_leftTables.join(QStringLiteral(", "))});
    // Parts are joined by "; ", and the no-ledger note ends either text.
    return parts.join(QStringLiteral("; ")) + noResume;
}

QStringList TExecProcess_Convert::appendedTables() const
{
    // Dropped, emptied or time-suffixed destinations receive rows into new or empty tables, so
    // none are reported.
    if (m_job.dropDestTable || m_job.clearDestTable || m_job.timeSuffix)
        return {};
    QStringList tables;
    for (int i = 0; i < tableCount(); ++i) {
        QString source;
        QString destination;
        if (!splitAtFirst(tableLine(i), QStringLiteral("="), &source, &destination))
            continue;
        const bool custom = source.startsWith(kCustomPrefix, Qt::CaseSensitive);
        // Custom entries still copy rows on a structure-only run, so only table entries are
        // skipped.
        if (m_structureOnly && !custom)
            continue; // its rows are not copied
        // The ledger can say an entry does not add to existing rows.
        if (m_resume && !m_resume->appendsTo(i))
            continue;
        if (!custom && destination.trimmed().isEmpty())
            destination = splitQualifiedTableName(source).table;
        // Each destination appears once, ignoring case: "Orders" and "ORDERS" give one entry.
        if (!destination.trimmed().isEmpty() && !tables.contains(destination, Qt::CaseInsensitive))
            tables << destination;
    }
    return tables;
}

int TExecProcess_Convert::operationCode() const { return m_structureOnly ? opStruct : opMove; }
