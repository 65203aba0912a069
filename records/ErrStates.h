#pragma once
// The changed states of a run's errors. Error list files are never
// rewritten: a re-executed error's state lives in "error/error.errstate"
// beside them, one "number=state" line per changed error, replaced whole
// (temporary file and rename) at every change.

#include <QString>

#include <map>

class TAbsDBDumpData;

class TErrStates {
public:
    static const QString kFileName;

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
