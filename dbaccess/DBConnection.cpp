/*
 * Wraps one DbConnection of a given database kind for the copy. Statements run through queries
 * that createQuery configures for the dialect. Catalogue listings of tables, columns, indexes and
 * owner objects are read through DbMetaData, restricted by the dialect's metadata scope. Tables
 * are created, copied and dropped through the kind's statement generator, and the link is opened
 * with the run's settings and an optional login dialog hook. Methods that answer a failure with
 * null or false log or record it, while the listing and try methods let DbLinkLost through so a
 * caller can reconnect. openConnect resets the cached multi-byte character length and the resource
 * list that the source-reading calls share.
 */
#include "dbaccess/DBConnection.h"

#include "dbaccess/ConnectSettings.h"
#include "dbaccess/ConnectionResourceList.h"
#include "dbaccess/CreateTable.h"
#include "dbaccess/DBImportTable.h"
#include "dbaccess/DataAccessModule.h"
#include "dbaccess/MySqlColumnDefinition.h"
#include "dbaccess/SourceReading.h"
#include "foundation/CommonUtils.h"
#include "foundation/ErrorType.h"
#include "foundation/Exception.h"
#include "foundation/KwStringsComponent.h"
#include "foundation/LogUtils.h"
#include "foundation/TextFormat.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbDialect.h"
#include "platform/db/DbError.h"
#include "platform/db/DbLinkLost.h"
#include "platform/db/DbMetaData.h"
#include "platform/db/DbQuery.h"
#include "records/AssignFieldToParam.h"
#include "records/DatasetFieldDef.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "records/FieldMetadata.h"
#include "records/IndexMetadata.h"
#include "records/TableMetadata.h"
#include "shell/CacheCurrentShowProcess.h"
#include "shell/DBOption.h"
#include "shell/MainDataModule.h"
#include "shell/TypeMapping.h"

#include <QFileInfo>

#include <map>
#include <memory>

namespace {

// A failure an operation answers with none or false instead of raising: the
// log says why, so that an empty answer is never unexplained.
void logSwallowed(const QString& what, const std::exception& error)
{
    // The warning shows what was attempted, followed by the error's own message.
    appLog().logWarning(QStringLiteral("%1: %2").arg(what, exceptionMessage(error)));
}

TLoginDialogHook& loginDialogHook()
{
    // A function-local static, so the hook exists before the first setLoginDialogHook call and
    // stays empty until that call.
    static TLoginDialogHook hook;
    return hook;
}

// A value placed inside a quoted SQL literal of a template; MySQL also reads
// backslashes as escapes there.
QString literalText(const QString& text, bool backslashEscapes)
{
    QString out = text;
    // Example: O'Brien becomes O''Brien. With backslash escapes, a\b becomes a\\b before the
    // quotes are doubled.
    if (backslashEscapes)
        out.replace(u'\\', QStringLiteral("\\\\"));
    out.replace(u'\'', QStringLiteral("''"));
    return out;
}

QVariantList variantArgs(const QStringList& args)
{
    QVariantList out;
    for (const QString& a : args)
        out << a;
    return out;
}

// Restores the time-suffix option when it goes out of scope.
class TimeSuffixOff {
public:
    // The value is saved before it is cleared, so the destructor restores exactly what was there,
    // even when an exception leaves the scope.
    explicit TimeSuffixOff(TDBOption& naming) : m_naming(naming), m_saved(naming.timeSuffix)
    {
        naming.timeSuffix = false;
    }
    ~TimeSuffixOff() { m_naming.timeSuffix = m_saved; }

private:
    TDBOption& m_naming;
    bool m_saved;
};

// The destination names of a field map's lines in order, and source=destination
// lines for looking a record field's column up.
void splitFieldMap(const TStringList& map, bool sourceFirst, QStringList& destNames, TStringList& destBySource)
{
    for (const QString& line : map.lines()) {
        // Lines without a name part are skipped, so they add neither a destination nor a lookup
        // line.
        if (!TStringList::hasName(line))
            continue;
        const QString name = TStringList::nameOf(line);
        // The value starts after the '=' that ends the name.
        const QString value = line.mid(name.size() + 1);
        const QString& dest = sourceFirst ? value : name;
        destNames << dest;
        // Example, source first: CUST_NO=customer_id adds customer_id to destNames and
        // CUST_NO=customer_id to destBySource. Destination first, customer_id=CUST_NO gives the
        // same two entries, so findFailing always looks up by source name.
        destBySource.add((sourceFirst ? name : value) + u'=' + dest);
    }
}

} // namespace

void setLoginDialogHook(TLoginDialogHook hook)
{
    loginDialogHook() = std::move(hook);
}

int dbErrorCodeOf(const std::exception& error)
{
    // Only DbError carries a tracked code; any other exception gives -1.
    if (const auto* db = dynamic_cast<const DbError*>(&error))
        return db->trackedCode();
    return -1;
}

void installDbErrorCodeHook()
{
    // Registers dbErrorCodeOf as the hook that setErrorCodeHook takes for reading codes from
    // exceptions.
    setErrorCodeHook(&dbErrorCodeOf);
}

QString primaryKeyConstraintName(int kind, const QString& table, const TStringList& indexNames)
{
    const int maxLength = dbDialect(kind).maxNameLength;
    for (int n = 0;; ++n) {
        const QString counter = n > 0 ? QString::number(n) : QString();
        // Example: ORDERS gives ORDERS_PRIMARYKEY, then ORDERS_PRIMARYKEY1 and so on while the
        // name is among the index names.
        QString candidate = table + QStringLiteral("_PRIMARYKEY") + counter;
        if (maxLength > 0 && candidate.size() > maxLength) {
            // Three characters are kept for "_PM" as well as the counter's digits: with a limit of
            // 30 and a table name of 28 characters, n=1 keeps 26 characters of the table name and
            // gives a 30-character name ending in _PM1.
            const qsizetype keep = std::min<qsizetype>(table.size(), maxLength - 3 - counter.size());
            candidate = table.left(keep) + QStringLiteral("_PM") + counter;
        }
        if (indexNames.indexOf(candidate) < 0)
            return candidate;
    }
}

// The generator is built for the same kind, with the naming options of the given context.
TDBConnection::TDBConnection(int kind, const TCopyContext& context)
    : TAbsDBConnection(kind), m_context(context), m_connection(std::make_unique<DbConnection>()),
      m_resources(std::make_unique<TDBConnectionResourceList>(this)),
      m_generator(createTableGenerator(kind, context.naming())),
      m_createdIndexNames(std::make_unique<TStringList>())
{
}

TDBConnection::~TDBConnection()
{
    // The link is closed before the resources that the source readings shared are released.
    m_connection->close(); // never raises
    m_resources->clear();
}

// ---- statements ----

std::unique_ptr<DbQuery> TDBConnection::createQuery(bool forwardOnly)
{
    auto query = std::make_unique<DbQuery>(m_connection.get());
    // Decimals are read precisely, forward-only is set by the caller, and the dialect's query
    // options are added to the query's option list.
    query->setPreciseDecimal(true);
    query->setForwardOnly(forwardOnly);
    TStringList& options = query->options();
    setOptionValues(options, dialect().queryOptions);
    return query;
}

void TDBConnection::execSQL(const QString& sql)
{
    execSQLWithParams(sql, nullptr);
}

std::unique_ptr<DbQuery> TDBConnection::openSQL(const QString& sql)
{
    return openSQLWithParams(sql, nullptr);
}

QString TDBConnection::getSQLValue(const QString& sql)
{
    return getSQLValueWithParams(sql, nullptr);
}

std::unique_ptr<TStringList> TDBConnection::getSQLList(const QString& sql)
{
    return getSQLListWithParams(sql, nullptr);
}

void TDBConnection::execSQLWithParams(const QString& sql, const DbParamList* params)
{
    // A query made for running a statement is not forward-only; only the queries that read rows
    // are.
    std::unique_ptr<DbQuery> query = createQuery(false);
    query->setSQL(sql);
    if (params)
        query->params().assignValues(*params);
    // Statements run this way change tables (alter, create, index, drop) and
    // can take long; the window keeps answering while they run.
    m_context.progress().runKeepingIdle([&query] { query->execute(); });
}

std::unique_ptr<DbQuery> TDBConnection::openSQLWithParams(const QString& sql, const DbParamList* params)
{
    std::unique_ptr<DbQuery> query = createQuery(true);
    query->setSQL(sql);
    if (params)
        query->params().assignValues(*params);
    // A count or a listing of a large table can take long as well.
    m_context.progress().runKeepingIdle([&query] { query->open(); });
    return query;
}

QString TDBConnection::getSQLValueWithParams(const QString& sql, const DbParamList* params)
{
    std::unique_ptr<DbQuery> query = openSQLWithParams(sql, params);
    // No row and no column both give an empty string, as does an empty first value, so callers
    // cannot tell these apart.
    return query->eof() || query->fieldCount() == 0 ? QString() : query->field(0).asString();
}

std::unique_ptr<TStringList> TDBConnection::getSQLListWithParams(const QString& sql, const DbParamList* params)
{
    // A failure while opening raises from here; only a failure while reading the rows is logged
    // and answered with null.
    std::unique_ptr<DbQuery> query = openSQLWithParams(sql, params);
    auto list = std::make_unique<TStringList>();
    try {
        // With two or more columns each row becomes "first=second" and any further columns are
        // ignored; with one column the row is just its value.
        const bool pairs = query->fieldCount() >= 2;
        for (; !query->eof(); query->next())
            list->add(pairs ? query->field(0).asString() + u'=' + query->field(1).asString()
                            : query->field(0).asString());
    } catch (const DbLinkLost&) {
        throw; // the caller reconnects; an empty list would hide why
    } catch (const std::exception& e) {
        logSwallowed(QStringLiteral("Reading the rows of \"%1\" failed").arg(sql), e);
        return nullptr;
    }
    return list;
}

bool TDBConnection::tryExecSQL(const QString& sql, TErrorType errorType, TErrInfoList* errors)
{
    try {
        execSQL(sql);
        return true;
    } catch (const DbLinkLost&) {
        // A lost link goes up to the caller instead of being recorded like an ordinary statement
        // failure.
        throw;
    } catch (const std::exception& e) {
        // With an error list the failure is recorded under the given error type; without one it is
        // only logged. Either way the answer is false.
        if (errors)
            errors->tracker().addExceptionNoRecord(e, sql, getDBType(), errorType);
        else
            logSwallowed(QStringLiteral("The statement \"%1\" failed").arg(sql), e);
        return false;
    }
}

bool TDBConnection::tryExecFormat(const QString& format, const QStringList& args, TErrInfoList* errors,
                                       TErrorType errorType)
{
    // The arguments go into the format as texts; the format decides where they appear.
    return tryExecSQL(formatText(format, variantArgs(args)), errorType, errors);
}

// ---- listings ----

std::unique_ptr<TStringList> TDBConnection::getDatabaseList()
{
    try {
        // A failure other than a lost link gives null after logging, never an empty list.
        return std::make_unique<TStringList>(m_connection->databaseNames());
    } catch (const DbLinkLost&) {
        throw;
    } catch (const std::exception& e) {
        logSwallowed(QStringLiteral("Listing the databases failed"), e);
        return nullptr;
    }
}

std::unique_ptr<TTableMetadataList> TDBConnection::getTableList()
{
    try {
        QStringList names;
        if (dialect().worksheetTables) {
            DbMetaData meta(m_connection.get());
            meta.setKind(QStringLiteral("Tables"));
            meta.open();
            for (; !meta.eof(); meta.next()) {
                // Worksheets are listed as 'Sheet1$' or Sheet1$.
                QString name = meta.fieldByName(QStringLiteral("TABLE_NAME")).asString();
                // Example: 'Sheet1$' loses its leading quote, then "$'", giving Sheet1; Sheet1$
                // loses only "$".
                if (name.startsWith(u'\''))
                    name.remove(0, 1);
                if (name.endsWith(QStringLiteral("$'")))
                    name.chop(2);
                if (name.endsWith(u'$'))
                    name.chop(1);
                names << name;
            }
        } else if (!schemaSetting().isEmpty()) {
            // Another owner's tables: those of ALL_TABLES that the login may read.
            DbMetaData meta(m_connection.get());
            meta.setKind(QStringLiteral("Tables"));
            // The restriction depends on the dialect's metadata scope; for an owner scope, the
            // owner comes from the setting because no owner is passed.
            applySchemaRestriction(meta);
            meta.open();
            for (; !meta.eof(); meta.next())
                names << meta.fieldByName(QStringLiteral("TABLE_NAME")).asString();
        } else {
            // The plain listing is the driver's table names for the connection.
            names = m_connection->tableNames();
        }
        auto list = std::make_unique<TTableMetadataList>();
        for (const QString& name : names)
            list->add(std::make_unique<TTableMetadata>(name));
        return list;
    } catch (const DbLinkLost&) {
        throw;
    } catch (const std::exception& e) {
        logSwallowed(QStringLiteral("Listing the tables failed"), e);
        return nullptr;
    }
}

void TDBConnection::applySchemaRestriction(DbMetaData& meta, const QString& owner) const
{
    // The database name acts as the schema or as the catalogue, depending on the dialect; an owner
    // scope uses restrictionOwner, and a dialect without scope adds no restriction.
    switch (dialect().metadataScope) {
    case DbDialect::MetadataScope::DatabaseAsSchema:
        meta.setRestriction(QStringLiteral("TABLE_SCHEMA"), m_connection->database());
        break;
    case DbDialect::MetadataScope::Owner:
        meta.setRestriction(QStringLiteral("TABLE_SCHEMA"), restrictionOwner(owner));
        break;
    case DbDialect::MetadataScope::DatabaseAsCatalog:
        meta.setRestriction(QStringLiteral("TABLE_CATALOG"), m_connection->database());
        break;
    case DbDialect::MetadataScope::None:
        break;
    }
}

QString TDBConnection::restrictionOwner(const QString& owner) const
{
    // Never a fall-back to another owner: the one named, the setting's, or the login's own
    // (Oracle keeps unquoted user names in upper case).
    QString schema = owner.isEmpty() ? schemaSetting() : owner;
    if (schema.isEmpty())
        schema = m_connection->userName().toUpper();
    return schema;
}

DbSchemaInfo TDBConnection::getSchemaInfo(const QString& table)
{
    const TQualifiedTableName name = resolveTable(table);
    DbRestrictions restrictions{{QStringLiteral("TABLE_NAME"), metadataTableName(name.table)}};
    // Only owner-scoped dialects restrict by owner here; the others pass just the table name.
    if (dialect().metadataScope == DbDialect::MetadataScope::Owner)
        restrictions[QStringLiteral("TABLE_SCHEMA")] = restrictionOwner(name.owner);
    return m_connection->session().schemaInfo(restrictions);
}

DbSchemaInfo TDBConnection::readSchemaObjects(const QString& table, TFieldMetadataList& fields)
{
    // Only an owner's dictionary gives them (the other catalogues' columns
    // already carry their defaults).
    if (!dialect().ownerSchemas)
        return {};
    // For a dialect without owner schemas, the result is empty and the fields are not touched.
    DbSchemaInfo info = getSchemaInfo(table);
    const QString owner = restrictionOwner(resolveTable(table).owner);
    TTableObjects& objects = fields.tableObjects;
    // Objects read for an earlier table are dropped before this table's objects are filled in.
    objects = TTableObjects();
    for (const DbCheckInfo& check : info.checks)
        objects.checks.push_back({check.name, check.condition});
    for (const DbCommentInfo& comment : info.comments) {
        // A comment without a column belongs to the table; a comment on a column that the field
        // list does not have is dropped.
        if (comment.column.isEmpty())
            objects.comment = comment.text;
        else if (TFieldMetadata* field = fields.findByName(comment.column))
            field->comment = comment.text;
    }
    for (const DbIdentityInfo& identity : info.identities) {
        // An identity on a column that the list does not have is ignored.
        TFieldMetadata* field = fields.findByName(identity.column);
        if (!field)
            continue;
        field->identity = true;
        // LAST_NUMBER is at or above the next value (a cached sequence writes ahead): never one given out.
        const QString sql = QStringLiteral("select LAST_NUMBER from ALL_SEQUENCES where SEQUENCE_OWNER = '%1' "
                                           "and SEQUENCE_NAME = '%2'")
                                .arg(literalText(owner, dialect().backslashEscapes),
                                     literalText(identity.sequence, dialect().backslashEscapes));
        QString text;
        try {
            text = getSQLValue(sql).trimmed();
        } catch (const DbLinkLost&) {
            throw;
        } catch (const std::exception& e) {
            // The identity is still taken over; its next value then follows the rows.
            logSwallowed(QStringLiteral("The next value of sequence %1 is not known").arg(identity.sequence), e);
        }
        bool ok = false;
        // Parsing, traced: "21" gives 21; "21.0" fails as an integer and gives 21 as a double; an
        // empty text, after a failed read, gives 0. The 9.2e18 bound keeps the double within the
        // range of qint64.
        qint64 next = text.toLongLong(&ok);
        if (!ok) {
            const double value = text.toDouble(&ok); // "21.0" from some drivers
            next = ok && value > 0 && value < 9.2e18 ? qint64(value) : 0;
        }
        // 0 stands for an unknown next value.
        field->identityNext = next > 0 ? next : 0;
    }
    return info;
}

QString TDBConnection::metadataTableName(const QString& table) const
{
    // The catalogue compares the stored name: never quoted, and callers pass
    // destination names with their time suffix already appended.
    return m_generator->tableNameUnquoted(table);
}

QString TDBConnection::schemaSetting() const
{
    // Only dialects whose tables belong to owners read the Schema setting.
    if (!dialect().ownerSchemas)
        return {};
    const QString value = m_connection->options().value(QStringLiteral("Schema")).trimmed();
    const TQualifiedTableName parsed = splitQualifiedTableName(value);
    // A value that has an owner part, like A.B, names a table rather than a user, and is ignored.
    if (!parsed.owner.isEmpty())
        return {}; // not a user name
    // Only a value wrapped in double quotes at both ends counts as quoted; storedOwnerName gets
    // that flag together with the bare name.
    const bool quoted = value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"');
    return storedOwnerName(parsed.table, quoted);
}

TQualifiedTableName TDBConnection::resolveTable(const QString& table) const
{
    if (!dialect().ownerSchemas) {
        TQualifiedTableName plain;
        plain.table = table;
        return plain;
    }
    TQualifiedTableName name = splitQualifiedTableName(table);
    // An owner written in the table name wins over the setting; without one, the setting's owner
    // applies, which may be empty.
    if (!name.owner.isEmpty())
        name.owner = storedOwnerName(name.owner, name.ownerQuoted);
    else
        name.owner = schemaSetting();
    return name;
}

QString TDBConnection::sourceTableForm(const QString& table) const
{
    const TQualifiedTableName name = resolveTable(table);
    if (name.owner.isEmpty())
        return m_generator->tableNameForm(name.table);
    // Example: owner and table become OWNER.TABLE, each part formed and quoted separately, so a
    // dot inside either part cannot split the name.
    return m_generator->ownerNameForm(name.owner) + u'.' + m_generator->tableNameForm(name.table);
}

std::unique_ptr<TFieldMetadataList> TDBConnection::getFieldList(const QString& table)
{
    auto list = std::make_unique<TFieldMetadataList>();
    const int kind = getDBType();
    if (dialect().columnsByStatement) {
        const TKwStringsComponent* templates = m_context.data().table(QStringLiteral("getMetaData"));
        // The section is named fieldList_ followed by the kind's name; a missing section raises,
        // and an empty list is never returned in its place.
        const TStringList* section =
            templates ? templates->findSectionLines(QStringLiteral("fieldList_") + dbKindName(kind)) : nullptr;
        if (!section)
            throw Exception(QStringLiteral("No column listing statement for %1").arg(dbKindName(kind)));
        const QString sql =
            formatText(section->text(), {literalText(metadataTableName(table), dialect().backslashEscapes),
                                          literalText(m_connection->database(), dialect().backslashEscapes)});
        std::unique_ptr<DbQuery> rows = openSQL(sql);
        // Both paths load the list with the same type mapping and scope lookup, whichever way the
        // rows were read.
        list->loadFromMetadataRows(*rows, kind, &mapSourceTypeName, &fieldScopeOf);
    } else {
        const TQualifiedTableName name = resolveTable(table);
        DbMetaData meta(m_connection.get());
        meta.setKind(QStringLiteral("COLUMNS"));
        meta.setRestriction(QStringLiteral("TABLE_NAME"), metadataTableName(name.table));
        applySchemaRestriction(meta, name.owner);
        meta.open();
        list->loadFromMetadataRows(meta, kind, &mapSourceTypeName, &fieldScopeOf);
    }
    return list;
}

std::unique_ptr<TIndexMetadataList> TDBConnection::getIndexList(const QString& table)
{
    const TQualifiedTableName name = resolveTable(table);
    DbMetaData indexes(m_connection.get());
    DbMetaData columns(m_connection.get());
    indexes.setKind(QStringLiteral("Indexes"));
    columns.setKind(QStringLiteral("IndexColumns"));
    // Both listings are opened with the same table and owner restriction, so readIndexList pairs
    // the indexes with their own columns.
    for (DbMetaData* meta : {&indexes, &columns}) {
        meta->setRestriction(QStringLiteral("TABLE_NAME"), metadataTableName(name.table));
        applySchemaRestriction(*meta, name.owner);
        meta->open();
    }
    return readIndexList(indexes, columns, getDBType(), name.table);
}

std::unique_ptr<TStringList> TDBConnection::getIndexNames(const QString& table)
{
    const TQualifiedTableName name = resolveTable(table);
    DbMetaData meta(m_connection.get());
    meta.setKind(QStringLiteral("Indexes"));
    applySchemaRestriction(meta, name.owner);
    // Where tables belong to owners, index names are unique per owner, not per table.
    if (!dialect().ownerSchemas)
        meta.setRestriction(QStringLiteral("TABLE_NAME"), metadataTableName(name.table));
    meta.open();
    auto names = std::make_unique<TStringList>();
    // For an owner dialect this lists every index name of the owner, which is the namespace a new
    // index name must avoid.
    for (; !meta.eof(); meta.next())
        names->add(meta.fieldByName(QStringLiteral("INDEX_NAME")).asString());
    return names;
}

std::vector<TIndexColumns> TDBConnection::getIndexColumns(const QString& table)
{
    // Callers that catch this carry on without the list of present indexes.
    if (dialect().ownerSchemas)
        throw std::runtime_error("index columns are listed per owner here");
    const TQualifiedTableName name = resolveTable(table);
    const auto open = [&](const QString& kind) {
        auto meta = std::make_unique<DbMetaData>(m_connection.get());
        meta->setKind(kind);
        applySchemaRestriction(*meta, name.owner);
        meta->setRestriction(QStringLiteral("TABLE_NAME"), metadataTableName(name.table));
        meta->open();
        return meta;
    };
    std::vector<TIndexColumns> indexes;
    for (const std::unique_ptr<DbMetaData> meta = open(QStringLiteral("Indexes")); !meta->eof(); meta->next())
        indexes.push_back({meta->fieldByName(QStringLiteral("INDEX_NAME")).asString(),
                           meta->fieldByName(QStringLiteral("UNIQUE")).asInteger() != 0, {}});
    // Keyed by position, so each index's columns come out in key order even if the rows arrive
    // unordered.
    std::map<QString, std::map<int, QString>> columns; // by index, in key order
    for (const std::unique_ptr<DbMetaData> meta = open(QStringLiteral("IndexColumns")); !meta->eof(); meta->next())
        columns[meta->fieldByName(QStringLiteral("INDEX_NAME")).asString()]
               [meta->fieldByName(QStringLiteral("COLUMN_POSITION")).asInteger()] =
            meta->fieldByName(QStringLiteral("COLUMN_NAME")).asString();
    // An index without any column row keeps an empty list.
    for (TIndexColumns& index : indexes)
        for (const auto& [position, column] : columns[index.name])
            index.columns << column;
    return indexes;
}

bool TDBConnection::tableExists(const QString& table)
{
    // A table whose column listing is empty counts as absent; a failing listing raises instead of
    // answering false.
    return getFieldList(table)->getCount() > 0;
}

std::unique_ptr<TTableMetadata> TDBConnection::getTableMetadata(const QString& table)
{
    return tableExists(table) ? std::make_unique<TTableMetadata>(table) : nullptr;
}

int TDBConnection::getMultiCharLength()
{
    // 0 means not yet measured; openConnect sets it back to 0 so that each new link measures
    // again.
    if (m_multiCharLength == 0) {
        const TKwStringsComponent* table = m_context.data().table(QStringLiteral("getMulitCharLength"));
        bool usedDefault = true;
        const QString sql = table ? sectionTextOrDefault(*table, dbKindName(getDBType()), &usedDefault) : QString();
        // The value stays 2 when the kind has only the default section, the statement is empty, or
        // the answer is not a positive integer.
        int value = 2;
        if (!usedDefault && !sql.trimmed().isEmpty()) {
            bool ok = false;
            const int measured = getSQLValue(sql).trimmed().toInt(&ok);
            if (ok && measured > 0)
                value = measured;
        }
        m_multiCharLength = value;
    }
    return m_multiCharLength;
}

// ---- tables ----

bool TDBConnection::createTable(TTableMetadata& table, TFieldMetadataList& fields, TIndexMetadataList* indexes)
{
    // Without an error list, failures are only logged.
    return createTableWithKey(table, fields, nullptr, indexes, *m_generator);
}

bool TDBConnection::createTableWithKey(TTableMetadata& table, TFieldMetadataList& fields, TErrInfoList* errors,
                                            TIndexMetadataList* indexes, TAbsCreateTable& generator)
{
    const QString sql = generator.getCreateTableSQL(table, fields, indexes);
    if (!tryExecSQL(sql, TErrorType::CreateTable, errors))
        return false;
    // When the dialect puts the key inline, or there is no usable key, the create statement is all
    // there is.
    if (generator.inlinePrimaryKey() || !hasUsablePrimaryKey(indexes))
        return true;
    QString constraint;
    try {
        const TDBOption& o = m_context.naming();
        const std::unique_ptr<TStringList> names =
            getIndexNames(o.timeSuffix ? table.name + o.suffixText : table.name);
        constraint = primaryKeyConstraintName(getDBType(), table.name, *names);
    } catch (const DbLinkLost&) {
        throw;
    } catch (const std::exception& e) {
        if (errors)
            errors->tracker().addExceptionNoRecord(e, QString(), getDBType(), TErrorType::CreateTable);
        else
            logSwallowed(QStringLiteral("Naming the primary key of %1 failed").arg(table.name), e);
        // Without a constraint name the table stays, without its key, and the answer is false.
        return false;
    }
    return tryExecSQL(generator.getAddPrimaryKeySQL(constraint), TErrorType::CreateTable, errors);
}

QString TDBConnection::copyTableStructure(const QString& table)
{
    const std::unique_ptr<TTableMetadata> meta = getTableMetadata(table);
    if (!meta)
        return {};
    const std::unique_ptr<TFieldMetadataList> fields = getFieldList(table);
    QString copyName = table + QStringLiteral("_Copy");
    // Free names are tried in order: T_Copy, then T_Copy1, T_Copy2 and so on.
    for (int n = 1; tableExists(copyName); ++n)
        copyName = table + QStringLiteral("_Copy") + QString::number(n);
    if (dialect().showsColumnDefinitions) {
        // The columns exactly as they are (ENUM values, UNSIGNED, character set), so
        // that a value fails on the copy as it fails on the table; no key, all NULL.
        QStringList columns;
        for (auto& [name, definition] : readMySqlColumnDefinitions(*this, table)) {
            // Extra attributes such as auto-increment are cleared, so the copy has no identity
            // column.
            definition.extra.clear();
            columns << m_generator->columnNameForm(name) + u' ' + definition.text(definition.type, true);
        }
        // Another copy of the run may take the same free name at the same moment: the next one then.
        for (int attempt = 0;; ++attempt) {
            try {
                execSQL(formatText(QStringLiteral("create table %s (%s)"),
                                   {m_generator->tableNameForm(copyName), columns.join(QStringLiteral(", "))}));
                return copyName;
            } catch (const std::exception&) {
                // A failure when the name is still free, or on the 21st attempt, raises. Otherwise
                // the next free name is sought and the create is tried again.
                if (attempt >= 20 || !tableExists(copyName))
                    throw;
            }
            for (int n = 1; tableExists(copyName); ++n)
                copyName = table + QStringLiteral("_Copy") + QString::number(n);
        }
    }
    for (int i = 0; i < fields->getCount(); ++i)
        fields->getItem(i)->setNotNull(false);
    meta->name = copyName;
    const TimeSuffixOff plainName(m_context.naming()); // the copy is named exactly, whatever the run's suffix
    // Without an index list the copy gets no primary key.
    createTable(*meta, *fields, nullptr);
    return copyName;
}

void TDBConnection::dropTable(const QString& table)
{
    // The name is formed like a table name, with upper-casing and the worksheet suffix, but
    // without the time suffix and without an owner.
    execSQL(formatText(QStringLiteral("drop table %s"), {m_generator->tableNameForm(table)}));
}

void TDBConnection::deleteAllRows(const QString& table, TErrInfoList* errors)
{
    // A failure is recorded under DeleteRows, or logged, but it does not raise unless the link is
    // lost.
    tryExecFormat(QStringLiteral("delete from %s"), {sourceTableForm(table)}, errors, TErrorType::DeleteRows);
}

void TDBConnection::findFailingFields(const QString& table, const TStringList& fieldMap, TStringList& failures,
                                           IReadDataRecord& record)
{
    QStringList destNames;
    TStringList destBySource;
    splitFieldMap(fieldMap, true, destNames, destBySource);
    findFailing(table, destNames, destBySource, failures, record);
}

void TDBConnection::findFailingFieldsDestToSource(const QString& table, const TStringList& destToSourceMap,
                                                       TStringList& failures, IReadDataRecord& record)
{
    QStringList destNames;
    TStringList destBySource;
    splitFieldMap(destToSourceMap, false, destNames, destBySource);
    findFailing(table, destNames, destBySource, failures, record);
}

void TDBConnection::findFailing(const QString& table, const QStringList& destNames,
                                     const TStringList& destBySource, TStringList& failures, IReadDataRecord& record)
{
    const bool blankIsNull = m_context.options().blankIsNull;
    const QString tableForm = m_generator->tableNameForm(table);
    QStringList columns;
    for (const QString& name : destNames)
        columns << m_generator->columnNameForm(name);
    TDatasetFieldDefList defs;
    {
        // "where 0=1" returns no rows, only the column types that the inserts below convert to.
        std::unique_ptr<DbQuery> probe = openSQL(formatText(QStringLiteral("select %s from %s where 0=1"),
                                                            {columns.join(m_generator->getSeparator()), tableForm}));
        defs.fillFromQuery(*probe);
    }
    const bool lobSubtypes = dialect().largeObjectSubtypes;
    std::unique_ptr<DbQuery> insert = createQuery(false);
    for (int i = 0; i < record.fieldCount(); ++i) {
        const IReadDataField& field = *record.fieldAt(i);
        const QString fieldName = field.fieldName();
        const qsizetype mapped = destBySource.indexOfName(fieldName);
        // A record field that is not in the map is taken to have a column of its own name.
        const QString dest = mapped >= 0 ? destBySource.valueFromIndex(mapped) : fieldName;
        try {
            // Each field is tried alone in a one-column insert, so a failure points to that field
            // and nothing else.
            insert->setSQL(formatText(QStringLiteral("insert into %s (%s) values  (%s)"),
                                      {tableForm, m_generator->columnNameForm(dest), QStringLiteral(":p1")}));
            DbParam& param = insert->params().at(0);
            param.setDirection(DbParamDirection::Input);
            const TDatasetFieldDef* def = defs.findDef(dest);
            // The type the destination column reports wins; without a definition the field's own
            // type is used.
            const TReadDataFieldType destType = def ? readDataFieldTypeOf(def->dataType) : field.dataType();
            int largeObject = 0;
            if (lobSubtypes && field.dataType() == rftMemo)
                largeObject = ftOraClob;
            else if (lobSubtypes && field.dataType() == rftBlob)
                largeObject = ftOraBlob;
            assignFieldToParam(param, destType, blankIsNull, largeObject, field);
            insert->execute();
        } catch (const std::exception&) {
            // A failing field is added as "index=name", by its position in the record.
            failures.add(QStringLiteral("%1=%2").arg(i).arg(fieldName));
        }
    }
}

// ---- settings and opening ----

void TDBConnection::setConnectParams(const TStringList& settings)
{
    // The answer says whether the settings leave the login to a prompt; openConnect asks the hook
    // for it.
    m_loginPrompt = applyConnectSettings(*m_connection, getDBType(), settings);
}

QStringList TDBConnection::unreadSettings(const TStringList& settings) const
{
    return unreadConnectSettings(*m_connection, getDBType(), settings);
}

bool TDBConnection::connect(QString& failureText, bool destination)
{
    int code = 0;
    // The error code is dropped; openConnect gives it to callers that need it.
    return openConnect(failureText, code, destination);
}

bool TDBConnection::openConnect(QString& failureText, int& errorCode, bool destination)
{
    m_multiCharLength = 0;
    m_resources->clear();
    DbConnection& c = *m_connection;
    try {
        if (c.connected())
            c.close();
        applyRunConnectOptions(c, m_context.options().optionLines, destination);
        const QString& emptyDatabase = dialect().emptyDatabaseResource;
        // For a destination whose dialect provides an empty-database resource, a database file
        // that does not exist yet is written from that resource before opening.
        if (destination && !emptyDatabase.isEmpty() && !c.database().isEmpty() && !QFileInfo::exists(c.database())) {
            const QFileInfo file(c.database());
            writeResourceToFile(emptyDatabase, file.absolutePath(), file.fileName());
        }
        if (m_loginPrompt) {
            const TLoginDialogHook& hook = loginDialogHook();
            // The error raised here is caught below and becomes the failure text.
            if (!hook)
                throw Exception(QStringLiteral("The connection asks for a login, but no login dialog can be shown "
                                               "here; give the user name and password in the connection settings"));
            QString user = c.userName();
            QString password = c.password();
            // If the hook declines, the settings' own user and password are used and the prompt
            // stays due for the next opening.
            if (hook(user, password)) {
                c.setUserName(user);
                c.setPassword(password);
                m_loginPrompt = false;
            }
        }
        setOptionValues(c.options(), dialect().openOptions);
        // The generator's "$" suffix must match the source before any name is formed on the new
        // link.
        if (auto* excel = dynamic_cast<TExcelCreateTable*>(m_generator.get()))
            excel->setCsvFile(isCsvSource());
        c.open();
        return true;
    } catch (const std::exception& e) {
        failureText = exceptionMessage(e);
        errorCode = errorCodeOf(e);
        return false;
    } catch (...) {
        failureText = QStringLiteral("Unknown error while connecting");
        errorCode = -1;
        return false;
    }
}

void TDBConnection::closeConnect()
{
    m_connection->close();
    m_resources->clear();
}

bool TDBConnection::isConnected() const
{
    return m_connection->connected();
}

bool TDBConnection::isCsvSource() const
{
    // Only a worksheet dialect whose server setting names *.csv counts as a CSV source.
    return dialect().worksheetTables && m_connection->server().contains(QStringLiteral("*.csv"));
}

void TDBConnection::setCopyContext(const TCopyContext& context)
{
    // The generator reads its naming from the newly given context from now on.
    m_context = context;
    m_generator->setNaming(context.naming());
}

std::unique_ptr<IImportTable> TDBConnection::createImportTable()
{
    return std::make_unique<TDBImportTable>(this);
}

// ---- source reading ----

bool TDBConnection::readTable(const QString& table, const TStringList& fieldNames,
                                   const TBeginTableCallback& onBeginTable, const TRecordCallback& onRecord,
                                   bool structureOnly, TErrInfoList* errors, const TKeyOrder& order)
{
    // Each reading uses a new TSourceReading on the connection's shared resource list, which
    // openConnect and closeConnect clear.
    TSourceReading reading(*this, *m_resources, errors);
    return reading.readTable(table, fieldNames, onBeginTable, onRecord, structureOnly, order);
}

bool TDBConnection::readTableRange(const QString& table, const TStringList& fieldNames, const TReadRange& range,
                                   const TBeginTableCallback& onBeginTable, const TRecordCallback& onRecord,
                                   TErrInfoList* errors, const TKeyOrder& order)
{
    TSourceReading reading(*this, *m_resources, errors);
    // The range goes to the same readTable path; a range read never stops at structure only.
    return reading.readTable(table, fieldNames, onBeginTable, onRecord, false, order, &range);
}

bool TDBConnection::readCustomSQL(const QString& sourceName, const QString&, const QString& sql,
                                       TStringList& fieldMap, const TBeginTableCallback& onBeginTable,
                                       const TRecordCallback& onRecord, TErrInfoList* errors)
{
    TSourceReading reading(*this, *m_resources, errors);
    return reading.readCustomSQL(sourceName, sql, fieldMap, onBeginTable, onRecord);
}
