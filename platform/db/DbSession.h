#pragma once
// Provider side of one open connection.

#include "platform/db/DbCursor.h"
#include "platform/db/DbMetaInfo.h"
#include "platform/db/DbSchemaInfo.h"
#include "platform/db/DbQueryOptions.h"
#include "platform/db/DbRowLoad.h"
#include "platform/db/DbStatement.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// Restriction name ("TABLE_NAME", "TABLE_SCHEMA", "TABLE_CATALOG") -> value,
// names upper-case.
using DbRestrictions = std::map<QString, QString>;

class DbSession {
public:
    virtual ~DbSession() = default;

    // `sql` is the original text with ":name" parameters (DbSqlParser gives
    // their positional form). Raises DbError for a malformed statement.
    virtual std::unique_ptr<DbStatement> prepare(const QString& sql, const DbQueryOptions& options) = 0;
    // Whether a backslash escapes inside quoted literals of this dialect.
    virtual bool backslashEscapes() const { return false; }

    // False once the provider has seen the link to the server break; the
    // connection then counts as closed.
    virtual bool isAlive() const { return true; }

    // Whether one execute binds many rows (DbParamList::arraySize) in a single
    // round trip; otherwise a provider executes such a list row by row.
    virtual bool arrayExecution() const { return false; }
    // The largest statement the server takes in one packet; 0 when unknown.
    virtual int64_t maxPacketBytes() const { return 0; }
    // Whether rows can go as one bulk text load (loadRows).
    virtual bool loadsRows() const { return false; }
    // Whether a batch's first rows may be executed while its next ones are bound.
    virtual bool sendsAhead() const { return false; }
    // Writes the rows in one bulk text load; false (nothing sent) when a value
    // cannot go as text exactly. Raises DbError (DbLinkLost) when the load
    // fails; a server that refuses such loads makes loadsRows() false.
    virtual bool loadRows(const DbRowLoad& load, DbLoadOutcome& outcome);

    virtual void startTransaction() = 0;
    virtual void commit() = 0;
    // Runs sql (":name" parameters, DML) in the open transaction, then
    // commits; committing is called once the statement succeeded, before the
    // commit is sent. A failing statement raises with the transaction open.
    // A provider that can sends both in one round trip.
    virtual bool commitsWithStatement() const { return false; }
    virtual void commitAfter(const QString& sql, const DbParamList& params, const std::function<void()>& committing);
    virtual void rollback() = 0;

    virtual QStringList tableNames() = 0;    // the connected database's own tables
    virtual QStringList databaseNames() = 0;

    // kind: "Tables", "COLUMNS", "Indexes" or "IndexColumns" (ignoring case).
    // Result columns:
    //  Tables:       TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE
    //  COLUMNS:      TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, POSITION,
    //                DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE,
    //                DEFAULT_VALUE  (in column order; NULL where the catalogue has none;
    //                NULLABLE 1 accepts NULL, 0 is NOT NULL)
    //  Indexes:      TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_CATALOG,
    //                INDEX_SCHEMA, INDEX_NAME, UNIQUE (1/0), ISPRIMARY ("PRIMARY" or empty)
    //  IndexColumns: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_CATALOG,
    //                INDEX_SCHEMA, INDEX_NAME, COLUMN_NAME, COLUMN_POSITION,
    //                SORT_ORDER ("ASC"/"DESC"); grouped by index, in column order
    // Unknown kinds raise DbError. By default the cursor is built by
    // DbMetaCursor from the typed records below.
    virtual std::unique_ptr<DbCursor> metadata(const QString& kind, const DbRestrictions& restrictions);

    // The catalogue as typed records, restricted and ordered as metadata()
    // describes. A provider that answers metadata() itself need not give
    // them: the defaults raise DbError.
    virtual std::vector<DbTableInfo> tableInfo(const DbRestrictions& restrictions);
    virtual std::vector<DbColumnInfo> columnInfo(const DbRestrictions& restrictions);
    std::vector<DbIndexInfo> indexInfo(const DbRestrictions& restrictions);
    // One table's foreign keys, checks, identity columns and comments
    // (restrictions TABLE_SCHEMA, TABLE_NAME; KEYS_ONLY set: its foreign keys
    // and identity columns alone); raises DbError where the catalogue does not give them.
    virtual DbSchemaInfo schemaInfo(const DbRestrictions& restrictions);
    // The schema's objects that are no tables or indexes (restriction
    // TABLE_SCHEMA), ordered by kind and name; raises DbError where the
    // catalogue does not list them.
    virtual std::vector<DbObjectInfo> objectInfo(const DbRestrictions& restrictions);
    std::vector<DbIndexColumnInfo> indexColumnInfo(const DbRestrictions& restrictions);

protected:
    // Fills the one list that is not null: many catalogues read an index and
    // its columns in the same pass.
    virtual void readIndexes(const DbRestrictions& restrictions, std::vector<DbIndexInfo>* indexes,
                             std::vector<DbIndexColumnInfo>* columns);
};
