#pragma once
// The link to the server is gone: what was sent without its reply may or may
// not have been done, and the session takes no more statements. The caller
// reconnects or gives up; every handler of DbError still sees it as one.

#include "platform/db/DbError.h"

class DbLinkLost : public DbError {
public:
    explicit DbLinkLost(const QString& message, int errorCode = 0, const QString& sqlState = QString());
    // The same error, now known to mean a lost link.
    explicit DbLinkLost(const DbError& error);
};
