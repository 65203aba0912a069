#pragma once
// An ODBC connection to Oracle: metadata, the table list and the field types
// of results come from the Oracle data dictionary.

#include "platform/db/OdbcSession.h"

class OracleSession : public OdbcSession {
public:
    // The session's time zone is set to UTC, so that time stamps a driver
    // delivers without their offset are UTC values.
    OracleSession(const QString& providerName, const QString& connectionString, const QString& user,
                  const QString& password, bool unicode, int loginTimeoutSeconds);

    QStringList tableNames() override;
    QStringList databaseNames() override;
    std::vector<DbTableInfo> tableInfo(const DbRestrictions& restrictions) override;
    std::vector<DbColumnInfo> columnInfo(const DbRestrictions& restrictions) override;
    DbSchemaInfo schemaInfo(const DbRestrictions& restrictions) override;
    std::vector<DbObjectInfo> objectInfo(const DbRestrictions& restrictions) override;
    void describeColumns(SQLHSTMT stmt, const DbQueryOptions& options, std::vector<DbFieldDef>& defs) override;

protected:
    void readIndexes(const DbRestrictions& restrictions, std::vector<DbIndexInfo>* indexes,
                     std::vector<DbIndexColumnInfo>* columns) override;

private:
    // Rows of a dictionary query bound to the owner (the restriction or the
    // connected user) and, when restricted, one table: `sql` ends in its
    // owner condition, `tableColumn` names the table's column and `rest`
    // (further conditions, the order) follows.
    std::vector<std::vector<DbValue>> dictionaryRows(const DbRestrictions& restrictions, QString sql,
                                                     const QString& tableColumn, const QString& rest);
    QString currentSchema();
    QString m_schema;
    bool m_inDictionary = false; // dictionary reads describe their own columns plainly
};
