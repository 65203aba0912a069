/*
 * Widens destination text columns whose values are too long for them. The code copies the table's
 * structure to a scratch table and asks the connection which fields of the record fail there. For
 * each failing field it computes a rounded-up length and fills a per-kind statement template. The
 * scratch table is dropped before any of the collected alters run, and each alter is logged once
 * it succeeds. A failing field that cannot be resolved or widened makes the call return false
 * before any statement changes the table.
 */
#include "dbaccess/ExtendFieldLengths.h"

#include "dbaccess/CreateTable.h"
#include "dbaccess/DBConnection.h"
#include "dbaccess/MySqlColumnDefinition.h"
#include "foundation/CommonUtils.h"
#include "foundation/KwStringsComponent.h"
#include "foundation/LogUtils.h"
#include "foundation/StringResource.h"
#include "foundation/TextUtils.h"
#include "platform/db/DbDialect.h"
#include "records/FieldMetadata.h"
#include "records/ReadDataField.h"
#include "shell/CacheCurrentShowProcess.h"
#include "shell/MainDataModule.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {
// One planned change: the destination column, the type text shown in the message, and the full
// statement to run.
struct TAlter {
    QString column;
    QString typeText;
    QString statement;
};

// Called on every exit after the scratch table exists, including the exception path, so the caller
// always gets false or true rather than a drop error.
void dropScratch(TDBConnection& connection, const QString& scratch)
{
    try {
        connection.dropTable(scratch);
    } catch (const std::exception&) {
        // A left-over copy harms nothing; the row's own failure matters more.
    }
}

// Reverse lookup over destination=source lines. The first named line whose value equals
// sourceName, ignoring case, gives the destination name. The result is empty when no line matches.
QString destNameOfSource(const TStringList& destToSourceMap, const QString& sourceName)
{
    for (qsizetype i = 0; i < destToSourceMap.count(); ++i)
        if (TStringList::hasName(destToSourceMap.at(i))
            && destToSourceMap.valueFromIndex(i).compare(sourceName, Qt::CaseInsensitive) == 0)
            return destToSourceMap.name(i);
    return QString();
}

// Each failures line is index=fieldName. The index is used only when it is in range and the field
// there has that name, ignoring case; otherwise the field is looked up by name, which may give
// null. Example: "3=City" returns field 3 when that field is named "city".
const IReadDataField* failingField(const IReadDataRecord& record, const TStringList& failures, qsizetype line)
{
    qint64 index = -1;
    if (parseIntegerText(failures.name(line), &index) && index >= 0 && index < record.fieldCount()) {
        const IReadDataField* field = record.fieldAt(int(index));
        if (field->fieldName().compare(failures.valueFromIndex(line), Qt::CaseInsensitive) == 0)
            return field;
    }
    return record.fieldByName(failures.valueFromIndex(line));
}

// When the dialect names a long text type and the length reaches its threshold, that type replaces
// the column's type and keeps NOT NULL. Otherwise the generator builds the type text with the new
// length.
QString widenedTypeText(const TAbsCreateTable& generator, const TFieldMetadata& field, int length)
{
    const DbDialect& dialect = generator.dialect();
    if (!dialect.longTextType.isEmpty() && length >= dialect.longTextFrom)
        return field.getNotNull() ? dialect.longTextType + QStringLiteral(" NOT NULL") : dialect.longTextType;
    QString text = generator.columnTypeTextWithLength(field, field.getPrecision(), length);
    // MySQL's MODIFY redefines the whole column: without the clause the column would lose NOT NULL.
    if (dialect.modifyRedefinesColumn && field.getNotNull() && !generator.neverNotNull(field.getTypeName()))
        text += generator.getNotNullText();
    return text;
}
} // namespace

// Example: "ab€" with multiCharLength 3 gives 1 + 1 + 3 = 5, because € is above code 254.
int neededTextLength(const QString& text, int multiCharLength)
{
    int length = 0;
    for (const QChar c : text)
        length += c.unicode() > 254 ? multiCharLength : 1;
    return length;
}

bool extendFieldLengths(TDBConnection& connection, const QString& table, const QString& fullName,
                        const TStringList& destToSourceMap, IReadDataRecord& record)
{
    const QString scratch = connection.copyTableStructure(fullName);
    // An empty name means no scratch copy exists, so there is nothing to drop.
    if (scratch.isEmpty())
        return false;
    TStringList failures;
    std::vector<TAlter> alters;
    try {
        connection.findFailingFieldsDestToSource(scratch, destToSourceMap, failures, record);
        const std::unique_ptr<TFieldMetadataList> fields = connection.getFieldList(fullName);
        TAbsCreateTable& generator = connection.generator();
        // Lines with a blank value are skipped. Every other line must resolve to a string source
        // field and a destination column, or the whole call returns false.
        for (qsizetype i = 0; i < failures.count(); ++i) {
            if (isBlankText(failures.valueFromIndex(i)))
                continue;
            const IReadDataField* source = failingField(record, failures, i);
            const QString destName = destNameOfSource(destToSourceMap, failures.valueFromIndex(i));
            const TFieldMetadata* field = fields ? fields->findByName(destName) : nullptr;
            if (!source || !field || source->dataType() != rftString) {
                dropScratch(connection, scratch);
                return false;
            }
            // MySQL sizes text columns in characters; other servers in bytes.
            const int needed = generator.dialect().textLengthInCharacters
                ? int(std::min<qsizetype>(characterCount(source->asString()), INT_MAX))
                : neededTextLength(source->asString(), connection.getMultiCharLength());
            // A value that already fits means the row fails for another reason, which widening
            // cannot cure.
            if (needed <= field->getLength()) {
                dropScratch(connection, scratch);
                return false;
            }
            // Example: needed 23 gives 30, and needed 30 stays 30.
            const int length = (needed + 9) / 10 * 10;
            const QString typeText = widenedTypeText(generator, *field, length);
            QString definition = typeText;
            if (generator.dialect().modifyRedefinesColumn) {
                // MODIFY redefines the whole column: only the length changes.
                const std::optional<TMySqlColumnDefinition> full =
                    readMySqlColumnDefinition(connection, fullName, destName);
                // A column that cannot be read, or whose type is not char(n) or varchar(n), is not
                // redefined.
                if (!full || !full->hasCharacterLength()) {
                    dropScratch(connection, scratch);
                    return false;
                }
                definition = full->text(generator.columnTypeTextWithLength(*field, field->getPrecision(), length),
                                        full->nullable);
            }
            // The template is the kind's section of the "extendFieldLength" table, filled with the
            // table name, the column name form and the definition. Without that table the format
            // is empty.
            const TKwStringsComponent* templates = connection.context().data().table(QStringLiteral("extendFieldLength"));
            const QString format = templates ? sectionTextOrDefault(*templates, dbKindName(generator.kind())) : QString();
            alters.push_back({destName, typeText,
                              formatText(format, {generator.fullTableName(table), generator.columnNameForm(destName),
                                                  definition})});
        }
    } catch (const std::exception&) {
        dropScratch(connection, scratch);
        return false;
    }
    // The scratch table is dropped before the first alter, whether or not any alter was planned.
    dropScratch(connection, scratch);
    if (alters.empty())
        return false;
    // Alters run in the order the fields failed. The first statement that raises stops the loop
    // with false, and each message is written only after its own statement ran.
    for (const TAlter& alter : alters) {
        try {
            connection.execSQL(alter.statement);
        } catch (const std::exception&) {
            return false;
        }
        // The message resource takes the configured table name, the column and the new type text.
        const QString message = formatStringResource(5006, {table, alter.column, alter.typeText});
        connection.context().progress().addLine(message);
        appLog().logWarning(message);
    }
    return true;
}
