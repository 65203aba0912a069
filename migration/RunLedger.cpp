/*
 * Keeps a per-job ledger table in a MySQL database with one row for each chunk of a copy run: its
 * range, state, row and error counts, last key written and, for a shared plan, which worker holds
 * it and until when. open creates or widens the table. beginRun, or beginPlan for a plan that
 * workers share, inserts one pending row per plan chunk and sets the current run id. startChunk,
 * recordCommit, endChunk and failChunk then update one chunk of that run, limited to the held
 * chunk once setWorker has named a worker. Workers take chunks with claimChunk inside a
 * transaction, using skip locked or a per-job server lock, and take over chunks whose lease ran
 * out. latestRun, rowsOf and status read rows back as single separator-joined text values that are
 * split again here.
 */
#include "migration/RunLedger.h"

#include "dbaccess/DBConnection.h"
#include "dbaccess/QualifiedTableName.h"
#include "foundation/StringList.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "migration/ExecProcess.h"
#include "platform/db/DbParamList.h"
#include "platform/db/DbQuery.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

// A name of the ledger's own, quoted for the MySQL destination.
QString quotedIdentifier(const QString& name)
{
    // Backticks inside the name are doubled so they cannot end the quoting early; e.g. a`b becomes
    // `a``b`.
    QString inner = name;
    inner.replace(u'`', QStringLiteral("``"));
    return u'`' + inner + u'`';
}

// The full table definition used when the table is missing. The primary key (job_guid, run_id,
// entry, part) allows one row per chunk of a run, so inserting the same chunk twice in one run
// fails.
QString ledgerColumns()
{
    return QStringLiteral("job_guid varchar(64) not null, run_id varchar(32) not null, entry int not null, "
                          "part int not null, source varchar(512) not null, destination varchar(512) not null, "
                          "range_low bigint null, range_high bigint null, state varchar(10) not null, "
                          "rows_committed bigint not null default 0, errors_recorded bigint not null default 0, "
                          "run_errors bigint not null default 0, key_column varchar(128) null, "
                          "last_key bigint null, table_reset tinyint not null default 0, "
                          "work_folder varchar(2048) not null, started datetime(3) null, ended datetime(3) null, "
                          "worker varchar(128) null, worker_folder varchar(2048) null, lease_until datetime(3) null, "
                          "former_folders text null, superseded text null, rows_estimated bigint null, "
                          "primary key (job_guid, run_id, entry, part)");
}

// The columns of a plan shared by workers and the chunks' row estimates,
// added to a ledger made before them.
const char* const kLaterColumns[][2] = {{"worker", "varchar(128) null"},
                                        {"worker_folder", "varchar(2048) null"},
                                        {"lease_until", "datetime(3) null"},
                                        {"former_folders", "text null"},
                                        {"superseded", "text null"},
                                        {"rows_estimated", "bigint null"}};

// Fields of a row as rowsOf reads them; text fields may hold any other character.
const QChar kFieldSeparator(31);

// Builds one text value per ledger row, joined by character 31, so a list of rows comes back as
// one column of lines. Nulls become empty strings so parseRow can tell them from 0. The lease test
// yields 1 only when the lease has run out, and 0 when it has not or is null. source goes last
// because parseRow rejoins everything from field 18 onward.
QString rowFields()
{
    return QStringLiteral("concat_ws(char(31), entry, part, state, rows_committed, errors_recorded, run_errors, "
                          "table_reset, ifnull(last_key, ''), ifnull(range_low, ''), ifnull(range_high, ''), "
                          "ifnull(key_column, ''), ifnull(worker, ''), ifnull(worker_folder, ''), "
                          "ifnull(lease_until < now(3), 0), ifnull(rows_estimated, ''), ifnull(former_folders, ''), "
                          "ifnull(superseded, ''), worker is not null, source)");
}

std::optional<TLedgerRow> parseRow(const QString& line)
{
    const QStringList fields = line.split(kFieldSeparator);
    // A line with fewer than 19 pieces was not built by rowFields; rowsOf drops it.
    if (fields.size() < 19)
        return std::nullopt;
    TLedgerRow row;
    row.entry = fields.at(0).toInt();
    row.part = fields.at(1).toInt();
    row.state = fields.at(2);
    row.rowsCommitted = fields.at(3).toLongLong();
    row.errorsRecorded = fields.at(4).toLongLong();
    row.runErrors = fields.at(5).toLongLong();
    // tableReset is kept within 0..2; e.g. a stored 5 reads as 2 and -1 reads as 0.
    row.tableReset = std::clamp(fields.at(6).toInt(), 0, 2);
    bool ok = false;
    // An empty field, which stands for a null column, fails toLongLong and leaves the optional
    // empty, while a stored 0 parses and is kept.
    const qint64 key = fields.at(7).toLongLong(&ok);
    if (ok)
        row.lastKey = key;
    const qint64 low = fields.at(8).toLongLong(&ok);
    if (ok)
        row.rangeLow = low;
    const qint64 high = fields.at(9).toLongLong(&ok);
    if (ok)
        row.rangeHigh = high;
    row.keyColumn = fields.at(10);
    row.worker = fields.at(11);
    row.workerFolder = fields.at(12);
    row.leaseExpired = fields.at(13).toInt() != 0;
    const qint64 estimated = fields.at(14).toLongLong(&ok);
    // A negative estimate is treated as unknown, in line with beginRun, which stores null for
    // estimates below 0.
    if (ok && estimated >= 0)
        row.rowsEstimated = estimated;
    // former_folders is the newline-joined list that claimChunk builds; empty pieces are dropped.
    row.formerFolders = fields.at(15).split(u'\n', Qt::SkipEmptyParts);
    // "key<tab>folder" a line; a blank key: every record of the chunk.
    for (const QString& line : fields.at(16).split(u'\n', Qt::SkipEmptyParts)) {
        TLedgerRow::TSuperseded superseded;
        // Everything after the first tab is the folder; e.g. "42\t/w/a" gives after 42 and folder
        // /w/a, while "\t/w/a" leaves after empty.
        superseded.folder = line.section(u'\t', 1);
        const qint64 after = line.section(u'\t', 0, 0).toLongLong(&ok);
        if (ok)
            superseded.after = after;
        // A line without a folder names nothing to supersede and is dropped.
        if (!superseded.folder.isEmpty())
            row.superseded.push_back(superseded);
    }
    // ofPlan is true when worker is not null. beginPlan sets worker to a blank string on each
    // chunk, while a run begun with beginRun alone leaves it null until a claim.
    row.ofPlan = fields.at(17).toInt() != 0;
    // Joining the tail with the separator restores a source that itself held character 31.
    row.source = fields.mid(18).join(kFieldSeparator);
    return row;
}

} // namespace

// Used both in tableForm and as the table_name filter of open's column check.
const QString TRunLedger::kTableName = QStringLiteral("run_ledger");

// Looks up the text under key in the sharedPlan section of the UI resource. With no arguments the
// text is returned unformatted.
QString sharedPlanText(const QString& key, const QVariantList& args)
{
    const QString format = resourceText(QStringLiteral("CopyConvertUIResource"), QStringLiteral("sharedPlan"), key);
    return args.isEmpty() ? format : formatText(format, args);
}

// A run with no rows is not finished; otherwise every row must be in the done state.
bool TLedgerRunRecord::finished() const
{
    return !rows.empty()
        && std::all_of(rows.begin(), rows.end(), [](const TLedgerRow& row) { return row.state == ledger::kDone; });
}

// Reuses the const search and removes const from its result, which is valid because the object
// itself is non-const here.
TLedgerRow* TLedgerRunRecord::find(int entry, int part)
{
    return const_cast<TLedgerRow*>(std::as_const(*this).find(entry, part));
}

// Linear search returning the first match, a pointer into rows that is invalidated if rows
// reallocates.
const TLedgerRow* TLedgerRunRecord::find(int entry, int part) const
{
    for (const TLedgerRow& row : rows)
        if (row.entry == entry && row.part == part)
            return &row;
    return nullptr;
}

// True if any row carries a worker field, blank or not, as beginPlan leaves it.
bool TLedgerRunRecord::isPlan() const
{
    return std::any_of(rows.begin(), rows.end(), [](const TLedgerRow& row) { return row.ofPlan; });
}

// A single negative run_errors count anywhere in the run is enough.
bool TLedgerRunRecord::ofWorkers() const
{
    return std::any_of(rows.begin(), rows.end(), [](const TLedgerRow& row) { return row.runErrors < 0; });
}

TRunLedger::TRunLedger(TDBConnection& connection, const QString& database, const QString& jobGuid)
    : m_connection(connection), m_database(database), m_jobGuid(jobGuid)
{
}

TRunLedger::~TRunLedger() = default;

// E.g. database ab gives `ab`.`run_ledger`.
QString TRunLedger::tableForm() const { return quotedIdentifier(m_database) + u'.' + quotedIdentifier(kTableName); }

// Creates the database and table when missing, adds any column of kLaterColumns that an older
// table lacks, then runs a select against the table. Any exception becomes false, with its message
// in why.
bool TRunLedger::open(QString& why)
{
    try {
        m_connection.execSQL(QStringLiteral("create database if not exists ") + quotedIdentifier(m_database));
        m_connection.execSQL(QStringLiteral("create table if not exists %1 (%2) engine=InnoDB")
                                 .arg(tableForm(), ledgerColumns()));
        // One look at the columns, not one per column: every run opens the ledger.
        const QString sql = QStringLiteral("select column_name from information_schema.columns where table_schema = :s "
                                           "and table_name = :t");
        DbParamList params = DbParamList::fromStatement(sql);
        params.paramByName(QStringLiteral("s")).setAsString(m_database);
        params.paramByName(QStringLiteral("t")).setAsString(kTableName);
        const std::unique_ptr<TStringList> present = m_connection.getSQLListWithParams(sql, &params);
        for (const auto& [name, type] : kLaterColumns) {
            const QString column = QString::fromLatin1(name);
            // Names compare case-insensitively. If the column list comes back null, each later
            // column is added unconditionally.
            if (!present || !present->lines().contains(column, Qt::CaseInsensitive))
                m_connection.execSQL(QStringLiteral("alter table %1 add column %2 %3")
                                         .arg(tableForm(), column, QString::fromLatin1(type)));
        }
        // A ledger the run cannot write is no ledger: find out now, not at the first commit.
        m_connection.getSQLValue(QStringLiteral("select count(*) from %1 where 1 = 0").arg(tableForm()));
        return true;
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
        return false;
    }
}

// The latest run is the greatest run_id as the server compares strings, so ids that sort as text
// in creation order pick the newest. A null or blank result means the job has no run.
std::optional<TLedgerRunRecord> TRunLedger::latestRun()
{
    // A bare ":g" is parsed only to declare the parameter; the real statement text is passed
    // separately.
    DbParamList params = DbParamList::fromStatement(QStringLiteral(":g"));
    params.paramByName(QStringLiteral("g")).setAsString(m_jobGuid);
    const QString latest = m_connection.getSQLValueWithParams(
        QStringLiteral("select max(run_id) from %1 where job_guid = :g").arg(tableForm()), &params);
    if (latest.trimmed().isEmpty())
        return std::nullopt;
    TLedgerRunRecord run;
    run.runId = latest.trimmed();
    DbParamList both = DbParamList::fromStatement(QStringLiteral(":g :r"));
    both.paramByName(QStringLiteral("g")).setAsString(m_jobGuid);
    both.paramByName(QStringLiteral("r")).setAsString(run.runId);
    // beginRun writes the same work folder on every row, so min just picks that single value.
    run.workFolder = m_connection.getSQLValueWithParams(
        QStringLiteral("select min(work_folder) from %1 where job_guid = :g and run_id = :r").arg(tableForm()),
        &both);
    run.rows = rowsOf(run.runId);
    return run;
}

// Sets m_runId first, so that every later update and claim targets this run. It then inserts one
// pending row per chunk, each as its own statement and without a transaction of its own; beginPlan
// supplies one. Source and destination are cut to the 512-character columns.
void TRunLedger::beginRun(const QString& runId, const QString& workFolder, const TRunPlan& plan)
{
    m_runId = runId;
    const QString sql = QStringLiteral("insert into %1 (job_guid, run_id, entry, part, source, destination, "
                                       "range_low, range_high, key_column, state, work_folder, rows_estimated) "
                                       "values (:g, :r, :e, :p, :s, :d, :lo, :hi, :kc, 'pending', :w, :ne)")
                            .arg(tableForm());
    for (const TPlanChunk& chunk : plan.chunks) {
        DbParamList params = DbParamList::fromStatement(sql);
        params.paramByName(QStringLiteral("g")).setAsString(m_jobGuid);
        params.paramByName(QStringLiteral("r")).setAsString(runId);
        params.paramByName(QStringLiteral("e")).setAsInteger(chunk.entry);
        params.paramByName(QStringLiteral("p")).setAsInteger(chunk.part);
        params.paramByName(QStringLiteral("s")).setAsString(chunk.source.left(512));
        params.paramByName(QStringLiteral("d")).setAsString(chunk.destination.left(512));
        DbParam& low = params.paramByName(QStringLiteral("lo"));
        DbParam& high = params.paramByName(QStringLiteral("hi"));
        DbParam& key = params.paramByName(QStringLiteral("kc"));
        // A range is resumed as its run cut it, whatever the table holds now.
        if (chunk.ranged) {
            low.setAsInt64(chunk.low);
            high.setAsInt64(chunk.high);
            key.setAsString(chunk.keyColumn.left(128));
        } else {
            // An unranged chunk stores nulls for its range and key column, so parseRow leaves
            // those optionals empty.
            low.setNull(ftLargeint);
            high.setNull(ftLargeint);
            key.setNull(ftWideString);
        }
        params.paramByName(QStringLiteral("w")).setAsString(workFolder);
        DbParam& estimated = params.paramByName(QStringLiteral("ne"));
        // An estimate below 0 is stored as null.
        if (chunk.estimatedRows >= 0)
            estimated.setAsInt64(chunk.estimatedRows);
        else
            estimated.setNull(ftLargeint);
        m_connection.execSQLWithParams(sql, &params);
    }
}

// Deletes every row of the current run and clears m_runId. Before beginRun, or on a second call,
// it does nothing.
void TRunLedger::forgetRun()
{
    if (m_runId.isEmpty())
        return;
    const QString sql = QStringLiteral("delete from %1 where job_guid = :g and run_id = :r").arg(tableForm());
    DbParamList params = DbParamList::fromStatement(sql);
    params.paramByName(QStringLiteral("g")).setAsString(m_jobGuid);
    params.paramByName(QStringLiteral("r")).setAsString(m_runId);
    m_connection.execSQLWithParams(sql, &params);
    m_runId.clear();
}

// extra is spliced in after table_reset and so must begin with a comma; e.g. startChunk passes ",
// started = now(3), ended = null". The run id comes from m_runId, not from the row.
QString TRunLedger::updateStatement(const QString& extra) const
{
    // A worker writes only the chunks it holds.
    return QStringLiteral("update %1 set state = :st, rows_committed = :rc, errors_recorded = :er, "
                          "run_errors = :re, key_column = :kc, last_key = :lk, table_reset = :tr%2 "
                          "where job_guid = :g and run_id = :r and entry = :e and part = :p%3")
        .arg(tableForm(), extra, m_worker.isEmpty() ? QString() : QStringLiteral(" and worker = :wk"));
}

// Binds every parameter that updateStatement names. wk is bound only when a worker is set,
// matching whether the statement holds :wk, since both read m_worker. An empty key column is
// stored as null.
void TRunLedger::bindRow(DbParamList& params, const TLedgerRow& row) const
{
    params.paramByName(QStringLiteral("st")).setAsString(row.state);
    params.paramByName(QStringLiteral("rc")).setAsInt64(row.rowsCommitted);
    params.paramByName(QStringLiteral("er")).setAsInt64(row.errorsRecorded);
    params.paramByName(QStringLiteral("re")).setAsInt64(row.runErrors);
    DbParam& keyColumn = params.paramByName(QStringLiteral("kc"));
    if (row.keyColumn.isEmpty())
        keyColumn.setNull(ftWideString);
    else
        keyColumn.setAsString(row.keyColumn.left(128));
    DbParam& key = params.paramByName(QStringLiteral("lk"));
    if (row.lastKey)
        key.setAsInt64(*row.lastKey);
    else
        key.setNull(ftLargeint);
    params.paramByName(QStringLiteral("tr")).setAsInteger(row.tableReset);
    params.paramByName(QStringLiteral("g")).setAsString(m_jobGuid);
    params.paramByName(QStringLiteral("r")).setAsString(m_runId);
    params.paramByName(QStringLiteral("e")).setAsInteger(row.entry);
    params.paramByName(QStringLiteral("p")).setAsInteger(row.part);
    if (!m_worker.isEmpty())
        params.paramByName(QStringLiteral("wk")).setAsString(m_worker);
}

// Binds the identity of one chunk in the current run. wk is bound only when the statement text
// contains :wk, so callers may build statements with or without the worker filter.
DbParamList TRunLedger::chunkParams(const QString& sql, int entry, int part) const
{
    DbParamList params = DbParamList::fromStatement(sql);
    params.paramByName(QStringLiteral("g")).setAsString(m_jobGuid);
    params.paramByName(QStringLiteral("r")).setAsString(m_runId);
    params.paramByName(QStringLiteral("e")).setAsInteger(entry);
    params.paramByName(QStringLiteral("p")).setAsInteger(part);
    if (sql.contains(QLatin1String(":wk")))
        params.paramByName(QStringLiteral("wk")).setAsString(m_worker);
    return params;
}

// Builds, binds and runs a fresh statement on each call; the per-commit path in recordCommit
// caches its statement instead.
void TRunLedger::updateRow(const TLedgerRow& row, const QString& extra)
{
    const QString sql = updateStatement(extra);
    DbParamList params = DbParamList::fromStatement(sql);
    bindRow(params, row);
    m_connection.execSQLWithParams(sql, &params);
}

// ended is cleared so that a chunk run again shows no end time from its earlier attempt.
void TRunLedger::startChunk(const TLedgerRow& row) { updateRow(row, QStringLiteral(", started = now(3), ended = null")); }

// Once per transaction of rows. Where the connection sends a statement with
// its commit, the update goes there (its text and parameters kept); else the
// statement is kept prepared (the query prepares it again on a new session
// after a reconnect).
void TRunLedger::recordCommit(const TLedgerRow& row, TCommitStatement* withCommit)
{
    if (!m_worker.isEmpty()) {
        // A worker whose lease ran out may have lost the chunk: its rows must
        // not commit beside those of the worker that took it over.
        const QString sql = QStringLiteral("select ifnull(worker, '') from %1 where job_guid = :g and run_id = :r "
                                           "and entry = :e and part = :p for update")
                                .arg(tableForm());
        // The holder is compared exactly. An empty holder, or another worker's name, throws with
        // that name in the message.
        DbParamList params = chunkParams(sql, row.entry, row.part);
        const QString holder = m_connection.getSQLValueWithParams(sql, &params);
        if (holder != m_worker)
            throw std::runtime_error(sharedPlanText(QStringLiteral("taken over"), {holder}).toStdString());
    }
    // Each commit pushes lease_until to now plus m_leaseSeconds; with no positive lease the lease
    // column is left as it is.
    const QString lease = m_leaseSeconds > 0
        ? QStringLiteral(", lease_until = now(3) + interval %1 second").arg(m_leaseSeconds)
        : QString();
    // A round trip of its own per commit counts most over a slow link.
    if (withCommit) {
        // Built once and cached, with the lease interval fixed into its text, which is why
        // setWorker clears this cache.
        if (m_commitStatement.sql.isEmpty()) {
            m_commitStatement.sql = updateStatement(lease);
            m_commitStatement.params = DbParamList::fromStatement(m_commitStatement.sql, true);
        }
        bindRow(m_commitStatement.params, row);
        *withCommit = m_commitStatement;
        return;
    }
    // Created on first use and then reused; only its parameters are bound again on each commit.
    if (!m_commitUpdate) {
        m_commitUpdate = m_connection.createQuery(false);
        m_commitUpdate->setSQL(updateStatement(lease));
    }
    bindRow(m_commitUpdate->params(), row);
    m_commitUpdate->execute();
}

// The state written is whatever the passed row holds; endChunk only adds the end time.
void TRunLedger::endChunk(const TLedgerRow& row) { updateRow(row, QStringLiteral(", ended = now(3)")); }

// Sets failed and stamps ended, leaving the counts as last committed. Under a worker it applies
// only while that worker holds the chunk. claimChunk's retry compares this ended stamp with
// m_retrySince.
void TRunLedger::failChunk(int entry, int part)
{
    const QString sql = QStringLiteral("update %1 set state = 'failed', ended = now(3) "
                                       "where job_guid = :g and run_id = :r and entry = :e and part = :p%2")
                            .arg(tableForm(), m_worker.isEmpty() ? QString() : QStringLiteral(" and worker = :wk"));
    DbParamList params = chunkParams(sql, entry, part);
    m_connection.execSQLWithParams(sql, &params);
}

// Applies to every part of the entry in the current run, with no worker filter.
void TRunLedger::noteTableReset(int entry, int reset)
{
    const QString sql = QStringLiteral("update %1 set table_reset = :tr where job_guid = :g and run_id = :r and entry = :e")
                            .arg(tableForm());
    DbParamList params = DbParamList::fromStatement(sql);
    params.paramByName(QStringLiteral("tr")).setAsInteger(reset);
    params.paramByName(QStringLiteral("g")).setAsString(m_jobGuid);
    params.paramByName(QStringLiteral("r")).setAsString(m_runId);
    params.paramByName(QStringLiteral("e")).setAsInteger(entry);
    m_connection.execSQLWithParams(sql, &params);
}

// The name is cut to the 128-character column, and the lease is at least 1 second; e.g. 0 or -5
// becomes 1. Both cached commit statements are dropped, because their text depends on the worker
// and the lease.
void TRunLedger::setWorker(const QString& worker, int leaseSeconds)
{
    m_worker = worker.left(128);
    m_leaseSeconds = std::max(1, leaseSeconds);
    m_commitUpdate.reset();
    m_commitStatement = {};
}

// The job's GUID makes the name per job, so locks of different jobs never contend; e.g. purpose
// claim with a 36-character GUID gives 8 + 5 + 1 + 36 = 50 characters.
QString TRunLedger::serverLockName(const QString& purpose) const
{
    // A server's lock names are at most 64 characters: the job's GUID fits.
    return (QStringLiteral("quenlor_") + purpose + u'_' + m_jobGuid).left(64);
}

// get_lock gives 1 when granted, 0 on timeout and null on error, so anything other than "1" is
// false. seconds is an integer placed directly into the text.
bool TRunLedger::takeServerLock(const QString& name, int seconds)
{
    const QString sql = QStringLiteral("select get_lock(:n, %1)").arg(seconds);
    DbParamList params = DbParamList::fromStatement(sql);
    params.paramByName(QStringLiteral("n")).setAsString(name);
    return m_connection.getSQLValueWithParams(sql, &params).trimmed() == QLatin1String("1");
}

// release_lock frees only a lock held by this session.
void TRunLedger::releaseServerLock(const QString& name)
{
    const QString sql = QStringLiteral("select release_lock(:n)");
    DbParamList params = DbParamList::fromStatement(sql);
    params.paramByName(QStringLiteral("n")).setAsString(name);
    try {
        m_connection.getSQLValueWithParams(sql, &params);
    } catch (const std::exception&) {
        // A lost session released its locks with it.
    }
}

// Serialized per job by the plan lock, with a wait of up to 60 seconds. It refuses while any row
// of the job is not done, naming the newest such run and using a different message for a plan than
// for a plain run. Otherwise it inserts the plan and blanks its workers in one transaction. The
// lock is released on every path; an exception rolls back and is thrown again.
bool TRunLedger::beginPlan(const QString& runId, const QString& workFolder, const TRunPlan& plan, QString& why)
{
    const QString lock = serverLockName(QStringLiteral("plan"));
    if (!takeServerLock(lock, 60)) {
        why = execConvertText(QStringLiteral("plan busy"));
        return false;
    }
    try {
        // Failed and running rows count as not done too; e.g. a run with one failed chunk blocks a
        // new plan until that chunk is done.
        const QString sql = QStringLiteral("select ifnull(max(run_id), '') from %1 where job_guid = :g and state <> 'done'")
                                .arg(tableForm());
        DbParamList params = DbParamList::fromStatement(sql);
        params.paramByName(QStringLiteral("g")).setAsString(m_jobGuid);
        const QString open = m_connection.getSQLValueWithParams(sql, &params).trimmed();
        if (!open.isEmpty()) {
            TLedgerRunRecord run;
            run.rows = rowsOf(open);
            why = run.isPlan() ? execConvertText(QStringLiteral("plan exists"), {open})
                               : sharedPlanText(QStringLiteral("run unfinished"), {open});
            releaseServerLock(lock);
            return false;
        }
        // Inserting and marking commit together, so if marking fails the rollback removes the
        // inserted rows and workers never see half a plan.
        m_connection.execSQL(QStringLiteral("start transaction"));
        beginRun(runId, workFolder, plan);
        // A blank worker, not none: the chunks are a plan's, for workers to claim.
        const QString mark = QStringLiteral("update %1 set worker = '' where job_guid = :g and run_id = :r").arg(tableForm());
        DbParamList marked = DbParamList::fromStatement(mark);
        marked.paramByName(QStringLiteral("g")).setAsString(m_jobGuid);
        marked.paramByName(QStringLiteral("r")).setAsString(runId);
        m_connection.execSQLWithParams(mark, &marked);
        m_connection.execSQL(QStringLiteral("commit"));
    } catch (...) {
        try {
            m_connection.execSQL(QStringLiteral("rollback"));
        } catch (const std::exception&) {
        }
        releaseServerLock(lock);
        throw;
    }
    releaseServerLock(lock);
    return true;
}

// Asked once per ledger, then cached. MariaDB needs version 10.6 or later and any other server
// major version 8 or later; only the text before the first hyphen is split. E.g. a MariaDB version
// text starting 10.5 gives false and one starting 10.6 gives true.
bool TRunLedger::skipsLockedRows()
{
    if (!m_skipsLocked) {
        const QString version = m_connection.getSQLValue(QStringLiteral("select version()")).trimmed();
        const QStringList numbers = version.section(u'-', 0, 0).split(u'.');
        const int major = numbers.value(0).toInt();
        const int minor = numbers.value(1).toInt();
        const bool maria = version.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive);
        m_skipsLocked = maria ? (major > 10 || (major == 10 && minor >= 6)) : major >= 8;
    }
    return *m_skipsLocked;
}

// Rows come ordered by entry, then part. Lines that fail to parse are skipped, and a null list
// yields an empty vector.
std::vector<TLedgerRow> TRunLedger::rowsOf(const QString& runId)
{
    DbParamList both = DbParamList::fromStatement(QStringLiteral(":g :r"));
    both.paramByName(QStringLiteral("g")).setAsString(m_jobGuid);
    both.paramByName(QStringLiteral("r")).setAsString(runId);
    const std::unique_ptr<TStringList> lines = m_connection.getSQLListWithParams(
        QStringLiteral("select %1 from %2 where job_guid = :g and run_id = :r order by entry, part")
            .arg(rowFields(), tableForm()),
        &both);
    std::vector<TLedgerRow> rows;
    for (qsizetype i = 0; lines && i < lines->count(); ++i)
        if (std::optional<TLedgerRow> row = parseRow(lines->at(i)))
            rows.push_back(*row);
    return rows;
}

// Picks the first eligible chunk in entry and part order: a pending one, a running one whose lease
// ran out, or, with m_retryFailed, a failed one that ended before this worker's first retrying
// claim. It locks that row, records this worker, folder and a new lease in the same transaction,
// and returns the row as it was read before that update, so state and worker folder are the former
// holder's.
std::optional<TLedgerRow> TRunLedger::claimChunk(const QString& workFolder,
                                                 const std::function<bool(const TLedgerRow&)>& rereads)
{
    const bool skips = skipsLockedRows();
    const QString lock = serverLockName(QStringLiteral("claim"));
    // Without skip locked, concurrent workers would wait on each other's picked row, so claims are
    // serialized by a per-job server lock instead.
    if (!skips && !takeServerLock(lock, 60))
        throw std::runtime_error("The run ledger's claim lock was not granted within 60 seconds");
    std::optional<TLedgerRow> claimed;
    try {
        // Fixed at the first claim that retries. A chunk that fails again later gets a later ended
        // stamp and is not retried again by this worker.
        if (m_retryFailed && m_retrySince.isEmpty())
            m_retrySince = m_connection.getSQLValue(QStringLiteral("select now(3)")).trimmed();
        m_connection.execSQL(QStringLiteral("start transaction"));
        // arg fills the placeholders in number order, so skip locked lands at %3 at the end and
        // the retry condition at %4 inside the where clause.
        const QString pick = QStringLiteral("select %1 from %2 where job_guid = :g and run_id = :r and (state = 'pending' "
                                            "or (state = 'running' and lease_until < now(3))%4) order by entry, part "
                                            "limit 1 for update%3")
                                 .arg(rowFields(), tableForm(), skips ? QStringLiteral(" skip locked") : QString(),
                                      m_retryFailed ? QStringLiteral(" or (state = 'failed' and ended < :since)")
                                                    : QString());
        DbParamList params = DbParamList::fromStatement(pick);
        params.paramByName(QStringLiteral("g")).setAsString(m_jobGuid);
        params.paramByName(QStringLiteral("r")).setAsString(m_runId);
        if (m_retryFailed)
            params.paramByName(QStringLiteral("since")).setAsString(m_retrySince);
        const std::unique_ptr<TStringList> lines = m_connection.getSQLListWithParams(pick, &params);
        // With no row found, claimed stays empty, the transaction still commits and nullopt is
        // returned.
        if (lines && lines->count() > 0)
            claimed = parseRow(lines->at(0));
        if (claimed) {
            // The rows the former holder wrote or refused after its last commit are read
            // again here: its records of them are superseded, wherever its folder is.
            QString superseded;
            // A supersede record is written only when the chunk was held before, by a different
            // folder, and rereads agrees. E.g. last key 500 and former folder /w/a give
            // "500\t/w/a"; with no last key, "\t/w/a".
            if (claimed->state != ledger::kPending && !claimed->workerFolder.isEmpty()
                && claimed->workerFolder != workFolder.left(2048) && rereads && rereads(*claimed))
                superseded = (claimed->lastKey ? QString::number(*claimed->lastKey) : QString()) + u'\t'
                    + claimed->workerFolder;
            // The folder of a worker whose lease ran out keeps the errors it recorded: named on.
            const QString take = QStringLiteral("update %1 set state = 'running', worker = :w, "
                                                "former_folders = if(worker_folder is null or worker_folder = :f0, "
                                                "former_folders, concat_ws(char(10), former_folders, worker_folder)), "
                                                "superseded = if(:sup = '', superseded, concat_ws(char(10), superseded, :sup2)), "
                                                "worker_folder = :f, "
                                                "lease_until = now(3) + interval %2 second, ended = null "
                                                "where job_guid = :g and run_id = :r and entry = :e and part = :p")
                                     .arg(tableForm())
                                     .arg(std::max(1, m_leaseSeconds));
            DbParamList values = DbParamList::fromStatement(take);
            values.paramByName(QStringLiteral("w")).setAsString(m_worker);
            values.paramByName(QStringLiteral("f")).setAsString(workFolder.left(2048));
            values.paramByName(QStringLiteral("f0")).setAsString(workFolder.left(2048));
            values.paramByName(QStringLiteral("sup")).setAsString(superseded);
            values.paramByName(QStringLiteral("sup2")).setAsString(superseded);
            values.paramByName(QStringLiteral("g")).setAsString(m_jobGuid);
            values.paramByName(QStringLiteral("r")).setAsString(m_runId);
            values.paramByName(QStringLiteral("e")).setAsInteger(claimed->entry);
            values.paramByName(QStringLiteral("p")).setAsInteger(claimed->part);
            m_connection.execSQLWithParams(take, &values);
        }
        m_connection.execSQL(QStringLiteral("commit"));
    } catch (...) {
        try {
            m_connection.execSQL(QStringLiteral("rollback"));
        } catch (const std::exception&) {
        }
        // The server lock is taken only without skip locked, so it is released only then, on both
        // the failing and the normal path.
        if (!skips)
            releaseServerLock(lock);
        throw;
    }
    if (!skips)
        releaseServerLock(lock);
    return claimed;
}

// Moves the lease one second into the past while leaving the state running, so the next claimChunk
// treats the chunk as expired and may take it. It applies only while this worker still holds the
// chunk.
void TRunLedger::releaseChunk(int entry, int part)
{
    const QString sql = QStringLiteral("update %1 set lease_until = now(3) - interval 1 second where job_guid = :g and run_id = :r "
                                       "and entry = :e and part = :p and state = 'running' and worker = :wk")
                            .arg(tableForm());
    DbParamList params = chunkParams(sql, entry, part);
    m_connection.execSQLWithParams(sql, &params);
}

// Counts running rows with any lease, expired or not; a chunk running with a null lease is not
// counted.
int TRunLedger::chunksRunning()
{
    const QString sql = QStringLiteral("select count(*) from %1 where job_guid = :g and run_id = :r and state = 'running' "
                                       "and lease_until is not null")
                            .arg(tableForm());
    DbParamList params = DbParamList::fromStatement(sql);
    params.paramByName(QStringLiteral("g")).setAsString(m_jobGuid);
    params.paramByName(QStringLiteral("r")).setAsString(m_runId);
    return m_connection.getSQLValueWithParams(sql, &params).trimmed().toInt();
}

// Returns one entry per destination, ordered by its first entry. States are counted by summing
// comparisons. seconds spans the earliest start to the latest end, with unfinished chunks counting
// up to now; e.g. 2500000 microseconds gives 2.5. A destination where nothing has started gives 0.
std::vector<TLedgerTableStatus> TRunLedger::status(const QString& runId)
{
    DbParamList both = DbParamList::fromStatement(QStringLiteral(":g :r"));
    both.paramByName(QStringLiteral("g")).setAsString(m_jobGuid);
    both.paramByName(QStringLiteral("r")).setAsString(runId);
    const std::unique_ptr<TStringList> lines = m_connection.getSQLListWithParams(
        QStringLiteral("select concat_ws(char(31), min(entry), sum(state = 'done'), sum(state = 'running'), "
                       "sum(state = 'pending'), sum(state = 'failed'), sum(rows_committed), sum(errors_recorded), "
                       "ifnull(timestampdiff(microsecond, min(started), max(ifnull(ended, now(3)))), 0), "
                       "ifnull(group_concat(distinct worker order by worker separator ','), ''), destination) "
                       "from %1 where job_guid = :g and run_id = :r group by destination order by min(entry)")
            .arg(tableForm()),
        &both);
    std::vector<TLedgerTableStatus> tables;
    for (qsizetype i = 0; lines && i < lines->count(); ++i) {
        const QStringList fields = lines->at(i).split(kFieldSeparator);
        // A line without all ten fields is skipped; field 0 serves only the ordering and is not
        // stored.
        if (fields.size() < 10)
            continue;
        TLedgerTableStatus table;
        table.done = fields.at(1).toInt();
        table.running = fields.at(2).toInt();
        table.pending = fields.at(3).toInt();
        table.failed = fields.at(4).toInt();
        table.rows = fields.at(5).toLongLong();
        table.errors = fields.at(6).toLongLong();
        table.seconds = fields.at(7).toDouble() / 1e6;
        // Blank worker names, as beginPlan leaves them, are dropped by skipping empty parts.
        table.workers = fields.at(8).split(u',', Qt::SkipEmptyParts);
        table.destination = fields.mid(9).join(kFieldSeparator);
        tables.push_back(table);
    }
    return tables;
}
