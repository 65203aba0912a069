#include "platform/db/DbReadAheadCursor.h"

#include <algorithm>

namespace {
// Rows the reader gathers before it hands them over (fewer when the bound is small).
constexpr int kBlockRows = 128;
// A spent row larger than this is freed by the caller: held back, it would
// stretch the bound on memory for nothing the reader saves.
constexpr int64_t kRecycledRowBytes = 4096;
} // namespace

DbReadAheadCursor::DbReadAheadCursor(std::unique_ptr<DbCursor> inner, int maxRows, int64_t maxBytes)
    : m_inner(std::move(inner)), m_defs(m_inner->fieldDefs()), m_maxRows(std::max(1, maxRows)),
      m_maxBytes(std::max<int64_t>(1, maxBytes)), m_blockRows(std::clamp(m_maxRows / 4, 1, kBlockRows))
{
    m_reader = std::thread([this] { readRows(); });
}

DbReadAheadCursor::~DbReadAheadCursor()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_reader.join();
}

int64_t DbReadAheadCursor::rowBytes(const std::vector<DbValue>& row)
{
    int64_t bytes = int64_t(sizeof(DbValue)) * int64_t(row.size());
    for (const DbValue& value : row) {
        if (value.kind() == DbValue::Kind::String || value.kind() == DbValue::Kind::Decimal)
            bytes += value.textSize() * 2;
        else if (value.kind() == DbValue::Kind::Bytes)
            bytes += value.byteSize();
    }
    return bytes;
}

void DbReadAheadCursor::publish(std::vector<Entry>& block, int64_t& blockBytes)
{
    for (Entry& entry : block)
        m_rows.push_back(std::move(entry));
    m_bytes += blockBytes;
    block.clear();
    blockBytes = 0;
    if (m_callerWaits)
        m_changed.notify_all();
}

void DbReadAheadCursor::readRows()
{
    std::vector<Entry> block;
    block.reserve(size_t(m_blockRows));
    int64_t blockBytes = 0;
    std::vector<std::vector<DbValue>> recycled;
    // Under the lock: the spent rows change hands; each is emptied when it is filled again.
    const auto takeSpent = [&] {
        for (std::vector<DbValue>& spent : m_spent)
            recycled.push_back(std::move(spent));
        m_spent.clear();
    };
    // What the queue held when last looked at: it only shrinks meanwhile, so
    // a row that fits beside it fits the bound.
    size_t queuedRows = 0;
    int64_t queuedBytes = 0;
    for (;;) {
        std::vector<DbValue> row;
        if (!recycled.empty()) {
            row = std::move(recycled.back());
            recycled.pop_back();
            row.clear();
        }
        bool more = false;
        std::exception_ptr failure;
        try {
            more = m_inner->fetch(row);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!more) {
            std::lock_guard<std::mutex> lock(m_mutex);
            publish(block, blockBytes);
            m_failure = failure;
            m_done = true;
            m_changed.notify_all();
            return;
        }
        const int64_t bytes = rowBytes(row);
        const auto fits = [&](size_t rows, int64_t held) {
            // A row larger than the whole bound still passes once nothing is held.
            return rows == 0 || (int(rows) < m_maxRows && held + bytes <= m_maxBytes);
        };
        if (!fits(queuedRows + block.size(), queuedBytes + blockBytes) || int(block.size()) >= m_blockRows
            || (!block.empty() && m_callerWaits.load(std::memory_order_relaxed))) {
            std::unique_lock<std::mutex> lock(m_mutex);
            publish(block, blockBytes);
            m_readerWaits = true;
            m_changed.wait(lock, [&] { return m_stopping || fits(m_rows.size(), m_bytes); });
            m_readerWaits = false;
            if (m_stopping)
                return;
            takeSpent();
            queuedRows = m_rows.size();
            queuedBytes = m_bytes;
        }
        block.push_back({std::move(row), bytes});
        blockBytes += bytes;
    }
}

bool DbReadAheadCursor::fetch(std::vector<DbValue>& row)
{
    // The row the caller gives back is spent: its small values are freed by the reader.
    if (m_heldBytes >= 0 && m_heldBytes <= kRecycledRowBytes && row.capacity() > 0)
        m_spentTaken.push_back(std::move(row));
    m_heldBytes = -1;
    if (m_taken.empty()) {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (std::vector<DbValue>& spent : m_spentTaken)
            m_spent.push_back(std::move(spent));
        m_spentTaken.clear();
        m_callerWaits = true;
        m_changed.wait(lock, [&] { return !m_rows.empty() || m_done; });
        m_callerWaits = false;
        if (m_rows.empty()) {
            if (m_failure)
                std::rethrow_exception(m_failure);
            return false;
        }
        m_taken.swap(m_rows);
        m_bytes = 0;
        if (m_readerWaits)
            m_changed.notify_all();
    }
    row = std::move(m_taken.front().row);
    m_heldBytes = m_taken.front().bytes;
    m_taken.pop_front();
    return true;
}
