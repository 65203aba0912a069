/*
 * Builds a destination table's insert statement, and an update statement when its primary key is
 * usable and fully mapped, each with a parameter template. It then binds source records into lists
 * shaped like those templates. build must come first: it keeps a pointer to the caller's column
 * vector, which bind, loadTarget and the fit check read from then on, and setOptions and
 * refreshFitCheck rebuild the fit check from it. Source fields are looked up once per record
 * reader and cached.
 */
#include "dbaccess/RowBinder.h"

#include "dbaccess/ConvertFieldError.h"
#include "dbaccess/CreateTable.h"
#include "dbaccess/TableSetup.h"
#include "foundation/Errors.h"
#include "foundation/Exception.h"
#include "foundation/TextFormat.h"
#include "platform/db/DbDialect.h"
#include "platform/db/DbError.h"
#include "platform/db/DbParamList.h"
#include "platform/db/DbTimeStamp.h"
#include "records/AssignFieldToParam.h"
#include "records/FieldMetadata.h"
#include "records/IndexMetadata.h"
#include "records/ReadDataField.h"

TRowBinder::TRowBinder() = default;

TRowBinder::~TRowBinder() = default;

void TRowBinder::clear()
{
    m_columns = nullptr;
    m_keyColumns.clear();
    m_tableName.clear();
    m_columnNames.clear();
    m_insertSql.clear();
    m_updateSql.clear();
    m_insertTemplate.reset();
    m_updateTemplate.reset();
    // With the resolved reader forgotten, the next bind looks its fields up again against the new
    // columns, even for the same record object.
    m_resolvedFor = nullptr;
    m_fitCheck.clear();
}

int TRowBinder::columnCount() const { return int(m_columns ? m_columns->size() : 0); }

const DbParamList& TRowBinder::parameters(int which) const
{
    // Neither template is checked: kUpdate needs a built update statement, and any other value
    // needs a built insert one.
    return which == kUpdate ? *m_updateTemplate : *m_insertTemplate;
}

void TRowBinder::build(const TAbsCreateTable& generator, const QString& tableName,
                       std::vector<TDestColumn>& columnList, const TIndexMetadataList* indexes)
{
    clear();
    m_columns = &columnList;
    m_untypedNulls = generator.dialect().untypedNullParams;
    const QString table = generator.fullTableName(tableName);
    QStringList columns, values, assignments;
    for (const TDestColumn& column : columnList) {
        const QString name = generator.columnNameForm(column.destName);
        const QString param = QStringLiteral(":p") + QString::number(column.line);
        columns << name;
        values << param;
        assignments << name + u'=' + param;
    }
    m_tableName = table;
    m_columnNames = columns;
    // The two spaces before the values list are a marker: multiRowInsert finds the list by the
    // last "  (" in this text.
    m_insertSql = formatText(QStringLiteral("insert into %s (%s) values  (%s)"),
                             {table, columns.join(u','), values.join(u',')});
    m_insertTemplate = std::make_unique<DbParamList>(DbParamList::fromStatement(m_insertSql));
    for (int i = 0; i < m_insertTemplate->count(); ++i)
        m_insertTemplate->at(i).setDirection(DbParamDirection::Input);

    if (!hasUsablePrimaryKey(indexes) || columnList.empty())
        return;
    const IIndexMetadata* key = indexes->primaryIndex();
    QStringList conditions;
    for (int k = 0; k < key->fieldCount(); ++k) {
        const QString keyName = key->fieldAt(k)->destName;
        int found = -1;
        for (size_t c = 0; c < columnList.size() && found < 0; ++c)
            if (columnList[c].destName.compare(keyName, Qt::CaseInsensitive) == 0)
                found = int(c);
        // A key column that is not mapped has no value to find the row by.
        if (found < 0) {
            // Key columns found so far are dropped, so no update statement is built with only part
            // of the key.
            m_keyColumns.clear();
            return;
        }
        m_keyColumns.push_back(found);
        // The :k parameters come after all :p ones, so the key's second column binds as :k1 at
        // index column count + 1.
        conditions << generator.columnNameForm(keyName) + QStringLiteral("=:k") + QString::number(k);
    }
    m_updateSql = formatText(QStringLiteral("update %s set %s where %s"),
                             {table, assignments.join(u','), conditions.join(QStringLiteral(" and "))});
    m_updateTemplate = std::make_unique<DbParamList>(DbParamList::fromStatement(m_updateSql));
    for (int i = 0; i < m_updateTemplate->count(); ++i)
        m_updateTemplate->at(i).setDirection(DbParamDirection::Input);
}

DbRowLoad TRowBinder::loadTarget() const
{
    DbRowLoad load;
    load.table = m_tableName;
    if (!m_columns)
        return load;
    for (size_t i = 0; i < m_columns->size(); ++i) {
        const TDestColumn& column = (*m_columns)[i];
        // The flag is true for a NOT NULL column and also for one with no destination field; an
        // index beyond m_columnNames gives an empty name.
        load.columns.push_back({m_columnNames.value(qsizetype(i)), column.destNativeType,
                                !column.destField || column.destField->getNotNull()});
    }
    return load;
}

// "insert into t (a,b) values  (:p0,:p1),(:p0,:p1),..." for the given rows.
QString TRowBinder::multiRowInsert(int rows) const
{
    const QString& insert = m_insertSql;
    // For "insert into t (a) values  (:p0)" and 2 rows, head ends after the two spaces and values
    // is "(:p0)", giving "...values  (:p0),(:p0)"; 0 rows give the head alone.
    const qsizetype open = insert.lastIndexOf(QStringLiteral("  ("));
    const QString head = insert.left(open + 2);
    const QString values = insert.mid(open + 2);
    QString sql;
    sql.reserve(head.size() + rows * (values.size() + 1));
    sql += head;
    for (int r = 0; r < rows; ++r) {
        if (r > 0)
            sql += u',';
        sql += values;
    }
    return sql;
}

// Without the length repair a too-long text is refused before it is sent;
// with it the server's length error widens the column.
void TRowBinder::setOptions(bool blankIsNull, bool checkLength, TNullRepair repair)
{
    m_blankIsNull = blankIsNull;
    m_checkLength = checkLength;
    m_nullRepair = std::move(repair);
    refreshFitCheck();
}

void TRowBinder::refreshFitCheck()
{
    m_fitCheck.clear();
    if (!m_columns)
        return;
    for (const TDestColumn& column : *m_columns)
        m_fitCheck.addColumn(column.destName, column.destField, column.destFieldType, m_checkLength);
}

// Source fields are looked up by name once per record reader, not per row.
void TRowBinder::resolveSourceFields(const IReadDataRecord& record)
{
    // The cache holds when both the reader's address and its field count are as they were at the
    // last lookup.
    if (m_resolvedFor == &record && m_resolvedFieldCount == record.fieldCount())
        return;
    m_sourceFields.assign(m_columns->size(), nullptr);
    for (size_t i = 0; i < m_columns->size(); ++i)
        m_sourceFields[i] = record.fieldByName((*m_columns)[i].sourceName);
    m_resolvedFor = &record;
    m_resolvedFieldCount = record.fieldCount();
}

void TRowBinder::bind(int which, const IReadDataRecord& record, DbParamList& params)
{
    resolveSourceFields(record);
    const int setCount = int(m_columns->size());
    // Example: 3 columns with the key on column 0 give 4 parameters, and index 3 binds column 0
    // again as :k0.
    const int total = which == kUpdate ? setCount + int(m_keyColumns.size()) : setCount;
    for (int i = 0; i < total; ++i) {
        const int c = i < setCount ? i : m_keyColumns[size_t(i - setCount)];
        TDestColumn& column = (*m_columns)[size_t(c)];
        const IReadDataField* source = m_sourceFields[size_t(c)];
        if (!source)
            raiseMessage(QStringLiteral("Field \"%1\" not found in the source record").arg(column.sourceName));
        DbParam& param = params.at(i);
        setColumnParameter(column, *source, param);
        // The repair is asked only for a NOT NULL column getting NULL. Once it agrees, the column
        // is marked nullable, so later rows do not ask again.
        if (m_nullRepair && column.destField && column.destField->getNotNull() && param.isNull()
            && m_nullRepair(column))
            column.destField->setNotNull(false);
    }
}

void TRowBinder::setColumnParameter(TDestColumn& column, const IReadDataField& source, DbParam& param) const
{
    // A column whose record type is unknown raises before any value is looked at; a negative field
    // type is reported as ftUnknown.
    if (column.destRecordType == rftUnknown)
        raiseCantConvertFieldType(column.destName, column.destFieldType < 0 ? ftUnknown : column.destFieldType);
    // An absent value binds as an untyped NULL, skipping conversion and the blank-as-NULL rule.
    if (m_untypedNulls && !source.hasValue()) {
        param.setNull(ftUnknown);
        return;
    }
    try {
        // A column that keeps fractions of a second takes the source's stamp
        // with its microseconds; one that names no moment (a blank stored
        // stamp) is read from its text, else it goes the general way.
        if (column.fractionalSeconds && source.dataType() == rttTimeStamp && !source.isNull()) {
            DbTimeStamp stamp;
            bool parsed = false;
            // The stamp is tried first. A failure or an invalid stamp leaves parsed false, and the
            // field's text is parsed next; if that fails too, assignFieldToParam takes the value.
            try {
                stamp = source.asTimeStamp();
                parsed = stamp.isValid();
            } catch (const Exception&) {
            }
            try {
                if (!parsed)
                    stamp = DbTimeStamp::parse(source.asString());
                parsed = true;
            } catch (const Exception&) {
                parsed = false;
            }
            if (parsed) {
                if (column.destRecordType == rftTime)
                    param.setAsTime(stamp);
                else
                    param.setAsDateTime(stamp);
                return;
            }
        }
        assignFieldToParam(param, column.destRecordType, m_blankIsNull, column.largeObjectSubtype, source);
    } catch (const DbError&) {
        throw;
    } catch (const Exception& e) {
        throw TConvertFieldError(e.message(), column.destName, source.dataType(), column.destRecordType);
    }
}
