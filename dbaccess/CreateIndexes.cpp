/*
 * Creates the configured indexes of a destination table after its rows are written. createIndexes
 * first commits any open transaction on the pack connection. It then fills the connection's list
 * of created index names with the names the table already has, marks indexes whose columns repeat
 * another's, and reads the columns of the indexes already present. Each remaining index is
 * reported as already made, built by createOneIndex from the kind's IndexSQL template, or reported
 * as unmapped. Names that createOneIndex adds stay in the connection's list, so later indexes on
 * the same table avoid them.
 */
#include "dbaccess/CreateIndexes.h"

#include "dbaccess/CreateTable.h"
#include "dbaccess/DBConnection.h"
#include "foundation/CommonUtils.h"
#include "foundation/ErrorType.h"
#include "foundation/KwStringsComponent.h"
#include "foundation/LogUtils.h"
#include "foundation/StringResource.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbDialect.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "records/IndexMetadata.h"
#include "shell/CacheCurrentShowProcess.h"
#include "shell/MainDataModule.h"

namespace {
void showStepAndLog(TDBConnection& connection, const QString& message)
{
    // Each step is shown in the progress window and also written to the log as a hint.
    connection.context().progress().showStep(message);
    appLog().logHint(message);
}

void markDuplicates(TIndexMetadataList& indexes)
{
    // An index is marked skipped as soon as sameColumnsAs finds another index in the list with the
    // same columns. The inner loop stops once the index is marked, and it does not run at all for
    // an index that was already skipped on entry.
    for (int i = 0; i < indexes.count(); ++i) {
        IIndexMetadata* index = indexes.indexAt(i);
        for (int j = 0; j < indexes.count() && !index->skipped; ++j)
            if (j != i && index->sameColumnsAs(*indexes.indexAt(j)))
                index->skipped = true;
    }
}

// An index of the same columns and kind that the table has already: one
// that an interrupted run made before its resumed run comes to the table.
bool madeAlready(const IIndexMetadata& index, const std::vector<TIndexColumns>& present)
{
    for (const TIndexColumns& there : present) {
        // A key named PRIMARY, a different uniqueness or a different column count never matches.
        // Otherwise the columns must agree position by position, ignoring case: present (A,B)
        // matches an index on a,b but not one on b,a.
        if (there.name.compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) == 0 || there.unique != index.isUnique
            || there.columns.size() != index.fieldCount())
            continue;
        bool same = true;
        for (int i = 0; i < index.fieldCount() && same; ++i)
            same = there.columns.at(i).compare(index.fieldAt(i)->destName, Qt::CaseInsensitive) == 0;
        if (same)
            return true;
    }
    return false;
}

void createOneIndex(TDBConnection& connection, const QString& table, const IIndexMetadata& index,
                    TErrInfoList* errors)
{
    TAbsCreateTable& generator = connection.generator();
    const TKwStringsComponent* templates = connection.context().data().table(QStringLiteral("IndexSQL"));
    // Without an IndexSQL table the format is empty, and so is the statement built from it.
    const QString format = templates ? sectionTextOrDefault(*templates, dbKindName(generator.kind())) : QString();
    // Where index names share one namespace per owner, name them after table and first column.
    const QString base = generator.dialect().ownerSchemas ? table + u'_' + index.fieldAt(0)->destName : index.name;
    TStringList& known = connection.createdIndexNames();
    // The name must differ from those the table or owner already had and from those made earlier
    // in this run: if base is taken, base1 is tried next.
    const QString name = uniqueIndexName(generator, base, &known);
    const QString sql = formatText(format, {index.isUnique ? QStringLiteral("UNIQUE") : QString(), name,
                                            generator.fullTableName(table), indexColumnList(index, &generator, false)});
    // A failure is recorded, or only logged when there is no error list, and its name is not kept.
    // A lost link still raises out of tryExecSQL.
    if (!connection.tryExecSQL(sql, TErrorType::CreateIndex, errors))
        return;
    known.add(name);
    showStepAndLog(connection, formatStringResource(5005, {index.name, name}));
}
} // namespace

void createIndexes(TDBConnection& connection, const QString& table, const QString& fullName,
                   TIndexMetadataList& indexes, TErrInfoList* errors)
{
    DbConnection& pack = connection.packConnection();
    try {
        // The open transaction is committed before any index statement runs. If that commit fails,
        // it is recorded under CreateIndex and no index is made.
        if (pack.inTransaction())
            pack.commit();
    } catch (const std::exception& e) {
        if (errors)
            errors->tracker().addExceptionNoRecord(e, QStringLiteral("commit"), connection.getDBType(), TErrorType::CreateIndex);
        return;
    }
    // An empty list still gets the commit above.
    if (indexes.count() == 0)
        return;
    std::unique_ptr<TStringList> names;
    try {
        names = connection.getIndexNames(fullName);
    } catch (const std::exception&) {
        // Unknown names only risk a clash, which the index statement then reports.
    }
    // The names read for fullName replace any names kept from an earlier table; when they cannot
    // be read, the list starts empty.
    connection.createdIndexNames() = names ? *names : TStringList();
    markDuplicates(indexes);
    std::vector<TIndexColumns> present;
    try {
        // getIndexColumns raises for dialects whose tables belong to owners, so for those the
        // present list stays empty and madeAlready matches nothing.
        present = connection.getIndexColumns(fullName);
    } catch (const std::exception&) {
        // Without the list an index may be made twice under another name, as before.
    }

    bool announced = false;
    for (int i = 0; i < indexes.count(); ++i) {
        const IIndexMetadata& index = *indexes.indexAt(i);
        if (index.isPrimary)
            continue; // made with the table
        if (index.allFieldsMapped() && madeAlready(index, present)) {
            const QString message = formatStringResource(5014, {index.name, table});
            appLog().logHint(message);
            connection.context().progress().addLine(message);
            continue;
        }
        if (index.allFieldsMapped()) {
            // The announcing step is shown once, before the first index that is actually built.
            if (!announced)
                showStepAndLog(connection, formatStringResource(5004, {table}));
            announced = true;
            createOneIndex(connection, table, index, errors);
            continue;
        }
        // An index with an unmapped column is only reported, by source names, in the log and the
        // progress window.
        const QString message = formatStringResource(10001, {index.name, table, indexColumnList(index, nullptr, true)});
        appLog().logWarning(message);
        connection.context().progress().addLine(message);
    }
}
