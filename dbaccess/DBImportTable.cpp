#include "dbaccess/DBImportTable.h"

#include "dbaccess/ConvertFieldError.h"
#include "dbaccess/CreateIndexes.h"
#include "dbaccess/CreateTable.h"
#include "dbaccess/DBConnection.h"
#include "dbaccess/ExtendFieldLengths.h"
#include "dbaccess/HeldRows.h"
#include "dbaccess/MySqlColumnDefinition.h"
#include "foundation/CommonUtils.h"
#include "foundation/DbKind.h"
#include "foundation/ErrorType.h"
#include "foundation/Errors.h"
#include "foundation/KwStringsComponent.h"
#include "foundation/LogUtils.h"
#include "foundation/StringResource.h"
#include "foundation/TextUtils.h"
#include "foundation/TypedStream.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTimeStamp.h"
#include "platform/db/DbWarnings.h"
#include "records/AssignFieldToParam.h"
#include "records/DatasetFieldDef.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "records/ReadDataRecord_Hash.h"
#include "records/FieldMetadata.h"
#include "records/IndexMetadata.h"
#include "records/TableMetadata.h"
#include "shell/CacheCurrentShowProcess.h"
#include "shell/DBOption.h"
#include "shell/GlobalOptions.h"
#include "shell/MainDataModule.h"
#include "shell/StopFlag.h"
#include "shell/TypeMapping.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QBuffer>
#include <QThread>

#include <algorithm>
#include <iterator>

namespace {
enum { kNoStatement = 0, kInsert = 1, kUpdate = 2 };
// Longest text of an interval value, e.g. "-178000000 years 11 mons 30 days 23:59:59.999999".
constexpr int kIntervalTextLength = 100;
constexpr int kRowStoredChanged = 5012;
constexpr int kRowBeyondPacket = 5013;
// The server's code for a packet beyond max_allowed_packet ("Got a packet bigger than ...").
constexpr int kPacketTooLargeCode = 1153;
// The execute packet around a row's values: command, statement id, flags, NULL bitmap.
constexpr int64_t kRowPacketOverhead = 1024;
// The memory one batch may hold (values and stored records), so that rows of
// large objects go a few at a time.
constexpr int64_t kBatchMemoryBytes = 16 * 1024 * 1024;
// Room in a packet for the statement and the protocol around the values.
constexpr int64_t kPacketReserve = 64 * 1024;
// A row whose values take more than this is written on its own: its round
// trip is small beside its bytes, and a batch would only copy them again.
constexpr int64_t kLargeRowBytes = 256 * 1024;
// Placeholders one prepared MySQL statement can hold.
constexpr int kMaxPlaceholders = 65535;

// What a row's values take in a statement at most (text as UTF-8).
int64_t packetBytesOf(const DbParamList& params)
{
    int64_t bytes = 0;
    for (int i = 0; i < params.count(); ++i) {
        const DbValue& value = params.at(i).value();
        bytes += 16 + value.textSize() * 3 + value.byteSize();
    }
    return bytes;
}

// The bytes of a text in UTF-8, as the client sends it.
int64_t utf8Bytes(const QString& text)
{
    int64_t bytes = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        bytes += u < 0x80 ? 1 : u < 0x800 || c.isSurrogate() ? 2 : 3;
    }
    return bytes;
}

// What a row's values take in a statement, text counted exactly; only asked
// for the rare row whose bound (packetBytesOf) is beyond the packet.
int64_t exactPacketBytesOf(const DbParamList& params)
{
    int64_t bytes = 0;
    for (int i = 0; i < params.count(); ++i) {
        const DbValue& value = params.at(i).value();
        bytes += 16 + (value.textSize() > 0 ? utf8Bytes(value.toString()) : 0) + value.byteSize();
    }
    return bytes;
}

void recordError(TErrInfoList* errors, const QString& message, const QString& statement, int code, int kind,
                 const IReadDataRecord* record, TErrorType errorType)
{
    if (errors)
        errors->tracker().addError(message, statement, code, kind, record, errorType);
}

bool isDateOrTimeKind(TReadDataFieldType type) { return type == rftDateTime || type == rftTime; }

// Sleeps in short slices so that a window stays responsive and a stop request is heard.
void waitKeepingEventsFlowing(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds && !stopRequested()) {
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
}

// The bound values of a row written again, for the error file when it fails there.
QString paramValuesText(const DbParamList& params)
{
    QStringList values;
    for (int i = 0; i < params.count(); ++i) {
        const DbParam& param = params.at(i);
        values << param.name() + u'=' + (param.isNull() ? QStringLiteral("NULL") : param.value().toString());
    }
    return values.join(QStringLiteral(", "));
}
} // namespace

QString rowsHeldBeforeText(const QString& table, qint64 rows)
{
    return formatText(resourceText(QStringLiteral("CopyConvertUIResource"), QStringLiteral("execConvert"),
                                   QStringLiteral("rows before run")),
                      {table, rows});
}

QString fullDestinationName(const QString& table)
{
    return dbOption().timeSuffix ? table + dbOption().suffixText : table;
}

TDBImportTable::TDBImportTable(TDBConnection* connection) : m_connection(connection) {}

TDBImportTable::~TDBImportTable() = default;

int TDBImportTable::destKind() const { return m_connection->getDBType(); }

// ---- prepare ----

bool TDBImportTable::prepare(const QString& destTable, const TImportTableSource& source,
                             const TImportTableOptions& options, bool& tableCreated, TErrInfoList* errors)
{
    // Options are read once per table: they cannot change while a table is copied.
    m_blankIsNull = getOptionBool(QStringLiteral("BlankStrIsNull"));
    m_autoChangeNotNull = getOptionBool(QStringLiteral("AutoChangeFieldNotNull"));
    m_tableCreated = false;
    tableCreated = false;
    m_rowsInTransaction = 0;
    m_rowsOnQuery = 0;
    m_pending.clear();
    m_batch.clear();
    m_batchPacketBytes = 0;
    m_batchMemoryBytes = 0;
    m_batchQuery.reset();
    m_rowsPerBatch = 1;
    m_lateFailures = 0;
    m_unwrittenRows = 0;
    m_committedRows = 0;
    m_retryAfterReconnect = false;
    m_connectionLost = false;
    if (!m_query)
        m_query = m_connection->createQuery(true);
    m_loaded = kNoStatement;
    // Nothing of an earlier table may serve this one, even when this prepare fails.
    m_insertSql.clear();
    m_updateSql.clear();
    m_insertTemplate.reset();
    m_updateTemplate.reset();
    m_columns.clear();
    m_keyColumns.clear();
    m_tableName = destTable;
    m_fieldMap = source.fieldMap;
    m_indexList = source.indexes;
    m_resolvedFor = nullptr;

    m_rowsHeldBefore = 0;
    m_heldRowsKeyed = true;
    m_rowsBeforeKnown = false;
    if (!options.keepTable && dbOption().timeSuffix)
        takeFreeTimeSuffix(destTable);
    const QString fullName = fullDestinationName(destTable);
    if (!options.keepTable) {
        TAbsCreateTable& generator = m_connection->generator();
        // With a time suffix every run writes a new table: an older one is never touched.
        if (m_connection->tableExists(fullName) && !dbOption().timeSuffix) {
            if (options.dropDestTable)
                m_connection->tryExecFormat(QStringLiteral("drop table %s"), {generator.tableNameForm(destTable)},
                                            errors, TErrorType::DropTable);
            else if (options.clearDestTable)
                m_rowsBeforeKnown = m_connection->tryExecFormat(QStringLiteral("delete from %s"),
                                                                {generator.tableNameForm(destTable)}, errors,
                                                                TErrorType::DeleteRows);
            else
                countRowsHeldBefore(fullName);
        }
        if (!m_connection->tableExists(fullName)) {
            if (!createDestTable(source, errors))
                return false;
            m_tableCreated = true;
            tableCreated = true;
            m_rowsBeforeKnown = true;
        }
    }

    m_destFields = m_connection->getFieldList(fullName);
    if (!m_destFields || m_destFields->getCount() == 0)
        raiseCommonError(5000, 0, {destTable});
    readDestColumns();
    buildStatements();
    chooseBatching(source);
    return true;
}

// MySQL takes many rows in one execute: as a parameter array where the server
// offers array execution, else as one statement of many rows. Other
// destinations get one row per execute.
void TDBImportTable::chooseBatching(const TImportTableSource& source)
{
    m_rowsPerBatch = 1;
    m_sourceDefs = source.sourceFieldDefs;
    const DbConnection& pack = m_connection->packConnection();
    // Read once per table: the session's limit does not change while it lives.
    m_maxPacketBytes = destKind() == dbkind::MySQL ? pack.maxPacketBytes() : 0;
    if (destKind() != dbkind::MySQL || !m_sourceDefs || m_columns.empty() || !m_insertTemplate)
        return;
    m_arrayExecution = pack.arrayExecution();
    m_rowsPerBatch = m_arrayExecution ? kRowsPerTransaction
                                      : std::min(kRowsPerTransaction, kMaxPlaceholders / int(m_columns.size()));
    const int64_t packet = m_maxPacketBytes;
    m_batchPacketLimit = packet > 2 * kPacketReserve ? packet - kPacketReserve
                         : packet > 0                ? packet / 2
                                                     : kBatchMemoryBytes;
}

bool TDBImportTable::batching(const IReadDataRecord& record) const
{
    return m_rowsPerBatch > 1 && m_sourceDefs && m_sourceDefs->defCount() == record.fieldCount();
}

// Two runs in the same minute get the same time suffix: the second would
// append to the first one's table. The run moves on to the next free suffix,
// which its later tables keep.
void TDBImportTable::takeFreeTimeSuffix(const QString& table)
{
    constexpr int kMaxTries = 1000;
    for (int i = 0; i < kMaxTries && m_connection->tableExists(fullDestinationName(table)); ++i)
        dbOption().nextSuffix();
}

// Rows already there are a rerun's (or someone else's): the copied count
// alone would not tell that the table now holds more rows than the source.
void TDBImportTable::countRowsHeldBefore(const QString& fullName)
{
    try {
        const THeldRows held = countHeldRows(*m_connection, fullName);
        m_rowsHeldBefore = held.rows;
        m_heldRowsKeyed = held.keyed;
        m_rowsBeforeKnown = true;
    } catch (const std::exception& e) {
        // Only a warning is lost; the table itself is checked by what follows.
        appLog().logWarning(QStringLiteral("Cannot count the rows of %1: %2").arg(fullName, exceptionMessage(e)));
        return;
    }
    if (m_rowsHeldBefore > 0)
        appLog().logWarning(rowsHeldBeforeText(fullName, m_rowsHeldBefore));
}

bool TDBImportTable::createDestTable(const TImportTableSource& in, TErrInfoList* errors)
{
    TTableMetadata table(m_tableName);
    TFieldMetadataList fields;
    for (qsizetype i = 0; m_fieldMap && i < m_fieldMap->count(); ++i) {
        if (!TStringList::hasName(m_fieldMap->at(i)))
            continue;
        const QString destName = m_fieldMap->name(i);
        const QString sourceName = m_fieldMap->valueFromIndex(i);
        const TFieldMetadata* source = in.sourceFields ? in.sourceFields->findByName(sourceName) : nullptr;
        if (!source) {
            // A column without metadata would be created with a guessed type; refuse instead.
            recordError(errors, QStringLiteral("Source field \"%1\" of table \"%2\" not found")
                                    .arg(sourceName, m_tableName),
                        QString(), -1, destKind(), nullptr, TErrorType::CreateTable);
            return false;
        }
        auto field = std::make_unique<TFieldMetadata>();
        field->setName(destName);
        field->setLength(source->getLength());
        field->setPrecision(source->getPrecision());
        field->setScale(source->getScale());
        field->setNotNull(source->getNotNull());
        if (destKind() == in.sourceKind) {
            field->setTypeName(source->getTypeName());
        } else {
            const TDatasetFieldDef* def = in.sourceFieldDefs ? in.sourceFieldDefs->findDef(sourceName) : nullptr;
            const TFieldType type = TFieldType(def ? def->dataType : ftUnknown);
            field->setTypeName(fieldTypeNameOf(destKind(), type));
            // An interval travels as its text, which is longer than the catalogue's
            // byte length of the value; size the text column for the longest form.
            if (type == ftOraInterval)
                field->setLength(std::max(source->getLength(), kIntervalTextLength));
        }
        fields.add(std::move(field));
    }
    return m_connection->createTableWithKey(table, fields, errors, in.indexes, m_connection->generator());
}

// The mapped columns with their definitions, as the destination table has them now.
void TDBImportTable::readDestColumns()
{
    TAbsCreateTable& generator = m_connection->generator();
    m_columns.clear();
    QStringList names;
    for (qsizetype i = 0; m_fieldMap && i < m_fieldMap->count(); ++i) {
        if (!TStringList::hasName(m_fieldMap->at(i)))
            continue;
        TColumn column;
        column.line = int(i);
        column.destName = m_fieldMap->name(i);
        column.sourceName = m_fieldMap->valueFromIndex(i);
        column.destField = m_destFields->findByName(column.destName);
        m_columns.push_back(column);
        names << generator.columnNameForm(column.destName);
    }

    m_destFieldDefs = std::make_unique<TDatasetFieldDefList>();
    if (m_columns.empty())
        return;
    std::unique_ptr<DbQuery> probe = m_connection->openSQL(
        formatText(QStringLiteral("select %s from %s where 0=1"),
                   {names.join(u','), generator.tableNameForm(fullDestinationName(m_tableName))}));
    m_destFieldDefs->fillFromQuery(*probe);
    const bool oracle = destKind() == dbkind::Oracle;
    for (TColumn& column : m_columns) {
        const int index = m_destFieldDefs->findDefIndex(column.destName);
        if (index < 0)
            continue;
        column.destFieldType = m_destFieldDefs->defAt(index).dataType;
        column.destRecordType = readDataFieldTypeOf(column.destFieldType);
        column.fractionalSeconds = isDateOrTimeKind(column.destRecordType) && probe->fieldDefs()[size_t(index)].scale > 0;
        if (oracle && column.destRecordType == rftMemo)
            column.largeObjectSubtype = ftOraClob;
        else if (oracle && column.destRecordType == rftBlob)
            column.largeObjectSubtype = ftOraBlob;
    }
    setUpFitCheck();
}

// Without the length repair a too-long text is refused before it is sent;
// with it the server's length error widens the column.
void TDBImportTable::setUpFitCheck()
{
    const bool checkLength = !getOptionBool(QStringLiteral("ExtendField"));
    m_fitCheck.clear();
    for (const TColumn& column : m_columns)
        m_fitCheck.addColumn(column.destName, column.destField, column.destFieldType, checkLength);
}

void TDBImportTable::buildStatements()
{
    TAbsCreateTable& generator = m_connection->generator();
    const QString table = generator.fullTableName(m_tableName);
    QStringList columns, values, assignments;
    for (const TColumn& column : m_columns) {
        const QString name = generator.columnNameForm(column.destName);
        const QString param = QStringLiteral(":p") + QString::number(column.line);
        columns << name;
        values << param;
        assignments << name + u'=' + param;
    }
    m_insertSql = formatText(QStringLiteral("insert into %s (%s) values  (%s)"),
                             {table, columns.join(u','), values.join(u',')});
    m_insertTemplate = std::make_unique<DbParamList>(DbParamList::fromStatement(m_insertSql));
    for (int i = 0; i < m_insertTemplate->count(); ++i)
        m_insertTemplate->at(i).setDirection(DbParamDirection::Input);

    m_updateSql.clear();
    m_updateTemplate.reset();
    m_keyColumns.clear();
    if (!hasUsablePrimaryKey(m_indexList) || m_columns.empty())
        return;
    const IIndexMetadata* key = m_indexList->primaryIndex();
    QStringList conditions;
    for (int k = 0; k < key->fieldCount(); ++k) {
        const QString keyName = key->fieldAt(k)->destName;
        int found = -1;
        for (size_t c = 0; c < m_columns.size() && found < 0; ++c)
            if (m_columns[c].destName.compare(keyName, Qt::CaseInsensitive) == 0)
                found = int(c);
        // A key column that is not mapped has no value to find the row by.
        if (found < 0) {
            m_keyColumns.clear();
            return;
        }
        m_keyColumns.push_back(found);
        conditions << generator.columnNameForm(keyName) + QStringLiteral("=:k") + QString::number(k);
    }
    m_updateSql = formatText(QStringLiteral("update %s set %s where %s"),
                             {table, assignments.join(u','), conditions.join(QStringLiteral(" and "))});
    m_updateTemplate = std::make_unique<DbParamList>(DbParamList::fromStatement(m_updateSql));
    for (int i = 0; i < m_updateTemplate->count(); ++i)
        m_updateTemplate->at(i).setDirection(DbParamDirection::Input);
}

// ---- writeRecord ----

bool TDBImportTable::writeRecord(TWriteMode mode, IReadDataRecord& record, TErrInfoList* errors)
{
    // After a link that could not be restored the failure is recorded once,
    // not once per remaining row.
    if (m_connectionLost)
        return false;
    // The NOT NULL repair writes the batch before it changes the table.
    struct TForgetErrors {
        TErrInfoList*& errors;
        ~TForgetErrors() { errors = nullptr; }
    } forget{m_writeErrors};
    m_writeErrors = errors;
    if (mode == TWriteMode::Insert && batching(record))
        return takeIntoBatch(record, errors);
    // A row written alone comes after the rows taken before it.
    if (!flushBatch(errors))
        return false;
    bool ok = false;
    try {
        // A lost link is restored (the open transaction written again) and
        // the row tried once more; restoreLink gives up after its own tries.
        for (int attempt = 0; attempt < 2; ++attempt) {
            m_retryAfterReconnect = false;
            ok = false;
            if (beginRow(record, errors)) {
                switch (mode) {
                case TWriteMode::Insert: ok = writeRow(kInsert, record, errors); break;
                case TWriteMode::UpdateByKey:
                    if (m_updateSql.isEmpty())
                        raiseNoPrimaryKey();
                    ok = writeRow(kUpdate, record, errors);
                    break;
                case TWriteMode::CheckKey:
                    if (m_updateSql.isEmpty())
                        raiseNoPrimaryKey();
                    ok = true;
                    break;
                }
            }
            if (!m_retryAfterReconnect || !restoreLink(errors))
                break;
        }
        if (m_retryAfterReconnect && !m_connectionLost) {
            // Lost again right after it was restored: give up on the table.
            m_connectionLost = true;
            recordError(errors, linkLostText(), QString(), -1, destKind(), &record, TErrorType::Insert);
        }
    } catch (...) {
        endOfWrite(errors);
        throw;
    }
    return endOfWrite(errors) && ok;
}

void TDBImportTable::raiseNoPrimaryKey() const
{
    raiseMessage(QStringLiteral("primary key not set! Table name=") + m_tableName);
}

bool TDBImportTable::beginRow(IReadDataRecord& record, TErrInfoList* errors)
{
    try {
        if (m_rowsInTransaction <= 0) {
            m_connection->packConnection().startTransaction();
            m_rowsInTransaction = 0;
        }
        ++m_rowsInTransaction;
        if (!m_query)
            m_query = m_connection->createQuery(true);
        ++m_rowsOnQuery;
        return true;
    } catch (const std::exception& e) {
        if (linkLost()) {
            m_retryAfterReconnect = true;
            return false;
        }
        recordError(errors, exceptionMessage(e), QString(), errorCodeOf(e), destKind(), &record,
                    TErrorType::Insert);
        return false;
    }
}

bool TDBImportTable::writeRow(int statement, IReadDataRecord& record, TErrInfoList* errors)
{
    if (!m_insertTemplate) {
        recordError(errors, QStringLiteral("The table \"%1\" was not prepared for writing").arg(m_tableName),
                    QString(), -1, destKind(), &record, TErrorType::Insert);
        return false;
    }
    loadStatement(statement);
    try {
        resolveSourceFields(record);
        bindRow(m_query->params());
    } catch (const TConvertFieldError& e) {
        recordError(errors, e.message(), m_query->sql(), e.code(), dbkind::FieldConversion, &record,
                    TErrorType::Parameter);
        return false;
    } catch (const std::exception& e) {
        recordError(errors, exceptionMessage(e), QString(), errorCodeOf(e), destKind(), &record,
                    TErrorType::Parameter);
        return false;
    }
    // A value the destination would store changed is never sent.
    if (const QString refused = m_fitCheck.check(m_query->params()); !refused.isEmpty()) {
        recordError(errors, refused, m_query->sql(), -1, destKind(), &record, TErrorType::Insert);
        return false;
    }
    if (refusedForPacket(m_query->params(), packetBytesOf(m_query->params()), record, errors))
        return false;
    return executeRow(record, errors);
}

void TDBImportTable::loadStatement(int statement)
{
    if (m_loaded == statement)
        return;
    const bool insert = statement == kInsert;
    m_query->setSQL(insert ? m_insertSql : m_updateSql);
    // Every row sets every parameter, so the template is taken over once per query.
    m_query->params() = insert ? *m_insertTemplate : *m_updateTemplate;
    m_loaded = statement;
}

// Source fields are looked up by name once per record reader, not per row.
void TDBImportTable::resolveSourceFields(const IReadDataRecord& record)
{
    if (m_resolvedFor == &record && m_resolvedFieldCount == record.fieldCount())
        return;
    m_sourceFields.assign(m_columns.size(), nullptr);
    for (size_t i = 0; i < m_columns.size(); ++i)
        m_sourceFields[i] = record.fieldByName(m_columns[i].sourceName);
    m_resolvedFor = &record;
    m_resolvedFieldCount = record.fieldCount();
}

void TDBImportTable::bindRow(DbParamList& params)
{
    const int setCount = int(m_columns.size());
    const int total = m_loaded == kUpdate ? setCount + int(m_keyColumns.size()) : setCount;
    for (int i = 0; i < total; ++i) {
        const int c = i < setCount ? i : m_keyColumns[size_t(i - setCount)];
        TColumn& column = m_columns[size_t(c)];
        const IReadDataField* source = m_sourceFields[size_t(c)];
        if (!source)
            raiseMessage(QStringLiteral("Field \"%1\" not found in the source record").arg(column.sourceName));
        DbParam& param = params.at(i);
        setColumnParameter(column, *source, param);
        if (m_autoChangeNotNull && column.destField && column.destField->getNotNull() && param.isNull()
            && changeColumnToNullable(m_tableName, column.destName, *column.destField))
            column.destField->setNotNull(false);
    }
}

void TDBImportTable::setColumnParameter(TColumn& column, const IReadDataField& source, DbParam& param)
{
    if (column.destRecordType == rftUnknown)
        raiseCantConvertFieldType(column.destName, column.destFieldType < 0 ? ftUnknown : column.destFieldType);
    const bool oracle = destKind() == dbkind::Oracle;
    if (oracle && !source.hasValue()) {
        param.setNull(ftUnknown);
        return;
    }
    try {
        // asSQLTimeStamp carries thousandths only: the reader's own value keeps
        // the microseconds, else the timestamp's text does.
        if (column.fractionalSeconds && source.dataType() == rttTimeStamp && !source.isNull()) {
            DbTimeStamp stamp;
            bool parsed = source.exactTimeStamp(stamp);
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

bool TDBImportTable::executeRow(IReadDataRecord& record, TErrInfoList* errors)
{
    try {
        m_query->execute();
        if (!keptUnchanged(record, errors))
            return false;
        m_pending.push_back({m_loaded, m_query->params()});
        return true;
    } catch (const std::exception& e) {
        if (linkLost()) {
            m_retryAfterReconnect = true;
            return false;
        }
        const int code = errorCodeOf(e);
        if (m_fieldMap && getOptionBool(QStringLiteral("ExtendField")) && isLengthError(destKind(), code)
            && extendFieldLengths(*m_connection, m_tableName, *m_fieldMap, record)) {
            refreshDestFields();
            try {
                restartTransaction();
                m_query->execute();
                if (!keptUnchanged(record, errors))
                    return false;
                m_pending.push_back({m_loaded, m_query->params()});
                return true;
            } catch (const std::exception&) {
                // The first failure is the one worth recording.
            }
        }
        recordError(errors, exceptionMessage(e), m_query->sql(), code, destKind(), &record, TErrorType::Insert);
        return false;
    }
}

// The server's reply says whether it stored the row changed (a rounded decimal
// is only a note): such a row is taken back by rolling the transaction back and
// writing its earlier rows again, and recorded with the server's warning text.
bool TDBImportTable::keptUnchanged(IReadDataRecord& record, TErrInfoList* errors)
{
    DbWarnings warnings;
    try {
        warnings = lastExecuteWarnings(*m_query);
    } catch (const std::exception& e) {
        // Asking for the texts failed: the row is taken back all the same.
        warnings = lastExecuteWarnings(*m_query, false);
        warnings.texts << exceptionMessage(e);
    }
    if (!warnings.any())
        return true;
    const QString sql = m_query->sql(); // replaying takes the query
    DbConnection& pack = m_connection->packConnection();
    try {
        pack.rollback();
    } catch (const std::exception&) {
        // A lost link has rolled back by itself; replaying notices it.
    }
    bool replayed = false;
    try {
        replayed = replayPending(errors);
    } catch (const std::exception&) {
        // No new transaction: the link is gone, or the row is recorded below all the same.
    }
    if (!replayed && linkLost()) {
        m_retryAfterReconnect = true; // the row meets its warnings again once the link is back
        return false;
    }
    recordError(errors, formatStringResource(kRowStoredChanged, {warnings.text()}), sql, warnings.firstCode(),
                destKind(), &record, TErrorType::Insert);
    return false;
}

// A row beyond the server's max_allowed_packet would make the server drop the
// link, and the rest of the table would be lost with it: the row is refused
// before it is sent and recorded with the server's own reason.
bool TDBImportTable::refusedForPacket(const DbParamList& params, int64_t bound, IReadDataRecord& record,
                                      TErrInfoList* errors)
{
    if (m_maxPacketBytes <= 0 || bound + kRowPacketOverhead <= m_maxPacketBytes)
        return false;
    const int64_t bytes = exactPacketBytesOf(params) + kRowPacketOverhead;
    if (bytes <= m_maxPacketBytes)
        return false;
    recordError(errors, formatStringResource(kRowBeyondPacket, {qint64(bytes), qint64(m_maxPacketBytes)}),
                m_insertSql, kPacketTooLargeCode, destKind(), &record, TErrorType::Insert);
    return true;
}

// ---- batches ----

bool TDBImportTable::takeIntoBatch(IReadDataRecord& record, TErrInfoList* errors)
{
    bool ok = false;
    try {
        ok = bindIntoBatch(record, errors);
        if (int(m_batch.size()) >= m_rowsPerBatch)
            flushBatch(errors);
    } catch (...) {
        endOfWrite(errors);
        throw;
    }
    return endOfWrite(errors) && ok && !m_connectionLost;
}

// Binds the row as the single-row path does (conversion errors and the NOT
// NULL repair happen here, with the record at hand) and keeps it for its batch.
bool TDBImportTable::bindIntoBatch(IReadDataRecord& record, TErrInfoList* errors)
{
    ++m_rowsInTransaction;
    if (!m_query)
        m_query = m_connection->createQuery(true);
    ++m_rowsOnQuery;
    TBatchRow row;
    row.params = *m_insertTemplate;
    try {
        resolveSourceFields(record);
        bindRow(row.params);
    } catch (const TConvertFieldError& e) {
        recordError(errors, e.message(), m_insertSql, e.code(), dbkind::FieldConversion, &record,
                    TErrorType::Parameter);
        return false;
    } catch (const std::exception& e) {
        recordError(errors, exceptionMessage(e), QString(), errorCodeOf(e), destKind(), &record,
                    TErrorType::Parameter);
        return false;
    }
    // A value the destination would store changed is never sent.
    if (const QString refused = m_fitCheck.check(row.params); !refused.isEmpty()) {
        recordError(errors, refused, m_insertSql, -1, destKind(), &record, TErrorType::Insert);
        return false;
    }
    row.packetBytes = packetBytesOf(row.params);
    if (refusedForPacket(row.params, row.packetBytes, record, errors))
        return false;
    // A large row gains nothing from company: it goes at once, with its own
    // record, after the rows taken before it.
    if (row.packetBytes > kLargeRowBytes) {
        if (!flushBatch(errors))
            return false;
        return writeOneRow(row.params, record, errors);
    }
    // The values only: the stored form is written for the few rows that fail.
    row.record = record.snapshot();
    row.exact = fragileValuesOf(record);
    const int64_t memory = row.packetBytes + row.record.memoryBytes();
    if (!m_batch.empty()
        && (m_batchPacketBytes + row.packetBytes > m_batchPacketLimit
            || m_batchMemoryBytes + memory > kBatchMemoryBytes))
        flushBatch(errors);
    m_batchPacketBytes += row.packetBytes;
    m_batchMemoryBytes += memory;
    m_batch.push_back(std::move(row));
    return true;
}

// Writes the rows taken so far; false when the link is gone for good.
bool TDBImportTable::flushBatch(TErrInfoList* errors)
{
    if (m_batch.empty())
        return !m_connectionLost;
    m_batchPacketBytes = 0;
    m_batchMemoryBytes = 0;
    if (m_connectionLost) {
        m_batch.clear();
        return false;
    }
    if (m_batch.size() == 1) {
        writeRowByRow(errors);
        return !m_connectionLost;
    }
    // The rows stay in the batch until written: a lost link counts them as not committed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (executeBatch(m_batch, errors)) {
        case TBatchResult::Written:
            for (TBatchRow& row : m_batch)
                m_pending.push_back({kInsert, std::move(row.params)});
            m_batch.clear();
            return true;
        case TBatchResult::Refused:
            writeRowByRow(errors);
            return !m_connectionLost;
        case TBatchResult::LinkLost:
            break;
        }
        // The open transaction is written again, then the batch once more.
        if (attempt > 0 || !restoreLink(errors))
            break;
        m_rowsInTransaction += int(m_batch.size());
    }
    m_batch.clear();
    if (!m_connectionLost) {
        m_connectionLost = true;
        recordError(errors, linkLostText(), QString(), -1, destKind(), nullptr, TErrorType::Insert);
    }
    return false;
}

// One execute for all rows. Refused leaves the open transaction as it was
// before the batch: a failing execute writes none of its rows, and one that
// drew warnings is rolled back with its transaction, whose earlier rows are
// written again.
TDBImportTable::TBatchResult TDBImportTable::executeBatch(std::vector<TBatchRow>& rows, TErrInfoList* errors)
{
    DbConnection& pack = m_connection->packConnection();
    const int n = int(rows.size());
    const int columns = m_insertTemplate->count();
    try {
        if (!pack.inTransaction())
            pack.startTransaction();
        if (!m_batchQuery)
            m_batchQuery = m_connection->createQuery(true);
        if (m_arrayExecution) {
            m_batchQuery->setSQL(m_insertSql);
            DbParamList& params = m_batchQuery->params();
            if (params.count() != columns)
                params = *m_insertTemplate;
            params.setArraySize(n);
            for (int c = 0; c < columns; ++c) {
                DbParam& param = params.at(c);
                for (int r = 0; r < n; ++r)
                    param.setValueAt(r, rows[size_t(r)].params.at(c).value());
            }
        } else {
            m_batchQuery->setSQL(multiRowInsert(n));
            DbParamList& params = m_batchQuery->params();
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < columns; ++c)
                    params.at(r * columns + c) = rows[size_t(r)].params.at(c);
        }
        m_batchQuery->execute();
        if (m_batchQuery->warningCount() == 0)
            return TBatchResult::Written;
    } catch (const std::exception&) {
        return linkLost() ? TBatchResult::LinkLost : TBatchResult::Refused;
    }
    try {
        pack.rollback();
        m_rowsInTransaction = 0;
        if (!replayPending(errors))
            return TBatchResult::LinkLost;
    } catch (const std::exception&) {
        return linkLost() ? TBatchResult::LinkLost : TBatchResult::Refused;
    }
    return TBatchResult::Refused;
}

// Each row through the single-row path, with its source record read back
// from its stored form (written from its snapshot now) for the repairs and the error file.
void TDBImportTable::writeRowByRow(TErrInfoList* errors)
{
    std::vector<TBatchRow> rows;
    rows.swap(m_batch);
    m_unwrittenRows = int(rows.size());
    for (TBatchRow& row : rows) {
        --m_unwrittenRows;
        if (m_connectionLost)
            break;
        TExactRecord record(m_sourceDefs);
        record.setExactValues(std::move(row.exact));
        try {
            QByteArray stored = row.record.storedForm();
            QBuffer buffer(&stored);
            buffer.open(QIODevice::ReadOnly);
            TReader reader(&buffer, 65536);
            record.loadFromStream(reader, false);
        } catch (const std::exception&) {
            // Kept NULL: the values bound are still written and recorded.
        }
        if (!writeOneRow(row.params, record, errors) && !m_connectionLost)
            ++m_lateFailures;
    }
    m_unwrittenRows = 0;
}

// One bound row through the single-row path; a lost link is restored and the row tried once more.
bool TDBImportTable::writeOneRow(const DbParamList& params, IReadDataRecord& record, TErrInfoList* errors)
{
    bool ok = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_retryAfterReconnect = false;
        try {
            DbConnection& pack = m_connection->packConnection();
            if (!pack.inTransaction())
                pack.startTransaction();
            if (!m_query)
                m_query = m_connection->createQuery(true);
            loadStatement(kInsert);
            m_query->params() = params;
            ok = executeRow(record, errors);
        } catch (const std::exception& e) {
            if (linkLost())
                m_retryAfterReconnect = true;
            else
                recordError(errors, exceptionMessage(e), m_insertSql, errorCodeOf(e), destKind(), &record,
                            TErrorType::Insert);
        }
        if (!m_retryAfterReconnect || attempt > 0 || !restoreLink(errors))
            break;
    }
    if (m_retryAfterReconnect && !m_connectionLost) {
        m_connectionLost = true;
        recordError(errors, linkLostText(), QString(), -1, destKind(), &record, TErrorType::Insert);
    }
    return ok;
}

// "insert into t (a,b) values  (:p0,:p1),(:p0,:p1),..." for the given rows.
QString TDBImportTable::multiRowInsert(int rows) const
{
    const qsizetype open = m_insertSql.lastIndexOf(QStringLiteral("  ("));
    const QString head = m_insertSql.left(open + 2);
    const QString values = m_insertSql.mid(open + 2);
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

// Widened columns: later alter statements must start from the new lengths.
void TDBImportTable::refreshDestFields()
{
    std::unique_ptr<TFieldMetadataList> fields;
    try {
        fields = m_connection->getFieldList(fullDestinationName(m_tableName));
    } catch (const std::exception&) {
        return;
    }
    if (!fields)
        return;
    for (TColumn& column : m_columns) {
        TFieldMetadata* now = fields->findByName(column.destName);
        if (!column.destField || !now)
            continue;
        column.destField->setLength(now->getLength());
        column.destField->setPrecision(now->getPrecision());
        column.destField->setScale(now->getScale());
    }
    setUpFitCheck();
}

bool TDBImportTable::endOfWrite(TErrInfoList* errors)
{
    if (m_rowsOnQuery >= kRowsPerQuery) {
        m_rowsOnQuery = 0;
        m_query.reset();
        m_loaded = kNoStatement;
    }
    if (m_rowsInTransaction >= kRowsPerTransaction)
        return commitOpenTransaction(errors);
    return true;
}

// A failed commit loses the transaction's rows: it is recorded, never passed over.
bool TDBImportTable::commitOpenTransaction(TErrInfoList* errors)
{
    flushBatch(errors);
    m_rowsInTransaction = 0;
    // The transaction's refused rows reach their file before its rows count as copied.
    if (errors)
        errors->tracker().flush();
    DbConnection& pack = m_connection->packConnection();
    if (m_connectionLost || !pack.inTransaction())
        return !m_connectionLost;
    for (int attempt = 0;; ++attempt) {
        try {
            commitPending(pack);
            return true;
        } catch (const std::exception& e) {
            // A lost link costs the transaction: write it again and commit once more.
            if (attempt == 0 && linkLost() && restoreLink(errors, true))
                continue;
            if (!m_connectionLost && errors) {
                const QString message = linkLost() ? linkLostText() : exceptionMessage(e);
                errors->tracker().addExceptionNoRecord(Exception(message), QStringLiteral("commit"), destKind(),
                                                       TErrorType::Insert);
            }
            m_connectionLost = m_connectionLost || linkLost();
            m_pending.clear();
            return false;
        }
    }
}

// The rows of the open transaction count as copied only once it committed.
void TDBImportTable::commitPending(DbConnection& pack)
{
    pack.commit();
    m_committedRows += int(m_pending.size());
    m_pending.clear();
}

bool TDBImportTable::linkLost() const { return !m_connection->packConnection().connected(); }

// Reconnects (five tries over about half a minute, each logged), then writes
// the rows of the lost transaction again in a new one. False when the link
// cannot be restored: that is recorded once and the table takes no more rows.
bool TDBImportTable::restoreLink(TErrInfoList* errors, bool commitInDoubt)
{
    static constexpr int kDelaysMs[] = {1000, 2000, 4000, 8000, 15000};
    constexpr int kTries = int(std::size(kDelaysMs));
    DbConnection& pack = m_connection->packConnection();
    appLog().logWarning(QStringLiteral("The connection to the destination was lost while writing table \"%1\": "
                                       "%2 rows of the open transaction are not committed; reconnecting")
                            .arg(m_tableName)
                            .arg(pendingRows()));
    m_query.reset();
    m_batchQuery.reset();
    m_loaded = kNoStatement;
    m_rowsOnQuery = 0;
    m_rowsInTransaction = 0;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        waitKeepingEventsFlowing(kDelaysMs[attempt - 1]);
        try {
            pack.open();
            if (commitInDoubt) {
                QString counted;
                const TCommitOutcome outcome = lostCommitOutcome(counted);
                if (outcome == TCommitOutcome::Committed) {
                    appLog().logWarning(QStringLiteral("Reconnected to the destination (try %1 of %2); the lost commit "
                                                       "had reached it (%3): its %4 rows are not written again")
                                            .arg(attempt)
                                            .arg(kTries)
                                            .arg(counted)
                                            .arg(m_pending.size()));
                    m_committedRows += int(m_pending.size());
                    m_pending.clear();
                    pack.startTransaction(); // the commit that follows finds it empty
                    return true;
                }
                if (outcome == TCommitOutcome::Unknown) {
                    // Writing the rows again might store them twice; not writing them might lose them.
                    m_connectionLost = true;
                    recordError(errors,
                                QStringLiteral("The connection to the destination was lost during a commit of table "
                                               "\"%1\" and whether its %2 rows were stored cannot be told (%3); "
                                               "the rest of the table was not written")
                                    .arg(m_tableName)
                                    .arg(m_pending.size())
                                    .arg(counted),
                                QString(), -1, destKind(), nullptr, TErrorType::Insert);
                    m_pending.clear();
                    return false;
                }
                commitInDoubt = false; // once replayed, a later lost link is a plain one
            }
            appLog().logWarning(QStringLiteral("Reconnected to the destination (try %1 of %2); writing %3 rows again")
                                    .arg(attempt)
                                    .arg(kTries)
                                    .arg(pendingRows()));
            if (replayPending(errors))
                return true;
        } catch (const std::exception& e) {
            appLog().logWarning(QStringLiteral("Reconnecting to the destination failed (try %1 of %2): %3")
                                    .arg(attempt)
                                    .arg(kTries)
                                    .arg(exceptionMessage(e)));
        }
    }
    m_connectionLost = true;
    recordError(errors, linkLostText(), QString(), -1, destKind(), nullptr, TErrorType::Insert);
    m_pending.clear();
    return false;
}

// A commit whose reply was lost may have reached the destination all the
// same, and writing its rows again would store them twice. The table's row
// count tells: the rows it held before the run and those committed since, with
// or without the lost transaction's. Rows of updates, or a count that is
// neither (another writer), cannot be told apart. Raises when counting fails.
TDBImportTable::TCommitOutcome TDBImportTable::lostCommitOutcome(QString& counted)
{
    for (const TPendingRow& row : m_pending)
        if (row.statement != kInsert)
            return TCommitOutcome::NotCommitted; // an update written twice changes nothing
    if (!m_rowsBeforeKnown) {
        counted = QStringLiteral("the rows the table held before the run are not known");
        return TCommitOutcome::Unknown;
    }
    const QString sql = formatText(QStringLiteral("select count(*) from %s"),
                                   {m_connection->generator().tableNameForm(fullDestinationName(m_tableName))});
    const std::unique_ptr<TStringList> count = m_connection->getSQLList(sql);
    if (!count || count->count() == 0)
        throw Exception(QStringLiteral("The rows of \"%1\" cannot be counted").arg(m_tableName));
    const qint64 now = count->at(0).trimmed().toLongLong();
    const qint64 before = m_rowsHeldBefore + m_committedRows;
    counted = QStringLiteral("the table holds %1 rows, %2 before the transaction").arg(now).arg(before);
    if (now == before)
        return TCommitOutcome::NotCommitted;
    if (now == before + qint64(m_pending.size()))
        return TCommitOutcome::Committed;
    return TCommitOutcome::Unknown;
}

// False (nothing recorded) when the link goes again; a row that fails for
// another reason is recorded with its values and dropped from the transaction.
bool TDBImportTable::replayPending(TErrInfoList* errors)
{
    DbConnection& pack = m_connection->packConnection();
    pack.startTransaction();
    std::vector<TPendingRow> rows;
    rows.swap(m_pending);
    m_query = m_connection->createQuery(true);
    for (size_t i = 0; i < rows.size(); ++i) {
        TPendingRow& row = rows[i];
        m_query->setSQL(row.statement == kUpdate ? m_updateSql : m_insertSql);
        m_query->params() = row.params;
        try {
            m_query->execute();
            m_pending.push_back(std::move(row));
        } catch (const std::exception& e) {
            if (linkLost()) {
                // Every row not yet committed waits for the next try.
                for (size_t j = i; j < rows.size(); ++j)
                    m_pending.push_back(std::move(rows[j]));
                return false;
            }
            recordError(errors, exceptionMessage(e) + QStringLiteral("\r\nValues: ") + paramValuesText(row.params),
                        m_query->sql(), errorCodeOf(e), destKind(), nullptr, TErrorType::Insert);
        }
    }
    m_query.reset(); // the next row loads its statement afresh
    m_loaded = kNoStatement;
    m_rowsInTransaction = int(m_pending.size());
    return true;
}

QString TDBImportTable::linkLostText() const
{
    return QStringLiteral("The connection to the destination was lost and could not be restored while writing "
                          "table \"%1\": %2 rows committed; the rest of the table was not written")
        .arg(m_tableName)
        .arg(m_committedRows);
}

// ---- repairs ----

bool TDBImportTable::changeColumnToNullable(const QString& table, const QString& column,
                                                const TFieldMetadata& destField)
{
    try {
        // The rows taken before this one are written before the table changes.
        if (!flushBatch(m_writeErrors))
            return false;
        DbConnection& pack = m_connection->packConnection();
        if (pack.inTransaction())
            commitPending(pack);
        m_rowsInTransaction = 0;
        const TKwStringsComponent* templates = mainDataModule().table(QStringLiteral("changeFieldNotNull"));
        const TStringList* section = templates ? templates->findSectionLines(dbKindName(destKind())) : nullptr;
        const bool changed = section && !isBlankText(section->text());
        if (changed) {
            TAbsCreateTable& generator = m_connection->generator();
            QString definition = generator.columnTypeText(destField);
            if (destKind() == dbkind::MySQL) {
                // MODIFY redefines the whole column: only the NULL changes.
                const std::optional<TMySqlColumnDefinition> full =
                    readMySqlColumnDefinition(*m_connection, fullDestinationName(table), column);
                definition = full ? full->text(full->type, true) : definition + QStringLiteral(" NULL");
            }
            m_connection->execSQL(formatText(section->text(), {generator.fullTableName(table),
                                                               generator.columnNameForm(column), definition}));
        }
        // After the alter statement: it ends an open transaction by itself.
        restartTransaction();
        if (!changed)
            return false;
        if (destKind() != dbkind::Access) {
            const QString message = formatStringResource(5001, {table, column});
            currentShowProcess().addLine(message);
            appLog().logWarning(message);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The current row begins a new transaction (statements that change a table commit the open one).
void TDBImportTable::restartTransaction()
{
    DbConnection& pack = m_connection->packConnection();
    if (pack.inTransaction())
        commitPending(pack);
    pack.startTransaction();
    m_rowsInTransaction = 1;
}

// ---- finish ----

void TDBImportTable::finish(TErrInfoList* errors)
{
    commitOpenTransaction(errors);
    if (m_connectionLost)
        return;
    if (m_tableCreated && m_indexList && !isBlankText(m_tableName))
        createIndexes(*m_connection, m_tableName, *m_indexList, errors);
}
