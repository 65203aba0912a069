/*
 * Previews one table of a job without copying rows. It looks up the destination's existing
 * columns, then has the source read only the table's column definitions. Inside that read it
 * builds the create statements and each mapped field's source and destination type text with the
 * same routines the run uses. Any failure or exception ends up as text in the plan's why and is
 * never thrown.
 */
#include "migration/PlannedTable.h"

#include "dbaccess/CreateTable.h"
#include "dbaccess/DBConnection.h"
#include "dbaccess/TableSetup.h"
#include "records/ErrTrack.h"
#include "foundation/StringList.h"
#include "foundation/TextUtils.h"
#include "migration/CopyConvert.h"
#include "migration/DoExport_CopyConvert.h"
#include "platform/db/DbLinkLost.h"
#include "records/FieldMetadata.h"

namespace {

// "NUMBER(9)": the type as the kind's statements write it; a type text that
// carries its size already (MySQL's whole column type) stays as it is.
QString typeText(const TAbsCreateTable& generator, const TFieldMetadata& field)
{
    const QString type = field.getTypeName();
    // A type that holds "(" already carries its size; otherwise the generator's size part is
    // appended and the joined text trimmed.
    return type.contains(u'(') ? type : (type + generator.sizePart(field)).trimmed();
}

} // namespace

TPlannedTable planTable(TCopyMapping& mapping, const QString& entry, const TStringList& fieldMatch)
{
    TPlannedTable plan;
    auto* source = dynamic_cast<TDBConnection*>(mapping.sourceConnection());
    auto* dest = dynamic_cast<TDBConnection*>(mapping.destConnection());
    if (!source || !dest || !source->isConnected() || !dest->isConnected()) {
        plan.why = QStringLiteral("not connected");
        return plan;
    }
    if (mapping.job())
        mapping.job()->applyRunOptions();
    // The destination is taken from the mapping's table lines by the source entry; a blank one
    // skips the destination lookup, so tableExists stays false.
    const QString destName = mapping.tableLines().value(entry).trimmed();
    TStringList fieldMap; // destination=source, as the run keeps it
    // fieldMatch is source=destination; the reversed destination=source form is what the index
    // mapping and the statement builder receive.
    reverseNameValueLines(fieldMatch, fieldMap);
    try {
        const std::unique_ptr<TFieldMetadataList> existing =
            destName.isEmpty() ? nullptr : dest->getFieldList(fullDestinationName(destName, dest->context().naming()));
        // A table whose field list is empty counts as absent.
        plan.tableExists = existing && existing->getCount() > 0;
        bool read = false;
        // Runs once the source's columns are known; it fills every member of the plan and may set
        // why from the statement builder.
        const auto onBegin = [&](int sourceKind, TDatasetFieldDefList& defs, TFieldMetadataList& fields,
                                 TIndexMetadataList* indexes, TErrInfoList*) {
            read = true;
            mapIndexColumns(fieldMap, indexes);
            const TImportTableSource in{&fieldMap, sourceKind, &fields, &defs, indexes};
            QString why;
            plan.statement = plannedCreateStatements(*dest, destName, in, why);
            plan.why = why;
            const std::unique_ptr<TFieldMetadataList> planned =
                destinationFields(in, dest->getDBType(), dest->generator(), destName, nullptr, nullptr);
            // Both type lists get one item per field match line, blank where a field is not found,
            // so they stay aligned with fieldMatch.
            for (qsizetype i = 0; i < fieldMatch.count(); ++i) {
                const QString sourceField = fieldMatch.name(i);
                const QString destField = fieldMatch.valueFromIndex(i).trimmed();
                const TFieldMetadata* from = fields.findByName(sourceField);
                plan.sourceTypes << (from ? typeText(source->generator(), *from) : QString());
                // An existing table's column is shown when the table exists, the planned column
                // otherwise, and none when planning gave nothing.
                const TFieldMetadata* to = plan.tableExists ? existing->findByName(destField)
                                          : planned               ? planned->findByName(destField)
                                                                  : nullptr;
                plan.destTypes << (to ? typeText(dest->generator(), *to) : QString());
            }
            return true;
        };
        const auto noRows = [](IReadDataRecord&, TErrInfoList*) { return true; };
        const bool ok = source->readTable(entry, lineNames(fieldMatch), onBegin, noRows, true, nullptr);
        // A why already set inside onBegin is kept; the generic text only appears when the read
        // failed before onBegin ran.
        if (!ok && !read && plan.why.isEmpty())
            plan.why = QStringLiteral("the columns of \"%1\" could not be read").arg(entry);
    } catch (const DbLinkLost& lost) {
        plan.why = lost.message();
    } catch (const std::exception& e) {
        plan.why = exceptionMessage(e);
    }
    return plan;
}
