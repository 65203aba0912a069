#pragma once
// A cursor read ahead on a thread of its own: the thread fetches the rows of
// the wrapped cursor into a queue bounded by rows and by bytes, the caller
// takes them from there. A failure of the wrapped cursor reaches the caller
// at the row where it happened. The thread ends with the cursor.

#include "platform/db/DbCursor.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

class DbReadAheadCursor : public DbCursor {
public:
    DbReadAheadCursor(std::unique_ptr<DbCursor> inner, int maxRows, int64_t maxBytes);
    ~DbReadAheadCursor() override;
    DbReadAheadCursor(const DbReadAheadCursor&) = delete;
    DbReadAheadCursor& operator=(const DbReadAheadCursor&) = delete;

    const std::vector<DbFieldDef>& fieldDefs() const override { return m_defs; }
    bool fetch(std::vector<DbValue>& row) override;

    // The memory a row takes in the queue, roughly.
    static int64_t rowBytes(const std::vector<DbValue>& row);

private:
    void readRows();

    std::unique_ptr<DbCursor> m_inner;
    std::vector<DbFieldDef> m_defs;
    const int m_maxRows;
    const int64_t m_maxBytes;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<std::vector<DbValue>, int64_t>> m_rows; // row and its bytes
    int64_t m_bytes = 0;
    bool m_done = false;      // the reader reached the end or failed
    bool m_stopping = false;  // the cursor goes: the reader ends
    std::exception_ptr m_failure;
    std::thread m_reader;
};
