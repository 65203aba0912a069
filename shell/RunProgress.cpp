/*
 * Keeps a run's progress for the displays. beginRun builds one entry per table; the engine's
 * threads move entries through their states under the mutex and add rows and errors to atomic
 * counters without it. figures takes a snapshot under the mutex and derives totals, rates and time
 * left. It also records the rate samples, so the windowed rate depends on figures being called
 * during the run.
 */
#include "shell/RunProgress.h"

#include <QLocale>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// The rate is taken over this many seconds, so that time left follows a
// change of pace (a table of large objects after one of numbers) instead of
// the average since the start.
constexpr double kRateWindow = 10;
// Below this, the figures are too young for a rate.
constexpr double kShortestSpan = 0.5;

// Only differences of these values are used, so the steady clock's arbitrary epoch does not
// matter.
double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

int TRunProgress::TFigures::percent() const
{
    // 250 of 1000 rows gives 25; a total of 0 or unknown gives -1, and the clamp holds rows above
    // the total at 100.
    if (rowsTotal <= 0)
        return -1;
    return int(std::clamp<qint64>(rowsDone * 100 / rowsTotal, 0, 100));
}

TRunProgress::TRunProgress(TClock clock) : m_clock(clock ? clock : &steadySeconds) {}

TRunProgress::~TRunProgress() = default;

void TRunProgress::setClock(TClock clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = clock ? clock : &steadySeconds;
}

double TRunProgress::now() const { return m_clock(); }

TRunProgress::TTable* TRunProgress::tableAt(int table) const
{
    return table >= 0 && size_t(table) < m_tables.size() ? m_tables[size_t(table)].get() : nullptr;
}

void TRunProgress::beginRun(const QStringList& tables, const QString& jobFile)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tables.clear();
    for (const QString& name : tables) {
        auto table = std::make_unique<TTable>();
        table->name = name;
        m_tables.push_back(std::move(table));
    }
    m_runErrors = 0;
    m_started = true;
    m_running = true;
    m_stopped = false;
    // m_resumable is reset here, so setResumable must follow beginRun for the run it describes.
    m_begun = now();
    m_ended = 0;
    m_jobFile = jobFile;
    m_resumable = false;
    m_samples.clear();
}

void TRunProgress::setResumable(bool resumable)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_resumable = resumable;
}

void TRunProgress::endRun(bool stopped)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A second endRun is ignored, so the first call's stopped flag and end time stand.
    if (!m_running)
        return;
    m_running = false;
    m_stopped = stopped;
    m_ended = now();
}

void TRunProgress::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tables.clear();
    m_runErrors = 0;
    m_started = false;
    m_running = false;
    m_stopped = false;
    m_jobFile.clear();
    m_samples.clear();
}

void TRunProgress::setEstimate(int table, qint64 rows)
{
    // No lock: the estimate is atomic; any negative value is stored as -1.
    if (TTable* t = tableAt(table))
        t->estimate = rows < 0 ? -1 : rows;
}

void TRunProgress::setParts(int table, int parts)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (TTable* t = tableAt(table))
        t->partsLeft = std::max(1, parts);
}

void TRunProgress::beginTable(int table)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    TTable* t = tableAt(table);
    // Only a waiting entry starts, so with several parts the first part's start time is kept.
    if (!t || t->state != TState::Waiting)
        return;
    t->state = TState::Copying;
    t->started = now();
}

void TRunProgress::endTable(int table, bool failed, bool stopped)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    TTable* t = tableAt(table);
    if (!t || (t->state != TState::Waiting && t->state != TState::Copying))
        return;
    // A part may end without beginTable; its start is then its end, so no span is measured from
    // -1.
    if (t->started < 0)
        t->started = now();
    t->failed = t->failed || failed;
    t->stopped = t->stopped || stopped;
    // With setParts(3) the first two calls only gather the flags; the third settles the state,
    // failed before stopped before done.
    if (--t->partsLeft > 0)
        return;
    t->state = t->failed ? TState::Failed : (t->stopped ? TState::Stopped : TState::Done);
    t->ended = now();
}

void TRunProgress::addRows(int table, qint64 rows)
{
    if (TTable* t = tableAt(table))
        t->rows.fetch_add(rows, std::memory_order_relaxed);
}

// An index outside the list counts in m_runErrors, which figures adds to the run's total.
void TRunProgress::addErrors(int table, qint64 errors)
{
    if (TTable* t = tableAt(table))
        t->errors.fetch_add(errors, std::memory_order_relaxed);
    else
        m_runErrors.fetch_add(errors, std::memory_order_relaxed);
}

TRunProgress::TFigures TRunProgress::figures() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    TFigures f;
    f.started = m_started;
    f.running = m_running;
    f.stopped = m_stopped;
    f.resumable = m_resumable;
    f.jobFile = m_jobFile;
    if (!m_started)
        return f;
    // After endRun the clock stands at the end time, so elapsed time and rates stop moving.
    const double at = m_running ? now() : m_ended;
    f.elapsedSeconds = std::max(0.0, at - m_begun);
    f.errors = m_runErrors.load(std::memory_order_relaxed);
    bool totalKnown = true;
    qint64 total = 0;
    for (const std::unique_ptr<TTable>& t : m_tables) {
        TTableFigures table;
        table.name = t->name;
        table.state = t->state;
        table.rowsDone = t->rows.load(std::memory_order_relaxed);
        table.errors = t->errors.load(std::memory_order_relaxed);
        const qint64 estimate = t->estimate.load(std::memory_order_relaxed);
        const bool finished = t->state != TState::Waiting && t->state != TState::Copying;
        // A finished table holds what it holds; a stale estimate (NUM_ROWS
        // of last week) never puts the total below the rows already copied.
        table.rowsTotal = finished ? table.rowsDone : (estimate < 0 ? -1 : std::max(estimate, table.rowsDone));
        if (t->started >= 0) {
            const double span = (t->ended >= 0 ? t->ended : at) - t->started;
            // Under half a second of copying the rate stays 0 instead of a huge figure from a tiny
            // span.
            table.rowsPerSecond = span >= kShortestSpan ? double(table.rowsDone) / span : 0;
        }
        f.rowsDone += table.rowsDone;
        f.errors += table.errors;
        if (table.rowsTotal < 0)
            totalKnown = false;
        else
            total += table.rowsTotal;
        f.tables.push_back(std::move(table));
    }
    // One entry without an estimate makes the whole total unknown (-1).
    f.rowsTotal = totalKnown ? total : -1;

    if (m_running) {
        // A sample at most every half second, kept for the window.
        if (m_samples.empty() || at - m_samples.back().at >= kShortestSpan)
            m_samples.push_back({at, f.rowsDone});
        // Drops the oldest sample while the second is already ten seconds old, so the front is the
        // newest sample at least ten seconds back: with samples every half second, at 25 s it is
        // the one at 15 s.
        while (m_samples.size() > 2 && at - m_samples[1].at >= kRateWindow)
            m_samples.pop_front();
        const TSample& first = m_samples.front();
        const double span = at - first.at;
        // The windowed rate is used only after ten seconds of run; before that, and after the end,
        // the rate is rows done over elapsed time.
        if (span >= kShortestSpan && at - m_begun >= kRateWindow)
            f.rowsPerSecond = double(f.rowsDone - first.rows) / span;
        else if (f.elapsedSeconds >= kShortestSpan)
            f.rowsPerSecond = double(f.rowsDone) / f.elapsedSeconds;
    } else if (f.elapsedSeconds >= kShortestSpan) {
        f.rowsPerSecond = double(f.rowsDone) / f.elapsedSeconds;
    }
    if (f.rowsTotal >= 0) {
        const qint64 left = f.rowsTotal - f.rowsDone;
        // Nothing left gives 0; rows left after the end give -1; while running, 600 rows left at
        // 50 rows a second give 12 seconds.
        if (left <= 0 || !m_running)
            f.secondsLeft = left <= 0 ? 0 : -1;
        else if (f.rowsPerSecond > 0)
            f.secondsLeft = double(left) / f.rowsPerSecond;
    }
    return f;
}

TRunProgress& runProgress()
{
    static TRunProgress progress;
    return progress;
}

QString rowsText(qint64 rows) { return QLocale(QLocale::English).toString(rows); }

QString durationText(double seconds)
{
    // Rounded to whole seconds, negatives as 0; minutes get two digits only when there are hours:
    // 65 gives "1:05", 3723 gives "1:02:03".
    const qint64 s = qint64(std::llround(std::max(0.0, seconds)));
    const qint64 h = s / 3600;
    const QString mmss = QStringLiteral("%1:%2").arg((s / 60) % 60, h > 0 ? 2 : 1, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
    return h > 0 ? QString::number(h) + u':' + mmss : mmss;
}
