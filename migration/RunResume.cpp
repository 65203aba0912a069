/*
 * Decides, from the run ledger kept in the destination, how a run starts and how each entry or
 * chunk goes on: as a new run, as a resume of an unfinished one, or as a worker of a shared plan.
 * start opens the ledger and picks one of these. resumedPlan rebuilds the plan's chunks from the
 * ledger's ranges, and stepOf and entryStep map each ledger row's state, key and table reset to
 * Skip, Fresh, Continue, Leave or Again. chunkStarts, claimedStart and entryStart turn those steps
 * into start actions, key order and table options, and the callbacks feed each table setup and
 * commit into the chunk ledger. The superseded functions find the error records that rows read
 * again will replace. The resume request and the shared step are process-wide values that must be
 * set before start.
 */
#include "migration/RunResume.h"

#include "dbaccess/DBConnection.h"
#include "dbaccess/TableSetup.h"
#include "foundation/CommonUtils.h"
#include "foundation/ErrorType.h"
#include "foundation/LogUtils.h"
#include "foundation/StringList.h"
#include "foundation/TextUtils.h"
#include "migration/EntryErrorNotes.h"
#include "migration/ExecProcess.h"
#include "migration/FilePathDBDumpData.h"
#include "records/AbsDBDumpData.h"
#include "records/ErrInfoList.h"
#include "records/ErrStates.h"
#include "records/ErrTrack.h"
#include "records/FieldMetadata.h"
#include "records/IndexMetadata.h"
#include "records/ReadDataField.h"
#include "shell/DBOption.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <map>

namespace {

// Process-wide values read by start, ledgerOn and claimedStart's callers; they are set through
// setResumeRequested and setSharedStep.
bool g_resumeRequested = false;
TSharedStep g_sharedStep;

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

// UTC time to the millisecond followed by a random hex number from 0x1000 up to 0xfffe, always
// four digits. The ids of one job therefore sort by time, and two ids made in the same millisecond
// usually differ.
QString newRunId()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"))
        + QString::number(QRandomGenerator::global()->bounded(0x1000, 0xffff), 16);
}

} // namespace

// Primary-key indexes are tried first, then unique ones; only single-column indexes on a
// whole-number column count, and a unique one must also be on a NOT NULL column. The name is
// returned as spelled in fields (matched case-insensitively), so a key column that is not among
// the copied fields is passed over. Any metadata error gives an empty name.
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

// For each ledger row's superseded folders, the work folders of workers that lost the chunk, marks
// that folder's refused-row errors of the chunk's source as superseded when their key lies in the
// chunk's range and after the noted key. A folder equal to the row's current holder, or one
// without an "error" subfolder, is skipped. Returns the number marked; a folder that cannot be
// read adds a line to problems while the other folders go on.
int supersedeTakenOverRecords(const std::vector<TLedgerRow>& rows, QStringList& problems)
{
    // What a folder's records of one chunk are superseded beyond.
    struct TReread {
        QString source;
        QString key;
        std::optional<qint64> after; // none: every record of the chunk
        std::optional<std::pair<qint64, qint64>> range;
        bool lastPart = true;
    };
    const auto sameFolder = [](const QString& a, const QString& b) {
        return !a.isEmpty() && !b.isEmpty() && QDir::cleanPath(a) == QDir::cleanPath(b);
    };
    std::map<QString, std::vector<TReread>> byFolder;
    for (const TLedgerRow& row : rows) {
        for (const TLedgerRow::TSuperseded& superseded : row.superseded) {
            if (sameFolder(superseded.folder, row.workerFolder)
                || !QFileInfo(QDir(superseded.folder).filePath(QStringLiteral("error"))).isDir())
                continue;
            // The row is its entry's last part when no row of that entry has the next part number;
            // the reread's range then includes rangeHigh.
            TReread reread{row.source, row.keyColumn, superseded.after, std::nullopt, true};
            if (row.rangeLow && row.rangeHigh) {
                reread.range = std::make_pair(*row.rangeLow, *row.rangeHigh);
                reread.lastPart = std::none_of(rows.begin(), rows.end(), [&row](const TLedgerRow& other) {
                    return other.entry == row.entry && other.part == row.part + 1;
                });
            }
            // A key is needed to place a record within a part or after a key.
            if (reread.key.isEmpty() && (reread.range || reread.after))
                continue;
            // Folders are grouped by cleaned path, so each folder's error files are opened once
            // for all the chunks it lost.
            byFolder[QDir::cleanPath(superseded.folder)].push_back(reread);
        }
    }
    int marked = 0;
    for (const auto& [path, rereads] : byFolder) {
        try {
            TFilePathDBDumpData folder(withTrailingBackslash(path));
            TErrInfoList list(&folder);
            TErrTrack& tracker = list.tracker();
            tracker.openErrorInfo();
            std::vector<std::pair<int, int>> states;
            // Error files are numbered from 1 up to fileCount. States are collected by error
            // number and written once per folder after every file has been scanned.
            for (int file = 1; file <= tracker.fileCount(); ++file) {
                tracker.loadErrorFile(file);
                for (int i = 0; i < list.errorCount(); ++i) {
                    const TErrInfo& error = *list.errorAt(i);
                    const IReadDataRecord* record = error.record();
                    // Refused rows only: what else the former worker met stays as it happened.
                    if (!error.group || !record
                        || tracker.stateOf(list.errorNumber(i), error.state) == TErrStates::kSuperseded)
                        continue;
                    for (const TReread& reread : rereads) {
                        if (error.group->name.compare(reread.source, Qt::CaseInsensitive) != 0)
                            continue;
                        std::optional<qint64> key;
                        // A null or missing key field leaves key empty. Such a record can then
                        // only be marked by a reread with neither range nor after, that is one
                        // covering every record of the chunk.
                        for (int f = 0; !reread.key.isEmpty() && f < record->fieldCount(); ++f) {
                            const IReadDataField* field = record->fieldAt(f);
                            if (field && !field->isNull()
                                && field->fieldName().compare(reread.key, Qt::CaseInsensitive) == 0)
                                key = field->asInt64();
                        }
                        // With range [100,200) on a part that is not the last, and after 150: keys
                        // 151..199 are marked, 150 is not, and 200 belongs to the next part.
                        const bool inRange = !reread.range
                            || (key && *key >= reread.range->first
                                && (reread.lastPart ? *key <= reread.range->second : *key < reread.range->second));
                        // The first reread that matches marks the record, and break keeps one
                        // record from being listed twice.
                        if (inRange && (!reread.after || (key && *key > *reread.after))) {
                            states.emplace_back(list.errorNumber(i), TErrStates::kSuperseded);
                            break;
                        }
                    }
                }
            }
            if (!states.empty())
                tracker.setErrorStates(states);
            marked += int(states.size());
        } catch (const std::exception& e) {
            problems << path + QStringLiteral(": ") + exceptionMessage(e);
        }
    }
    return marked;
}

void setResumeRequested(bool resume) { g_resumeRequested = resume; }

bool resumeRequested() { return g_resumeRequested; }

void setSharedStep(const TSharedStep& step) { g_sharedStep = step; }

const TSharedStep& sharedStep() { return g_sharedStep; }

QString rerunOfCompletedText(const QString& runId, const QStringList& tables)
{
    return execConvertText(QStringLiteral("rerun of completed"), {runId, tables.join(QStringLiteral(", "))});
}

// Warns only when tables are appended to, the job has a GUID, and the latest run in the ledger is
// finished. A ledger that cannot be read gives no warning.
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

// Offers a resume only when the latest run is unfinished; latestRun raising gives empty text.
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

// The largest runErrors among the resumed rows: each commit writes the run's count so far, so the
// maximum is the count at the run's last commit. Rows holding -1 (several workers) add nothing
// beyond 0.
qint64 TRunResume::resumedRunErrors() const
{
    qint64 errors = 0;
    if (m_resumed)
        for (const TLedgerRow& row : m_resumed->rows)
            errors = std::max(errors, row.runErrors);
    return errors;
}

// Checks run in order: resume with a time suffix is refused, then the ledger is opened. A job
// without a GUID, or a ledger that cannot open, sets m_unavailable and returns true only when no
// resume was asked, so a plain run goes on without a ledger. The shared step comes next: Plan
// writes a plan; a worker step opens a named or the latest run, which must be a plan; otherwise
// resume continues the latest unfinished run, or a new run is begun.
bool TRunResume::start(const QString& database, const QString& jobGuid, const TRunPlan& plan, bool resume,
                       bool timeSuffix, bool dropsOrEmpties, const QString& workFolder, QStringList& lines,
                       bool& warning)
{
    warning = false;
    // Both are refused together before the ledger is touched: warning set, false returned.
    if (resume && timeSuffix) {
        lines << execConvertText(QStringLiteral("resume time suffix"));
        warning = true;
        return false;
    }
    m_database = database;
    m_jobGuid = jobGuid;
    auto ledger = std::make_unique<TRunLedger>(m_destination, database, jobGuid);
    QString why;
    // why stays empty only when open succeeds; an open that fails without giving a reason still
    // gets text, so the check below sees every failure.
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
        const TSharedStep& step = sharedStep();
        if (step.kind == TSharedStep::Plan) {
            QString refused;
            // beginPlan refuses when the job already has an unfinished run, and its reason goes to
            // the lines.
            if (!ledger->beginPlan(newRunId(), workFolder, plan, refused)) {
                lines << refused;
                warning = true;
                return false;
            }
            lines << execConvertText(QStringLiteral("plan written"), {ledger->runId(), int(plan.chunks.size())});
            // A plan step keeps the ledger but makes no chunk ledger; the function returns before
            // that point.
            m_ledger = std::move(ledger);
            return true;
        }
        if (step.kind != TSharedStep::None) {
            std::optional<TLedgerRunRecord> run;
            // An empty planId means the job's latest run. A named plan is read with rowsOf, and an
            // empty result means there is no such plan.
            if (step.planId.isEmpty()) {
                run = ledger->latestRun();
            } else {
                TLedgerRunRecord named;
                named.runId = step.planId;
                named.rows = ledger->rowsOf(step.planId);
                if (!named.rows.empty())
                    run = std::move(named);
            }
            if (!run) {
                lines << execConvertText(QStringLiteral("plan none"), {step.planId});
                warning = true;
                return false;
            }
            // A run of the job's own set its tables up as it went: workers would skip that.
            if (!run->isPlan()) {
                lines << sharedPlanText(QStringLiteral("not a plan"), {run->runId});
                warning = true;
                return false;
            }
            lines << execConvertText(QStringLiteral("plan opened"), {run->runId, int(run->rows.size())});
            // A worker keeps the plan's rows as m_resumed, so the step functions below judge its
            // chunks by them. Like the plan step, it returns before the chunk ledger is made.
            ledger->continueRun(run->runId);
            m_resumed = std::move(run);
            m_ledger = std::move(ledger);
            return true;
        }
        std::optional<TLedgerRunRecord> last = ledger->latestRun();
        if (resume) {
            // Resuming when there is no earlier run, or only a finished one, is refused.
            if (!last || last->finished()) {
                lines << execConvertText(QStringLiteral("nothing to resume"));
                warning = true;
                return false;
            }
            int done = 0;
            for (const TLedgerRow& row : last->rows)
                done += row.state == ledger::kDone ? 1 : 0;
            lines << execConvertText(QStringLiteral("ledger resumed chunks"),
                                     {last->runId, last->workFolder, done, int(last->rows.size())});
            ledger->continueRun(last->runId);
            m_resumed = std::move(last);
        } else {
            // A plain rerun after a finished run warns only when the tables are neither dropped
            // nor emptied, so their rows would be appended again. Each entry is named once, by its
            // first part, using its destination or else its source.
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
        // Any ledger exception during setup counts as an unavailable ledger: a resume fails, while
        // a plain run goes on without one.
        m_unavailable = QString::fromUtf8(e.what());
        lines << execConvertText(QStringLiteral("no ledger"), {database, m_unavailable});
        warning = true;
        if (resume)
            lines << execConvertText(QStringLiteral("resume needs ledger"));
        return !resume;
    }
    m_ledger = std::move(ledger);
    // Both callbacks read the tracker's total error count at the moment the chunk ledger calls
    // them.
    m_chunk = std::make_unique<TChunkLedger>(
        *m_ledger, [this] { return m_tracker.totalErrors(); }, [this] { return qint64(m_tracker.totalErrors()); });
    return true;
}

// A ledger on another connection that continues this run's id, or a blank id when start made none.
// A worker name also sets the lease and the retry choice from the shared step.
std::unique_ptr<TRunLedger> TRunResume::ledgerOn(TDBConnection& connection, const QString& worker) const
{
    auto ledger = std::make_unique<TRunLedger>(connection, m_database, m_jobGuid);
    ledger->continueRun(m_ledger ? m_ledger->runId() : QString());
    if (!worker.isEmpty()) {
        ledger->setWorker(worker, sharedStep().leaseSeconds);
        ledger->setRetryFailed(sharedStep().retryFailed);
    }
    return ledger;
}

// Done skips and pending starts fresh. A running or failed row with a key goes on: after lastKey,
// or from the start of its range when it committed nothing. Without a usable key, a table the run
// created or emptied is copied again (Again); a table kept from before the run is left (Leave),
// since its rows cannot be told apart. For example, failed with key ID and lastKey 500 gives
// Continue, and failed with no key and tableReset kTableKept gives Leave.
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

// The highest reset among the entry's rows wins, starting from kTableKept, so one part that
// created the table marks the whole entry.
int TRunResume::entryTableReset(int entry) const
{
    int reset = kTableKept;
    if (m_resumed)
        for (const TLedgerRow& row : m_resumed->rows)
            if (row.entry == entry)
                reset = std::max(reset, row.tableReset);
    return reset;
}

// The entry is Fresh with no rows or all of them pending, and Skip with all of them done. It is
// Continue only when every row is Skip, Fresh or Continue and resumedPlan kept its ranges. Any
// Leave or Again row makes the whole entry Leave or Again, judged by its table reset. For example,
// parts done, running with lastKey, and pending give Continue.
TRunResume::TResumeStep TRunResume::entryStep(int entry) const
{
    if (!m_resumed)
        return TResumeStep::Fresh;
    int rows = 0;
    int done = 0;
    int pending = 0;
    bool continues = true;
    for (const TLedgerRow& row : m_resumed->rows) {
        if (row.entry != entry)
            continue;
        ++rows;
        switch (stepOf(row)) {
        case TResumeStep::Skip: ++done; break;
        case TResumeStep::Fresh: ++pending; break;
        case TResumeStep::Continue: break;
        default: continues = false; break;
        }
    }
    if (rows == 0 || pending == rows)
        return TResumeStep::Fresh;
    if (done == rows)
        return TResumeStep::Skip;
    // Ranges the ledger gave that could not be used: where each stopped is not known.
    if (continues && std::find(m_unsplit.begin(), m_unsplit.end(), entry) == m_unsplit.end())
        return TResumeStep::Continue;
    return entryTableReset(entry) == kTableKept ? TResumeStep::Leave : TResumeStep::Again;
}

// The error-number ranges that redone work replaces. An Again row contributes the errorsRecorded
// numbers ending at its runErrors: runErrors 40 with 5 recorded gives 36..40. Errors found beyond
// the run's last recorded count were written after its last commit: found 45 against 40 gives
// 41..45.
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

// The rows still to read: 0 for a skipped or left entry, and -1 when no rows are given or any of
// them lacks an estimate. For Continue, each part counts its estimate less the rows committed and
// refused, floored at 0, so 100,000 with 60,000 committed and 200 refused leaves 39,800. Fresh and
// Again count full estimates.
qint64 TRunResume::rowsLeft(int entry, const std::vector<const TLedgerRow*>& rows) const
{
    const TResumeStep step = entryStep(entry);
    if (step == TResumeStep::Skip || step == TResumeStep::Leave)
        return 0;
    qint64 left = 0;
    for (const TLedgerRow* row : rows) {
        if (!row->rowsEstimated)
            return -1; // a ledger older than its estimates
        qint64 rows = *row->rowsEstimated;
        // Rows read before, committed or refused, are not read again by a chunk that goes on.
        if (step == TResumeStep::Continue)
            rows = stepOf(*row) == TResumeStep::Skip ? 0 : rows - row->rowsCommitted - row->errorsRecorded;
        left += std::max<qint64>(rows, 0);
    }
    return rows.empty() ? -1 : left;
}

// The rows the ledger says the entry put into its table, given only when the run created or
// emptied that table and no other entry writes the same destination (compared upper-cased).
// Otherwise none, since the table holds rows the ledger does not account for.
std::optional<qint64> TRunResume::rowsOwned(int entry) const
{
    if (!m_resumed || entryTableReset(entry) == kTableKept)
        return std::nullopt;
    const auto found = m_destinations.find(entry);
    if (found == m_destinations.end())
        return std::nullopt;
    for (const auto& [other, destination] : m_destinations)
        if (other != entry && destination == found->second)
            return std::nullopt;
    qint64 rows = 0;
    for (const TLedgerRow& row : m_resumed->rows)
        if (row.entry == entry)
            rows += row.rowsCommitted;
    return rows;
}

// Rebuilds the plan from the ledger's parts, so a resumed run reads the same ranges as before
// whatever the source's estimates say now. It first records each entry's destination for
// rowsOwned.
void TRunResume::resumedPlan(TRunPlan& plan)
{
    if (!m_resumed)
        return;
    for (const TPlanChunk& chunk : plan.chunks)
        m_destinations[chunk.entry] = (chunk.destination.trimmed().isEmpty() ? chunk.source : chunk.destination).toUpper();
    std::vector<TPlanChunk> chunks;
    for (const TPlanChunk& whole : plan.chunks) {
        std::vector<const TLedgerRow*> parts;
        for (const TLedgerRow& row : m_resumed->rows)
            if (row.entry == whole.entry)
                parts.push_back(&row);
        std::sort(parts.begin(), parts.end(), [](const TLedgerRow* a, const TLedgerRow* b) { return a->part < b->part; });
        // No part, or a single part without a range, keeps the plan's chunk as it is, with its
        // estimate taken from the ledger.
        if (parts.size() <= 1 && (parts.empty() || !parts.front()->rangeLow)) {
            chunks.push_back(whole);
            chunks.back().estimatedRows = rowsLeft(whole.entry, parts);
            continue;
        }
        QString key;
        for (const TLedgerRow* row : parts)
            if (key.isEmpty())
                key = row->keyColumn;
        // The ledger is read, not trusted: parts numbered 0..n-1, each a range
        // that follows the one before.
        bool sound = !key.isEmpty() && !whole.custom && parts.size() <= size_t(kMostChunksPerTable);
        // The parts must be numbered 0..n-1 with each rangeLow equal to the previous rangeHigh, as
        // in [1,4), [4,7), [7,10]. A gap, an overlap, a missing part, no key, a custom entry, or
        // more than kMostChunksPerTable parts fails the check.
        for (size_t i = 0; sound && i < parts.size(); ++i) {
            const TLedgerRow& row = *parts[i];
            sound = row.part == int(i) && row.rangeLow && row.rangeHigh && *row.rangeLow <= *row.rangeHigh
                && (i == 0 || *row.rangeLow == *parts[i - 1]->rangeHigh);
        }
        // A failed check keeps one whole chunk and lists the entry in m_unsplit, which turns a
        // would-be Continue into Leave or Again in entryStep.
        if (!sound) {
            m_unsplit.push_back(whole.entry);
            chunks.push_back(whole);
            chunks.back().estimatedRows = rowsLeft(whole.entry, parts);
            continue;
        }
        for (const TLedgerRow* row : parts) {
            TPlanChunk chunk = whole;
            chunk.part = row->part;
            chunk.parts = int(parts.size());
            chunk.keyColumn = key;
            chunk.ranged = true;
            chunk.low = *row->rangeLow;
            chunk.high = *row->rangeHigh;
            // Only the highest-numbered part is closed at its high, as splitByKey made it.
            chunk.lastPart = row->part == int(parts.size()) - 1;
            chunk.estimatedRows = rowsLeft(whole.entry, {row});
            chunks.push_back(chunk);
        }
    }
    plan.chunks = std::move(chunks);
}

// Turns each chunk of the resumed plan into its start: action, key order and table options. Index
// building is deferred when an entry has several parts, and indexes come after the load when the
// run created the table. The step is the entry's; a chunk's own row matters only within Continue.
std::vector<TChunkStart> TRunResume::chunkStarts(const TRunPlan& plan)
{
    std::vector<TChunkStart> starts;
    for (const TPlanChunk& chunk : plan.chunks) {
        TChunkStart start;
        start.row.entry = chunk.entry;
        start.row.part = chunk.part;
        start.order.column = chunk.ranged ? chunk.keyColumn : QString();
        if (chunk.ranged) {
            start.row.rangeLow = chunk.low;
            start.row.rangeHigh = chunk.high;
        }
        const QString name = chunk.parts > 1
            ? execConvertText(QStringLiteral("ledger chunk"), {chunk.source, chunk.part + 1, chunk.parts})
            : chunk.source;
        const bool first = chunk.part == 0;
        const int reset = entryTableReset(chunk.entry);
        TImportTableOptions options;
        options.deferIndexes = chunk.parts > 1;
        options.indexesAfter = reset == kTableCreated;
        switch (entryStep(chunk.entry)) {
        case TResumeStep::Fresh:
            break;
        case TResumeStep::Skip:
            start.action = TEntryStart::Skip;
            if (first)
                start.note = execConvertText(QStringLiteral("ledger skip"), {chunk.source});
            break;
        case TResumeStep::Leave:
            // The table stays as it is, and the source is added to m_left once, on its first part.
            start.action = TEntryStart::Leave;
            if (first) {
                start.note = execConvertText(
                    QStringLiteral("ledger left"),
                    {chunk.source, QStringLiteral("not read in the order of a single numeric key, or its key position "
                                                  "is not known, and its table held rows before the run")});
                m_left << chunk.source;
            }
            break;
        case TResumeStep::Again:
            // The run made the table: emptied, it holds none of the entry's rows.
            start.row.tableReset = reset;
            // Only the first part empties the table and writes the note; later parts of the entry
            // then add to it, so the clearing happens once.
            if (first) {
                options.clearDestTable = true;
                start.options = options;
                start.note = execConvertText(QStringLiteral("ledger again"),
                                             {chunk.source, chunk.custom ? QStringLiteral("a custom statement")
                                                                         : QStringLiteral("its key position is not known")});
            }
            break;
        case TResumeStep::Continue: {
            const TLedgerRow* earlier = m_resumed->find(chunk.entry, chunk.part);
            // A done part other than the first is skipped. A done first part still runs, below,
            // because the entry's table setup goes with it.
            if (earlier && stepOf(*earlier) == TResumeStep::Skip && !first) {
                start.action = TEntryStart::Skip;
                start.note = execConvertText(QStringLiteral("ledger skip"), {name});
                break;
            }
            // Every row up to the key is in the table or recorded: go on after it.
            if (earlier) {
                // The chunk starts from its own ledger row, so its counts and lastKey carry over.
                start.row = *earlier;
                start.order.column = earlier->keyColumn.isEmpty() ? start.order.column : earlier->keyColumn;
            }
            start.row.tableReset = reset;
            // A lastKey equal to the range's high makes the chunk read keys above high, which its
            // range excludes.
            if (earlier && stepOf(*earlier) == TResumeStep::Skip) {
                // A done first part still sets the table up: it reads nothing.
                start.order.after = true;
                start.order.lastKey = chunk.high;
            } else if (earlier && earlier->lastKey) {
                start.order.after = true;
                start.order.lastKey = *earlier->lastKey;
            }
            if (first) {
                // The ledger says what the table holds: a large table is not counted again.
                options.rowsHeld = rowsOwned(chunk.entry);
                start.options = options;
            }
            start.note = execConvertText(QStringLiteral("ledger continue"),
                                         {name, start.order.column,
                                          start.order.after ? QString::number(start.order.lastKey) : QStringLiteral("-"),
                                          start.row.rowsCommitted});
            break;
        }
        }
        starts.push_back(start);
    }
    return starts;
}

// Builds a worker's start for a claimed chunk. The table is kept, since the plan set it up, and
// indexes are deferred. There are four cases: nothing committed means a fresh copy of the range; a
// lastKey means going on after it; an unranged chunk that is all of a table the plan created or
// emptied is cleared and copied again; anything else is left, since its rows cannot be told apart.
TChunkStart TRunResume::claimedStart(const TLedgerRow& claimed, const TPlanChunk& chunk) const
{
    TChunkStart start;
    start.row = claimed;
    start.row.state = ledger::kRunning;
    start.order.column = claimed.keyColumn.isEmpty() ? (chunk.ranged ? chunk.keyColumn : QString()) : claimed.keyColumn;
    TImportTableOptions options;
    options.keepTable = true;
    options.deferIndexes = true; // --finish makes them, once every chunk of the table is in
    const QString name = chunk.parts > 1
        ? execConvertText(QStringLiteral("ledger chunk"), {chunk.source, chunk.part + 1, chunk.parts})
        : chunk.source;
    // errorsRecorded restarts at 0 because the chunk is copied from the start of its range.
    if (claimed.rowsCommitted == 0 && !claimed.lastKey) {
        // Nothing of it committed: a fresh copy of its range.
        start.row.errorsRecorded = 0;
    } else if (claimed.lastKey) {
        // Every row up to the key is in the table or recorded: go on after it.
        start.order.after = true;
        start.order.lastKey = *claimed.lastKey;
        start.note = execConvertText(QStringLiteral("ledger continue"),
                                     {name, start.order.column, QString::number(start.order.lastKey),
                                      claimed.rowsCommitted});
    } else if (chunk.parts == 1 && claimed.tableReset != kTableKept && !chunk.ranged) {
        // The plan made or emptied the table and the chunk is all of it:
        // emptied again, it holds none of the chunk's rows.
        options.keepTable = false;
        options.clearDestTable = true;
        start.row.rowsCommitted = 0;
        start.row.errorsRecorded = 0;
        start.note = execConvertText(QStringLiteral("ledger again"),
                                     {chunk.source, sharedPlanText(chunk.custom ? QStringLiteral("reason custom")
                                                                                : QStringLiteral("reason key unknown"))});
    } else {
        start.action = TEntryStart::Leave;
        start.note = execConvertText(
            QStringLiteral("ledger left"),
            {name, sharedPlanText(QStringLiteral("reason other rows"))});
    }
    start.options = options;
    return start;
}

// Lists each plan chunk whose ledger row is not done or is missing, named with its part number
// when the entry is split. The state text is looked up under "state " plus the state; the worker
// is named when the row has one.
QStringList TRunResume::chunksNotDone(const TRunPlan& plan) const
{
    QStringList missing;
    if (!m_resumed)
        return missing;
    for (const TPlanChunk& chunk : plan.chunks) {
        const TLedgerRow* row = m_resumed->find(chunk.entry, chunk.part);
        if (row && row->state == ledger::kDone)
            continue;
        const QString name = chunk.parts > 1
            ? execConvertText(QStringLiteral("ledger chunk"), {chunk.source, chunk.part + 1, chunk.parts})
            : chunk.source;
        const QString state = sharedPlanText(QStringLiteral("state ") + (row ? row->state : QStringLiteral("missing")));
        missing << (row && !row->worker.isEmpty()
                        ? sharedPlanText(QStringLiteral("chunk worker"), {name, state, row->worker})
                        : sharedPlanText(QStringLiteral("chunk state"), {name, state}));
    }
    return missing;
}

// The error numbers in the folder that the resumed run records again: every error of an entry read
// again whole (Fresh or Again), index-creation errors of any reread entry, and for Continue
// entries the errors whose key lies in a part's range after that part's lastKey. Done parts and
// skipped or left entries add nothing.
std::vector<int> TRunResume::supersededChunkErrors(TAbsDBDumpData* folder, const TRunPlan& plan, int found) const
{
    std::vector<int> numbers;
    if (!m_resumed || !folder)
        return numbers;
    // What each unfinished entry reads again.
    struct TReread {
        int entry = -1;
        QString source;
        bool whole = false;  // every error of the entry
        QString key;
        std::vector<std::pair<std::optional<qint64>, const TPlanChunk*>> chunks; // after, range
    };
    std::vector<TReread> rereads;
    for (const TPlanChunk& chunk : plan.chunks) {
        const TResumeStep step = entryStep(chunk.entry);
        if (step == TResumeStep::Skip || step == TResumeStep::Leave)
            continue;
        // The first part opens the entry's reread, and later parts add their ranges to it. This
        // relies on an entry's parts following one another in the plan.
        if (chunk.part == 0)
            rereads.push_back({chunk.entry, chunk.source, step != TResumeStep::Continue, QString(), {}});
        if (rereads.empty() || step != TResumeStep::Continue)
            continue;
        const TLedgerRow* earlier = m_resumed->find(chunk.entry, chunk.part);
        if (earlier && stepOf(*earlier) == TResumeStep::Skip)
            continue;
        TReread& reread = rereads.back();
        if (earlier && !earlier->keyColumn.isEmpty())
            reread.key = earlier->keyColumn;
        else if (chunk.ranged)
            reread.key = chunk.keyColumn;
        // A part with no lastKey reads its whole range again.
        reread.chunks.emplace_back(earlier ? earlier->lastKey : std::nullopt, &chunk);
    }
    if (rereads.empty())
        return numbers;
    TErrInfoList list(folder);
    TErrTrack& tracker = list.tracker();
    try {
        tracker.openErrorInfo();
    } catch (const std::exception&) {
        return numbers; // no error files: nothing recorded
    }
    // Entries of one source share its error group: the notes say whose each
    // error is (as many as the folder holds errors, however long the file).
    const std::map<int, int> owners = TEntryErrorNotes::read(folder->getFolder(), nullptr, found);
    for (int file = 1; file <= tracker.fileCount(); ++file) {
        tracker.loadErrorFile(file);
        for (int i = 0; i < list.errorCount(); ++i) {
            const TErrInfo& error = *list.errorAt(i);
            if (!error.group)
                continue;
            const auto owner = owners.find(list.errorNumber(i));
            for (const TReread& reread : rereads) {
                if (error.group->name.compare(reread.source, Qt::CaseInsensitive) != 0
                    || (owner != owners.end() && owner->second != reread.entry))
                    continue;
                // Index-creation errors of a reread entry are listed whatever their key.
                bool again = reread.whole || error.errorType == int(TErrorType::CreateIndex);
                const IReadDataRecord* record = error.record();
                for (int f = 0; !again && record && !reread.key.isEmpty() && f < record->fieldCount(); ++f) {
                    const IReadDataField* field = record->fieldAt(f);
                    if (!field || field->isNull() || field->fieldName().compare(reread.key, Qt::CaseInsensitive) != 0)
                        continue;
                    const qint64 key = field->asInt64();
                    for (const auto& [after, range] : reread.chunks) {
                        // For part [100,200) with after 150: key 180 is read again, while 120 and
                        // 200 are not. An unranged chunk with after 150 takes any key above 150.
                        const bool inRange = !range->ranged
                            || (key >= range->low && (range->lastPart ? key <= range->high : key < range->high));
                        if (inRange && (!after || key > *after))
                            again = true;
                    }
                }
                if (again)
                    numbers.push_back(list.errorNumber(i));
                // Each error is weighed against the first reread matching its source and owner
                // only.
                break;
            }
        }
    }
    return numbers;
}

// Used when a single process copies the entries: decides from the entry's first-part row only and
// begins the chunk ledger for it. m_inEntry is set only once a chunk has begun, and it gates the
// callbacks and entryEnded.
TEntryStart TRunResume::entryStart(int entry, const QString& source, const QStringList& fields, bool custom)
{
    TEntryStart start;
    m_inEntry = false;
    if (!m_ledger)
        return start;
    TLedgerRow row;
    // The key is looked for only in a table, never in a custom statement. Continue replaces it
    // with the ledger's key, so the rows are read in the same order as before.
    QString keyField = custom ? QString() : singleNumericKey(m_source, source, fields);
    const TLedgerRow* earlier = m_resumed ? m_resumed->find(entry, 0) : nullptr;
    switch (earlier ? stepOf(*earlier) : TResumeStep::Fresh) {
    case TResumeStep::Fresh:
        break;
    case TResumeStep::Skip:
        start.action = TEntryStart::Skip;
        start.note = execConvertText(QStringLiteral("ledger skip"), {source});
        return start;
    case TResumeStep::Leave: {
        // The note distinguishes a table that had no key and already held rows from one whose key
        // position is unknown.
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
        row = *earlier;
        keyField = earlier->keyColumn;
        TImportTableOptions options;
        options.indexesAfter = earlier->tableReset == kTableCreated;
        options.rowsHeld = rowsOwned(entry);
        start.options = options;
        // Order: the key column, whether to read after a key, and lastKey or 0.
        start.order = {keyField, earlier->lastKey.has_value(), earlier->lastKey.value_or(0)};
        start.note = execConvertText(QStringLiteral("ledger continue"),
                                     {source, keyField,
                                      earlier->lastKey ? QString::number(*earlier->lastKey) : QStringLiteral("-"),
                                      earlier->rowsCommitted});
        break;
    }
    case TResumeStep::Again: {
        // The run made the table: emptied, it holds none of the entry's rows.
        row.tableReset = earlier->tableReset;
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
    start.order.column = keyField;
    row.entry = entry;
    row.part = 0;
    m_chunk->begin(row, keyField);
    m_inEntry = true;
    return start;
}

// Wraps the table setup callback. After the inner setup succeeds, it notes the table reset and
// checks the destination's engine. A non-transactional engine commits rows as they are written, so
// the chunk's key position is dropped. It then marks the chunk started and hooks commits. Outside
// a ledger entry, inner is returned unchanged.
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
        m_chunk->noteTableReset(tableReset());
        const QString full = fullDestinationName(destination(), m_destination.context().naming());
        const QString engine = tableEngine(m_destination, full);
        if (!isTransactionalEngine(engine)) {
            // Its rows commit as they are written, whatever the ledger says.
            appLog().logWarning(execConvertText(QStringLiteral("ledger not transactional"), {full, engine}));
            m_chunk->loseKey();
        }
        // Reached only after a successful setup, so a failed setup leaves the chunk unstarted.
        m_chunk->started();
        // The hook hands each commit point of the writer to the chunk ledger, whose row update
        // goes in that same transaction.
        if (IImportTable* writer = importer())
            writer->setCommitHook([this](const TCommitPoint& point) { m_chunk->onCommit(point); });
        return true;
    };
}

TRecordCallback TRunResume::recordCallback(TRecordCallback inner)
{
    if (!m_ledger || !m_inEntry)
        return inner;
    return m_chunk->recordCallback(std::move(inner));
}

// m_inEntry is cleared first, so a second call does nothing.
void TRunResume::entryEnded(bool complete, qint64 committed)
{
    if (!m_ledger || !m_inEntry)
        return;
    m_inEntry = false;
    m_chunk->end(complete, committed);
}

// Only a run begun here is forgotten; a resumed run's rows stay, as they hold earlier work.
void TRunResume::cancelledBeforeRows()
{
    if (m_ledger && !resuming())
        m_ledger->forgetRun();
}
