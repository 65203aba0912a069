/*
 * Runs one job at a time on a thread started in the constructor. A single mutex and condition
 * variable guard the pending job and the stop flag, and every change wakes all waiters.
 */
#include "dbaccess/BatchSender.h"

TBatchSender::TBatchSender() : m_thread([this] { run(); }) {}

TBatchSender::~TBatchSender()
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A job already handed over finishes before the stop flag is set, so it is never dropped.
        m_changed.wait(lock, [this] { return !m_job; });
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void TBatchSender::start(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_job = std::move(job);
    }
    m_changed.notify_all();
}

void TBatchSender::wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_job; });
}

bool TBatchSender::busy()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return bool(m_job);
}

void TBatchSender::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || m_job; });
        if (m_stopping)
            return;
        // The job is copied and run unlocked while m_job stays set, so busy() reports true until
        // it ends.
        std::function<void()> job = m_job;
        lock.unlock();
        try {
            job();
        } catch (...) {
            // The job records its own outcome.
        }
        lock.lock();
        // Clearing m_job only after the run is what wakes wait() and the destructor.
        m_job = nullptr;
        m_changed.notify_all();
    }
}
