/*
 * Verifies that a copied table, or the result of a custom statement, matches its destination row
 * by row, and fills a TTableVerification. TTableComparison looks for a key both sides declare.
 * With a key, two TSideReader threads read the sides, either in the servers' key order streamed in
 * batches or collected and sorted in the client. A merge then sorts rows into equal, differing,
 * missing (recorded or not) and extra. If a server's order turns out to disagree with the client's
 * comparison, TOrderMismatch resets the counts and the table is read once more in client order.
 * Without a key, rows are reduced to hashes, sorted and paired, and the counts are derived from
 * the unpaired ones.
 */
#include "migration/VerifyTables.h"

#include "dbaccess/CreateTable.h"
#include "dbaccess/DBConnection.h"
#include "foundation/Exception.h"
#include "foundation/TextFormat.h"
#include "platform/db/DbQuery.h"
#include "records/ErrTrack.h"
#include "records/FieldMetadata.h"
#include "records/IndexMetadata.h"
#include "shell/IDBConnection.h"
#include "shell/StopFlag.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

using TRow = std::vector<TCanonValue>;

// Rows per batch handed from a streaming reader. With kQueuedBatches this limits each side to 8
// batches waiting, plus the one being consumed.
constexpr size_t kBatchRows = 1024;
constexpr size_t kQueuedBatches = 8;
// Progress is reported once per this many merged rows.
constexpr qint64 kProgressEvery = 8192;

struct TKeyOrder {
    std::vector<int> columns;
    // Indexed by column position for every column, not only the key ones.
    std::vector<TValueClass> classes; // of every column

    // Compares key columns in the order given and returns the first nonzero result, so the first
    // key column decides most.
    int compare(const TRow& a, const TRow& b) const
    {
        for (int column : columns)
            if (const int c = compareCanonical(classes[size_t(column)], a[size_t(column)], b[size_t(column)]))
                return c;
        return 0;
    }
};

// The order of the rows differs from the key order of the client: the
// server's collation disagrees; the table is read again and sorted here.
struct TOrderMismatch {};

// Reads one side in a thread of its own: canonical rows handed over in
// batches (Stream), kept and sorted by key (Collect), or hashed and sorted (Hash).
class TSideReader {
public:
    enum class Mode { Stream, Collect, Hash };

    TSideReader(std::unique_ptr<DbQuery> query, Mode mode, const TKeyOrder& order)
        : m_query(std::move(query)), m_mode(mode), m_order(order)
    {
        // Started after every member is built, since run() uses them at once.
        m_thread = std::thread([this] { run(); });
    }
    ~TSideReader()
    {
        {
            const std::lock_guard lock(m_mutex);
            // Setting m_cancel under the lock wakes a reader waiting in hand(), which then gives
            // up. The join below still waits for run() to return.
            m_cancel = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    TSideReader(const TSideReader&) = delete;
    TSideReader& operator=(const TSideReader&) = delete;

    // The next row, or none at the end; valid until the next call.
    const TRow* next()
    {
        // Collect hands out nothing until the whole side is read and sorted.
        if (m_mode == Mode::Collect) {
            waitDone();
            return m_position < m_rows.size() ? &m_rows[m_position++] : nullptr;
        }
        if (m_position < m_current.size())
            return &m_current[m_position++];
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_queue.empty() || m_done; });
        // An empty queue once the reader is done means the end, whether the read finished, failed
        // or was stopped.
        if (m_queue.empty())
            return nullptr;
        m_current = std::move(m_queue.front());
        m_queue.pop_front();
        m_position = 0;
        lock.unlock();
        // Wakes a reader waiting in hand() for room in the queue.
        m_changed.notify_all();
        return &m_current[m_position++];
    }
    // Waits up to the time given; true when the reader has finished.
    bool waitDone(std::chrono::milliseconds timeout = std::chrono::hours(24 * 365))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [this] { return m_done; });
    }
    qint64 rowsRead() const { return m_rowsRead.load(); }
    const std::vector<TRowHash>& hashes() const { return m_hashes; }
    // After the end: why the read failed, or whether a stop ended it.
    QString failure() const
    {
        const std::lock_guard lock(m_mutex);
        return m_failure;
    }
    bool stopped() const { return m_stopped.load(); }

private:
    // Converts each value with its column's class, so both sides are compared in one canonical
    // form.
    void run()
    {
        try {
            const int n = m_query->fieldCount();
            std::vector<TRow> batch;
            while (!m_query->eof()) {
                // Checked before each row, so a stop ends the read with the rows so far.
                if (stopRequested()) {
                    m_stopped = true;
                    break;
                }
                TRow row(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i)
                    row[size_t(i)] = canonicalValue(m_order.classes[size_t(i)], m_query->currentValue(i));
                ++m_rowsRead;
                if (m_mode == Mode::Hash) {
                    m_hashes.push_back(rowHash(row));
                } else if (m_mode == Mode::Collect) {
                    m_rows.push_back(std::move(row));
                } else {
                    batch.push_back(std::move(row));
                    // hand() blocks while the queue is full. It returns false only after cancel,
                    // when no one will consume any more.
                    if (batch.size() >= kBatchRows && !hand(batch))
                        break;
                }
                m_query->next();
            }
            // The last partial batch is handed over too. After a cancel this simply fails again.
            if (!batch.empty())
                hand(batch);
            // Sorting by key here lets next() serve the rows in merge order.
            if (m_mode == Mode::Collect)
                std::sort(m_rows.begin(), m_rows.end(),
                          [this](const TRow& a, const TRow& b) { return m_order.compare(a, b) < 0; });
            // Sorted hashes let compareHashes pair them in a single pass.
            if (m_mode == Mode::Hash)
                std::sort(m_hashes.begin(), m_hashes.end());
        } catch (const std::exception& e) {
            const std::lock_guard lock(m_mutex);
            m_failure = exceptionMessage(e);
        }
        {
            const std::lock_guard lock(m_mutex);
            // Set under the lock so a waiter cannot test m_done and miss the notify.
            m_done = true;
        }
        m_changed.notify_all();
    }
    // False when the consumer went away.
    bool hand(std::vector<TRow>& batch)
    {
        std::unique_lock lock(m_mutex);
        // Waits for room below kQueuedBatches or for cancel, so a fast reader cannot run far ahead
        // of the merge.
        m_changed.wait(lock, [this] { return m_queue.size() < kQueuedBatches || m_cancel; });
        if (m_cancel)
            return false;
        m_queue.push_back(std::move(batch));
        // The moved-from batch is cleared and reserved again so it can be reused.
        batch.clear();
        batch.reserve(kBatchRows);
        lock.unlock();
        m_changed.notify_all();
        return true;
    }

    std::unique_ptr<DbQuery> m_query;
    Mode m_mode;
    TKeyOrder m_order;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<TRow>> m_queue;
    std::vector<TRow> m_current;
    std::vector<TRow> m_rows;
    std::vector<TRowHash> m_hashes;
    // Index of the next row in m_current (Stream) or m_rows (Collect).
    size_t m_position = 0;
    std::atomic<qint64> m_rowsRead{0};
    std::atomic<bool> m_stopped{false};
    bool m_cancel = false;
    bool m_done = false;
    QString m_failure;
    std::thread m_thread; // last: started when everything else is there
};

int indexOfName(const QStringList& names, const QString& name)
{
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    // Matches ignoring case, and returns -1 when the name is absent.
    return -1;
}

bool notNullColumn(const TFieldMetadataList* fields, const QString& name)
{
    const TFieldMetadata* field = fields ? fields->findByName(name) : nullptr;
    // False when there is no field list or no such column.
    return field && field->getNotNull();
}

// Indexes that identify a row: the primary key, then unique indexes whose
// every column is NOT NULL.
std::vector<QStringList> identifyingKeys(IDBConnection& connection, const QString& table)
{
    std::vector<QStringList> keys;
    std::unique_ptr<TIndexMetadataList> indexes;
    std::unique_ptr<TFieldMetadataList> fields;
    try {
        indexes = connection.getIndexList(table);
        fields = connection.getFieldList(table);
    } catch (const std::exception&) {
        // With no catalogue, no key is found and the table is compared by hashes.
        return keys; // compared by hashes then
    }
    // Pass 0 takes primary keys and pass 1 unique ones, so a primary key is tried first.
    for (int pass = 0; pass < 2 && indexes; ++pass) {
        for (int i = 0; i < indexes->count(); ++i) {
            const IIndexMetadata& index = *indexes->indexAt(i);
            // Skips indexes without columns, non-primary indexes in pass 0, and primary or
            // non-unique ones in pass 1.
            if (index.fieldCount() == 0 || (pass == 0) != index.isPrimary || (pass == 1 && !index.isUnique))
                continue;
            QStringList columns;
            bool usable = true;
            for (int f = 0; f < index.fieldCount(); ++f) {
                const QString name = index.fieldAt(f)->sourceName;
                // Primary key columns are accepted without checking NOT NULL. A unique index needs
                // every column NOT NULL.
                usable = usable && (index.isPrimary || notNullColumn(fields.get(), name));
                columns << name;
            }
            if (usable)
                keys.push_back(columns);
        }
    }
    return keys;
}

// The key both sides have: positions in the column lists; empty without one.
std::vector<int> commonKey(const TTableVerifyInput& input, const QStringList& sourceColumns)
{
    if (!input.customSQL.isEmpty())
        return {}; // a statement's rows have no declared key
    const std::vector<QStringList> destKeys = identifyingKeys(*input.dest, input.destTable);
    if (destKeys.empty())
        return {};
    for (const QStringList& sourceKey : identifyingKeys(*input.source, input.sourceName)) {
        std::vector<int> positions;
        QStringList destNames;
        for (const QString& column : sourceKey) {
            const int at = indexOfName(sourceColumns, column);
            // A key with a column that was not copied cannot be used, and the next key is tried.
            if (at < 0)
                break;
            positions.push_back(at);
            destNames << input.destColumns.at(at).toUpper();
        }
        if (positions.size() != size_t(sourceKey.size()))
            continue;
        std::sort(destNames.begin(), destNames.end());
        for (QStringList destKey : destKeys) {
            for (QString& name : destKey)
                name = name.toUpper();
            std::sort(destKey.begin(), destKey.end());
            if (destKey == destNames)
                return positions;
        }
    }
    return {};
}

// SQL is built with the program's generator, so any other connection type makes verification
// throw.
TAbsCreateTable& generatorOf(IDBConnection& connection)
{
    auto* opened = dynamic_cast<TDBConnection*>(&connection);
    if (!opened)
        throw Exception(QStringLiteral("verification needs a database connection of the program"));
    return opened->generator();
}

// Quotes names as the generator requires. For example, columns (A, B, C) with orderBy {2, 0} give
// "select A,B,C from T order by C,A", in each generator's quoting.
QString selectText(TAbsCreateTable& generator, const QString& table, const QStringList& columns,
                   const std::vector<int>& orderBy)
{
    QStringList list;
    for (const QString& column : columns)
        list << generator.columnNameForm(column);
    QString sql = formatText(QStringLiteral("select %s from %s"), {list.join(u','), generator.tableNameForm(table)});
    QStringList order;
    for (int position : orderBy)
        order << list.at(position);
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order.join(u',');
    return sql;
}

// Gives text such as "ID=5, LINE=2" using the names passed in, which callers take from the
// destination's columns.
QString keyText(const TRow& row, const TKeyOrder& order, const QStringList& names)
{
    QStringList parts;
    for (int column : order.columns)
        parts << names.at(column) + u'=' + canonicalText(order.classes[size_t(column)], row[size_t(column)]);
    return parts.join(QStringLiteral(", "));
}

// Each key value is written as a null flag and then length:bytes. So "ab","c" gives "2:ab1:c" and
// "a","bc" gives "1:a2:bc", which stay distinct, and a null differs from an empty value.
QByteArray keyBytes(const TRow& row, const std::vector<int>& columns)
{
    QByteArray out;
    for (int column : columns) {
        const TCanonValue& value = row[size_t(column)];
        out += value.null ? '\0' : '\1';
        out += QByteArray::number(value.bytes.size()) + ':' + value.bytes;
    }
    return out;
}

void addDetail(TTableVerification& result, TVerifyDifference difference)
{
    // Caps the details at kMaxDetails. Callers count every difference whether or not it is kept.
    if (result.details.size() < size_t(TTableVerification::kMaxDetails))
        result.details.push_back(std::move(difference));
}

class TTableComparison {
public:
    TTableComparison(const TTableVerifyInput& input, const TVerifyProgress& progress, TTableVerification& result)
        : m_input(input), m_progress(progress), m_result(result)
    {
    }

    void run()
    {
        // Looking up both generators first makes an unsupported connection fail before any query
        // runs.
        TAbsCreateTable& sourceGenerator = generatorOf(*m_input.source);
        TAbsCreateTable& destGenerator = generatorOf(*m_input.dest);
        // A statement's columns are those of its result, under their own names.
        QStringList sourceColumns = m_input.sourceColumns;
        QStringList destColumns = m_input.destColumns;
        std::unique_ptr<DbQuery> probe;
        if (!m_input.customSQL.isEmpty()) {
            // The statement is opened once to learn its result's columns. The same query serves as
            // the first attempt's source read.
            probe = m_input.source->openSQL(m_input.customSQL);
            sourceColumns.clear();
            for (const DbFieldDef& def : probe->fieldDefs())
                sourceColumns << def.name;
            destColumns = sourceColumns;
        }
        m_destColumns = destColumns;
        const std::vector<int> key = commonKey(m_input, sourceColumns);
        for (int position : key)
            m_result.keyColumns << destColumns.at(position);

        // At most two attempts. The second always reads in client order, where no order check
        // runs, so it cannot throw TOrderMismatch.
        bool serverOrder = !key.empty();
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::unique_ptr<DbQuery> sourceQuery = std::move(probe);
            if (!sourceQuery)
                sourceQuery = m_input.source->openSQL(
                    m_input.customSQL.isEmpty()
                        ? selectText(sourceGenerator, m_input.sourceName, sourceColumns, serverOrder ? key : std::vector<int>())
                        : m_input.customSQL);
            std::unique_ptr<DbQuery> destQuery = m_input.dest->openSQL(
                selectText(destGenerator, m_input.destTable, destColumns, serverOrder ? key : std::vector<int>()));
            // The second attempt reads the same columns, so the classes from the first still hold.
            if (attempt == 0)
                prepareClasses(*sourceQuery, *destQuery, key);
            // Both queries were opened with "order by" already. If any key class cannot be ordered
            // by the server, they are dropped and reopened unordered.
            if (serverOrder && !std::all_of(key.begin(), key.end(), [this](int c) {
                    return serverOrderable(m_order.classes[size_t(c)]);
                })) {
                // Text keys: the servers' collations need not agree with code points.
                serverOrder = false;
                sourceQuery.reset();
                destQuery.reset();
                continue;
            }
            try {
                compare(std::move(sourceQuery), std::move(destQuery), key, serverOrder);
                return;
            } catch (const TOrderMismatch&) {
                serverOrder = false;
                // The merge had counted part of the table. Counts, details and narrow counts start
                // again for the re-read, and the key columns are kept.
                m_result.sourceRows = m_result.destRows = m_result.equal = m_result.differing = 0;
                m_result.missingRecorded = m_result.missingUnrecorded = m_result.extra = 0;
                m_result.details.clear();
                std::fill(m_narrowCounts.begin(), m_narrowCounts.end(), 0);
            }
        }
    }

private:
    void prepareClasses(const DbQuery& source, const DbQuery& dest, const std::vector<int>& key)
    {
        const std::vector<DbFieldDef>& sourceDefs = source.fieldDefs();
        m_destDefs = dest.fieldDefs();
        if (sourceDefs.size() != m_destDefs.size())
            throw Exception(QStringLiteral("the two sides have different column counts"));
        m_order.columns = key;
        m_order.classes.clear();
        for (size_t i = 0; i < sourceDefs.size(); ++i)
            m_order.classes.push_back(valueClassOf(sourceDefs[i].dataType, m_destDefs[i].dataType));
        m_narrowCounts.assign(sourceDefs.size(), 0);
    }

    void report(const TSideReader& source, const TSideReader& dest)
    {
        // The progress callback is called only when one is set.
        if (m_progress)
            m_progress(source.rowsRead(), dest.rowsRead());
    }

    void finishSides(const TSideReader& source, const TSideReader& dest)
    {
        m_result.sourceRows = source.rowsRead();
        m_result.destRows = dest.rowsRead();
        // A source failure is reported in preference to a destination one.
        const QString failure = !source.failure().isEmpty() ? source.failure() : dest.failure();
        if (!failure.isEmpty())
            m_result.failure = failure;
        // The merge loop may end because of a stop request that neither reader saw, so
        // stopRequested() is checked again here.
        m_result.stopped = source.stopped() || dest.stopped() || stopRequested();
        for (size_t i = 0; i < m_narrowCounts.size(); ++i)
            if (m_narrowCounts[i] > 0)
                m_result.narrow.push_back({m_destColumns.at(qsizetype(i)), m_destDefs[i].nativeType, m_narrowCounts[i]});
    }

    // Encodes the key of each recorded error row the same way keyBytes does, so a missing source
    // row can be told apart as recorded or not. A row lacking a key column, or with a value that
    // cannot be converted, is left out, and its row then counts as unrecorded.
    QSet<QByteArray> recordedKeys(const std::vector<int>& key) const
    {
        QSet<QByteArray> keys;
        const QStringList names = m_input.customSQL.isEmpty() ? m_input.sourceColumns : m_destColumns;
        for (const TRecordedRow& row : m_input.recorded) {
            // Only the key positions are filled, and only those are read by keyBytes.
            TRow values(m_order.classes.size(), TCanonValue());
            bool complete = true;
            for (int column : key) {
                const int at = indexOfName(row.names, names.at(column));
                if (at < 0) {
                    complete = false;
                    break;
                }
                try {
                    values[size_t(column)] = canonicalValue(m_order.classes[size_t(column)], row.values[size_t(at)]);
                } catch (const std::exception&) {
                    complete = false;
                }
            }
            if (complete)
                keys.insert(keyBytes(values, key));
        }
        return keys;
    }

    void compare(std::unique_ptr<DbQuery> sourceQuery, std::unique_ptr<DbQuery> destQuery, const std::vector<int>& key,
                 bool serverOrder)
    {
        if (key.empty()) {
            compareHashes(std::move(sourceQuery), std::move(destQuery));
            return;
        }
        const TSideReader::Mode mode = serverOrder ? TSideReader::Mode::Stream : TSideReader::Mode::Collect;
        TSideReader source(std::move(sourceQuery), mode, m_order);
        TSideReader dest(std::move(destQuery), mode, m_order);
        // In Collect mode both sides must finish sorting first. Progress is reported every 200 ms
        // meanwhile, and the destination is only polled once the source is done.
        if (mode == TSideReader::Mode::Collect)
            while (!(source.waitDone(std::chrono::milliseconds(200)) && dest.waitDone(std::chrono::milliseconds(0))))
                report(source, dest);
        const QSet<QByteArray> recorded = recordedKeys(key);
        const TRow* s = source.next();
        const TRow* d = dest.next();
        TRow lastSource;
        TRow lastDest;
        qint64 merged = 0;
        while ((s || d) && !stopRequested()) {
            if (++merged % kProgressEvery == 0)
                report(source, dest);
            if (serverOrder) {
                // In server order, each side's keys must rise strictly. An equal or smaller key
                // throws TOrderMismatch, and the readers' destructors cancel and join them on the
                // way out.
                checkOrder(s, lastSource);
                checkOrder(d, lastDest);
            }
            // An exhausted side compares as greater, so the other side's remaining rows are
            // drained as missing or extra.
            const int c = !s ? 1 : (!d ? -1 : m_order.compare(*s, *d));
            // A source key not in the destination is a missing row. A destination key not in the
            // source is an extra row.
            if (c < 0) {
                const bool isRecorded = recorded.contains(keyBytes(*s, key));
                ++(isRecorded ? m_result.missingRecorded : m_result.missingUnrecorded);
                addDetail(m_result, {isRecorded ? TVerifyDifference::Kind::MissingRecorded
                                                : TVerifyDifference::Kind::MissingUnrecorded,
                                     keyText(*s, m_order, m_destColumns), QString(), QString(), QString()});
                s = source.next();
            } else if (c > 0) {
                ++m_result.extra;
                addDetail(m_result, {TVerifyDifference::Kind::Extra, keyText(*d, m_order, m_destColumns), QString(),
                                     QString(), QString()});
                d = dest.next();
            } else {
                compareRow(*s, *d);
                s = source.next();
                d = dest.next();
            }
        }
        finishSides(source, dest);
    }

    void checkOrder(const TRow* row, TRow& last) const
    {
        if (!row)
            return;
        if (!last.empty() && m_order.compare(last, *row) >= 0)
            throw TOrderMismatch();
        last = *row;
    }

    // A row counts once in differing, whether it has real differences or only narrowed values.
    // Each really differing column adds its own detail.
    void compareRow(const TRow& source, const TRow& dest)
    {
        bool differs = false;
        bool narrowed = false;
        for (size_t i = 0; i < source.size(); ++i) {
            if (source[i] == dest[i])
                continue;
            // A value that only fits the destination's narrower type is counted against its column
            // and gets no detail.
            if (fitsNarrowerType(m_order.classes[i], source[i], dest[i], m_destDefs[i])) {
                ++m_narrowCounts[i];
                narrowed = true;
                continue;
            }
            if (!differs)
                ++m_result.differing;
            differs = true;
            addDetail(m_result, {TVerifyDifference::Kind::Differs, keyText(source, m_order, m_destColumns),
                                 m_destColumns.at(qsizetype(i)), canonicalText(m_order.classes[i], source[i]),
                                 canonicalText(m_order.classes[i], dest[i])});
        }
        if (!differs && narrowed)
            ++m_result.differing;
        if (!differs && !narrowed)
            ++m_result.equal;
    }

    void compareHashes(std::unique_ptr<DbQuery> sourceQuery, std::unique_ptr<DbQuery> destQuery)
    {
        TSideReader source(std::move(sourceQuery), TSideReader::Mode::Hash, m_order);
        TSideReader dest(std::move(destQuery), TSideReader::Mode::Hash, m_order);
        // Waits for both sides to read and sort everything, reporting progress every 200 ms.
        while (!(source.waitDone(std::chrono::milliseconds(200)) && dest.waitDone(std::chrono::milliseconds(0))))
            report(source, dest);
        const std::vector<TRowHash>& a = source.hashes();
        const std::vector<TRowHash>& b = dest.hashes();
        qint64 matched = 0;
        size_t i = 0;
        size_t j = 0;
        // Equal hashes are paired one to one, so duplicate rows are matched by count.
        while (i < a.size() && j < b.size()) {
            if (a[i] == b[j]) {
                ++matched;
                ++i;
                ++j;
            } else if (a[i] < b[j]) {
                ++i;
            } else {
                ++j;
            }
        }
        const qint64 onlySource = qint64(a.size()) - matched;
        const qint64 onlyDest = qint64(b.size()) - matched;
        // A row refused and recorded is missing; a changed row is one row on
        // each side that has no match.
        const qint64 recorded = std::min<qint64>(qint64(m_input.recorded.size()), onlySource);
        const qint64 changed = std::min(onlySource - recorded, onlyDest);
        m_result.equal = matched;
        m_result.differing = changed;
        m_result.missingRecorded = recorded;
        m_result.missingUnrecorded = onlySource - recorded - changed;
        m_result.extra = onlyDest - changed;
        finishSides(source, dest);
    }

    const TTableVerifyInput& m_input;
    const TVerifyProgress& m_progress;
    TTableVerification& m_result;
    TKeyOrder m_order;
    QStringList m_destColumns;
    std::vector<DbFieldDef> m_destDefs;
    std::vector<qint64> m_narrowCounts;
};

} // namespace

TTableVerification verifyTable(const TTableVerifyInput& input, const TVerifyProgress& progress)
{
    TTableVerification result;
    result.source = input.sourceName;
    result.destination = input.destTable;
    try {
        // Exceptions from a catalogue, a query, the generator or a column mismatch end up as the
        // result's failure. Counts filled before the error are kept.
        TTableComparison(input, progress, result).run();
    } catch (const std::exception& e) {
        result.failure = exceptionMessage(e);
    }
    return result;
}
