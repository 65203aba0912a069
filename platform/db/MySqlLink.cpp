/*
 * Implements the shared connection's helpers: a per-link recursive lock entered through Use, text
 * coding chosen by the latin1 flag, detaching a streaming cursor, ending a chained transaction,
 * and turning connector errors into DbLinkLost or DbError.
 */
#include "platform/db/MySqlLink.h"

#include "platform/db/DbLinkLost.h"
#include "platform/db/MySqlCursor.h"

#include <QtGlobal>

#include <errmsg.h>
#include <mysql.h>

namespace {
// This counter is process-wide and covers every link; relaxed ordering is enough because it is
// only a count.
std::atomic<int> g_crossings{0};
}

MySqlLink::Use::Use(MySqlLink& link) : m_link(link)
{
    // The uncontended case neither counts nor logs. The mutex is recursive, so one thread may nest
    // Use, as fetchFromServer does when it calls release().
    if (m_link.inUse.try_lock())
        return;
    g_crossings.fetch_add(1, std::memory_order_relaxed);
    qCritical("Two threads used one MySQL connection at once; the second waits for the first");
    m_link.inUse.lock();
}

MySqlLink::Use::~Use() { m_link.inUse.unlock(); }

int MySqlLink::crossings() { return g_crossings.load(std::memory_order_relaxed); }

QString MySqlLink::decode(const char* data, qsizetype size) const
{
    return latin1 ? QString::fromLatin1(data, size) : QString::fromUtf8(data, size);
}

QByteArray MySqlLink::encode(const QString& text) const { return latin1 ? text.toLatin1() : text.toUtf8(); }

void MySqlLink::freeForStatement(const MySqlCursor* except)
{
    // The except cursor is skipped, so the cursor that is about to run is never detached.
    if (streaming && streaming != except) {
        MySqlCursor* cursor = streaming;
        cursor->detach(); // clears `streaming`
    }
}

void MySqlLink::leaveChained()
{
    if (!chained)
        return;
    // A closed link throws before the flag changes. The flag is cleared before COMMIT, so a failed
    // COMMIT is not sent again.
    MYSQL* link = handle();
    chained = false;
    static const QByteArray sql("COMMIT");
    if (mysql_real_query(link, sql.constData(), static_cast<unsigned long>(sql.size())))
        raise();
}

MYSQL* MySqlLink::handle() const
{
    if (!mysql || !alive)
        throw DbLinkLost(QStringLiteral("The connection to the MySQL server is closed"), CR_SERVER_GONE_ERROR,
                         QStringLiteral("HY000"));
    return mysql;
}

void MySqlLink::raise(unsigned errorNumber, const QString& message, const QString& sqlState)
{
    // These codes mean the connection cannot be used again. Setting alive to false makes handle()
    // throw DbLinkLost on every later call.
    if (errorNumber == CR_SERVER_GONE_ERROR || errorNumber == CR_SERVER_LOST
        || errorNumber == CR_SERVER_LOST_EXTENDED || errorNumber == CR_CONNECTION_ERROR
        || errorNumber == 1053 /* ER_SERVER_SHUTDOWN */ || errorNumber == 1927 /* ER_CONNECTION_KILLED */
        || errorNumber == 4031 /* ER_CLIENT_INTERACTION_TIMEOUT */) {
        alive = false;
        throw DbLinkLost(message, static_cast<int>(errorNumber), sqlState);
    }
    throw DbError(message, static_cast<int>(errorNumber), sqlState);
}

void MySqlLink::raise()
{
    raise(mysql_errno(mysql), QString::fromUtf8(mysql_error(mysql)), QString::fromLatin1(mysql_sqlstate(mysql)));
}

void MySqlLink::raise(MYSQL_STMT* stmt)
{
    raise(mysql_stmt_errno(stmt), QString::fromUtf8(mysql_stmt_error(stmt)),
          QString::fromLatin1(mysql_stmt_sqlstate(stmt)));
}
