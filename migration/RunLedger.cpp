#include "migration/RunLedger.h"

#include "dbaccess/DBConnection.h"
#include "dbaccess/QualifiedTableName.h"
#include "foundation/StringList.h"
#include "platform/db/DbParamList.h"
#include "platform/db/DbQuery.h"

#include <algorithm>
#include <utility>

namespace {

// A name of the ledger's own, quoted for the MySQL destination.
QString quotedIdentifier(const QString& name)
{
    QString inner = name;
    inner.replace(u'`', QStringLiteral("``"));
    return u'`' + inner + u'`';
}

QString ledgerColumns()
{
    return QStringLiteral("job_guid varchar(64) not null, run_id varchar(32) not null, entry int not null, "
                          "part int not null, source varchar(512) not null, destination varchar(512) not null, "
                          "range_low bigint null, range_high bigint null, state varchar(10) not null, "
                          "rows_committed bigint not null default 0, errors_recorded bigint not null default 0, "
                          "run_errors bigint not null default 0, key_column varchar(128) null, "
                          "last_key bigint null, table_reset tinyint not null default 0, "
                          "work_folder varchar(2048) not null, started datetime(3) null, ended datetime(3) null, "
                          "primary key (job_guid, run_id, entry, part)");
}

} // namespace

const QString TRunLedger::kTableName = QStringLiteral("run_ledger");

bool TLedgerRunRecord::finished() const
{
    return !rows.empty()
        && std::all_of(rows.begin(), rows.end(), [](const TLedgerRow& row) { return row.state == ledger::kDone; });
}

TLedgerRow* TLedgerRunRecord::find(int entry, int part)
{
    return const_cast<TLedgerRow*>(std::as_const(*this).find(entry, part));
}

const TLedgerRow* TLedgerRunRecord::find(int entry, int part) const
{
    for (const TLedgerRow& row : rows)
        if (row.entry == entry && row.part == part)
            return &row;
    return nullptr;
}

bool TLedgerRunRecord::ofWorkers() const
{
    return std::any_of(rows.begin(), rows.end(), [](const TLedgerRow& row) { return row.runErrors < 0; });
}

TRunLedger::TRunLedger(TDBConnection& connection, const QString& database, const QString& jobGuid)
    : m_connection(connection), m_database(database), m_jobGuid(jobGuid)
{
}

TRunLedger::~TRunLedger() = default;

QString TRunLedger::tableForm() const { return quotedIdentifier(m_database) + u'.' + quotedIdentifier(kTableName); }

bool TRunLedger::open(QString& why)
{
    try {
        m_connection.execSQL(QStringLiteral("create database if not exists ") + quotedIdentifier(m_database));
        m_connection.execSQL(QStringLiteral("create table if not exists %1 (%2) engine=InnoDB")
                                 .arg(tableForm(), ledgerColumns()));
        // A ledger the run cannot write is no ledger: find out now, not at the first commit.
        m_connection.getSQLValue(QStringLiteral("select count(*) from %1 where 1 = 0").arg(tableForm()));
        return true;
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
        return false;
    }
}

std::optional<TLedgerRunRecord> TRunLedger::latestRun()
{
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
    run.workFolder = m_connection.getSQLValueWithParams(
        QStringLiteral("select min(work_folder) from %1 where job_guid = :g and run_id = :r").arg(tableForm()),
        &both);
    const std::unique_ptr<TStringList> lines = m_connection.getSQLListWithParams(
        QStringLiteral("select concat_ws('|', entry, part, state, rows_committed, errors_recorded, run_errors, "
                       "table_reset, ifnull(last_key, ''), ifnull(range_low, ''), ifnull(range_high, ''), "
                       "ifnull(key_column, '')) from %1 "
                       "where job_guid = :g and run_id = :r order by entry, part")
            .arg(tableForm()),
        &both);
    for (qsizetype i = 0; lines && i < lines->count(); ++i) {
        const QStringList fields = lines->at(i).split(u'|');
        if (fields.size() < 11)
            continue;
        TLedgerRow row;
        row.entry = fields.at(0).toInt();
        row.part = fields.at(1).toInt();
        row.state = fields.at(2);
        row.rowsCommitted = fields.at(3).toLongLong();
        row.errorsRecorded = fields.at(4).toLongLong();
        row.runErrors = fields.at(5).toLongLong();
        row.tableReset = std::clamp(fields.at(6).toInt(), 0, 2);
        bool ok = false;
        const qint64 key = fields.at(7).toLongLong(&ok);
        if (ok)
            row.lastKey = key;
        const qint64 low = fields.at(8).toLongLong(&ok);
        if (ok)
            row.rangeLow = low;
        const qint64 high = fields.at(9).toLongLong(&ok);
        if (ok)
            row.rangeHigh = high;
        // A key column name holding the separator is not one this program wrote.
        row.keyColumn = fields.mid(10).join(u'|');
        run.rows.push_back(row);
    }
    return run;
}

void TRunLedger::beginRun(const QString& runId, const QString& workFolder, const TRunPlan& plan)
{
    m_runId = runId;
    const QString sql = QStringLiteral("insert into %1 (job_guid, run_id, entry, part, source, destination, "
                                       "range_low, range_high, key_column, state, work_folder) "
                                       "values (:g, :r, :e, :p, :s, :d, :lo, :hi, :kc, 'pending', :w)")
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
            low.setNull(ftLargeint);
            high.setNull(ftLargeint);
            key.setNull(ftWideString);
        }
        params.paramByName(QStringLiteral("w")).setAsString(workFolder);
        m_connection.execSQLWithParams(sql, &params);
    }
}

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

QString TRunLedger::updateStatement(const QString& extra) const
{
    return QStringLiteral("update %1 set state = :st, rows_committed = :rc, errors_recorded = :er, "
                          "run_errors = :re, key_column = :kc, last_key = :lk, table_reset = :tr%2 "
                          "where job_guid = :g and run_id = :r and entry = :e and part = :p")
        .arg(tableForm(), extra);
}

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
}

void TRunLedger::updateRow(const TLedgerRow& row, const QString& extra)
{
    const QString sql = updateStatement(extra);
    DbParamList params = DbParamList::fromStatement(sql);
    bindRow(params, row);
    m_connection.execSQLWithParams(sql, &params);
}

void TRunLedger::startChunk(const TLedgerRow& row) { updateRow(row, QStringLiteral(", started = now(3), ended = null")); }

// Once per transaction of rows: the statement is kept prepared (the query
// prepares it again on a new session after a reconnect).
void TRunLedger::recordCommit(const TLedgerRow& row)
{
    if (!m_commitUpdate) {
        m_commitUpdate = m_connection.createQuery(false);
        m_commitUpdate->setSQL(updateStatement(QString()));
    }
    bindRow(m_commitUpdate->params(), row);
    m_commitUpdate->execute();
}

void TRunLedger::endChunk(const TLedgerRow& row) { updateRow(row, QStringLiteral(", ended = now(3)")); }

void TRunLedger::failChunk(int entry, int part)
{
    const QString sql = QStringLiteral("update %1 set state = 'failed', ended = now(3) "
                                       "where job_guid = :g and run_id = :r and entry = :e and part = :p")
                            .arg(tableForm());
    DbParamList params = DbParamList::fromStatement(sql);
    params.paramByName(QStringLiteral("g")).setAsString(m_jobGuid);
    params.paramByName(QStringLiteral("r")).setAsString(m_runId);
    params.paramByName(QStringLiteral("e")).setAsInteger(entry);
    params.paramByName(QStringLiteral("p")).setAsInteger(part);
    m_connection.execSQLWithParams(sql, &params);
}
