#pragma once
// The changed states of a run's errors. Error list files are never
// rewritten: a re-executed error's state lives in "error/error.errstate"
// beside them, one "number=state" line per changed error, replaced whole
// (temporary file and rename) at every change.

#include <QString>
#include <QtGlobal>

#include <map>

class TAbsDBDumpData;

class TErrStates {
public:
    // An error of an interrupted run whose row a resumed run read again: the
    // later record is the one that counts; retry and re-execution leave it.
    static constexpr int kSuperseded = 3;
    static const QString kFileName;
    // A larger file is taken as damaged: at most 20 bytes a line, this holds
    // the states of more than 800,000 errors, each changed at least once.
    static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

    // Reads the file; a missing one holds no change. A damaged one is taken
    // as no change too, and the warning to show is returned (else blank).
    QString load(TAbsDBDumpData* folder);
    // The changed state of the error, or the recorded one.
    int stateOf(int number, int recorded) const;
    void set(int number, int state) { m_states[number] = state; }
    // Raises with the path and the reason when it cannot be written.
    void save(TAbsDBDumpData* folder) const;
    bool isEmpty() const { return m_states.empty(); }

private:
    std::map<int, int> m_states;
};
