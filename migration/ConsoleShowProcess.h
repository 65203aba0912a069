#pragma once
// The progress display of the headless runner. On a terminal: message lines
// scroll above a one-line bar; while rows are copied it shows the run's
// figures (rows done of the total, percent, rows per second, time elapsed and
// left) and the error count, redrawn every second by a thread of its own,
// otherwise the percent and the current caption. Not on a terminal: plain
// lines only, the figures among them every 10 seconds while rows move, so
// that a log of a scheduled run stays readable.

#include "shell/IShowProcess.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

class TConsoleShowProcess : public IShowProcess {
public:
    // out: not owned. terminal: draw the bar (see isTerminal).
    TConsoleShowProcess(std::FILE* out, bool terminal);
    ~TConsoleShowProcess() override;

    static bool isTerminal(std::FILE* stream);

    void startProgress(int minimum, int maximum) override;
    void setProgress(int position, const QString& text) override;
    void setCaption(const QString& text) override;
    void setBottomText(const QString& text) override;
    void showStep(const QString& text) override;
    void addLine(const QString& text) override;
    // Ends the bar's line; later lines print without the bar.
    void finishProgress() override;

    int percent() const;
    // The run's figures as the line shows them; empty while no rows are copied.
    static QString figuresLine();

private:
    void redrawLoop();
    void printLine(const QString& text);
    void drawBar();
    void clearBar();
    int columns() const;

    std::FILE* m_out;
    bool m_terminal;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_position = 0;
    QString m_caption;
    QString m_bottom;
    QString m_lastLine;
    bool m_barShown = false;
    bool m_finished = false; // no bar after the end of the run
    double m_lastFigures = 0; // when the last plain figures line was printed
    QString m_lastFiguresLine;
    // Every output and member above is used under the mutex: the redraw
    // thread draws between the engine's lines.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    std::thread m_redraw; // last: started when the rest is ready
};
