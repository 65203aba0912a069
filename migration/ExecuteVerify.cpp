/*
 * Checks a finished copy run against both databases and reports whether the destination holds what
 * the source holds. executeVerify opens a log and hands over to TVerification, which first settles
 * the run folder and its manifest, then connects both databases and gathers the rows the run
 * refused from its error files, then verifies each mapped table in turn. verdictText and
 * verifyReportText turn the collected TTableVerification entries into a closing verdict and an
 * optional report file. Status becomes Proved only after the refused rows are read; any unproved
 * table, a stop request, a report failure or a log failure turns it to NotProved.
 */
#include "migration/ExecuteVerify.h"

#include "dbaccess/DBConnection.h"
#include "foundation/CommonUtils.h"
#include "foundation/Exception.h"
#include "foundation/LogUtils.h"
#include "foundation/PrivateFiles.h"
#include "foundation/ScopeExit.h"
#include "foundation/StringList.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "foundation/TextUtils.h"
#include "migration/CopyConvert.h"
#include "migration/ExecuteConvert.h"
#include "migration/RunManifest.h"
#include "migration/VerifyObjects.h"
#include "platform/db/DbDialect.h"
#include "platform/db/DbLinkLost.h"
#include "records/ErrInfo.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "records/FieldMetadata.h"
#include "records/PlainFolderData.h"
#include "shell/CacheCurrentShowProcess.h"
#include "shell/DBOption.h"
#include "shell/IDBConnection.h"
#include "shell/MainConfigInfo.h"
#include "shell/RunParam.h"
#include "shell/StopFlag.h"
#include "shell/UIContext.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <climits>

namespace {

// Resource number of the message shown once the log file is closed without error.
constexpr int kLogSavedMessage = 10000;
// Data subfolder in which the verification's log file is opened.
const QString kExportFolder = QStringLiteral("Export");
// A mapping entry whose source begins with this is a custom statement: it is verified by its SQL,
// not by columns, and gets no schema object check.
const QString kCustomPrefix = QStringLiteral("SQL@");

// Every text of this file comes from the "verify" section of the resource, with args filled in by
// formatText.
QString verifyText(const QString& key, const QVariantList& args = {})
{
    return formatText(resourceText(QStringLiteral("CopyConvertUIResource"), QStringLiteral("verify"), key), args);
}

// Shows the line in the progress view and writes it to the log at the given level.
void say(const QString& text, int level = llInfo)
{
    currentShowProcess().addLine(text);
    appLog().addLogLine(text, level);
}

// Rows the run refused, by source name (upper case): every error of the
// error files that keeps the row.
using TRecordedByTable = QHash<QString, std::vector<TRecordedRow>>;

// Errors without a record or a group are skipped. A field whose stored value cannot be read is
// kept as null, so names and values stay the same length. Rows are keyed by the upper-cased group
// name, matching the upper-cased source looked up in run().
void collectRecorded(const TErrInfoList& list, TRecordedByTable& out)
{
    for (int e = 0; e < list.errorCount(); ++e) {
        const TErrInfo* error = list.errorAt(e);
        const IReadDataRecord* record = error->record();
        if (!record || !error->group)
            continue;
        TRecordedRow row;
        for (int i = 0; i < record->fieldCount(); ++i) {
            const IReadDataField* field = record->fieldAt(i);
            row.names << field->fieldName();
            try {
                row.values.push_back(storedFieldValue(*field));
            } catch (const std::exception&) {
                row.values.push_back(DbValue::null());
            }
        }
        out[error->group->name.toUpper()].push_back(std::move(row));
    }
}

// No folder or no "error" sub-folder yields an empty map. The tracker's notes go to the log as
// warnings. File 1 is collected as openErrorInfo leaves it, and each later file is loaded before
// it is collected, so a run with 3 error files is read in three passes.
TRecordedByTable recordedRows(const QString& runFolder)
{
    TRecordedByTable rows;
    if (runFolder.isEmpty() || !QFileInfo(QDir(runFolder).filePath(QStringLiteral("error"))).isDir())
        return rows;
    TPlainFolderData folder(runFolder);
    TErrInfoList list(&folder);
    TErrTrack& track = list.tracker();
    track.openErrorInfo();
    for (const QString& note : track.readNotes())
        appLog().logWarning(note);
    for (int n = 1; n <= track.fileCount(); ++n) {
        if (n != 1)
            track.loadErrorFile(n);
        collectRecorded(list, rows);
    }
    return rows;
}

// Keyed tables name their key columns joined by commas; a table without key columns is described
// as hashed.
QString tableLineText(const TTableVerification& table)
{
    QString how = table.keyColumns.isEmpty() ? verifyText(QStringLiteral("hashed"))
                                             : verifyText(QStringLiteral("keyed"), {table.keyColumns.join(u',')});
    return verifyText(QStringLiteral("table"),
                      {table.source, table.destination, table.sourceRows, table.destRows, table.equal, table.differing,
                       table.missingRecorded, table.missingUnrecorded, table.extra, how});
}

// The table line is a warning when the table is not proved. Narrow columns, the failure, a stop
// and missing schema objects each add lines of their own.
void reportTable(const TTableVerification& table)
{
    say(tableLineText(table), table.proved() ? llInfo : llWarning);
    for (const TNarrowColumn& column : table.narrow)
        say(verifyText(QStringLiteral("narrow"), {column.column, column.destType, column.count}), llWarning);
    if (!table.failure.isEmpty())
        say(verifyText(QStringLiteral("failed"), {table.failure}), llError);
    if (table.stopped)
        say(verifyText(QStringLiteral("stoppedTable")), llWarning);
    for (const QString& text : table.missingObjects)
        say(text, llWarning);
}

QString differenceKindText(TVerifyDifference::Kind kind)
{
    switch (kind) {
    case TVerifyDifference::Kind::MissingRecorded: return verifyText(QStringLiteral("kindRecorded"));
    case TVerifyDifference::Kind::MissingUnrecorded: return verifyText(QStringLiteral("kindMissing"));
    case TVerifyDifference::Kind::Extra: return verifyText(QStringLiteral("kindExtra"));
    case TVerifyDifference::Kind::Differs: return verifyText(QStringLiteral("kindDiffers"));
    }
    return QString();
}

// A stop wins over everything, then a NotProved status with the summed counts. Only then do
// refused rows matter: a Proved run of 2 tables with 3 missingRecorded rows gives
// "verdictRecorded" with 2 and 3, not "verdictEqual".
QString verdictText(const TVerifyResult& result)
{
    qint64 differing = 0, missing = 0, extra = 0, recorded = 0, narrow = 0, failed = 0;
    bool stopped = false;
    for (const TTableVerification& table : result.tables) {
        differing += table.differing;
        missing += table.missingUnrecorded;
        extra += table.extra;
        recorded += table.missingRecorded;
        narrow += qint64(table.narrow.size());
        failed += table.failure.isEmpty() ? 0 : 1;
        stopped = stopped || table.stopped;
    }
    if (stopped || stopRequested())
        return verifyText(QStringLiteral("verdictStopped"));
    if (result.status == TVerifyResult::NotProved)
        return verifyText(QStringLiteral("verdictDiffer"), {differing, missing, extra, narrow, failed});
    if (recorded > 0)
        return verifyText(QStringLiteral("verdictRecorded"), {qint64(result.tables.size()), recorded});
    return verifyText(QStringLiteral("verdictEqual"), {qint64(result.tables.size())});
}

// Verifies one job's last run. It must be run once, and then result() holds the outcome.
class TVerification {
public:
    TVerification(TCopyConvert& job, IUIContext* context, const TVerifyOptions& options)
        : m_job(job), m_context(context), m_options(options)
    {
    }

    // applyRunOptions comes before copyMapping is used, and the connections are released on every
    // exit once they are open. Failing to read any error folder, whether the run's own or an extra
    // one, ends the whole verification before any table is compared.
    void run()
    {
        if (!findRun())
            return;
        m_job.applyRunOptions();
        TCopyMapping& mapping = *m_job.copyMapping();
        const QString connecting = resourceText(QStringLiteral("CopyConvertUIResource"), QStringLiteral("execConvert"),
                                                QStringLiteral("connect database"));
        currentShowProcess().showBase(connecting);
        appLog().logHint(connecting);
        QString failure;
        int failedKind = -1;
        int errorCode = -1;
        if (!mapping.connectBoth(failure, failedKind, errorCode, true)) {
            m_result.failure = failure;
            appLog().addLogLine(failure, llError);
            return;
        }
        const TScopeExit release([&mapping] { mapping.releaseConnections(); });
        TRecordedByTable recorded;
        try {
            recorded = recordedRows(m_result.runFolder);
            for (const QString& folder : m_options.errorFolders) {
                // Extra folders are made absolute with a trailing backslash, like the run folder,
                // and their rows are appended to the same table keys.
                const TRecordedByTable more = recordedRows(withTrailingBackslash(QFileInfo(folder).absoluteFilePath()));
                for (auto it = more.begin(); it != more.end(); ++it) {
                    auto& rows = recorded[it.key()];
                    rows.insert(rows.end(), it.value().begin(), it.value().end());
                }
            }
        } catch (const std::exception& e) {
            m_result.failure = verifyText(QStringLiteral("badErrors"), {m_result.runFolder, exceptionMessage(e)});
            appLog().addLogLine(m_result.failure, llError);
            return;
        }
        m_result.status = TVerifyResult::Proved;
        const TStringList& lines = mapping.tableLines();
        TCacheCurrentShowProcess& progress = currentShowProcess();
        // Each table line is an equal share of the bar: 4 lines give 25 percent each.
        if (lines.count() > 0)
            progress.stepPercent = 100.0 / double(lines.count());
        for (qsizetype i = 0; i < lines.count() && !stopRequested(); ++i) {
            QString source;
            QString destination;
            // A line without "=" is skipped without a progress step or a result entry.
            if (!splitAtFirst(lines.at(i), QStringLiteral("="), &source, &destination))
                continue;
            TTableVerification table = verifyEntry(mapping, source, destination, recorded.value(source.toUpper()));
            if (!table.proved())
                m_result.status = TVerifyResult::NotProved;
            progress.finishStep();
            reportTable(table);
            m_result.tables.push_back(std::move(table));
        }
        // A stop that ends the loop early leaves tables uncompared, so the run cannot count as
        // proved.
        if (stopRequested())
            m_result.status = TVerifyResult::NotProved;
    }

    TVerifyResult& result() { return m_result; }

private:
    // A given folder wins over the latest run of this configuration file and GUID. With no run
    // folder, a job with a time suffix fails, while any other job goes on without a manifest. An
    // unreadable manifest fails the verification.
    bool findRun()
    {
        const QString configFile = m_context ? m_context->getConfigFileName() : QString();
        const TMainConfigInfo* info = m_context ? m_context->getConfigInfo() : nullptr;
        m_result.runFolder = m_options.runFolder.isEmpty()
            ? latestRunFolder(configFile, info ? info->guid : QString())
            : withTrailingBackslash(QFileInfo(m_options.runFolder).absoluteFilePath());
        if (m_result.runFolder.isEmpty()) {
            if (m_job.timeSuffix) {
                m_result.failure = verifyText(QStringLiteral("noRunSuffix"));
                appLog().addLogLine(m_result.failure, llError);
                return false;
            }
            say(verifyText(QStringLiteral("noRun")), llWarning);
            return true;
        }
        try {
            m_manifest = TRunManifest::read(m_result.runFolder);
            m_haveManifest = true;
        } catch (const std::exception& e) {
            m_result.failure = verifyText(QStringLiteral("badRun"), {m_result.runFolder, exceptionMessage(e)});
            appLog().addLogLine(m_result.failure, llError);
            return false;
        }
        say(verifyText(QStringLiteral("runFolder"), {m_result.runFolder}), llHint);
        return true;
    }

    // recorded is taken by value and moved into the input. The manifest's destination is preferred
    // over the mapping's, and an entry missing from a manifest is only warned about.
    TTableVerification verifyEntry(TCopyMapping& mapping, const QString& source, const QString& destination,
                                   std::vector<TRecordedRow> recorded)
    {
        TCacheCurrentShowProcess& progress = currentShowProcess();
        progress.resetThrottle();
        const QString start = verifyText(QStringLiteral("start"), {source});
        progress.showStep(start);
        appLog().addBlankLine();
        appLog().logHint(start);

        TTableVerifyInput input;
        input.source = mapping.sourceConnection();
        input.dest = mapping.destConnection();
        input.sourceName = source;
        input.recorded = std::move(recorded);
        const TManifestEntry* entry = m_haveManifest ? m_manifest.find(source) : nullptr;
        input.destTable = entry ? entry->destination : destination;
        if (m_haveManifest && !entry)
            say(verifyText(QStringLiteral("noEntry"), {m_result.runFolder, source}), llWarning);
        // The rows the run read are what the bar counts towards.
        progress.stepUnits = entry ? int(std::min<qint64>(entry->copied + entry->refused, INT_MAX)) : 0;

        // Returned instead of a comparison when the columns cannot be settled. It carries only the
        // names and the failure text.
        TTableVerification failed;
        failed.source = source;
        failed.destination = input.destTable;
        try {
            if (source.startsWith(kCustomPrefix)) {
                bool found = false;
                input.customSQL = mapping.customSQL(source, &found).trimmed();
                if (!found || input.customSQL.isEmpty())
                    throw Exception(QStringLiteral("the entry has no statement"));
            } else if (const TStringList* matches = mapping.fieldMatchLines(source)) {
                for (qsizetype i = 0; i < matches->count(); ++i) {
                    QString from;
                    QString to;
                    if (splitAtFirst(matches->at(i), QStringLiteral("="), &from, &to) && !isBlankText(to)
                        && !isBlankText(from)) {
                        input.sourceColumns << from.trimmed();
                        input.destColumns << to.trimmed();
                    }
                }
            } else {
                const std::unique_ptr<TFieldMetadataList> fields = input.source->getFieldList(source);
                for (int i = 0; fields && i < fields->getCount(); ++i) {
                    input.sourceColumns << fields->getItem(i)->getName();
                    input.destColumns << fields->getItem(i)->getName();
                }
            }
            if (input.customSQL.isEmpty() && input.sourceColumns.isEmpty())
                throw Exception(QStringLiteral("no column to compare"));
        } catch (const std::exception& e) {
            failed.failure = exceptionMessage(e);
            return failed;
        }
        // Progress advances by the smaller of the two row counts read so far.
        TTableVerification table = verifyTable(input, [&](qint64 sourceRows, qint64 destRows) {
            progress.reportUnits(int(std::min(sourceRows, destRows)),
                                 verifyText(QStringLiteral("rows"), {source, sourceRows, destRows}));
        });
        if (input.customSQL.isEmpty())
            table.missingObjects = missingObjectTexts(input);
        return table;
    }

    // A table's schema objects are compared apart from its rows: a catalogue
    // that cannot be read says so, and the rows' verdict stands.
    static QStringList missingObjectTexts(const TTableVerifyInput& input)
    {
        // Schema objects are compared only between two TDBConnection instances whose destination
        // dialect shows column definitions; otherwise the list is empty.
        auto* source = dynamic_cast<TDBConnection*>(input.source);
        auto* dest = dynamic_cast<TDBConnection*>(input.dest);
        if (!source || !dest || !dest->dialect().showsColumnDefinitions)
            return {};
        QStringList texts;
        try {
            for (const TMissingObject& object : missingSchemaObjects(*source, *dest, input.sourceName, input.destTable,
                                                                     input.sourceColumns, input.destColumns))
                texts << verifyText(QStringLiteral("objectMissing"), {objectKindText(object.kind), object.name});
        } catch (const DbLinkLost&) {
            // A lost link is not turned into a note: it leaves the verification like any other
            // failure of the connection.
            throw;
        } catch (const std::exception& e) {
            texts << verifyText(QStringLiteral("objectsNotCompared"), {exceptionMessage(e)});
        }
        return texts;
    }

    static QString objectKindText(TMissingObject::Kind kind)
    {
        switch (kind) {
        case TMissingObject::Kind::Check: return verifyText(QStringLiteral("objectCheck"));
        case TMissingObject::Kind::Default: return verifyText(QStringLiteral("objectDefault"));
        case TMissingObject::Kind::Comment: return verifyText(QStringLiteral("objectComment"));
        case TMissingObject::Kind::TableComment: return verifyText(QStringLiteral("objectTableComment"));
        case TMissingObject::Kind::Identity: return verifyText(QStringLiteral("objectIdentity"));
        case TMissingObject::Kind::ForeignKey: return verifyText(QStringLiteral("objectForeignKey"));
        }
        return {};
    }

    TCopyConvert& m_job;
    IUIContext* m_context;
    // Held by reference, so the options must outlive this object.
    const TVerifyOptions& m_options;
    TVerifyResult m_result;
    TRunManifest m_manifest;
    // Stays false when no run folder was found. Every table then uses the mapping's destination,
    // and no entry is reported missing.
    bool m_haveManifest = false;
};

// The failure text, or empty when written.
QString writeReport(const TVerifyResult& result, const QString& path)
{
    // Owner only, like every file the program writes: it quotes rows' values.
    try {
        // The whole text replaces the file in one step. Any failure comes back as a text with the
        // path and the message, and nothing is thrown.
        replaceFileAtomically(path, verifyReportText(result).toUtf8());
    } catch (const std::exception& e) {
        return verifyText(QStringLiteral("reportFailed"), {path, exceptionMessage(e)});
    }
    return QString();
}

} // namespace

// Each table starts after a blank line and lists its counts, narrow columns, failure, missing
// objects and details. A keyed table whose counted differences exceed the listed details notes how
// many were listed: 120 differences with 100 details adds "moreDetails" with 100. The verdict
// closes the text, which ends with a newline.
QString verifyReportText(const TVerifyResult& result)
{
    QStringList out;
    out << verifyText(QStringLiteral("runFolder"), {result.runFolder});
    for (const TTableVerification& table : result.tables) {
        out << QString() << tableLineText(table);
        for (const TNarrowColumn& column : table.narrow)
            out << verifyText(QStringLiteral("narrow"), {column.column, column.destType, column.count});
        if (!table.failure.isEmpty())
            out << verifyText(QStringLiteral("failed"), {table.failure});
        out << table.missingObjects;
        for (const TVerifyDifference& d : table.details) {
            QString line = QStringLiteral("  ") + differenceKindText(d.kind) + QStringLiteral(": ") + d.key;
            if (d.kind == TVerifyDifference::Kind::Differs)
                line += verifyText(QStringLiteral("detailValues"), {d.column, d.sourceValue, d.destValue});
            out << line;
        }
        const qint64 total = table.differing + table.missingRecorded + table.missingUnrecorded + table.extra;
        if (!table.keyColumns.isEmpty() && total > qint64(table.details.size()))
            out << verifyText(QStringLiteral("moreDetails"), {qint64(table.details.size())});
    }
    out << QString() << verdictText(result);
    return out.join(u'\n') + u'\n';
}

// When the log file cannot be opened, the result carries only the failure, with no log file and
// the status as constructed. The run description uses opMove as its operation.
TVerifyResult executeVerify(TCopyConvert& job, IUIContext* context, const TVerifyOptions& options)
{
    appLog().clearLog();
    TVerifyResult result;
    const QString logFile = appLog().openLogFile(dataSubfolderPath(kExportFolder, QString()));
    if (!appLog().fileError().isEmpty()) {
        result.failure = resourceText(QStringLiteral("CopyConvertUIResource"), QStringLiteral("execConvert"),
                                      QStringLiteral("log file failed"));
        result.failure = formatText(result.failure, {logFile, appLog().fileError()});
        return result;
    }
    result.logFile = logFile;
    appLog().logInfo(verifyText(QStringLiteral("header"), {context ? context->getConfigFileName() : QString()})
                     + runDescription(job, context, opMove));
    TVerification verification(job, context, options);
    verification.run();
    TVerifyResult& done = verification.result();
    done.logFile = logFile;
    // The verdict and the report are skipped when the verification never started comparing. A
    // report that cannot be written makes the run NotProved.
    if (done.status != TVerifyResult::NotRun) {
        const QString verdict = verdictText(done);
        say(verdict, done.status == TVerifyResult::Proved ? llInfo : llWarning);
        if (!options.reportFile.isEmpty()) {
            const QString failure = writeReport(done, options.reportFile);
            if (failure.isEmpty()) {
                say(verifyText(QStringLiteral("reportWritten"), {options.reportFile}), llHint);
            } else {
                say(failure, llError);
                done.status = TVerifyResult::NotProved;
            }
        }
    }
    appLog().closeLogFile();
    // A log that could not be written completely also makes the run unproved; only a clean close
    // shows where the log was saved.
    if (!appLog().fileError().isEmpty())
        done.status = TVerifyResult::NotProved;
    else
        currentShowProcess().addLine(formatStringResource(kLogSavedMessage, {logFile}));
    return std::move(done);
}
