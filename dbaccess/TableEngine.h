#pragma once
// The storage engine of a destination table: only a transactional one takes
// a transaction's rows back on rollback and commits them with what else the
// transaction wrote.

#include <QString>

class TDBConnection;

// The storage engine of a destination table (fullName as the destination
// names it); blank when the server does not say.
QString tableEngine(TDBConnection& connection, const QString& fullName);
// Only InnoDB keeps the rows and the ledger row in one transaction.
bool isTransactionalEngine(const QString& engine);
