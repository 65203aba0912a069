/*
 * Forwards progress calls to an optional display and turns a step's units into an overall
 * percentage from basePercent and stepPercent. Per-row reports go through unitsDue, which takes
 * one clock reading, runs the idle pump at most every 20 ms, and grants an update only after more
 * than 3 seconds. The first report after startProgress or resetThrottle only starts the clock.
 * runKeepingIdle moves long work to a worker thread while the pump thread keeps pumping, and
 * currentShowProcess hands out one process-wide instance.
 */
#include "shell/CacheCurrentShowProcess.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace {
double nowSeconds()
{
    using namespace std::chrono;
    // Never 0, so that 0 keeps meaning "no update yet".
    return duration<double>(steady_clock::now().time_since_epoch()).count() + 1.0;
}
} // namespace

void TCacheCurrentShowProcess::startProgress(int minimum, int maximum)
{
    m_lastUpdate = 0;
    if (m_display)
        m_display->startProgress(minimum, maximum);
}

void TCacheCurrentShowProcess::setProgress(int position, const QString& text)
{
    if (m_display)
        m_display->setProgress(position, text);
}

void TCacheCurrentShowProcess::setCaption(const QString& text)
{
    if (m_display)
        m_display->setCaption(text);
}

void TCacheCurrentShowProcess::setBottomText(const QString& text)
{
    if (m_display)
        m_display->setBottomText(text);
}

void TCacheCurrentShowProcess::showStep(const QString& text)
{
    if (m_display)
        m_display->showStep(text);
}

void TCacheCurrentShowProcess::addLine(const QString& text)
{
    if (m_display)
        m_display->addLine(text);
}

void TCacheCurrentShowProcess::finishProgress()
{
    if (m_display)
        m_display->finishProgress();
}

void TCacheCurrentShowProcess::finishStep()
{
    // Moves the base on to the next step; stepUnits returns to 0, so showUnits shows just the base
    // until a caller sets a new count.
    basePercent += stepPercent;
    stepUnits = 0;
}

void TCacheCurrentShowProcess::showBase(const QString& text)
{
    setProgress(int(basePercent), text);
}

void TCacheCurrentShowProcess::showUnits(int n, const QString& text)
{
    if (stepUnits > 0)
        setProgress(int(basePercent + double(n) / stepUnits * stepPercent), text);
    else
        showBase(text);
}

void TCacheCurrentShowProcess::reportUnits(int n, const QString& text)
{
    if (unitsDue())
        showUnitsCaption(n, text);
}

bool TCacheCurrentShowProcess::unitsDue()
{
    const double now = nowSeconds();
    if (m_idlePump && now - m_lastPump >= 0.02) {
        m_lastPump = now;
        m_idlePump();
    }
    if (m_lastUpdate == 0) {
        m_lastUpdate = now;
        return false;
    }
    m_dueAt = now;
    return m_lastUpdate + 3.0 < now;
}

void TCacheCurrentShowProcess::showUnitsCaption(int n, const QString& text)
{
    setCaption(text);
    showUnits(n, QString());
    // Uses the reading that unitsDue granted rather than reading the clock again.
    m_lastUpdate = m_dueAt;
}

void TCacheCurrentShowProcess::setIdlePump(TIdlePump pump)
{
    m_idlePump = pump;
    m_pumpThread = std::this_thread::get_id();
}

void TCacheCurrentShowProcess::runKeepingIdle(const std::function<void()>& work)
{
    if (!m_idlePump || std::this_thread::get_id() != m_pumpThread) {
        work();
        return;
    }
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        finished.notify_one();
    });
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Waits at most 10 ms at a time, so the pump keeps running for as long as the work
            // lasts.
            if (finished.wait_for(lock, std::chrono::milliseconds(10), [&] { return done; }))
                break;
        }
        m_idlePump();
    }
    worker.join();
    // The worker stored any exception instead of letting it end the thread; it is raised here
    // after the join.
    if (failure)
        std::rethrow_exception(failure);
}

TCacheCurrentShowProcess& currentShowProcess()
{
    static TCacheCurrentShowProcess process;
    return process;
}
