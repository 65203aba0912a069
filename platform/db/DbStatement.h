#pragma once
// Provider side of a prepared statement. It stays valid while its session is
// open and may be executed many times with new values.

#include "platform/db/DbCursor.h"
#include "platform/db/DbParamList.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class DbStatement {
public:
    virtual ~DbStatement() = default;
    // Binds `params` by position (arraySize rows) and executes. Returns the
    // result set when the statement produced one, else nullptr. Raises DbError.
    virtual std::unique_ptr<DbCursor> execute(const DbParamList& params) = 0;
    // Rows changed by the last execute (summed over array rows).
    virtual int64_t rowsAffected() const = 0;
    // The server's warnings (notes included) of each array row of the last
    // execute, as its reply carried them; empty when the provider has none.
    virtual std::vector<int> rowWarningCounts() const { return {}; }
    // Their sum, without building the list.
    virtual int warningCount() const { return 0; }
    // The texts of the warnings the server keeps for the last execute (of an
    // array, its last row); asks the server, so only worth it when there are any.
    virtual QStringList warningTexts() { return {}; }
};
