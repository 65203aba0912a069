/*
 * Owns the provider session behind a connection and keeps two flags beside it: whether a
 * transaction is open, and whether the session was dropped because its link broke. open() looks up
 * the named provider in the registry and connects with the stored settings. close() rolls back an
 * open transaction while the link still lives, then drops the session. Every other call reaches
 * the server through session(), which notices a dead link, closes, and from then on raises
 * DbLinkLost instead of the plain not-open error.
 */
#include "platform/db/DbConnection.h"

#include "platform/db/DbLinkLost.h"
#include "platform/db/DbProviderRegistry.h"

DbConnection::DbConnection() = default;

DbConnection::~DbConnection() { close(); }

void DbConnection::open()
{
    // Closing first means open() on an open connection reconnects: the old session and its
    // transaction flag are dropped.
    close();
    DbProvider* provider = DbProviderRegistry::instance().find(m_settings.providerName);
    // When the provider is unknown, no session exists at this point, so the connection stays
    // closed.
    if (!provider)
        throw DbError(QStringLiteral("Provider \"%1\" is not available").arg(m_settings.providerName));
    m_session = provider->connect(m_settings);
    // From 0, a first open gives 1. Reopening an open connection gives 3, because close() and
    // open() each add one.
    ++m_generation;
}

void DbConnection::close()
{
    if (!m_session)
        return;
    // A rollback is tried only over a live link; a broken one has nobody to answer it.
    if (m_inTransaction && m_session->isAlive()) {
        try {
            m_session->rollback();
        } catch (const std::exception&) {
            // closing anyway; the server drops the transaction with the link
        }
    }
    m_inTransaction = false;
    m_session.reset();
    m_linkLost = false;
    ++m_generation;
}

DbSession& DbConnection::session()
{
    // A dead session is closed before the flag is set, because close() clears m_linkLost.
    if (m_session && !m_session->isAlive()) {
        close();
        m_linkLost = true;
    }
    if (!m_session) {
        // Until reopened, a connection whose link broke says so by its type.
        if (m_linkLost)
            throw DbLinkLost(QStringLiteral("The connection is not open"));
        throw DbError(QStringLiteral("The connection is not open"));
    }
    return *m_session;
}

void DbConnection::startTransaction()
{
    if (m_inTransaction)
        throw DbError(QStringLiteral("A transaction is already active"));
    session().startTransaction();
    // The flag is set only after the server started the transaction, so a failure leaves it false.
    m_inTransaction = true;
}

void DbConnection::commit()
{
    if (!m_inTransaction)
        throw DbError(QStringLiteral("No transaction is active"));
    // session() comes first: if it raises, nothing was sent to the server.
    DbSession& s = session();
    m_inTransaction = false; // a failed commit leaves no transaction to finish
    s.commit();
}

void DbConnection::commitAfter(const QString& sql, const DbParamList& params)
{
    if (!m_inTransaction)
        throw DbError(QStringLiteral("No transaction is active"));
    // Still in the transaction when the statement fails.
    session().commitAfter(sql, params, [this] { m_inTransaction = false; });
}

void DbConnection::rollback()
{
    if (!m_inTransaction)
        throw DbError(QStringLiteral("No transaction is active"));
    DbSession& s = session();
    // As with commit, the flag is cleared before the call, so a failing rollback leaves no
    // transaction marked.
    m_inTransaction = false;
    s.rollback();
}

// Both listings raise exactly as session() does when the connection is closed.
QStringList DbConnection::tableNames() { return session().tableNames(); }

QStringList DbConnection::databaseNames() { return session().databaseNames(); }
