#include "platform/db/DbReadAheadCursor.h"

#include <algorithm>

DbReadAheadCursor::DbReadAheadCursor(std::unique_ptr<DbCursor> inner, int maxRows, int64_t maxBytes)
    : m_inner(std::move(inner)), m_defs(m_inner->fieldDefs()), m_maxRows(std::max(1, maxRows)),
      m_maxBytes(std::max<int64_t>(1, maxBytes))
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

void DbReadAheadCursor::readRows()
{
    for (;;) {
        std::vector<DbValue> row;
        bool more = false;
        try {
            more = m_inner->fetch(row);
        } catch (...) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_failure = std::current_exception();
            m_done = true;
            m_changed.notify_all();
            return;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!more) {
            m_done = true;
            m_changed.notify_all();
            return;
        }
        const int64_t bytes = rowBytes(row);
        // A row larger than the whole bound still passes once the queue is empty.
        m_changed.wait(lock, [&] {
            return m_stopping || m_rows.empty()
                || (int(m_rows.size()) < m_maxRows && m_bytes + bytes <= m_maxBytes);
        });
        if (m_stopping)
            return;
        m_rows.emplace_back(std::move(row), bytes);
        m_bytes += bytes;
        m_changed.notify_all();
    }
}

bool DbReadAheadCursor::fetch(std::vector<DbValue>& row)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_rows.empty() || m_done; });
    if (m_rows.empty()) {
        if (m_failure)
            std::rethrow_exception(m_failure);
        return false;
    }
    row = std::move(m_rows.front().first);
    m_bytes -= m_rows.front().second;
    m_rows.pop_front();
    m_changed.notify_all();
    return true;
}
