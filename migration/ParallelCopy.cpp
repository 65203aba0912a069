#include "migration/ParallelCopy.h"

#include "dbaccess/DBConnection.h"
#include "dbaccess/TableSetup.h"
#include "foundation/LogUtils.h"
#include "foundation/PasswordMask.h"
#include "foundation/StringList.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "foundation/TextUtils.h"
#include "migration/ChunkLedger.h"
#include "migration/CopyConvert.h"
#include "migration/DoExport_CopyConvert.h"
#include "migration/EntryErrorNotes.h"
#include "migration/ExecProcess.h"
#include "migration/ExecProcess_Convert.h"
#include "migration/PlanProgress.h"
#include "migration/RunPlan.h"
#include "migration/RunResume.h"
#include "records/AbsDBDumpData.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "records/FieldMetadata.h"
#include "shell/CacheCurrentShowProcess.h"
#include "shell/CopyContext.h"
#include "shell/DBOption.h"
#include "shell/IDBConnectConfig.h"
#include "shell/IImportTable.h"
#include "shell/MainDataModule.h"
#include "shell/RunParam.h"
#include "shell/RunProgress.h"
#include "shell/StopFlag.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

constexpr int kNoSQLDefinition = 8000;

QString parallelText(const QString& key, const QVariantList& args)
{
    return formatText(resourceText(QStringLiteral("CopyConvertUIResource"), QStringLiteral("execParallel"), key), args);
}

struct TEntryState {
    TEntryOutcome outcome;
    int parts = 1;
    int done = 0; // chunks finished or given up
    enum class TSetup { Pending, Ready, Failed } setup = TSetup::Pending;
    bool errorsBeyondRows = false; // noted under the error lock
    int tableReset = TRunResume::kTableKept; // what the first part's setup did, for the ledger
    bool unfinished = false; // a chunk ended incomplete or was given up
};

// What the workers share; every member after the lock is guarded by it.
struct TShared {
    TShared(TExecProcess_Convert& run, TCopyMapping& mapping, const TCopyContext& context)
        : run(run), mapping(mapping), processContext(context)
    {
    }

    TExecProcess_Convert& run;
    TCopyMapping& mapping;
    TCopyContext processContext; // the run's own connections get it back
    TRunResume* resume = nullptr; // the ledger, not owned; none without one
    TSharedStep::TKind step = TSharedStep::None; // of a plan shared by worker processes
    const TPlanChunk* firstChunk = nullptr; // of the plan: starts are in its order
    std::vector<TChunkStart> starts;
    std::mutex errorLock;        // the run's error list
    TTableSetUpHook setUp;       // called under setUpLock
    std::mutex setUpLock;
    std::atomic<qint64> rowsRead{0}; // by every worker, for the window's progress
    std::atomic<int> running{0};
    std::mutex lock;
    std::condition_variable changed;
    std::vector<const TPlanChunk*> queue;
    size_t next = 0;
    std::map<int, TEntryState> entries;

    // The next chunk to copy, or none. A later part waits until its table is
    // set up; a stop gives every chunk not taken up.
    const TPlanChunk* take()
    {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            // A log that cannot be written stops the run as a stop does: it would go on without its record.
            if (stopRequested() || appLog().fileFailed()) {
                for (; next < queue.size(); ++next) {
                    TEntryState& entry = entries[queue[next]->entry];
                    ++entry.done;
                    entry.unfinished = true;
                    entry.outcome.incomplete = entry.outcome.incomplete || entry.outcome.started;
                }
                changed.notify_all();
                return nullptr;
            }
            if (next >= queue.size())
                return nullptr;
            const TPlanChunk* chunk = queue[next];
            TEntryState& entry = entries[chunk->entry];
            if (chunk->part > 0 && entry.setup == TEntryState::TSetup::Pending) {
                changed.wait_for(guard, std::chrono::milliseconds(100));
                continue;
            }
            ++next;
            if (chunk->part > 0 && entry.setup == TEntryState::TSetup::Failed) {
                ++entry.done; // recorded with the first part
                changed.notify_all();
                continue;
            }
            entry.outcome.started = true;
            return chunk;
        }
    }
};

class TWorker {
public:
    TWorker(int number, TShared& shared)
        : m_number(number), m_shared(shared), m_naming(dbOption()),
          m_context(shared.processContext.options(), m_naming, m_progress, TStopToken(&::stopRequested),
                    mainDataModule(), shared.processContext.workFolder()),
          m_errors(shared.run.workFolder()), m_driver(&shared.mapping)
    {
        m_driver.setTypeRules(shared.run.typeRulesLookup());
        TErrTrack& tracker = m_errors.tracker();
        tracker.forwardTo(&shared.run.errorList()->tracker(), &shared.errorLock);
        // Under the error lock, which the notes rely on.
        if (TEntryErrorNotes* notes = shared.run.entryErrorNotes())
            tracker.setNumberObserver([this, notes](int number) { notes->note(number, m_entry); });
        // Called under the error lock.
        tracker.setErrorCallback([this](const QString& message, TErrorType type) {
            appLog().logError(message, type);
            runProgress().addErrors(m_entry, 1);
            TEntryState& entry = m_shared.entries.at(m_entry);
            ++entry.outcome.errors;
            switch (type) {
            case TErrorType::Insert:
            case TErrorType::Parameter:
            case TErrorType::CreateIndex:
            case TErrorType::DeleteRows:
                break;
            default:
                entry.errorsBeyondRows = true;
                m_chunkBeyondRows = true;
                break;
            }
        });
        m_driver.useWorker(nullptr, &m_progress);
        // The tables the user asked to empty before their rows come.
        m_driver.setTablesToEmpty(shared.run.driver()->tablesToEmpty());
    }

    ~TWorker()
    {
        // The writers go before the connections they write on.
        m_deferred.clear();
        m_driver.takeImporter().reset();
        m_chunkLedger.reset();
        m_ledger.reset();
        if (m_ownSource || m_ownDest) {
            for (IDBConnection* connection : {m_ownSource.get(), m_ownDest.get()})
                if (connection && connection->isConnected())
                    try {
                        connection->closeConnect();
                    } catch (const std::exception&) {
                    }
        } else {
            for (IDBConnection* connection : {m_source, m_dest})
                if (connection)
                    connection->setCopyContext(m_shared.processContext);
        }
    }

    void run()
    {
        if (!connect())
            return;
        m_driver.useWorker(m_dest, &m_progress);
        while (const TPlanChunk* chunk = m_shared.step == TSharedStep::Work ? claim() : m_shared.take()) {
            copyChunk(*chunk);
            if (m_shared.step == TSharedStep::Work && !m_chunkSettled)
                settleClaimed(*chunk);
            makeIndexes(false);
        }
        makeIndexes(true);
    }

private:
    // A claimed chunk that ended before its rows began (its table could not
    // be set up, its source not read) is failed, or handed on when stopped:
    // left running, this worker would wait out its own lease and claim it again.
    void settleClaimed(const TPlanChunk& chunk)
    {
        m_chunkSettled = true;
        try {
            if (stopRequested())
                m_ledger->releaseChunk(chunk.entry, chunk.part);
            else
                m_ledger->failChunk(chunk.entry, chunk.part);
        } catch (const std::exception& e) {
            appLog().logWarning(exceptionMessage(e));
        }
    }

    // The next chunk of a shared plan this worker claims in the ledger; none
    // when every chunk is done or held by a live worker.
    const TPlanChunk* claim()
    {
        while (!stopRequested() && !appLog().fileFailed() && m_ledger) {
            std::optional<TLedgerRow> claimed;
            const std::vector<TPlanChunk>& chunks = m_shared.run.plan().chunks;
            const auto chunkOf = [&chunks](const TLedgerRow& row) {
                return std::find_if(chunks.begin(), chunks.end(), [&row](const TPlanChunk& chunk) {
                    return chunk.entry == row.entry && chunk.part == row.part;
                });
            };
            // Decided as the copy below decides it: a chunk left as failed reads nothing again.
            const auto rereads = [&](const TLedgerRow& row) {
                const auto found = chunkOf(row);
                return found != chunks.end() && m_shared.resume->claimedStart(row, *found).action == TEntryStart::Copy;
            };
            try {
                claimed = m_ledger->claimChunk(
                    m_shared.run.workFolder() ? m_shared.run.workFolder()->getFolder() : QString(), rereads);
            } catch (const std::exception& e) {
                appLog().logWarning(sharedPlanText(QStringLiteral("claim failed"), {m_name, exceptionMessage(e)}));
                return nullptr;
            }
            if (!claimed) {
                // Chunks held by other workers may yet come free when a lease runs out.
                int held = 0;
                try {
                    held = m_ledger->chunksRunning();
                } catch (const std::exception& e) {
                    appLog().logWarning(exceptionMessage(e));
                }
                if (held == 0)
                    return nullptr;
                // A claim is one short transaction: asking four times a second costs little.
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                continue;
            }
            const auto found = chunkOf(*claimed);
            if (found == chunks.end()) {
                // The job's table list changed since the plan: the chunk is left, not guessed at.
                appLog().logWarning(sharedPlanText(QStringLiteral("chunk not in job"),
                                                   {claimed->part + 1, claimed->entry + 1}));
                try {
                    m_ledger->failChunk(claimed->entry, claimed->part);
                } catch (const std::exception& e) {
                    appLog().logWarning(exceptionMessage(e));
                }
                continue;
            }
            TEntryState& state = entry(found->entry);
            m_claimed = m_shared.resume->claimedStart(*claimed, *found);
            {
                const std::lock_guard<std::mutex> guard(m_shared.lock);
                state.outcome.started = true;
                if (m_claimed.action == TEntryStart::Copy)
                    ++state.parts;
            }
            appLog().logInfo(claimed->worker.isEmpty()
                                 ? execConvertText(QStringLiteral("worker claimed"),
                                                   {m_name, found->source, claimed->part + 1})
                                 : claimed->state == ledger::kFailed
                                 ? sharedPlanText(QStringLiteral("worker retries"),
                                                  {m_name, found->source, claimed->part + 1, claimed->worker})
                                 : execConvertText(QStringLiteral("worker took over"),
                                                   {m_name, found->source, claimed->part + 1, claimed->worker}));
            if (!m_claimed.note.isEmpty())
                appLog().logInfo(m_claimed.note);
            if (m_claimed.action == TEntryStart::Copy) {
                m_chunkSettled = false;
                return &*found;
            }
            // Recorded, so that the worker does not end as if every row were there.
            {
                const std::lock_guard<std::mutex> guard(m_shared.errorLock);
                TErrTrack& tracker = m_shared.run.errorList()->tracker();
                tracker.beginTable(found->source, QString());
                tracker.addErrorNoRecord(m_claimed.note, QString(), -1, -1, TErrorType::Initialising);
                tracker.beginTable(QString(), QString());
            }
            {
                const std::lock_guard<std::mutex> guard(m_shared.lock);
                state.outcome.left = true;
                state.unfinished = true;
            }
            try {
                m_ledger->failChunk(claimed->entry, claimed->part);
            } catch (const std::exception& e) {
                appLog().logWarning(exceptionMessage(e));
            }
        }
        return nullptr;
    }

    // Worker 1 takes the run's own connections, opened already; the others open their own.
    bool connect()
    {
        if (m_number == 1) {
            m_source = m_shared.mapping.sourceConnection();
            m_dest = m_shared.mapping.destConnection();
        } else {
            TCopyConvert& job = *m_shared.mapping.job();
            QString failure;
            try {
                m_ownDest = job.getDestConfig()->createConnection();
                m_ownSource = job.getSourceConfig()->createConnection();
                int code = 0;
                for (auto* side : {m_ownDest.get(), m_ownSource.get()}) {
                    side->setCopyContext(m_context);
                    if (!side->openConnect(failure, code, side == m_ownDest.get()))
                        break;
                    failure.clear();
                }
            } catch (const std::exception& e) {
                failure = exceptionMessage(e);
            }
            if (!failure.isEmpty() || !m_ownDest || !m_ownSource) {
                appLog().logWarning(parallelText(QStringLiteral("worker not connected"), {m_number, maskPasswords(failure)}));
                return false;
            }
            m_source = m_ownSource.get();
            m_dest = m_ownDest.get();
        }
        m_source->setCopyContext(m_context);
        m_dest->setCopyContext(m_context);
        // Each chunk's ledger row is written on the connection of its rows.
        if (m_shared.resume)
            if (auto* dest = dynamic_cast<TDBConnection*>(m_dest))
                m_ledger = m_shared.resume->ledgerOn(*dest, m_shared.step == TSharedStep::Work ? m_name : QString());
        if (m_number != 1 && m_shared.run.keyChecksOff())
            setForeignKeyChecks(m_dest, false);
        return true;
    }

    TEntryState& entry(int number)
    {
        const std::lock_guard<std::mutex> guard(m_shared.lock);
        return m_shared.entries.at(number);
    }

    void setSetup(TEntryState& state, bool ready)
    {
        TEntryOutcome setUp;
        {
            const std::lock_guard<std::mutex> guard(m_shared.lock);
            if (state.setup == TEntryState::TSetup::Pending)
                state.setup = ready ? TEntryState::TSetup::Ready : TEntryState::TSetup::Failed;
            state.outcome.setUp = state.outcome.setUp || ready;
            m_shared.changed.notify_all();
            setUp = state.outcome;
        }
        if (ready && m_shared.setUp) {
            const std::lock_guard<std::mutex> guard(m_shared.setUpLock);
            m_shared.setUp(setUp);
        }
    }

    const TStringList* fieldMatches(const TPlanChunk& chunk, std::unique_ptr<TStringList>& allFields)
    {
        if (const TStringList* matches = m_shared.mapping.fieldMatchLines(chunk.source))
            return matches;
        std::unique_ptr<TFieldMetadataList> fields;
        try {
            fields = m_source->getFieldList(chunk.source);
        } catch (const std::exception& e) {
            m_errors.tracker().addExceptionNoRecord(e, QString(), m_source->getDBType(), TErrorType::ReadMetadata);
            return nullptr;
        }
        allFields = std::make_unique<TStringList>();
        for (int i = 0; fields && i < fields->getCount(); ++i)
            allFields->add(fields->getItem(i)->getName() + u'=' + fields->getItem(i)->getName());
        if (chunk.part == 0)
            appLog().logHint(execConvertText(QStringLiteral("all fields"), {chunk.source}));
        return allFields.get();
    }

    void copyChunk(const TPlanChunk& chunk)
    {
        m_entry = chunk.entry;
        m_chunkFailed = false;
        m_chunkBeyondRows = false;
        runProgress().beginTable(chunk.entry);
        m_driver.setProgressEntry(chunk.entry, false);
        TEntryState& state = entry(chunk.entry);
        TErrTrack& tracker = m_errors.tracker();
        const bool work = m_shared.step == TSharedStep::Work;
        const bool setupOnly = m_shared.step == TSharedStep::Plan || m_shared.step == TSharedStep::Finish;
        const bool parts = chunk.parts > 1 && !work && !setupOnly;
        const TChunkStart* start = work ? &m_claimed
            : m_shared.starts.empty()   ? nullptr
                                        : &m_shared.starts.at(size_t(&chunk - m_shared.firstChunk));
        if (chunk.part == 0) {
            appLog().addBlankLine();
            appLog().addLogLine(m_shared.run.tableStartText(chunk.entry), llHint);
        }
        if (!splitAtFirst(m_shared.run.tableLine(chunk.entry), QStringLiteral("="), nullptr, nullptr)) {
            tracker.beginTable(chunk.source, QString());
            tracker.addErrorNoRecord(
                QStringLiteral("The table line \"%1\" names no destination (source=destination expected)")
                    .arg(chunk.source),
                QString(), -1, -1, TErrorType::Initialising);
            setSetup(state, false);
            m_chunkFailed = true;
            finishChunk(state, false);
            return;
        }
        tracker.beginTable(chunk.source, chunk.destination);
        std::unique_ptr<TStringList> allFields;
        const TStringList* matches = chunk.custom ? nullptr : fieldMatches(chunk, allFields);
        // A shared plan's tables are set up by its plan step, their indexes made by its finish.
        m_driver.setTablePart(work || chunk.part > 0, work || setupOnly || (parts && chunk.part == 0));
        m_driver.prepareTable(chunk.source, chunk.destination, matches);
        if (!matches && !chunk.custom) {
            setSetup(state, false);
            m_chunkFailed = true;
            finishChunk(state, false);
            return;
        }
        if (start && start->options && (chunk.part == 0 || work))
            m_driver.setTableOptions(*start->options);
        if (m_shared.step == TSharedStep::Finish) {
            const TLedgerRunRecord* plan = m_shared.resume ? m_shared.resume->resumedRun() : nullptr;
            const TLedgerRow* row = plan ? plan->find(chunk.entry, 0) : nullptr;
            TImportTableOptions options;
            options.keepTable = true;
            options.deferIndexes = true;
            options.indexesAfter = row && row->tableReset == TRunResume::kTableCreated;
            m_driver.setTableOptions(options);
        }
        // The ledger follows the chunk's commits; its rows are read in the
        // order of a single numeric key when the table has one.
        TKeyOrder order;
        m_chunkLedger.reset();
        if (m_ledger && start && !setupOnly) {
            order = start->order;
            if (order.column.isEmpty() && !chunk.custom)
                order.column = singleNumericKey(*m_source, chunk.source, m_driver.selectedFields().lines());
            m_chunkLedger = std::make_unique<TChunkLedger>(
                *m_ledger, [this] { return m_errors.tracker().totalErrors(); }, [] { return qint64(-1); });
            m_chunkLedger->begin(start->row, order.column);
        }
        const TBeginTableCallback prepare = m_driver.beginTableCallback();
        const TRecordCallback write = m_driver.recordCallback();
        const TRecordCallback counted = [this, &write](IReadDataRecord& row, TErrInfoList* errors) {
            m_shared.rowsRead.fetch_add(1, std::memory_order_relaxed);
            return write(row, errors);
        };
        const TRecordCallback record = m_chunkLedger ? m_chunkLedger->recordCallback(counted) : counted;
        bool ready = false;
        const TBeginTableCallback begin = [&](int kind, TDatasetFieldDefList& defs, TFieldMetadataList& fields,
                                              TIndexMetadataList* indexes, TErrInfoList* errors) {
            ready = prepare(kind, defs, fields, indexes, errors);
            if (ready && m_chunkLedger)
                startLedgerRow(chunk, state);
            if (chunk.part == 0)
                setSetup(state, ready); // the other parts may start writing now
            return ready;
        };
        if (setupOnly) {
            // The table only: no row is read.
            if (chunk.custom)
                setSetup(state, false);
            else
                m_source->readTable(chunk.source, m_driver.selectedFields(), begin, record, true, &m_errors, TKeyOrder());
        } else if (chunk.custom) {
            bool found = false;
            const QString sql = m_shared.mapping.customSQL(chunk.source, &found);
            if (!found || isBlankText(sql))
                tracker.addErrorNoRecord(formatStringResource(kNoSQLDefinition, {chunk.source}), QString(), -1,
                                         m_source->getDBType(), TErrorType::ReadData);
            else
                m_source->readCustomSQL(chunk.source, m_driver.destName(), sql, m_driver.fieldMap(), begin,
                                        record, &m_errors);
        } else if (chunk.ranged) {
            const TReadRange range{chunk.keyColumn, chunk.low, chunk.high, chunk.lastPart, chunk.part == 0};
            m_source->readTableRange(chunk.source, m_driver.selectedFields(), range, begin, record,
                                     &m_errors, order);
        } else {
            m_source->readTable(chunk.source, m_driver.selectedFields(), begin, record, false,
                                &m_errors, order);
        }
        if (chunk.part == 0)
            setSetup(state, ready);
        m_driver.finishTable(&m_errors);
        if (ready && m_shared.step == TSharedStep::Plan && m_ledger) {
            const int reset = m_driver.tableCreated ? TRunResume::kTableCreated
                : m_driver.tableEmptied()            ? TRunResume::kTableEmptied
                                                     : TRunResume::kTableKept;
            try {
                m_ledger->noteTableReset(chunk.entry, reset);
            } catch (const std::exception& e) {
                m_errors.tracker().addErrorNoRecord(exceptionMessage(e), QString(), -1, -1, TErrorType::Initialising);
            }
        }
        if (ready && m_shared.step == TSharedStep::Finish)
            if (IImportTable* importer = m_driver.importer())
                importer->createDeferredIndexes(&m_errors);
        bool lost = false;
        {
            const std::lock_guard<std::mutex> guard(m_shared.lock);
            state.outcome.copied += m_driver.copiedRecords;
            state.outcome.refused += m_driver.failedRecords;
            if (chunk.part == 0)
                state.outcome.created = m_driver.tableCreated;
            if (const IImportTable* importer = m_driver.importer()) {
                if (chunk.part == 0 && importer->rowsHeldBefore() > 0) {
                    state.outcome.heldBefore = importer->rowsHeldBefore();
                    state.outcome.heldKeyed = importer->heldRowsKeyed();
                }
                lost = importer->connectionLost();
                state.outcome.failed = state.outcome.failed || lost;
                m_chunkFailed = m_chunkFailed || lost;
            }
        }
        // Only a chunk that read and committed every row of its range is done.
        const bool complete = ready && !m_chunkFailed && !m_chunkBeyondRows && !stopRequested() && !tracker.failed();
        if (!complete) {
            const std::lock_guard<std::mutex> guard(m_shared.lock);
            state.unfinished = true;
        }
        // The first part's writer made the table: it makes the indexes once every part is in.
        if (parts && chunk.part == 0 && ready) {
            m_deferred.push_back({chunk.entry, m_driver.takeImporter(), std::move(m_chunkLedger), complete,
                                  m_driver.copiedRecords});
        } else if (m_chunkLedger && ready && work && !complete && stopRequested()) {
            // A stopped worker hands its chunk on at once: the next claim goes on after its last key.
            m_chunkSettled = true;
            try {
                m_ledger->releaseChunk(chunk.entry, chunk.part);
            } catch (const std::exception& e) {
                appLog().logWarning(exceptionMessage(e));
            }
        } else if (m_chunkLedger && ready) {
            m_chunkSettled = true;
            m_chunkLedger->end(complete, m_driver.copiedRecords);
        }
        finishChunk(state, !(parts && chunk.part == 0 && ready));
    }

    // The chunk's table is set up: its ledger row says running, with what the
    // setup did to the table, and the writer's commits write it.
    void startLedgerRow(const TPlanChunk& chunk, TEntryState& state)
    {
        int reset = TRunResume::kTableKept;
        if (m_shared.step == TSharedStep::Work) {
            reset = m_claimed.row.tableReset; // as the plan's setup left it
        } else if (chunk.part == 0) {
            reset = m_driver.tableCreated ? TRunResume::kTableCreated
                : m_driver.tableEmptied() ? TRunResume::kTableEmptied
                                          : TRunResume::kTableKept;
            const std::lock_guard<std::mutex> guard(m_shared.lock);
            state.tableReset = reset;
        } else {
            const std::lock_guard<std::mutex> guard(m_shared.lock);
            reset = state.tableReset;
        }
        m_chunkLedger->noteTableReset(reset);
        if (auto* dest = dynamic_cast<TDBConnection*>(m_dest)) {
            const QString full = fullDestinationName(m_driver.destName(), dest->context().naming());
            const QString engine = tableEngine(*dest, full);
            if (!isTransactionalEngine(engine)) {
                // Its rows commit as they are written, whatever the ledger says.
                if (chunk.part == 0)
                    appLog().logWarning(execConvertText(QStringLiteral("ledger not transactional"), {full, engine}));
                m_chunkLedger->loseKey();
            }
        }
        m_chunkLedger->started();
        if (IImportTable* writer = m_driver.importer()) {
            TChunkLedger* ledger = m_chunkLedger.get();
            writer->setCommitHook([ledger](const TCommitPoint& point) { ledger->onCommit(point); });
        }
    }

    // endsHere: no deferred indexes wait for the entry in this worker.
    void finishChunk(TEntryState& state, bool endsHere)
    {
        runProgress().endTable(m_entry, m_chunkFailed, stopRequested());
        bool complete = false;
        {
            const std::lock_guard<std::mutex> guard(m_shared.lock);
            ++state.done;
            complete = state.done >= state.parts;
            m_shared.changed.notify_all();
        }
        if (complete && endsHere)
            logEnd(state);
    }

    void logEnd(TEntryState& state)
    {
        const TEntryOutcome& outcome = state.outcome;
        appLog().logInfo(execConvertText(QStringLiteral("end  copy table data"),
                                         {outcome.source, outcome.errors, outcome.copied,
                                          QString::fromLatin1(outcome.created ? "True" : "False")}));
    }

    // The indexes of tables whose every part is in; with wait, until all of this worker's are made.
    void makeIndexes(bool wait)
    {
        std::unique_lock<std::mutex> guard(m_shared.lock);
        for (;;) {
            for (size_t i = 0; i < m_deferred.size();) {
                TEntryState& state = m_shared.entries.at(m_deferred[i].entry);
                if (state.done < state.parts) {
                    ++i;
                    continue;
                }
                TDeferred deferred = std::move(m_deferred[i]);
                m_deferred.erase(m_deferred.begin() + std::ptrdiff_t(i));
                const bool finished = !state.unfinished;
                guard.unlock();
                m_entry = state.outcome.entry;
                m_errors.tracker().beginTable(state.outcome.source, state.outcome.destination);
                // A table a resumed run goes on with gets its indexes when its rows are all in.
                if (deferred.importer && (finished || !deferred.ledger))
                    deferred.importer->createDeferredIndexes(&m_errors);
                deferred.importer.reset();
                // The first part is done with its table: every part in and the indexes made.
                if (deferred.ledger)
                    deferred.ledger->end(deferred.complete && finished && !stopRequested(), deferred.committed);
                logEnd(state);
                guard.lock();
            }
            if (!wait || m_deferred.empty())
                return;
            m_shared.changed.wait_for(guard, std::chrono::milliseconds(100));
        }
    }

    // The first part of a table copied in parts: its writer makes the indexes
    // after the last part, and its ledger row is done only then.
    struct TDeferred {
        int entry = -1;
        std::unique_ptr<IImportTable> importer;
        std::unique_ptr<TChunkLedger> ledger;
        bool complete = false; // its own rows
        qint64 committed = 0;
    };

    int m_number;
    TShared& m_shared;
    QString m_name = sharedStep().worker + u'/' + QString::number(m_number); // in a shared plan's ledger
    TChunkStart m_claimed; // of the chunk claimed last
    bool m_chunkSettled = true; // its ledger row says done, failed or handed on
    TCacheCurrentShowProcess m_progress; // the worker's own, shown nowhere
    TDBOption m_naming;
    TCopyContext m_context;
    std::unique_ptr<IDBConnection> m_ownSource;
    std::unique_ptr<IDBConnection> m_ownDest;
    IDBConnection* m_source = nullptr; // not owned: one of the above or the run's
    IDBConnection* m_dest = nullptr;   // not owned
    TErrInfoList m_errors;
    TDoExport_CopyConvert m_driver;
    std::unique_ptr<TRunLedger> m_ledger; // this worker's, on its destination connection
    std::unique_ptr<TChunkLedger> m_chunkLedger; // of the chunk copying now
    std::vector<TDeferred> m_deferred;
    int m_entry = -1; // whose errors are recorded now
    bool m_chunkFailed = false; // the chunk copying now could not be copied
    bool m_chunkBeyondRows = false; // an error of it that is more than a refused row
};

} // namespace

bool planCopiesInParallel(const TExecProcess_Convert& run, int workers)
{
    const TCopyConvert& job = run.job();
    const std::vector<TPlanChunk>& chunks = run.plan().chunks;
    const bool split = std::any_of(chunks.begin(), chunks.end(), [](const TPlanChunk& chunk) { return chunk.ranged; });
    return ((workers > 1 && chunks.size() > 1) || split || (sharedStep().kind != TSharedStep::None && run.keepsLedger()))
        && run.operationCode() == opMove && !job.clearSourceTable
        && !job.timeSuffix;
}

bool copiesInParallel(const TExecProcess_Convert& run, int workers)
{
    return planCopiesInParallel(run, workers) && run.errorList() && run.driver();
}

std::vector<TEntryOutcome> copyPlanInParallel(TExecProcess_Convert& run, int workers, const TTableSetUpHook& setUp)
{
    TShared shared(run, *run.job().copyMapping(),
                   run.job().copyContext(run.workFolder() ? run.workFolder()->getFolder() : QString()));
    shared.setUp = setUp;
    const std::vector<TPlanChunk>& chunks = run.plan().chunks;
    shared.firstChunk = chunks.data();
    shared.step = run.keepsLedgerRows() ? sharedStep().kind : TSharedStep::None;
    if (run.keepsLedgerRows()) {
        shared.resume = run.resume();
        if (shared.step == TSharedStep::None)
            shared.starts = shared.resume->chunkStarts(run.plan());
    }
    for (size_t i = 0; i < chunks.size(); ++i) {
        const TPlanChunk& chunk = chunks[i];
        TEntryState& state = shared.entries[chunk.entry];
        if (chunk.part == 0)
            state.parts = 0;
        state.outcome.entry = chunk.entry;
        state.outcome.source = chunk.source;
        state.outcome.destination = chunk.destination;
        const TChunkStart* start = shared.starts.empty() ? nullptr : &shared.starts[i];
        if (start && !start->note.isEmpty()) {
            currentShowProcess().addLine(start->note);
            if (start->action == TEntryStart::Leave)
                appLog().logWarning(start->note);
            else
                appLog().logInfo(start->note);
        }
        if (start && start->action != TEntryStart::Copy) {
            // Done before, or left for the user: the entry counts as started, not copied here.
            state.outcome.started = true;
            state.outcome.skipped = start->action == TEntryStart::Skip;
            if (start->action == TEntryStart::Leave && chunk.part == 0) {
                // Recorded, so that the run does not end as if every row were there.
                TErrTrack& tracker = run.errorList()->tracker();
                tracker.beginTable(chunk.source, chunk.destination);
                tracker.addErrorNoRecord(start->note, QString(), -1, -1, TErrorType::Initialising);
                tracker.beginTable(QString(), QString());
                state.outcome.left = true;
            }
            continue;
        }
        // A worker claims its chunks as it goes; the plan and its finish set up each table once.
        if (shared.step == TSharedStep::Work || (shared.step != TSharedStep::None && chunk.part > 0))
            continue;
        ++state.parts;
        shared.queue.push_back(&chunk);
    }
    for (auto& [number, state] : shared.entries)
        if (state.parts > 0)
            state.outcome.skipped = state.outcome.left = state.outcome.started = false;
    // Tables set up in the order of the list (drop, empty, create), the other
    // parts after all first parts, so that the workers do not wait on one table.
    std::stable_sort(shared.queue.begin(), shared.queue.end(),
                     [](const TPlanChunk* a, const TPlanChunk* b) { return (a->part == 0) > (b->part == 0); });
    const int count = shared.step == TSharedStep::Work ? workers : std::min<int>(workers, int(shared.queue.size()));
    const QString text =
        parallelText(QStringLiteral("parallel copy"), {int(shared.queue.size()), int(shared.entries.size()), count});
    appLog().logHint(text);
    // The window's progress belongs to this thread; the workers report into their own.
    currentShowProcess().showStep(text);

    std::vector<std::unique_ptr<TWorker>> team;
    for (int i = 1; i <= count; ++i)
        team.push_back(std::make_unique<TWorker>(i, shared));
    shared.running = count;
    std::vector<std::thread> threads;
    for (auto& worker : team)
        threads.emplace_back([&worker, &shared] {
            worker->run();
            const std::lock_guard<std::mutex> guard(shared.lock);
            --shared.running;
            shared.changed.notify_all();
        });
    // This thread keeps the progress (and with it the window) going with the
    // rows of every worker until the last one ends.
    TCacheCurrentShowProcess& progress = currentShowProcess();
    const qint64 planned = run.plan().estimatedRows();
    progress.stepUnits = int(std::min<qint64>(planned, INT_MAX));
    progress.resetThrottle();
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(shared.lock);
            if (shared.changed.wait_for(guard, std::chrono::milliseconds(20), [&] { return shared.running == 0; }))
                break;
        }
        const qint64 rows = shared.rowsRead.load(std::memory_order_relaxed);
        progress.reportUnitsWith(int(std::min<qint64>(rows, INT_MAX)), [&] {
            return planned > 0 ? QStringLiteral("%1 (%2/%3)").arg(text).arg(rows).arg(planned)
                               : QStringLiteral("%1 (%2)").arg(text).arg(rows);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    team.clear();

    std::vector<TEntryOutcome> outcomes;
    for (auto& [number, state] : shared.entries) {
        // Another worker's entry: not this process's to report.
        if (shared.step == TSharedStep::Work && state.parts == 0 && !state.outcome.left)
            state.outcome.started = state.outcome.skipped = true;
        state.outcome.failed = state.outcome.failed || state.errorsBeyondRows;
        state.outcome.incomplete = state.outcome.incomplete || state.done < state.parts;
        state.outcome.skipped = state.outcome.skipped && !state.outcome.left;
        outcomes.push_back(state.outcome);
    }
    return outcomes;
}
