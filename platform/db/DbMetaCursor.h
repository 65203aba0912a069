#pragma once
// The metadata cursors callers read (DbSession::metadata gives their column
// names), built in this one place from a session's typed records so that
// every provider answers with the same columns and types.

#include "platform/db/DbCursor.h"
#include "platform/db/DbMetaInfo.h"

#include <memory>
#include <vector>

namespace DbMetaCursor {

// A catalogue value read as text or number: NULL as the empty optional.
DbOptionalText textOf(const DbValue& value);
DbOptionalNumber numberOf(const DbValue& value);

std::unique_ptr<DbCursor> tables(const std::vector<DbTableInfo>& tables);
std::unique_ptr<DbCursor> columns(const std::vector<DbColumnInfo>& columns);
std::unique_ptr<DbCursor> indexes(const std::vector<DbIndexInfo>& indexes);
std::unique_ptr<DbCursor> indexColumns(const std::vector<DbIndexColumnInfo>& columns);

} // namespace DbMetaCursor
