#pragma once
// What one copy reads besides its connections and tables: the run's options
// resolved once, where its progress goes, whether it is asked to stop, the
// naming options with the time suffix, the shipped data tables and the work
// folder. Handed to a connection (and by it to its table writers and source
// readings) explicitly, so that two copies can run side by side in one
// process, each with its own. The errors go to the error list each call is
// given, never to none.

#include <QString>
#include <QStringList>

#include <atomic>

class TCacheCurrentShowProcess;
class TDBOption;
class TMainDataModule;

// The global options a copy reads, as they were when the run began.
struct TCopyOptions {
    bool blankIsNull = false;       // BlankStrIsNull: an empty text is written as NULL
    bool autoChangeNotNull = false; // AutoChangeFieldNotNull: a NULL drops the column's NOT NULL
    bool extendField = false;       // ExtendField: a too-long text widens its column
    int sourceRowLimit = -1;        // ExportTableRecordCount: rows read per table; negative, all
    // What a created table takes over from the source besides columns and keys.
    bool copyDefaults = true;       // CopyDefaults: column defaults
    bool copyChecks = true;         // CopyChecks: CHECK constraints
    bool copyIdentity = true;       // CopyIdentity: the identity column as AUTO_INCREMENT
    bool copyComments = true;       // CopyComments: table and column comments
    QStringList optionLines;        // every option line ("SourceCon.@..." and "DestCon.@..." set provider options)
};

// Whether the copy is asked to stop: polled between rows.
class TStopToken {
public:
    TStopToken() = default; // never stops
    explicit TStopToken(bool (*poll)()) : m_poll(poll) {}
    explicit TStopToken(const std::atomic<bool>* flag) : m_flag(flag) {} // not owned
    bool requested() const
    {
        return (m_poll && m_poll()) || (m_flag && m_flag->load(std::memory_order_relaxed));
    }

private:
    bool (*m_poll)() = nullptr;
    const std::atomic<bool>* m_flag = nullptr;
};

class TCopyContext {
public:
    // All not owned; each must outlive every copy given the context.
    TCopyContext(const TCopyOptions& options, TDBOption& naming, TCacheCurrentShowProcess& progress,
                 TStopToken stop, const TMainDataModule& data, const QString& workFolder = QString());

    // Built from the process-wide objects: the global options as they are
    // now, the run's naming options, the current-progress object, the stop
    // flag and the program's data module.
    static TCopyContext ofProcess(const QString& workFolder = QString());

    const TCopyOptions& options() const { return m_options; }
    TDBOption& naming() const { return *m_naming; }
    TCacheCurrentShowProcess& progress() const { return *m_progress; }
    const TStopToken& stop() const { return m_stop; }
    const TMainDataModule& data() const { return *m_data; }
    const QString& workFolder() const { return m_workFolder; }

private:
    TCopyOptions m_options;
    TDBOption* m_naming;                  // never null
    TCacheCurrentShowProcess* m_progress; // never null
    TStopToken m_stop;
    const TMainDataModule* m_data;        // never null
    QString m_workFolder;
};
