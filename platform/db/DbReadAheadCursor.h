#pragma once
// A cursor read ahead on a thread of its own: the thread fetches the rows of
// the wrapped cursor into a queue bounded by rows and by bytes, the caller
// takes them from there. Rows change hands in blocks, so that the two threads
// meet (a lock, and a wake-up when one waits) once per block, not per row; the
// caller's block is its own, so at most twice the bound is held at once. A
// failure of the wrapped cursor reaches the caller at the row where it
// happened. The thread ends with the cursor. The caller's spent rows of small
// values go back to the reader, which empties and fills them again: their
// values are freed on the thread that made them, and no row is allocated anew.

#include "platform/db/DbCursor.h"

#include <atomic>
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
    struct Entry {
        std::vector<DbValue> row;
        int64_t bytes;
    };

    void readRows();
    // Moves the reader's block into the queue; under the lock.
    void publish(std::vector<Entry>& block, int64_t& blockBytes);

    std::unique_ptr<DbCursor> m_inner;
    std::vector<DbFieldDef> m_defs;
    const int m_maxRows;
    const int64_t m_maxBytes;
    const int m_blockRows;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Entry> m_rows;     // published rows
    int64_t m_bytes = 0;          // their bytes
    bool m_done = false;          // the reader reached the end or failed
    bool m_stopping = false;      // the cursor goes: the reader ends
    bool m_readerWaits = false;
    std::atomic<bool> m_callerWaits{false}; // read without the lock: a starved caller gets a short block
    std::exception_ptr m_failure;
    std::deque<Entry> m_taken;    // the caller's block, used without the lock
    int64_t m_heldBytes = -1;     // of the row the caller holds, -1 none
    std::vector<std::vector<DbValue>> m_spentTaken; // the caller's spent rows, without the lock
    std::vector<std::vector<DbValue>> m_spent;      // handed back, under the lock
    std::thread m_reader;
};
