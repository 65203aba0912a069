/*
 * Creates a job's planned foreign keys on the destination once the copy is done, and switches a
 * MySQL session's server key checks. createForeignKeys walks the keys in order and opens an
 * error-tracking context for each one. createKey refuses a key that carries a problem or lacks its
 * child or parent table, and counts a key that already exists as created. Otherwise it counts
 * child rows without a parent, using a condition that recordOrphans reuses to write those rows
 * into the error list. Only a key with no such rows gets its alter table statement. The outcome
 * tallies the keys created, the keys not created and the orphan rows, and foreignKeySummaryText
 * turns that into the step's line.
 */
#include "migration/ForeignKeyStep.h"

#include "dbaccess/CreateTable.h"
#include "dbaccess/DBConnection.h"
#include "dbaccess/TableSetup.h"
#include "foundation/DbKind.h"
#include "foundation/ErrorType.h"
#include "foundation/LogUtils.h"
#include "foundation/StringList.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "platform/db/DbLinkLost.h"
#include "platform/db/DbParamList.h"
#include "platform/db/DbQuery.h"
#include "records/DatasetFieldDef.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "records/FieldMetadata.h"
#include "records/ReadDataRecord_DataSet.h"
#include "shell/CopyContext.h"
#include "shell/DBOption.h"

#include <QStringList>

namespace {

// All texts of the step are looked up by key among the schema rules texts, and each gets its
// arguments filled in.
QString keyText(const QString& key, const QVariantList& args = {}) { return schemaRulesText(key, args); }

// Stored names serve the existence and metadata lookups and the field list. Name forms are what
// the generated SQL uses.
struct TKeyTables {
    QString child;  // in name form, with the time suffix
    QString parent;
    QString childName; // as stored, with the time suffix
    QString parentName;
};

// "c.A is not null and ... and not exists (select 1 from P p where p.X = c.A and ...)"
QString orphanCondition(const TAbsCreateTable& generator, const TPlannedForeignKey& key, const QString& parent)
{
    // columns and parentColumns are paired by position, and parentColumns is read at every index
    // of columns, so both lists must be equally long. Example: (A, B) to (X, Y) gives "c.A is not
    // null and c.B is not null and not exists (select 1 from P p where p.X = c.A and p.Y = c.B)".
    // A row with a NULL in any key column is therefore never counted.
    QStringList present;
    QStringList joined;
    for (qsizetype i = 0; i < key.columns.size(); ++i) {
        const QString child = QStringLiteral("c.") + generator.columnNameForm(key.columns.at(i));
        present << child + QStringLiteral(" is not null");
        joined << QStringLiteral("p.") + generator.columnNameForm(key.parentColumns.at(i)) + QStringLiteral(" = ") + child;
    }
    return present.join(QStringLiteral(" and ")) + QStringLiteral(" and not exists (select 1 from ") + parent
        + QStringLiteral(" p where ") + joined.join(QStringLiteral(" and ")) + u')';
}

bool keyExists(TDBConnection& dest, const QString& table, const QString& name)
{
    // The lookup is limited to the connection's current database and matches both the table and
    // the constraint name. Any count above zero means the key is already there.
    const QString sql = QStringLiteral("select count(*) from information_schema.REFERENTIAL_CONSTRAINTS "
                                       "where CONSTRAINT_SCHEMA = database() and TABLE_NAME = :t and CONSTRAINT_NAME = :n");
    DbParamList params = DbParamList::fromStatement(sql, true);
    // at(0) takes the table and at(1) the name, in the order that :t and :n appear in the
    // statement.
    params.at(0).setAsString(table);
    params.at(1).setAsString(name);
    return dest.getSQLValueWithParams(sql, &params).trimmed().toLongLong() > 0;
}

// Each orphan row (up to the most recorded) into the error files with the key's name.
void recordOrphans(TDBConnection& dest, const TPlannedForeignKey& key, const TKeyTables& tables,
                   const QString& condition, TErrInfoList& errors)
{
    // The same condition as the count, cut to kMostOrphansRecorded rows. The error files therefore
    // hold at most that many rows per key, while the count covers every orphan.
    const QString sql = QStringLiteral("select c.* from %1 c where %2 limit %3")
                            .arg(tables.child, condition)
                            .arg(kMostOrphansRecorded);
    auto metadata = dest.getFieldList(tables.childName);
    std::unique_ptr<DbQuery> query = dest.openSQL(sql);
    TDatasetFieldDefList defs;
    defs.fillFromQuery(*query);
    TStringList names;
    for (int i = 0; i < metadata->getCount(); ++i)
        names.add(metadata->getItem(i)->getName());
    TErrTrack& tracker = errors.tracker();
    // The tracker needs the query's field definitions and the table's field list to write whole
    // rows. The context is set before the first error is added and cleared after the loop.
    tracker.setTableContext(&defs, metadata.get(), names);
    // The record takes over the query and the metadata, so from here on the rows are read only
    // through record.query().
    TReadDataRecord_DataSet record(std::move(query), std::move(metadata));
    DbQuery& rows = *record.query();
    for (; !rows.eof(); rows.next()) {
        QStringList values;
        // Each message lists the key columns with their values, for example "A=7, B=3". A column
        // the record cannot find is written with an empty value, as "A=".
        for (const QString& column : key.columns) {
            const IReadDataField* field = record.fieldByName(column);
            values << column + u'=' + (field ? (field->isNull() ? QStringLiteral("NULL") : field->asString()) : QString());
        }
        tracker.addError(keyText(QStringLiteral("orphan row"), {key.name, key.dest, values.join(QStringLiteral(", ")),
                                                                key.parentDest}),
                         QString(), -1, dest.getDBType(), &record, TErrorType::ForeignKey);
    }
    tracker.setTableContext(nullptr, nullptr, TStringList());
}

QString addKeySql(const TAbsCreateTable& generator, const TPlannedForeignKey& key, const TKeyTables& tables)
{
    QStringList columns;
    QStringList parentColumns;
    for (qsizetype i = 0; i < key.columns.size(); ++i) {
        columns << generator.columnNameForm(key.columns.at(i));
        parentColumns << generator.columnNameForm(key.parentColumns.at(i));
    }
    QString sql = QStringLiteral("alter table %1 add constraint %2 foreign key (%3) references %4 (%5)")
                      .arg(tables.child, generator.columnNameForm(key.name), columns.join(u','), tables.parent,
                           parentColumns.join(u','));
    // The delete rule is compared without regard to case. Only CASCADE and SET NULL add a clause;
    // any other rule adds nothing and leaves the server's default. Example: key FK1 on (A,B) to
    // (X,Y) with rule cascade gives "alter table C add constraint FK1 foreign key (A,B) references
    // P (X,Y) on delete cascade".
    if (key.deleteRule.compare(QStringLiteral("CASCADE"), Qt::CaseInsensitive) == 0)
        sql += QStringLiteral(" on delete cascade");
    else if (key.deleteRule.compare(QStringLiteral("SET NULL"), Qt::CaseInsensitive) == 0)
        sql += QStringLiteral(" on delete set null");
    return sql;
}

// True when created (or there already).
bool createKey(TDBConnection& dest, const TPlannedForeignKey& key, TErrInfoList& errors, qint64& orphans)
{
    TErrTrack& tracker = errors.tracker();
    // A key that the plan already marked with a problem is recorded as it is and never tried.
    if (!key.problem.isEmpty()) {
        tracker.addErrorNoRecord(key.problem, QString(), -1, dest.getDBType(), TErrorType::ForeignKey);
        return false;
    }
    const TAbsCreateTable& generator = dest.generator();
    const TDBOption& naming = dest.context().naming();
    TKeyTables tables;
    tables.childName = fullDestinationName(key.dest, naming);
    tables.parentName = fullDestinationName(key.parentDest, naming);
    tables.child = generator.tableNameForm(tables.childName);
    tables.parent = generator.tableNameForm(tables.parentName);
    // Both tables must exist under the run's naming. The first missing one is recorded and ends
    // the key.
    for (const QString& table : {tables.childName, tables.parentName}) {
        if (!dest.tableExists(table)) {
            tracker.addErrorNoRecord(keyText(QStringLiteral("table missing"), {key.name, table}), QString(), -1,
                                     dest.getDBType(), TErrorType::ForeignKey);
            return false;
        }
    }
    // The lookup uses the child table name as the server stores it. An existing key counts as
    // created, so running the step again neither fails nor records it twice.
    if (keyExists(dest, dest.metadataTableName(tables.childName), key.name)) {
        appLog().logHint(keyText(QStringLiteral("key exists"), {key.name, key.dest}));
        return true;
    }
    // Orphans are counted over the whole child table before the key is tried. A key refused
    // because of its data is therefore reported with its rows rather than as a server error.
    const QString condition = orphanCondition(generator, key, tables.parent);
    const QString countSql = QStringLiteral("select count(*) from %1 c where %2").arg(tables.child, condition);
    const qint64 count = dest.getSQLValue(countSql).trimmed().toLongLong();
    if (count > 0) {
        recordOrphans(dest, key, tables, condition, errors);
        // orphans is the caller's running total over all keys. It receives the full count even
        // though at most kMostOrphansRecorded rows were written.
        orphans += count;
        tracker.addErrorNoRecord(keyText(QStringLiteral("orphans"), {key.name, key.dest, count, key.parentDest}),
                                 countSql, -1, dest.getDBType(), TErrorType::ForeignKey);
        return false;
    }
    // The failure of the statement is handed to errors through tryExecSQL, which receives both the
    // list and the error type.
    if (!dest.tryExecSQL(addKeySql(generator, key, tables), TErrorType::ForeignKey, &errors))
        return false;
    appLog().logHint(keyText(QStringLiteral("key created"), {key.name, key.dest, key.parentDest}));
    return true;
}

} // namespace

TForeignKeyOutcome createForeignKeys(TDBConnection& dest, const std::vector<TPlannedForeignKey>& keys,
                                     TErrInfoList& errors)
{
    TForeignKeyOutcome outcome;
    TErrTrack& tracker = errors.tracker();
    for (const TPlannedForeignKey& key : keys) {
        // Each key's errors are filed under its source and destination tables. The context is
        // reset after every key.
        tracker.beginTable(key.source, key.dest);
        bool created = false;
        try {
            created = createKey(dest, key, errors, outcome.orphans);
        } catch (const DbLinkLost& e) {
            // No later key could be made either.
            tracker.addExceptionNoRecord(e, QString(), dest.getDBType(), TErrorType::ForeignKey);
            tracker.beginTable(QString(), QString());
            outcome.notCreated = int(keys.size()) - outcome.created;
            return outcome;
        } catch (const std::exception& e) {
            // Any other failure is recorded, the key counts as not created, and the loop moves on
            // to the next key.
            tracker.addExceptionNoRecord(e, QString(), dest.getDBType(), TErrorType::ForeignKey);
        }
        ++(created ? outcome.created : outcome.notCreated);
        tracker.beginTable(QString(), QString());
    }
    return outcome;
}

void setForeignKeyChecks(IDBConnection* dest, bool on)
{
    auto* connection = dynamic_cast<TDBConnection*>(dest);
    // The call does nothing for a connection that is not a TDBConnection, is not connected, or is
    // not MySQL.
    if (!connection || !connection->isConnected() || connection->getDBType() != dbkind::MySQL)
        return;
    try {
        connection->execSQL(QStringLiteral("SET SESSION foreign_key_checks = %1").arg(on ? 1 : 0));
    } catch (const DbLinkLost&) {
        throw;
    } catch (const std::exception& e) {
        appLog().logWarning(QStringLiteral("The key checks of the destination session could not be set: %1")
                                .arg(exceptionMessage(e)));
    }
}

QString foreignKeySummaryText(const TForeignKeyOutcome& outcome)
{
    // The arguments go in this order: keys created, keys not created, orphan rows.
    return keyText(QStringLiteral("summary"), {outcome.created, outcome.notCreated, outcome.orphans});
}
