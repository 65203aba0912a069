#pragma once
// One job at a time on a thread of its own: the first rows of a batch are
// written there while its last ones are bound. The caller waits for the job
// before it uses the connection again; the job catches what it raises.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TBatchSender {
public:
    TBatchSender();
    ~TBatchSender(); // waits for the job
    TBatchSender(const TBatchSender&) = delete;
    TBatchSender& operator=(const TBatchSender&) = delete;

    // Nothing may be running.
    void start(std::function<void()> job);
    // Until the job has run; what it wrote is then seen by the caller.
    void wait();
    bool busy();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_job; // set while one waits or runs
    bool m_stopping = false;
    std::thread m_thread;
};
