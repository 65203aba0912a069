/*
 * Runs the statements of chosen recorded errors again against a job's destination and reports each
 * one. runErrorRetry parses the arguments, opens the error folder, loads and checks the job,
 * connects the destination and calls retryErrors. retryErrors gathers the chosen errors from every
 * error file through collect, runs them in transactions of kRowsPerTransaction rows and returns
 * one result per error. The command then marks the rows that arrived as re-executed, prints a line
 * per error and a summary, and picks its exit code. A dry run writes nothing; it checks the values
 * against the columns instead.
 */
#include "migration/ErrorRetry.h"

#include "dbaccess/DBConnection.h"
#include "foundation/Exception.h"
#include "foundation/PasswordMask.h"
#include "foundation/TextUtils.h"
#include "migration/ErrorReexecution.h"
#include "migration/RunManifest.h"
#include "migration/SharedSources.h"
#include "platform/db/DbConnection.h"
#include "records/AbsDBDumpData.h"
#include "records/ErrInfoList.h"
#include "records/ErrRecordValues.h"
#include "records/ErrTrack.h"
#include "records/ErrorFileReport.h"
#include "records/PlainFolderData.h"
#include "shell/ConvertManager.h"
#include "shell/IDBConnection.h"
#include "shell/IDBConvert.h"
#include "shell/MainConfigInfo.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include <map>
#include <vector>

namespace {

const QString kUsage = QStringLiteral(
    "usage: quenlor-errors retry PATH --config JOB.Tvcfg [--error N]... [--table NAME]... [--dry-run] [--force]\n");
// By default only errors of type kInsertError are chosen, and a row that arrives takes state
// kStateReexecuted.
constexpr int kInsertError = 1;
constexpr int kStateReexecuted = 1;
// A batch of this many rows runs in one transaction; a failed batch is run again row by row.
constexpr int kRowsPerTransaction = 300;

struct TRetryOptions {
    QString path;
    QString configFile;
    TRetryChoice choice;
    bool dryRun = false;
    bool force = false;
};

// Gives blank when the arguments are whole, else the problem text. An option takes the next
// argument as its value whatever it looks like, so "--config --dry-run" uses "--dry-run" as the
// file. --error collects into a set, so a repeated number counts once.
QString parse(const QStringList& arguments, TRetryOptions& options)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        const bool takesValue = a == QLatin1String("--config") || a == QLatin1String("--error") || a == QLatin1String("--table");
        if (takesValue && i + 1 >= arguments.size())
            return a + QStringLiteral(" takes a value");
        if (a == QLatin1String("--config")) {
            options.configFile = arguments.at(++i);
        } else if (a == QLatin1String("--error")) {
            bool ok = false;
            const int n = arguments.at(++i).toInt(&ok);
            if (!ok || n < 1)
                return QStringLiteral("--error takes an error number");
            options.choice.errors.insert(n);
        } else if (a == QLatin1String("--table")) {
            options.choice.tables << arguments.at(++i);
        } else if (a == QLatin1String("--dry-run")) {
            options.dryRun = true;
        } else if (a == QLatin1String("--force")) {
            options.force = true;
        } else if (a.startsWith(u'-')) {
            return QStringLiteral("unknown option ") + a;
        } else if (options.path.isEmpty()) {
            options.path = a;
        } else {
            return QStringLiteral("one error folder only");
        }
    }
    if (options.path.isEmpty())
        return QStringLiteral("no error folder given");
    if (options.configFile.isEmpty())
        return QStringLiteral("--config is required");
    return QString();
}

// One chosen error, its row's values and its statement.
struct TRetryItem {
    int number = 0;
    QString table;
    QString statement;
    DbParamList params;
    QString problem;    // why it cannot run; blank when it can
    QString unknown;    // fields whose exact value is unknown
    QString unknownWhy; // and why it is
    QStringList invalid; // the field check's lines
};

// A table filter passes when any wanted name equals, ignoring case, the group's name, the resolved
// table, or, for an unshared source, the group's display name.
bool chosen(const TRetryChoice& options, int number, const TErrInfo& error, const QString& table, bool shared)
{
    if (!options.tables.isEmpty()) {
        // Entries sharing a source share the group's display name: theirs is the table resolved.
        bool match = false;
        for (const QString& wanted : options.tables)
            match = match || (error.group && (error.group->name.compare(wanted, Qt::CaseInsensitive) == 0
                                              || (!table.isEmpty() && table.compare(wanted, Qt::CaseInsensitive) == 0)
                                              || (!shared && error.group->displayName().compare(wanted, Qt::CaseInsensitive) == 0)));
        if (!match)
            return false;
    }
    // Explicit error numbers override the type and state test: --error 12 chooses error 12 even
    // when it is no insert or was already re-executed. Without them, only inserts still at state 0
    // are chosen.
    if (!options.errors.isEmpty())
        return options.errors.contains(number);
    return error.errorType == kInsertError && error.state == 0;
}

// Every failure prints its reason to err and gives null, so the caller only tests the pointer.
std::unique_ptr<IDBConvert> loadJob(const TRetryOptions& options, const TErrTrack& track, QTextStream& err)
{
    const QString file = QFileInfo(options.configFile).absoluteFilePath();
    TMainConfigInfo container;
    try {
        if (!container.loadFromFile(file)) {
            err << "Job \"" << file << "\" not found\n";
            return nullptr;
        }
    } catch (const std::exception& e) {
        err << "Job \"" << file << "\" cannot be read: " << exceptionMessage(e) << '\n';
        return nullptr;
    }
    const QString recorded = track.configId();
    // A blank recorded id skips the check. Otherwise the ids are compared ignoring case, and only
    // --force lets a different job through, with a warning.
    if (!isBlankText(recorded) && recorded.compare(container.guid, Qt::CaseInsensitive) != 0) {
        if (!options.force) {
            err << "Job \"" << file << "\" (GUID " << container.guid << ") is not the job that recorded the errors (GUID "
                << recorded << "); --force uses it all the same\n";
            return nullptr;
        }
        err << "Warning: job \"" << file << "\" is not the job that recorded the errors; used as --force asks\n";
    }
    try {
        // Having no converter manager is treated like an unknown converter name.
        std::unique_ptr<IDBConvert> job = hasConvertManager() ? convertManager().createConvert(container.convertName)
                                                              : nullptr;
        if (!job) {
            err << "Job \"" << file << "\" names no known converter \"" << container.convertName << "\"\n";
            return nullptr;
        }
        job->loadConfig(container.table());
        job->applyRunOptions();
        return job;
    } catch (const std::exception& e) {
        err << "Job \"" << file << "\" cannot be loaded: " << exceptionMessage(e) << '\n';
        return nullptr;
    }
}

// Reads every file of the folder and keeps what the chosen errors need to
// run; a later file's damaged side file is said when it is read.
std::vector<TRetryItem> collect(const TRetryChoice& options, TErrInfoList& list, IDBConvert& job, IDBConnection* checkOn,
                                const TRunManifest* manifest, const TRetryHooks& hooks)
{
    std::map<QString, TStringList> matches; // per group name
    std::vector<TRetryItem> items;
    TErrTrack& track = list.tracker();
    QString sharingNote;
    // Finds which group names are read by more than one entry; their errors resolve their table
    // through the entry that recorded them.
    const TSharedSources sharing(job, track, manifest, &sharingNote);
    if (!sharingNote.isEmpty() && hooks.note)
        hooks.note(QStringLiteral("Note: ") + sharingNote);
    for (int file = 1; file <= track.fileCount(); ++file) {
        // Stop is checked before each file, so a file being read is always finished first.
        if (hooks.stop && hooks.stop->load())
            break;
        if (hooks.progress)
            hooks.progress(0, file - 1, track.fileCount());
        // The first file is already loaded when the tracker's current file is 1; every other file
        // is loaded here, after which list's errors are those of that file.
        if (file != 1 || track.currentFileIndex() != 1) {
            track.loadErrorFile(file);
            if (!track.loadedExactDamageNote().isEmpty() && hooks.note)
                hooks.note(QStringLiteral("Note: ") + track.loadedExactDamageNote());
        }
        for (int e = 0; e < list.errorCount(); ++e) {
            const TErrInfo& error = *list.errorAt(e);
            const int number = list.errorNumber(e);
            const bool shared = error.group && sharing.shared(error.group->name);
            QString unknownEntry;
            const QString recordedTable = error.group ? error.group->displayName() : QString();
            // A shared source resolves its table per error number. Otherwise the manifest's
            // created table is used when there is a manifest, else the recorded display name.
            const QString table = shared ? sharing.tableOf(number, error, unknownEntry)
                                  : manifest && error.group ? manifest->createdTable(error.group->name, recordedTable)
                                                            : recordedTable;
            if (!chosen(options, number, error, table, shared))
                continue;
            TRetryItem item;
            item.number = number;
            item.table = table.isEmpty() ? recordedTable : table;
            // When the recording entry of a shared source cannot be told, the error gets this
            // problem and no statement.
            if (!unknownEntry.isEmpty()) {
                // Its statement might write into another entry's table: left as it is.
                item.problem = unknownEntry;
                items.push_back(std::move(item));
                continue;
            }
            item.statement = error.statement;
            // Reads the row's values through the tracker for this error. It is used only within
            // this iteration, while error still refers to the loaded file.
            const TErrValueSource valueOf = [&](int field) {
                return errorFieldValue(track, number, error, field).value;
            };
            const QString source = error.group ? error.group->name : QString();
            // Field matches are read once per group name and kept for later errors and files.
            if (!matches.count(source))
                matches[source] = fieldMatchesOfJob(job, source);
            try {
                // Every failure below, including a parameter with no field, becomes the item's
                // problem instead of stopping the collection.
                if (!error.record())
                    throw Exception(QStringLiteral("no row was recorded with this error"));
                if (isBlankText(error.statement))
                    throw Exception(QStringLiteral("no statement was recorded with this error"));
                item.params = errorStatementParams(error, error.statement, matches[source], valueOf);
                // Fields whose exact value is unknown do not stop the retry; retryErrors turns
                // them into a warning.
                item.unknown = fieldsOfUnknownExactValue(track, number, error).join(QStringLiteral(", "));
                item.unknownWhy = track.loadedExactDamagePath().isEmpty()
                    ? QStringLiteral("error files written before exact values were kept")
                    : QStringLiteral("the file of exact values \"%1\" is damaged").arg(track.loadedExactDamagePath());
                // checkOn is the destination only in a dry run, so a real run skips the column
                // check.
                if (checkOn)
                    item.invalid = invalidErrorFields(*checkOn, error, matches[source], valueOf, item.table);
            } catch (const std::exception& ex) {
                item.problem = exceptionMessage(ex);
            }
            items.push_back(std::move(item));
        }
    }
    return items;
}

// The rows in one transaction; false (rolled back) when any of them fails.
bool runTogether(TDBConnection& connection, const std::vector<TRetryItem*>& rows)
{
    // Any statement that raises ends the batch: it is rolled back, and false lets the caller run
    // each row alone. A failing rollback is swallowed.
    DbConnection& link = connection.packConnection();
    try {
        link.startTransaction();
        for (const TRetryItem* row : rows)
            executeErrorStatement(connection, row->statement, row->params);
        link.commit();
        return true;
    } catch (const std::exception&) {
        try {
            link.rollback();
        } catch (const std::exception&) {
        }
        return false;
    }
}

// One row in its own transaction; the server's text when it fails.
QString runAlone(TDBConnection& connection, const TRetryItem& row)
{
    DbConnection& link = connection.packConnection();
    try {
        link.startTransaction();
        executeErrorStatement(connection, row.statement, row.params);
        link.commit();
        return QString();
    } catch (const std::exception& e) {
        try {
            // Rolls back only while a transaction is open, since a failure may come before it
            // began.
            if (link.inTransaction())
                link.rollback();
        } catch (const std::exception&) {
        }
        const QString message = exceptionMessage(e);
        // Blank means success to the caller, so an empty message becomes "failed".
        return message.isEmpty() ? QStringLiteral("failed") : message;
    }
}

// One line of the report; a driver's message may quote its connection string.
QString oneLine(const QString& text)
{
    // Passwords are masked before the text is flattened. CRLF is replaced first so that it becomes
    // one space, not two.
    return maskPasswords(text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ').trimmed();
}

} // namespace

std::vector<TRetryResult> retryErrors(TErrInfoList& list, IDBConvert& job, TDBConnection& destination,
                                      const TRunManifest* manifest, const TRetryChoice& choice, bool dryRun,
                                      const TRetryHooks& hooks)
{
    // The destination is handed to collect only in a dry run, as the connection for the column
    // check.
    std::vector<TRetryItem> items = collect(choice, list, job, dryRun ? &destination : nullptr, manifest, hooks);
    // A chosen number found in no file still gets a result: "no such error".
    for (int number : choice.errors) {
        const bool found = std::any_of(items.begin(), items.end(), [&](const TRetryItem& i) { return i.number == number; });
        if (!found) {
            TRetryItem missing;
            missing.number = number;
            missing.problem = QStringLiteral("no such error");
            items.push_back(missing);
        }
    }
    // Sorting by number makes the batches and the report follow error order.
    std::sort(items.begin(), items.end(), [](const TRetryItem& a, const TRetryItem& b) { return a.number < b.number; });

    std::map<int, QString> results; // number -> blank when it arrived, else why not
    std::vector<TRetryItem*> runnable;
    for (TRetryItem& item : items) {
        // Items with a problem are reported as they are and never run.
        if (!item.problem.isEmpty()) {
            results[item.number] = item.problem;
            continue;
        }
        if (!item.unknown.isEmpty() && hooks.note)
            hooks.note(QStringLiteral("Warning: error %1: the exact value of %2 is unknown (%3); the stored value is used")
                           .arg(errorNumberText(item.number), item.unknown, item.unknownWhy));
        // In a dry run the result is the check's lines joined by "; ", blank when every value
        // fits.
        if (dryRun)
            results[item.number] = item.invalid.join(QStringLiteral("; "));
        else
            runnable.push_back(&item);
    }
    std::vector<TRetryResult> out;
    QSet<int> ran;
    // Example: 650 runnable rows run as batches 0-299, 300-599 and 600-649.
    for (size_t start = 0; start < runnable.size(); start += kRowsPerTransaction) {
        if (hooks.progress)
            hooks.progress(1, int(start), int(runnable.size()));
        // A stop between batches marks every later row as not run; the batch already running is
        // always finished.
        if (hooks.stop && hooks.stop->load()) {
            for (size_t i = start; i < runnable.size(); ++i)
                results[runnable[i]->number] = QStringLiteral("not run: stopped");
            break;
        }
        const std::vector<TRetryItem*> batch(runnable.begin() + qsizetype(start),
                                             runnable.begin() + qsizetype(std::min(runnable.size(), start + kRowsPerTransaction)));
        // A failed batch was rolled back whole, so its good rows are not in the destination yet.
        // Running each row alone commits them and names each failure.
        if (runTogether(destination, batch)) {
            for (const TRetryItem* row : batch)
                results[row->number] = QString();
        } else {
            // Each row alone, so that every failure is known and every other row arrives.
            for (const TRetryItem* row : batch)
                results[row->number] = runAlone(destination, *row);
        }
        for (const TRetryItem* row : batch)
            ran.insert(row->number);
    }
    if (hooks.progress && !runnable.empty())
        hooks.progress(1, int(runnable.size()), int(runnable.size()));
    out.reserve(items.size());
    for (const TRetryItem& item : items)
        out.push_back({item.number, item.table, results[item.number],
                       dryRun ? item.problem.isEmpty() : ran.contains(item.number)});
    return out;
}

int runErrorRetry(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    TRetryOptions options;
    // Bad arguments print the problem and the usage and return before any folder is opened.
    if (const QString problem = parse(arguments, options); !problem.isEmpty()) {
        err << "quenlor-errors retry: " << problem << '\n' << kUsage;
        return kRetryNotRun;
    }
    try {
        TPlainFolderData folder(workFolderOfPath(options.path));
        TErrInfoList list(&folder);
        TErrTrack& track = list.tracker();
        track.openErrorInfo();
        // The tracker's notes about the folder go to err before anything runs.
        for (const QString& note : track.readNotes())
            err << "Note: " << note << '\n';

        std::unique_ptr<IDBConvert> job = loadJob(options, track, err);
        if (!job)
            return kRetryNotRun;
        std::unique_ptr<IDBConnection> destination;
        try {
            destination = openJobDestination(*job);
        } catch (const std::exception& e) {
            err << "The destination cannot be opened: " << maskPasswords(exceptionMessage(e)) << '\n';
            return kRetryNotRun;
        }
        // Statements run through TDBConnection; any other connection kind is refused.
        auto* connection = dynamic_cast<TDBConnection*>(destination.get());
        if (!connection) {
            err << "The destination's connection cannot run statements here\n";
            return kRetryNotRun;
        }

        // The manifest is optional; without one, tables come from the recorded names.
        const std::unique_ptr<TRunManifest> manifest = TRunManifest::readIfAny(folder.getFolder());
        TRetryHooks hooks;
        hooks.note = [&err](const QString& line) { err << line << '\n'; };
        const std::vector<TRetryResult> results =
            retryErrors(list, *job, *connection, manifest.get(), options.choice, options.dryRun, hooks);
        // The results are empty only when nothing was chosen and no --error number was given,
        // since each given number yields a result.
        if (results.empty()) {
            out << "Nothing to retry: no chosen error of type 1 (insert) is still waiting\n";
            return kRetryAllDone;
        }

        bool stateFailure = false;
        // Only rows that arrived are marked, all in one call; a dry run marks nothing.
        if (!options.dryRun) {
            std::vector<std::pair<int, int>> arrived;
            for (const TRetryResult& result : results)
                if (result.problem.isEmpty())
                    arrived.emplace_back(result.number, kStateReexecuted);
            try {
                if (!arrived.empty())
                    track.setErrorStates(arrived);
            } catch (const std::exception& e) {
                // The rows stay committed whatever happens here; the failure only changes the exit
                // code.
                err << "The rows arrived, but their states could not be kept: " << exceptionMessage(e) << '\n';
                stateFailure = true;
            }
        }

        int failed = 0;
        bool anyRan = false;
        for (const TRetryResult& result : results) {
            // A dry run looks at the columns only: it says so, and claims no more.
            const QString passed = options.dryRun ? QStringLiteral("fits the columns") : QStringLiteral("ok");
            out << errorNumberText(result.number) << ' ' << result.table << ": "
                << (result.problem.isEmpty() ? passed : oneLine(result.problem)) << '\n';
            if (!result.problem.isEmpty())
                ++failed;
            anyRan = anyRan || result.ran;
        }
        const int total = int(results.size());
        if (options.dryRun)
            out << "Checked " << total << " errors against the destination columns: " << total - failed
                << " fit the columns, " << failed << " do not (keys, CHECK constraints and triggers are not checked)\n";
        else
            out << "Retried " << total << " errors: " << total - failed << " arrived, " << failed << " failed\n";
        out.flush();
        // A real run in which no row reached the server but some failed counts as not run, for
        // example when every chosen error lacked its statement.
        if (!options.dryRun && !anyRan && failed > 0)
            return kRetryNotRun;
        // A dry run with values that do not fit returns kRetrySomeFailed.
        return failed == 0 && !stateFailure ? kRetryAllDone : kRetrySomeFailed;
    } catch (const std::exception& e) {
        // Output is flushed before the error text, so that the lines already written come first.
        out.flush();
        err << exceptionMessage(e) << '\n';
        return kRetryNotRun;
    }
}
