/*
 * Decides how a run's work is divided: the row threshold for splitting and the worker count, taken
 * from the job, then the global options, then the defaults, and the plan of chunks built from the
 * mapping's table lines. makeRunPlan walks the lines and, for each plain table, asks the source
 * for a row estimate, a split key and the key bounds; a large table goes to splitByKey, which cuts
 * the key span into equal-width ranges. logSplitTables reports each split entry from the finished
 * plan, relying on an entry's parts lying next to each other in it.
 */
#include "migration/RunPlan.h"

#include "dbaccess/DBConnection.h"
#include "dbaccess/QualifiedTableName.h"
#include "dbaccess/SplitKey.h"
#include "foundation/LogUtils.h"
#include "foundation/StringList.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "foundation/TextUtils.h"
#include "migration/CopyConvert.h"
#include "migration/MappingProposal.h"
#include "shell/GlobalOptions.h"

#include <QThread>

#include <algorithm>

namespace {

// Blank text, text that is not a whole number, zero and negative values all give 0, which the
// callers take as "not set".
qint64 positiveOption(const QString& key)
{
    bool ok = false;
    const qint64 value = getOptionText(key).trimmed().toLongLong(&ok);
    return ok && value > 0 ? value : 0;
}

} // namespace

// The job's value wins over the global ChunkRows option, and either one wins over
// kDefaultChunkRows.
qint64 runChunkRows(const TCopyConvert& job)
{
    if (job.chunkRows > 0)
        return job.chunkRows;
    const qint64 global = positiveOption(QStringLiteral("ChunkRows"));
    return global > 0 ? global : kDefaultChunkRows;
}

// A global Parallel option is capped at 64, while the job's own value is used as it is. With
// neither set, the core count is clamped to 1..kMostDefaultWorkers, so 16 cores give 4 workers.
int runParallel(const TCopyConvert& job)
{
    if (job.parallel > 0)
        return job.parallel;
    const qint64 global = positiveOption(QStringLiteral("Parallel"));
    if (global > 0)
        return int(std::min<qint64>(global, 64));
    return std::clamp(QThread::idealThreadCount(), 1, kMostDefaultWorkers);
}

std::vector<TPlanChunk> splitByKey(const TPlanChunk& whole, qint64 low, qint64 high, qint64 rows, qint64 chunkRows)
{
    // 128 bits: MAX - MIN of 64-bit keys does not fit in 64.
    const __int128 span = __int128(high) - __int128(low) + 1;
    // parts = ceil(rows / chunkRows): 1,200,000 rows at 500,000 give 3. Rows at or below
    // chunkRows, or a chunkRows of 0, give 1.
    __int128 parts = chunkRows > 0 && rows > chunkRows ? (__int128(rows) + chunkRows - 1) / chunkRows : 1;
    // A stale statistic or a tiny ChunkRows from a job file must not make
    // millions of chunks (each one a list entry, a ledger row, a query).
    parts = std::min({parts, span, __int128(kMostChunksPerTable)});
    // The cap by span means a key span of 5 values never gives more than 5 parts. A single part
    // returns the chunk unchanged, not ranged.
    if (parts <= 1)
        return {whole};
    // The width is rounded up so that parts × width covers the span; parts is then recounted from
    // it. Span 10 with 4 parts gives width 3 and stays at 4 parts: [1,4), [4,7), [7,10), [10,10].
    // Span 10 with 6 parts gives width 2, which needs only 5 parts.
    const __int128 width = (span + parts - 1) / parts;
    // Rounding the width up may leave the last parts empty: they are dropped.
    parts = (span + width - 1) / width;
    std::vector<TPlanChunk> chunks;
    for (__int128 i = 0; i < parts; ++i) {
        TPlanChunk chunk = whole;
        chunk.part = int(i);
        chunk.parts = int(parts);
        chunk.ranged = true;
        // Each part starts where the one before ends, and only the last is closed at high.
        // Together the ranges cover [low, high] with each key in exactly one part.
        chunk.low = qint64(__int128(low) + i * width);
        chunk.lastPart = i == parts - 1;
        chunk.high = chunk.lastPart ? high : qint64(__int128(low) + (i + 1) * width);
        // Each part gets an equal share of the estimate, rounded down. logSplitTables multiplies
        // the share back, so its total can fall slightly below the estimate.
        chunk.estimatedRows = rows / qint64(parts);
        chunks.push_back(chunk);
    }
    return chunks;
}

TRunPlan makeRunPlan(TCopyMapping& mapping, qint64 chunkRows, bool split)
{
    TRunPlan plan;
    // Without split, or when the mapping's source is not a TDBConnection, source is null and no
    // table is asked anything.
    auto* source = split ? dynamic_cast<TDBConnection*>(mapping.sourceConnection()) : nullptr;
    const TStringList& lines = mapping.tableLines();
    for (int entry = 0; entry < int(lines.count()); ++entry) {
        TPlanChunk chunk;
        chunk.entry = entry;
        QString destination;
        // A line without "=" keeps the whole line as its source and becomes a single chunk with no
        // destination.
        if (!splitAtFirst(lines.at(entry), QStringLiteral("="), &chunk.source, &destination)) {
            chunk.source = lines.at(entry);
            plan.chunks.push_back(chunk); // the engine records the broken line
            continue;
        }
        chunk.custom = chunk.source.startsWith(kCustomEntryPrefix, Qt::CaseSensitive);
        // "HR.REGIONS=" fills REGIONS, as the engine names it.
        if (!chunk.custom && destination.trimmed().isEmpty())
            destination = splitQualifiedTableName(chunk.source).table;
        chunk.destination = destination;
        if (!source || chunk.custom) {
            plan.chunks.push_back(chunk);
            continue;
        }
        // An unknown (negative) estimate is at or below chunkRows, so such a table stays whole, as
        // does one with no split key or whose key bounds cannot be read.
        chunk.estimatedRows = estimateRows(*source, chunk.source);
        chunk.keyColumn = findSplitKey(*source, chunk.source);
        qint64 low = 0;
        qint64 high = 0;
        if (chunk.keyColumn.isEmpty() || chunk.estimatedRows <= chunkRows
            || !keyBounds(*source, chunk.source, chunk.keyColumn, low, high)) {
            plan.chunks.push_back(chunk);
            continue;
        }
        for (const TPlanChunk& part : splitByKey(chunk, low, high, chunk.estimatedRows, chunkRows))
            plan.chunks.push_back(part);
    }
    return plan;
}

void logSplitTables(const TRunPlan& plan)
{
    // Only the first part of a split entry logs. Its entry's last part sits parts - 1 places after
    // it in the plan, since makeRunPlan pushes an entry's parts one after another; that part's
    // high closes the logged range.
    for (const TPlanChunk& chunk : plan.chunks)
        if (chunk.ranged && chunk.part == 0)
            appLog().logHint(formatText(resourceText(QStringLiteral("CopyConvertUIResource"),
                                                     QStringLiteral("execParallel"), QStringLiteral("split table")),
                                        {chunk.source, chunk.parts, chunk.keyColumn, QString::number(chunk.low),
                                         QString::number(plan.chunks[size_t(&chunk - plan.chunks.data()) + size_t(chunk.parts) - 1].high),
                                         QString::number(chunk.estimatedRows * chunk.parts)}));
}
