/*
 * Declares the SQLite session: a DbSession that owns one sqlite3 handle, which the constructor
 * opens, the destructor closes and handle() exposes. Metadata reads go through private helpers
 * that run catalogue queries on that handle.
 */
#pragma once
// One open SQLite database.

#include "platform/db/DbConnectSettings.h"
#include "platform/db/DbSession.h"

#include <vector>

// The forward declaration keeps sqlite3.h out of this header.
struct sqlite3;

class SqliteSession : public DbSession {
public:
    explicit SqliteSession(const DbConnectSettings& settings); // raises DbError
    ~SqliteSession() override;

    std::unique_ptr<DbStatement> prepare(const QString& sql, const DbQueryOptions& options) override;
    void startTransaction() override;
    void commit() override;
    void rollback() override;
    QStringList tableNames() override;
    QStringList databaseNames() override;
    std::vector<DbTableInfo> tableInfo(const DbRestrictions& restrictions) override;
    std::vector<DbColumnInfo> columnInfo(const DbRestrictions& restrictions) override;

    sqlite3* handle() const { return m_db; }
    // Raises DbError with the database's last message and code.
    [[noreturn]] void raise() const;

private:
    // arg is bound only when the SQL names :arg, and the empty default serves queries without it.
    std::vector<std::vector<DbValue>> rows(const QString& sql, const QString& arg = QString());
    void exec(const char* sql);
    QStringList tablesFor(const DbRestrictions& restrictions);
    // The index list, read once for either result.
    void readIndexes(const DbRestrictions& restrictions, std::vector<DbIndexInfo>* indexes,
                     std::vector<DbIndexColumnInfo>* columns) override;

    // Null until the constructor opens the file. A failed open resets it and throws, so a
    // constructed session holds a handle.
    sqlite3* m_db = nullptr;
};
