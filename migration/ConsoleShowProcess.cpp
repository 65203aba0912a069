/*
 * Draws the headless runner's progress on a FILE stream. Every public method takes the mutex, then
 * prints or redraws. The thread started in the constructor wakes every second under the same
 * mutex: on a terminal it redraws the bar, elsewhere it prints the run's figures at most every 10
 * seconds and only when they changed. printLine clears the bar, writes the text and draws the bar
 * again, so message lines scroll above it. The destructor stops and joins the thread before
 * finishProgress ends the bar's line.
 */
#include "migration/ConsoleShowProcess.h"

#include "foundation/PasswordMask.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "foundation/TextUtils.h"
#include "shell/RunProgress.h"

#include <chrono>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {
// The bar's width in cells: at 45 percent, 45*20/100 = 9 '#' and 11 '-'.
constexpr int kBarCells = 20;
constexpr int kDefaultColumns = 80;
constexpr auto kRedrawEvery = std::chrono::seconds(1);
// Off a terminal, the figures line prints at most this often.
constexpr double kPlainFiguresEvery = 10; // seconds

// A steady clock, so the interval check does not move with changes of the wall clock.
double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

QString progressText(const char* key)
{
    return resourceText(QStringLiteral("MainDataResource"), QStringLiteral("RunProgress"), QLatin1String(key));
}
} // namespace

// m_redraw is declared last, so every other member is built before the thread starts and reads
// them.
TConsoleShowProcess::TConsoleShowProcess(std::FILE* out, bool terminal)
    : m_out(out), m_terminal(terminal), m_redraw([this] { redrawLoop(); })
{
}

TConsoleShowProcess::~TConsoleShowProcess()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // m_quit is set under the mutex so the thread's wait predicate cannot miss it.
        m_quit = true;
    }
    m_wake.notify_all();
    m_redraw.join();
    // After the join no thread draws any more, so nothing is redrawn after the final newline.
    finishProgress();
}

QString TConsoleShowProcess::figuresLine()
{
    const TRunProgress::TFigures f = runProgress().figures();
    // Empty while the run reports no copying; the bar then shows its percent, and plain output
    // prints nothing.
    if (!f.running)
        return QString();
    const QString unknown = progressText("Unknown");
    // A negative percent, total or time left shows the Unknown text instead of a number.
    const int percent = f.percent();
    return formatText(progressText("ConsoleLine"),
                      {rowsText(f.rowsDone), f.rowsTotal < 0 ? unknown : rowsText(f.rowsTotal),
                       formatText(progressText("Percent"), {percent < 0 ? unknown : QString::number(percent)}),
                       rowsText(qint64(f.rowsPerSecond)), durationText(f.elapsedSeconds),
                       f.secondsLeft < 0 ? unknown : durationText(f.secondsLeft)});
}

// The figures change without any call of the engine (rows commit between
// its throttled updates): redrawn on a clock.
void TConsoleShowProcess::redrawLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // With the predicate, wait_for returns true only once m_quit is set, which ends the loop; a
    // timeout or spurious wake returns false and the body runs with the mutex held.
    while (!m_wake.wait_for(lock, kRedrawEvery, [this] { return m_quit; })) {
        // After finishProgress nothing is drawn, but the loop keeps waiting for the quit.
        if (m_finished)
            continue;
        if (m_terminal) {
            drawBar();
            continue;
        }
        const double now = steadySeconds();
        // An unchanged figures line is not printed again, so a stalled run adds nothing to the
        // log.
        if (now - m_lastFigures < kPlainFiguresEvery)
            continue;
        const QString line = figuresLine();
        if (line.isEmpty() || line == m_lastFiguresLine)
            continue;
        m_lastFigures = now;
        m_lastFiguresLine = line;
        printLine(line);
    }
}

// A null stream, or one not on a terminal, gives false.
bool TConsoleShowProcess::isTerminal(std::FILE* stream) { return stream && isatty(fileno(stream)) == 1; }

int TConsoleShowProcess::percent() const
{
    // An empty or reversed range shows 0. With minimum 10, maximum 60 and position 35, the result
    // is 25*100/50 = 50; positions outside the range are held to 0..100.
    const int span = m_maximum - m_minimum;
    if (span <= 0)
        return 0;
    const int value = (m_position - m_minimum) * 100 / span;
    return value < 0 ? 0 : (value > 100 ? 100 : value);
}

int TConsoleShowProcess::columns() const
{
    winsize size{};
    // The width is asked on every draw, so a resized window is followed; when the query fails the
    // line keeps to 80 columns.
    if (ioctl(fileno(m_out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return kDefaultColumns;
}

void TConsoleShowProcess::clearBar()
{
    if (!m_barShown)
        return;
    // A carriage return, then erase to the end of the line, leaves the cursor at the start of an
    // empty line.
    std::fputs("\r\033[K", m_out);
    m_barShown = false;
}

void TConsoleShowProcess::drawBar()
{
    // Off a terminal, or after finishProgress, no escape codes are written.
    if (!m_terminal || m_finished)
        return;
    // While rows move the figures take the bar's place: with the error count
    // they fill most of an 80-column line already.
    QString line = figuresLine();
    if (line.isEmpty()) {
        // With no figures, the percent bar and the caption show instead.
        const int filled = percent() * kBarCells / 100;
        line = u'[' + QString(filled, u'#') + QString(kBarCells - filled, u'-') + QStringLiteral("] ")
            + QString::number(percent()).rightJustified(3) + u'%';
        if (!m_caption.isEmpty())
            line += QStringLiteral("  ") + removeLineBreaks(m_caption);
    }
    if (!m_bottom.isEmpty())
        line += QStringLiteral("  ") + removeLineBreaks(m_bottom);
    // One column short of the width: a full line would wrap on some terminals.
    line = maskPasswords(line);
    // At least 10 characters are kept even on a very narrow terminal.
    line.truncate(qMax(10, columns() - 1));
    std::fputs("\r\033[K", m_out);
    std::fputs(line.toUtf8().constData(), m_out);
    std::fflush(m_out);
    m_barShown = true;
}

void TConsoleShowProcess::printLine(const QString& text)
{
    // Blank text prints nothing and leaves m_lastLine unchanged.
    if (isBlankText(text))
        return;
    clearBar();
    QString lines = maskPasswords(text);
    // CRLF becomes LF, so a carriage return inside the text cannot move the cursor back before the
    // newline.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::fputs(lines.toUtf8().constData(), m_out);
    std::fputc('\n', m_out);
    // The unmasked text is kept, because setCaption compares the next caption against it.
    m_lastLine = text;
    // drawBar returns at once off a terminal, so plain output gets only the line.
    drawBar();
    std::fflush(m_out);
}

void TConsoleShowProcess::startProgress(int minimum, int maximum)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_minimum = minimum;
    m_maximum = maximum;
    // A new range starts at its minimum and clears m_finished, so the bar shows again after an
    // earlier finish.
    m_position = minimum;
    m_finished = false;
    drawBar();
}

void TConsoleShowProcess::setProgress(int position, const QString& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_position = position;
    if (isBlankText(text)) {
        drawBar();
        return;
    }
    // The bar shows the latest state, not a row count of a table already finished.
    if (m_terminal)
        m_caption = text;
    printLine(text);
}

void TConsoleShowProcess::setCaption(const QString& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_caption = text;
    if (m_terminal)
        drawBar();
    else if (text != m_lastLine)
        printLine(text);
}

void TConsoleShowProcess::setBottomText(const QString& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Changes with every failed row: only the bar shows it.
    m_bottom = text;
    drawBar();
}

void TConsoleShowProcess::showStep(const QString& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_caption = text;
    // A step both prints and becomes the caption, so the bar keeps naming it.
    printLine(text);
}

void TConsoleShowProcess::addLine(const QString& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    printLine(text);
}

void TConsoleShowProcess::finishProgress()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The newline leaves the bar's last text on screen and moves later output below it.
    if (m_barShown) {
        std::fputc('\n', m_out);
        m_barShown = false;
    }
    m_finished = true;
    std::fflush(m_out);
}
