/*
 * Builds what the welcome page shows of a saved job, all its text taken through welcomeText from
 * the string resource. summarizeJob loads the job file and returns its source, destination and
 * count lines, together with the destination settings, ledger database name and guid that reading
 * the last run needs. readLastRun takes that summary, opens the destination and folds the ledger's
 * latest run into a kind with row and error totals. lastRunText then turns that result into one
 * line. So the calls go summarizeJob, then readLastRun (on a worker thread, as its header asks),
 * then lastRunText.
 */
#include "migration/JobDescription.h"

#include "dbaccess/DBConnection.h"
#include "foundation/DbKind.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "migration/CopyConvert.h"
#include "migration/MappingProposal.h"
#include "migration/RunLedger.h"
#include "shell/CopyContext.h"
#include "shell/GlobalOptions.h"
#include "shell/IDBConnectConfig.h"
#include "shell/JobLoading.h"
#include "shell/MainConfigInfo.h"
#include "shell/RunParam.h"
#include "shell/RunProgress.h"

#include <QDateTime>
#include <QTimeZone>

namespace {

QString welcomeText(const QString& key, const QList<QVariant>& arguments = {})
{
    // Without arguments the resource text is returned as it stands and is not passed through
    // formatText.
    const QString text = resourceText(QStringLiteral("MainDataResource"), QStringLiteral("Welecome"), key);
    return arguments.isEmpty() ? text : formatText(text, arguments);
}

QString setting(const TStringList* settings, const char* key)
{
    // A null settings list gives an empty value, and values are trimmed, so a blank setting counts
    // as missing.
    return settings ? settings->value(QString::fromLatin1(key)).trimmed() : QString();
}

// "USER@SERVER", then the schema or database; never a password or connection string.
QString sourceText(const TStringList* settings)
{
    // When no server is set but a connection string is, a placeholder from the resource is shown,
    // so the connection string itself never reaches the summary.
    QString server = setting(settings, "MainProperty_Server");
    if (server.isEmpty() && !setting(settings, "ConnectionString").isEmpty())
        server = welcomeText(QStringLiteral("JobConnectionString"));
    // An empty username still gives "@server".
    QString text = setting(settings, "MainProperty_Username") + u'@' + server;
    if (const QString schema = setting(settings, "Schema"); !schema.isEmpty())
        text += QStringLiteral(", ") + formatText(welcomeText(QStringLiteral("JobSchema")), {schema});
    return text;
}

QString destText(const TStringList* settings)
{
    // Builds user@server[:port][/database]; for example, user u, server host, port 3306 and
    // database shop give "u@host:3306/shop".
    QString text = setting(settings, "MainProperty_Username") + u'@' + setting(settings, "MainProperty_Server");
    if (const QString port = setting(settings, "MainProperty_Port"); !port.isEmpty())
        text += u':' + port;
    if (const QString database = setting(settings, "MainProperty_Database"); !database.isEmpty())
        text += u'/' + database;
    return text;
}

QString runTime(const QString& runId)
{
    // Run ids begin with the UTC start, yyyyMMddHHmmsszzz.
    QDateTime start = QDateTime::fromString(runId.left(14), QStringLiteral("yyyyMMddHHmmss"));
    if (!start.isValid())
        return runId;
    start.setTimeSpec(Qt::UTC);
    return start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

TJobSummary summarizeJob(const QString& configFile)
{
    TMainConfigInfo container;
    const std::unique_ptr<IDBConvert> loaded = loadJobForOperation(opMove, configFile, QString(), container);
    // A job that is not a TCopyConvert yields an empty summary; its empty guid makes readLastRun
    // stop at once with NoRun.
    auto* job = dynamic_cast<TCopyConvert*>(loaded.get());
    if (!job)
        return {};
    TJobSummary summary;
    const TStringList* source = job->getSourceConfig() ? job->getSourceConfig()->getSettings() : nullptr;
    const TStringList* dest = job->getDestConfig() ? job->getDestConfig()->getSettings() : nullptr;
    int tables = 0;
    int statements = 0;
    const TStringList& lines = job->copyMapping()->tableLines();
    for (qsizetype i = 0; i < lines.count(); ++i) {
        // A "name=value" line counts by its name, and any other line counts as a whole. For
        // example, "A=B", a blank line and kCustomEntryPrefix + "x=" count as 1 table and 1
        // statement.
        const QString name = TStringList::hasName(lines.at(i)) ? lines.name(i) : lines.at(i);
        if (name.trimmed().isEmpty())
            continue;
        ++(name.startsWith(kCustomEntryPrefix, Qt::CaseSensitive) ? statements : tables);
    }
    summary.text = welcomeText(QStringLiteral("JobFrom"), {sourceText(source)}) + u'\n'
        + welcomeText(QStringLiteral("JobTo"), {destText(dest)}) + u'\n'
        + welcomeText(QStringLiteral("JobCounts"), {tables, statements});
    // Without a destination config, destSettings stays empty, and readLastRun then returns without
    // connecting.
    if (dest)
        summary.destSettings = *dest;
    summary.ledgerDatabase = job->ledgerDatabaseName();
    summary.guid = container.guid;
    return summary;
}

TLastRun readLastRun(const TJobSummary& job, const TCopyContext& context)
{
    TLastRun run;
    // Returns with the default kind, NoRun.
    if (job.guid.isEmpty() || job.destSettings.count() == 0)
        return run;
    bool ok = false;
    // A job that prompts for its login has no saved password, so it is reported as NeedsLogin
    // without any connection attempt.
    if (textToBool(job.destSettings.value(QStringLiteral("MainProperty_LoginPrompt")), ok) && ok) {
        run.kind = TLastRun::TKind::NeedsLogin;
        return run;
    }
    // Set before connecting, so a failed open or any exception below leaves the result as Unknown.
    run.kind = TLastRun::TKind::Unknown;
    try {
        TDBConnection destination(dbkind::MySQL, context);
        destination.setConnectParams(job.destSettings);
        QString failure;
        int code = 0;
        if (!destination.openConnect(failure, code, true))
            return run;
        TRunLedger ledger(destination, job.ledgerDatabase, job.guid);
        const std::optional<TLedgerRunRecord> last = ledger.latestRun();
        // A readable ledger with no run for this guid means the job has never run.
        if (!last) {
            run.kind = TLastRun::TKind::NoRun;
            return run;
        }
        bool failed = false;
        // Totals cover every ledger row of the run. A finished run is Done even if some row
        // failed; otherwise any row in kFailed makes it Failed, and the rest are Unfinished.
        for (const TLedgerRow& row : last->rows) {
            run.rows += row.rowsCommitted;
            run.errors += row.errorsRecorded;
            failed = failed || row.state == ledger::kFailed;
        }
        run.kind = last->finished() ? TLastRun::TKind::Done
            : failed                ? TLastRun::TKind::Failed
                                    : TLastRun::TKind::Unfinished;
        run.runId = last->runId;
    } catch (const std::exception&) {
        // No ledger table yet, or none readable: nothing is known of earlier runs.
    }
    return run;
}

QString lastRunText(const TLastRun& run)
{
    // The kinds without a readable run return fixed text; the other three fall through to the
    // shared formatting below.
    switch (run.kind) {
    case TLastRun::TKind::NoRun: return welcomeText(QStringLiteral("JobNoRun"));
    case TLastRun::TKind::NeedsLogin: return welcomeText(QStringLiteral("JobLedgerLogin"));
    case TLastRun::TKind::Unknown: return welcomeText(QStringLiteral("JobLedgerUnknown"));
    case TLastRun::TKind::Done:
    case TLastRun::TKind::Failed:
    case TLastRun::TKind::Unfinished: break;
    }
    const QString key = run.kind == TLastRun::TKind::Done ? QStringLiteral("JobLastRunDone")
        : run.kind == TLastRun::TKind::Failed             ? QStringLiteral("JobLastRunFailed")
                                                           : QStringLiteral("JobLastRunUnfinished");
    // The arguments are the run's start in local time, committed rows and recorded errors, each
    // number formatted by rowsText.
    return welcomeText(key, {runTime(run.runId), rowsText(run.rows), rowsText(run.errors)});
}
