#pragma once
// A real MariaDB provider whose sessions fail as a fault says: the link goes
// on a commit, on a batch or on a named statement, or the server refuses a
// value. Registered in place of the MySQL provider for a test's connections.

#include "platform/db/MySqlProvider.h"

#include <QString>

#include <functional>

// What the session does wrong, counted over its reconnects. A commit whose
// reply is lost: the link counts as gone after the server committed (or
// rolled back) commit number `at`; `meanwhile` runs before the importer
// reconnects. Besides: the link goes on the execute of batch number
// `lostBatch` and on the first execute of a statement that `lostOn` names,
// and the server refuses every insert that holds `refusedValue`.
struct TCommitFault {
    int at = 0;
    bool committed = true;
    std::function<void()> meanwhile;
    int commits = 0;
    int lostBatch = 0;
    int batches = 0;
    std::function<bool(const QString& sql)> lostOn;
    QString refusedValue;
};

class TLossyProvider : public MySqlProvider {
public:
    explicit TLossyProvider(TCommitFault& fault) : m_fault(fault) {}
    std::unique_ptr<DbSession> connect(const DbConnectSettings& settings) override;

private:
    TCommitFault& m_fault;
};
