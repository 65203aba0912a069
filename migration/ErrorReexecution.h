#pragma once
// Running a recorded error's statement again with its row, and checking the
// row's values against the destination table as it is now: the tools of the
// error list viewer and of "quenlor-errors retry".

#include "platform/db/DbParamList.h"
#include "platform/db/DbValue.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IDBConnection;
class IDBConvert;
class TDBConnection;
class TErrInfo;

// The value of a field of the error's record, by index.
using TErrValueSource = std::function<DbValue(int field)>;

void bindParamValue(DbParam& param, const DbValue& value);
// The record field a destination column is filled from: the group's field
// mapping (destination=source lines), else the field of the column's name; -1 when none.
int sourceFieldOfColumn(const TErrInfo& error, const QString& column);
// The statement's parameters bound with the record's values: ":pN" takes the
// field that line N of the field mapping names, any other parameter the field
// of its own name. Raises naming a parameter that has no field.
DbParamList errorStatementParams(const TErrInfo& error, const QString& statement, const TErrValueSource& valueOf);

// Executes the statement with the parameters in the connection's open
// transaction (the caller commits or rolls back). Raises with the server's
// text; a row the server stored changed (its warnings) raises too.
void executeErrorStatement(TDBConnection& connection, const QString& statement, const DbParamList& params);

// One line per value of the record the destination table would refuse or
// store changed ("FIELD: reason"); empty when every value fits. Columns are
// read from the connection as they are now.
QStringList invalidErrorFields(IDBConnection& connection, const TErrInfo& error, const TErrValueSource& valueOf);

// The destination of a job, connected; raises with the reason (a login
// prompt where none can be shown included).
std::unique_ptr<IDBConnection> openJobDestination(IDBConvert& job);
