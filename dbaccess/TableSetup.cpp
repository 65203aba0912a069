/*
 * Prepares one destination table per call of makeReady and keeps what the later copy needs to know
 * of it. makeReady resets the per-table state and picks a free time suffix when one is used. It
 * then drops, empties, counts or creates the table before reading its mapped columns back through
 * a probe query. Creation goes through destinationFields, which derives each column from the
 * source metadata, the type mapping and the run's type rules; plannedCreateStatements builds the
 * same statements as text only. widenFor, alterToNullable and the row copy work on the column
 * list, whose entries point into the destination field list; createIndexes and the identity's next
 * value follow the rows.
 */
#include "dbaccess/TableSetup.h"

#include "dbaccess/CreateIndexes.h"
#include "dbaccess/CreateTable.h"
#include "dbaccess/DBConnection.h"
#include "dbaccess/ExtendFieldLengths.h"
#include "dbaccess/HeldRows.h"
#include "dbaccess/MySqlColumnDefinition.h"
#include "dbaccess/SchemaObjects.h"
#include "foundation/CommonUtils.h"
#include "foundation/ErrorType.h"
#include "foundation/Errors.h"
#include "foundation/KwStringsComponent.h"
#include "foundation/LogUtils.h"
#include "foundation/StringResource.h"
#include "foundation/TextUtils.h"
#include "platform/db/DbDialect.h"
#include "platform/db/DbLinkLost.h"
#include "platform/db/DbQuery.h"
#include "records/DatasetFieldDef.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "records/FieldMetadata.h"
#include "records/IndexMetadata.h"
#include "records/TableMetadata.h"
#include "shell/DBOption.h"
#include "shell/CopyContext.h"
#include "shell/MainDataModule.h"
#include "shell/TypeMapping.h"

#include <algorithm>
#include <limits>

namespace {
// Longest text of an interval value, e.g. "-178000000 years 11 mons 30 days 23:59:59.999999".
constexpr int kIntervalTextLength = 100;

// Decides which destination columns readColumns checks for a fractional-seconds scale.
bool isDateOrTimeKind(TReadDataFieldType type) { return type == rftDateTime || type == rftTime; }
// A rule with a type name replaces the type, precision and scale; the type text is rebuilt either
// way. For example, a VARCHAR rule with charset utf8 gives VARCHAR, its size part and " CHARACTER
// SET utf8", and bare leaves the size part out.
void applyTypeRule(const TColumnTypeRule& rule, TFieldMetadata& field, const TAbsCreateTable& generator)
{
    if (!rule.typeName.isEmpty()) {
        field.setTypeName(rule.typeName);
        field.setPrecision(rule.precision);
        field.setScale(rule.scale);
    }
    QString text = field.getTypeName() + (rule.bare ? QString() : generator.sizePart(field));
    if (!rule.charset.isEmpty())
        text += QStringLiteral(" CHARACTER SET ") + rule.charset;
    if (!rule.collation.isEmpty())
        text += QStringLiteral(" COLLATE ") + rule.collation;
    field.setTypeText(text);
}
} // namespace

QString rowsHeldBeforeText(const QString& table, qint64 rows)
{
    // The message text comes from the resource table, so it follows the current language; it is
    // filled with the table name and the row count.
    return formatText(resourceText(QStringLiteral("CopyConvertUIResource"), QStringLiteral("execConvert"),
                                   QStringLiteral("rows before run")),
                      {table, rows});
}

QString fullDestinationName(const QString& table, const TDBOption& naming)
{
    return naming.timeSuffix ? table + naming.suffixText : table;
}

TTableSetup::TTableSetup(TDBConnection& connection) : m_connection(connection) {}

TTableSetup::~TTableSetup() = default;

int TTableSetup::destKind() const { return m_connection.getDBType(); }

QString TTableSetup::fullName() const { return fullDestinationName(m_table, m_connection.context().naming()); }

bool TTableSetup::makeReady(const QString& table, const TImportTableSource& source,
                            const TImportTableOptions& options, TErrInfoList& errors)
{
    // Every per-table field is reset here, so nothing from a table handled earlier on this setup
    // carries over.
    m_table = table;
    m_fieldMap = source.fieldMap;
    m_indexes = source.indexes;
    m_columns.clear();
    m_tableCreated = false;
    m_indexesAfter = options.indexesAfter;
    m_rowsHeldBefore = 0;
    m_heldRowsKeyed = true;
    m_rowsBeforeKnown = false;
    m_identityColumn.clear();
    m_identityNext = 0;
    TDBOption& naming = m_connection.context().naming();
    // The suffix must be settled before fullName is taken below, since every later statement uses
    // that name.
    if (!options.keepTable && naming.timeSuffix)
        takeFreeTimeSuffix();
    const QString full = fullName();
    if (!options.keepTable) {
        TAbsCreateTable& generator = m_connection.generator();
        // With a time suffix every run writes a new table: an older one is never touched.
        if (m_connection.tableExists(full) && !naming.timeSuffix) {
            // Only one of these runs, in this order: drop, empty, note the count the caller
            // supplied, or count. A dropped table no longer exists and is created below; an
            // emptied table has a known starting count only when the delete succeeded.
            if (options.dropDestTable)
                m_connection.tryExecFormat(QStringLiteral("drop table %s"), {generator.tableNameForm(table)},
                                           &errors, TErrorType::DropTable);
            else if (options.clearDestTable)
                m_rowsBeforeKnown = m_connection.tryExecFormat(QStringLiteral("delete from %s"),
                                                               {generator.tableNameForm(table)}, &errors,
                                                               TErrorType::DeleteRows);
            else if (options.rowsHeld)
                noteRowsHeldBefore(full, *options.rowsHeld);
            else
                countRowsHeldBefore(full);
        }
        // A table created here starts empty, so its count before the run is known to be 0.
        if (!m_connection.tableExists(full)) {
            if (!createTable(source, errors))
                return false;
            m_tableCreated = true;
            m_rowsBeforeKnown = true;
        }
    }

    // The field list is read even when keepTable skipped everything above; an unreadable or
    // columnless table raises error 5000 with the table name instead of returning false.
    m_destFields = m_connection.getFieldList(full);
    if (!m_destFields || m_destFields->getCount() == 0)
        raiseCommonError(5000, 0, {table});
    readColumns();
    return true;
}

// Two runs in the same minute get the same time suffix: the second would
// append to the first one's table. The run moves on to the next free suffix,
// which its later tables keep.
void TTableSetup::takeFreeTimeSuffix()
{
    constexpr int kMaxTries = 1000;
    // Stops at the first suffix whose table does not exist, or after 1000 advances of the suffix.
    for (int i = 0; i < kMaxTries && m_connection.tableExists(fullName()); ++i)
        m_connection.context().naming().nextSuffix();
}

// Rows already there are a rerun's (or someone else's): the copied count
// alone would not tell that the table now holds more rows than the source.
void TTableSetup::countRowsHeldBefore(const QString& full)
{
    try {
        const THeldRows held = countHeldRows(m_connection, full);
        // A failure here leaves m_rowsBeforeKnown false, so a lost commit is not checked by
        // counting for this table.
        m_heldRowsKeyed = held.keyed;
        noteRowsHeldBefore(full, held.rows);
    } catch (const std::exception& e) {
        // Only a warning is lost; the table itself is checked by what follows.
        appLog().logWarning(QStringLiteral("Cannot count the rows of %1: %2").arg(full, exceptionMessage(e)));
    }
}

void TTableSetup::noteRowsHeldBefore(const QString& full, qint64 rows)
{
    m_rowsHeldBefore = rows;
    m_rowsBeforeKnown = true;
    // The count is known even when it is 0, but only a positive count is logged.
    if (m_rowsHeldBefore > 0)
        appLog().logWarning(rowsHeldBeforeText(full, m_rowsHeldBefore));
}

std::unique_ptr<TFieldMetadataList> destinationFields(const TImportTableSource& in, int destKind,
                                                      const TAbsCreateTable& generator, const QString& table,
                                                      const TCopyOptions* objects, QStringList* reports,
                                                      QString* missingSource)
{
    auto fields = std::make_unique<TFieldMetadataList>();
    // Lines without a name part are skipped, as readColumns also skips them; a missing fieldMap
    // gives an empty list, not null.
    for (qsizetype i = 0; in.fieldMap && i < in.fieldMap->count(); ++i) {
        if (!TStringList::hasName(in.fieldMap->at(i)))
            continue;
        const QString destName = in.fieldMap->name(i);
        const QString sourceName = in.fieldMap->valueFromIndex(i);
        const TFieldMetadata* source = in.sourceFields ? in.sourceFields->findByName(sourceName) : nullptr;
        if (!source) {
            if (missingSource)
                *missingSource = sourceName;
            // The first source column without metadata ends the whole list, and missingSource
            // names only that one.
            return nullptr;
        }
        auto field = std::make_unique<TFieldMetadata>();
        field->setName(destName);
        field->setLength(source->getLength());
        field->setPrecision(source->getPrecision());
        field->setScale(source->getScale());
        field->setNotNull(source->getNotNull());
        // Between databases of the same kind the source type name is kept as it is; otherwise the
        // type comes from the field definition's data type, or from ftUnknown when there is no
        // definition.
        if (destKind == in.sourceKind) {
            field->setTypeName(source->getTypeName());
        } else {
            const TDatasetFieldDef* def = in.sourceFieldDefs ? in.sourceFieldDefs->findDef(sourceName) : nullptr;
            const TFieldType type = TFieldType(def ? def->dataType : ftUnknown);
            field->setTypeName(fieldTypeNameOf(destKind, type));
            // An interval travels as its text, which is longer than the catalogue's
            // byte length of the value; size the text column for the longest form.
            if (type == ftOraInterval)
                field->setLength(std::max(source->getLength(), kIntervalTextLength));
            // Type rules are keyed by the upper-cased source column name and apply only when the
            // two kinds differ.
            if (in.typeRules)
                if (const auto rule = in.typeRules->find(sourceName.toUpper()); rule != in.typeRules->end())
                    applyTypeRule(rule->second, *field, generator);
        }
        // Defaults and comments are taken over only when both the options and a report list are
        // passed.
        if (objects && reports)
            takeOverColumnObjects(table, *source, *field, generator, *objects, *reports);
        fields->add(std::move(field));
    }
    return fields;
}

bool TTableSetup::createTable(const TImportTableSource& in, TErrInfoList& errors)
{
    TTableMetadata table(m_table);
    TAbsCreateTable& generator = m_connection.generator();
    const TCopyOptions& options = m_connection.context().options();
    QStringList reports; // what the table does not take over
    QString missing;
    const std::unique_ptr<TFieldMetadataList> created =
        destinationFields(in, destKind(), generator, m_table, &options, &reports, &missing);
    if (!created) {
        // A column without metadata would be created with a guessed type; refuse instead.
        errors.tracker().addError(
            QStringLiteral("Source field \"%1\" of table \"%2\" not found").arg(missing, m_table), QString(),
            -1, destKind(), nullptr, TErrorType::CreateTable);
        return false;
    }
    TFieldMetadataList& fields = *created;
    // Table-level objects need both the source fields and the field map; whatever is not taken
    // over joins the column reports, which are logged next as warnings.
    if (in.sourceFields && m_fieldMap)
        takeOverTableObjects(m_table, *in.sourceFields, *m_fieldMap, fields, in.indexes, table, generator, options,
                             reports);
    for (const QString& report : reports)
        appLog().logWarning(report);
    if (hasObjects(fields, table)) {
        // The first attempt passes no error list, so a refusal here is not recorded; only the
        // second attempt, made after the objects are dropped, records its errors.
        if (m_connection.createTableWithKey(table, fields, nullptr, in.indexes, generator)) {
            // Only a table created with its objects has an identity to remember; on the fallback
            // path m_identityColumn stays empty and setNextIdentity is skipped.
            rememberIdentity(fields);
            return true;
        }
        // A default or check the server refuses must not cost the table its rows.
        appLog().logWarning(QStringLiteral("Table \"%1\": created without its defaults, checks, identity and "
                                           "comments, which the destination refused")
                                .arg(m_table));
        dropObjects(fields, table);
    }
    return m_connection.createTableWithKey(table, fields, &errors, in.indexes, generator);
}

void TTableSetup::rememberIdentity(const TFieldMetadataList& fields)
{
    // When several fields are marked identity the last one wins, since each match overwrites the
    // previous one.
    for (int i = 0; i < fields.getCount(); ++i) {
        if (fields.getItem(i)->identity) {
            m_identityColumn = fields.getItem(i)->getName();
            m_identityNext = fields.getItem(i)->identityNext;
        }
    }
}

// After the rows (of every part): the next value neither repeats a copied
// one nor goes below what the source's identity would give next.
void TTableSetup::setNextIdentity()
{
    TAbsCreateTable& generator = m_connection.generator();
    const QString table = generator.fullTableName(m_table);
    try {
        bool ok = false;
        const qint64 highest =
            m_connection
                .getSQLValue(QStringLiteral("select max(%1) from %2").arg(generator.columnNameForm(m_identityColumn), table))
                .trimmed()
                .toLongLong(&ok);
        // With a MAX of 41 and a source next value of 100, next is 100; with a MAX of 150 it is
        // 151. An empty table, a non-number MAX or a MAX at the 64-bit limit starts from 1 before
        // that comparison.
        qint64 next = ok && highest < std::numeric_limits<qint64>::max() ? highest + 1 : 1;
        next = std::max(next, m_identityNext);
        m_connection.execSQL(QStringLiteral("alter table %1 AUTO_INCREMENT = %2").arg(table).arg(next));
    } catch (const DbLinkLost&) {
        throw;
    } catch (const std::exception& e) {
        appLog().logWarning(QStringLiteral("Table \"%1\": the next value of AUTO_INCREMENT column \"%2\" could "
                                           "not be set: %3")
                                .arg(m_table, m_identityColumn, exceptionMessage(e)));
    }
}

// Builds the same columns and table objects as createTable but only as text: nothing is executed
// and there is no fallback without objects.
QString plannedCreateStatements(TDBConnection& destination, const QString& table, const TImportTableSource& in,
                                QString& why)
{
    TAbsCreateTable& generator = destination.generator();
    const TCopyOptions& options = destination.context().options();
    QStringList reports;
    QString missing;
    const std::unique_ptr<TFieldMetadataList> fields =
        destinationFields(in, destination.getDBType(), generator, table, &options, &reports, &missing);
    if (!fields) {
        why = QStringLiteral("Source field \"%1\" of table \"%2\" not found").arg(missing, table);
        return QString();
    }
    TTableMetadata meta(table);
    if (in.sourceFields && in.fieldMap)
        takeOverTableObjects(table, *in.sourceFields, *in.fieldMap, *fields, in.indexes, meta, generator, options,
                             reports);
    QString statements = generator.getCreateTableSQL(meta, *fields, in.indexes);
    // When the kind does not put the primary key inside the create statement, the key is appended
    // as a separate statement after a semicolon and a line break.
    if (!generator.inlinePrimaryKey() && hasUsablePrimaryKey(in.indexes))
        statements += QStringLiteral(";\n")
            + generator.getAddPrimaryKeySQL(primaryKeyConstraintName(destination.getDBType(), table, TStringList()));
    return statements;
}

// The mapped columns with their definitions, as the destination table has them now.
void TTableSetup::readColumns()
{
    TAbsCreateTable& generator = m_connection.generator();
    QStringList names;
    // destField stays null when the destination table lacks the mapped column.
    for (qsizetype i = 0; m_fieldMap && i < m_fieldMap->count(); ++i) {
        if (!TStringList::hasName(m_fieldMap->at(i)))
            continue;
        TDestColumn column;
        column.line = int(i);
        column.destName = m_fieldMap->name(i);
        column.sourceName = m_fieldMap->valueFromIndex(i);
        column.destField = m_destFields->findByName(column.destName);
        m_columns.push_back(column);
        names << generator.columnNameForm(column.destName);
    }

    m_destFieldDefs = std::make_unique<TDatasetFieldDefList>();
    // An empty map leaves an empty definition list and sends no probe.
    if (m_columns.empty())
        return;
    // The 0=1 condition returns no rows but still yields each selected column's definition.
    std::unique_ptr<DbQuery> probe = m_connection.openSQL(formatText(
        QStringLiteral("select %s from %s where 0=1"), {names.join(u','), generator.tableNameForm(fullName())}));
    m_destFieldDefs->fillFromQuery(*probe);
    const bool lobSubtypes = m_connection.dialect().largeObjectSubtypes;
    for (TDestColumn& column : m_columns) {
        const int index = m_destFieldDefs->findDefIndex(column.destName);
        // A column the probe does not return keeps its defaults, for example a destFieldType of
        // -1.
        if (index < 0)
            continue;
        column.destFieldType = m_destFieldDefs->defAt(index).dataType;
        column.destNativeType = probe->fieldDefs()[size_t(index)].nativeType;
        column.destRecordType = readDataFieldTypeOf(column.destFieldType);
        // A date or time column whose scale is above 0 keeps fractional seconds.
        column.fractionalSeconds =
            isDateOrTimeKind(column.destRecordType) && probe->fieldDefs()[size_t(index)].scale > 0;
        // Only dialects that report largeObjectSubtypes get a subtype; all others keep 0.
        if (lobSubtypes && column.destRecordType == rftMemo)
            column.largeObjectSubtype = ftOraClob;
        else if (lobSubtypes && column.destRecordType == rftBlob)
            column.largeObjectSubtype = ftOraBlob;
    }
}

bool TTableSetup::widenFor(IReadDataRecord& record)
{
    // With no field map, or when any value could not be widened, the result is false and no
    // refresh happens.
    if (!m_fieldMap || !extendFieldLengths(m_connection, m_table, fullName(), *m_fieldMap, record))
        return false;
    refreshColumns();
    return true;
}

// Widened columns: later alter statements must start from the new lengths.
void TTableSetup::refreshColumns()
{
    std::unique_ptr<TFieldMetadataList> fields;
    try {
        // If the read fails, the columns keep their previous lengths.
        fields = m_connection.getFieldList(fullName());
    } catch (const std::exception&) {
        return;
    }
    if (!fields)
        return;
    for (TDestColumn& column : m_columns) {
        TFieldMetadata* now = fields->findByName(column.destName);
        if (!column.destField || !now)
            continue;
        // Values are copied into the existing field objects instead of replacing the list, so the
        // destField pointers held in m_columns stay valid.
        column.destField->setLength(now->getLength());
        column.destField->setPrecision(now->getPrecision());
        column.destField->setScale(now->getScale());
    }
}

bool TTableSetup::alterToNullable(const TDestColumn& column)
{
    const TKwStringsComponent* templates = m_connection.context().data().table(QStringLiteral("changeFieldNotNull"));
    // The alter comes from the changeFieldNotNull template section for the destination kind; a
    // missing or blank section means the kind has no such alter.
    const TStringList* section = templates ? templates->findSectionLines(dbKindName(destKind())) : nullptr;
    if (!section || isBlankText(section->text()))
        return false;
    TAbsCreateTable& generator = m_connection.generator();
    QString definition = generator.columnTypeText(*column.destField);
    if (m_connection.dialect().modifyRedefinesColumn) {
        // MODIFY redefines the whole column: only the NULL changes.
        const std::optional<TMySqlColumnDefinition> full =
            readMySqlColumnDefinition(m_connection, fullName(), column.destName);
        // When the current definition cannot be read, the column's type text followed by " NULL"
        // is used instead.
        definition = full ? full->text(full->type, true) : definition + QStringLiteral(" NULL");
    }
    // The template is filled with the full table name, the column name and the definition, in that
    // order.
    m_connection.execSQL(formatText(section->text(), {generator.fullTableName(m_table),
                                                      generator.columnNameForm(column.destName), definition}));
    return true;
}

void TTableSetup::createIndexes(TErrInfoList& errors)
{
    // Indexes are made for a table created here, or for any table when the options ask for indexes
    // after the rows; the identity's next value is set only for a created table.
    if ((m_tableCreated || m_indexesAfter) && m_indexes && !isBlankText(m_table))
        ::createIndexes(m_connection, m_table, fullName(), *m_indexes, &errors);
    if (m_tableCreated && !m_identityColumn.isEmpty())
        setNextIdentity();
}
