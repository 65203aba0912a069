#pragma once
// The current-progress object: forwards to the progress display of the run
// (when there is one), computes per-table and per-row percentages and
// throttles row updates to one every 3 seconds.

#include "shell/IShowProcess.h"

#include <functional>
#include <thread>

class TCacheCurrentShowProcess : public IShowProcess {
public:
    void startProgress(int minimum, int maximum) override;
    void setProgress(int position, const QString& text) override;
    void setCaption(const QString& text) override;
    void setBottomText(const QString& text) override;
    void showStep(const QString& text) override;
    void addLine(const QString& text) override;
    void finishProgress() override;

    // Not owned; none means every call is ignored.
    void setDisplay(IShowProcess* display) { m_display = display; }
    IShowProcess* display() const { return m_display; }

    void finishStep();
    void resetThrottle() { m_lastUpdate = 0; }
    void showBase(const QString& text);
    void showUnits(int n, const QString& text);
    // Called for every row: at most one clock reading, a display update at
    // most every 3 seconds.
    void reportUnits(int n, const QString& text);
    // The same, the text made only when the display is updated: a text made
    // for every row costs more than the row's other bookkeeping.
    template <typename MakeText> void reportUnitsWith(int n, MakeText&& makeText)
    {
        if (unitsDue())
            showUnitsCaption(n, makeText());
    }

    // Lets the window answer while rows stream between display updates: called
    // at most every 20 ms from reportUnits, on the clock reading it makes
    // anyway. None (the default) outside the desktop program.
    using TIdlePump = void (*)();
    void setIdlePump(TIdlePump pump);
    // Runs a statement that may take long (an alter that copies the table, an
    // index on many rows) on a thread of its own while the thread that set the
    // idle pump keeps calling it, so that the window answers meanwhile; any
    // failure is raised here. Without a pump, or from another thread, the work
    // runs at once on the calling thread.
    void runKeepingIdle(const std::function<void()>& work);

    double basePercent = 0;
    double stepPercent = 0;
    int stepUnits = 0;

private:
    bool unitsDue(); // takes the turn of a display update
    void showUnitsCaption(int n, const QString& text);

    IShowProcess* m_display = nullptr;
    double m_lastUpdate = 0; // seconds of a monotonic clock; 0 = none yet
    double m_dueAt = 0;      // the clock reading of the update unitsDue granted
    TIdlePump m_idlePump = nullptr;
    std::thread::id m_pumpThread;
    double m_lastPump = 0;
};

TCacheCurrentShowProcess& currentShowProcess();
