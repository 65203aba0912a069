/*
 * Both constructors pass their message, code and state straight to DbError.
 */
#include "platform/db/DbLinkLost.h"

DbLinkLost::DbLinkLost(const QString& message, int errorCode, const QString& sqlState)
    : DbError(message, errorCode, sqlState)
{
}

DbLinkLost::DbLinkLost(const DbError& error) : DbError(error) {}
