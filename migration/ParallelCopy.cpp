#include "migration/ParallelCopy.h"

#include "foundation/LogUtils.h"
#include "foundation/PasswordMask.h"
#include "foundation/StringList.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "foundation/TextUtils.h"
#include "migration/CopyConvert.h"
#include "migration/DoExport_CopyConvert.h"
#include "migration/ExecProcess.h"
#include "migration/ExecProcess_Convert.h"
#include "migration/PlanProgress.h"
#include "migration/RunPlan.h"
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
    std::mutex errorLock;        // the run's error list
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
        TErrTrack& tracker = m_errors.tracker();
        tracker.forwardTo(&shared.run.errorList()->tracker(), &shared.errorLock);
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
        while (const TPlanChunk* chunk = m_shared.take()) {
            copyChunk(*chunk);
            makeIndexes(false);
        }
        makeIndexes(true);
    }

private:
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
        return true;
    }

    TEntryState& entry(int number)
    {
        const std::lock_guard<std::mutex> guard(m_shared.lock);
        return m_shared.entries.at(number);
    }

    void setSetup(TEntryState& state, bool ready)
    {
        const std::lock_guard<std::mutex> guard(m_shared.lock);
        if (state.setup == TEntryState::TSetup::Pending)
            state.setup = ready ? TEntryState::TSetup::Ready : TEntryState::TSetup::Failed;
        state.outcome.setUp = state.outcome.setUp || ready;
        m_shared.changed.notify_all();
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
        runProgress().beginTable(chunk.entry);
        m_driver.setProgressEntry(chunk.entry, false);
        TEntryState& state = entry(chunk.entry);
        TErrTrack& tracker = m_errors.tracker();
        const bool parts = chunk.parts > 1;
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
        m_driver.setTablePart(chunk.part > 0, parts && chunk.part == 0);
        m_driver.prepareTable(chunk.source, chunk.destination, matches);
        if (!matches && !chunk.custom) {
            setSetup(state, false);
            m_chunkFailed = true;
            finishChunk(state, false);
            return;
        }
        const TBeginTableCallback prepare = m_driver.beginTableCallback();
        const TRecordCallback write = m_driver.recordCallback();
        const TRecordCallback record = [this, &write](IReadDataRecord& row, TErrInfoList* errors) {
            m_shared.rowsRead.fetch_add(1, std::memory_order_relaxed);
            return write(row, errors);
        };
        bool ready = false;
        const TBeginTableCallback begin = [&](int kind, TDatasetFieldDefList& defs, TFieldMetadataList& fields,
                                              TIndexMetadataList* indexes, TErrInfoList* errors) {
            ready = prepare(kind, defs, fields, indexes, errors);
            if (chunk.part == 0)
                setSetup(state, ready); // the other parts may start writing now
            return ready;
        };
        if (chunk.custom) {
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
                                     &m_errors);
        } else {
            m_source->readTable(chunk.source, m_driver.selectedFields(), begin, record, false,
                                &m_errors);
        }
        if (chunk.part == 0)
            setSetup(state, ready);
        m_driver.finishTable(&m_errors);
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
                state.outcome.failed = state.outcome.failed || importer->connectionLost();
                m_chunkFailed = m_chunkFailed || importer->connectionLost();
            }
        }
        // The first part's writer made the table: it makes the indexes once every part is in.
        if (parts && chunk.part == 0 && ready)
            m_deferred.emplace_back(chunk.entry, m_driver.takeImporter());
        finishChunk(state, !(parts && chunk.part == 0 && ready));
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
                TEntryState& state = m_shared.entries.at(m_deferred[i].first);
                if (state.done < state.parts) {
                    ++i;
                    continue;
                }
                std::unique_ptr<IImportTable> importer = std::move(m_deferred[i].second);
                m_deferred.erase(m_deferred.begin() + std::ptrdiff_t(i));
                guard.unlock();
                m_entry = state.outcome.entry;
                m_errors.tracker().beginTable(state.outcome.source, state.outcome.destination);
                if (importer)
                    importer->createDeferredIndexes(&m_errors);
                importer.reset();
                logEnd(state);
                guard.lock();
            }
            if (!wait || m_deferred.empty())
                return;
            m_shared.changed.wait_for(guard, std::chrono::milliseconds(100));
        }
    }

    int m_number;
    TShared& m_shared;
    TCacheCurrentShowProcess m_progress; // the worker's own, shown nowhere
    TDBOption m_naming;
    TCopyContext m_context;
    std::unique_ptr<IDBConnection> m_ownSource;
    std::unique_ptr<IDBConnection> m_ownDest;
    IDBConnection* m_source = nullptr; // not owned: one of the above or the run's
    IDBConnection* m_dest = nullptr;   // not owned
    TErrInfoList m_errors;
    TDoExport_CopyConvert m_driver;
    std::vector<std::pair<int, std::unique_ptr<IImportTable>>> m_deferred;
    int m_entry = -1; // whose errors are recorded now
    bool m_chunkFailed = false; // the chunk copying now could not be copied
};

} // namespace

bool planCopiesInParallel(const TExecProcess_Convert& run, int workers)
{
    const TCopyConvert& job = run.job();
    const std::vector<TPlanChunk>& chunks = run.plan().chunks;
    const bool split = std::any_of(chunks.begin(), chunks.end(), [](const TPlanChunk& chunk) { return chunk.ranged; });
    return ((workers > 1 && chunks.size() > 1) || split) && run.operationCode() == opMove && !job.clearSourceTable
        && !job.timeSuffix;
}

bool copiesInParallel(const TExecProcess_Convert& run, int workers)
{
    return planCopiesInParallel(run, workers) && run.errorList() && run.driver();
}

std::vector<TEntryOutcome> copyPlanInParallel(TExecProcess_Convert& run, int workers)
{
    TShared shared(run, *run.job().copyMapping(),
                   run.job().copyContext(run.workFolder() ? run.workFolder()->getFolder() : QString()));
    for (const TPlanChunk& chunk : run.plan().chunks) {
        shared.queue.push_back(&chunk);
        TEntryState& state = shared.entries[chunk.entry];
        state.parts = chunk.parts;
        state.outcome.entry = chunk.entry;
        state.outcome.source = chunk.source;
        state.outcome.destination = chunk.destination;
    }
    // Tables set up in the order of the list (drop, empty, create), the other
    // parts after all first parts, so that the workers do not wait on one table.
    std::stable_sort(shared.queue.begin(), shared.queue.end(),
                     [](const TPlanChunk* a, const TPlanChunk* b) { return (a->part == 0) > (b->part == 0); });
    const int count = std::min<int>(workers, int(shared.queue.size()));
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
        state.outcome.failed = state.outcome.failed || state.errorsBeyondRows;
        state.outcome.incomplete = state.outcome.incomplete || state.done < state.parts;
        outcomes.push_back(state.outcome);
    }
    return outcomes;
}
