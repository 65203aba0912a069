#pragma once
// One open connection to a MySQL or MariaDB server. Every session runs in
// strict SQL mode, so that a value that does not fit is an error (1406 for
// too long), never a silent truncation.

#include "platform/db/DbConnectSettings.h"
#include "platform/db/DbSession.h"

#include <memory>

class MySqlLink;

class MySqlSession : public DbSession {
public:
    explicit MySqlSession(const DbConnectSettings& settings); // raises DbError
    ~MySqlSession() override;

    std::unique_ptr<DbStatement> prepare(const QString& sql, const DbQueryOptions& options) override;
    bool backslashEscapes() const override { return true; }
    bool isAlive() const override;
    bool arrayExecution() const override;
    int64_t maxPacketBytes() const override;
    bool loadsRows() const override;
    bool sendsAhead() const override;
    bool loadRows(const DbRowLoad& load, DbLoadOutcome& outcome) override;
    void startTransaction() override;
    void commit() override;
    bool commitsWithStatement() const override { return true; }
    void commitAfter(const QString& sql, const DbParamList& params, const std::function<void()>& committing) override;
    void rollback() override;
    QStringList tableNames() override;
    QStringList databaseNames() override;
    std::vector<DbTableInfo> tableInfo(const DbRestrictions& restrictions) override;
    std::vector<DbColumnInfo> columnInfo(const DbRestrictions& restrictions) override;

    // The session's SQL mode.
    static const char* sqlMode();

protected:
    void readIndexes(const DbRestrictions& restrictions, std::vector<DbIndexInfo>* indexes,
                     std::vector<DbIndexColumnInfo>* columns) override;

private:
    void query(const QByteArray& sql);
    std::unique_ptr<DbCursor> catalogue(const QString& select, const DbRestrictions& restrictions,
                                        const QString& order);
    void send(const QByteArray& sql); // as it is: no chained transaction ended first
    std::unique_ptr<DbCursor> readAll(const QString& sql, const QStringList& args);
    QStringList firstColumn(const QString& sql);

    std::shared_ptr<MySqlLink> m_link;
    QByteArray m_loadText; // the text of the last load, its room kept for the next
};
