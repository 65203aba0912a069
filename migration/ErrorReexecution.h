#pragma once
// Running a recorded error's statement again with its row, and checking the
// row's values against the destination table as it is now: the tools of the
// error list viewer and of "quenlor-errors retry".

#include "platform/db/DbParamList.h"
#include "foundation/StringList.h"
#include "platform/db/DbValue.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IDBConnection;
class IDBConvert;
class TDBConnection;
class TErrInfo;
class TFieldMetadata;

// The value of a field of the error's record, by index.
using TErrValueSource = std::function<DbValue(int field)>;

void bindParamValue(DbParam& param, const DbValue& value);
// The job's field matches of a source table (source=destination lines); empty
// when the job matches every field by name.
TStringList fieldMatchesOfJob(IDBConvert& job, const QString& source);
// The destination column of each parameter of a statement (parameter name,
// column): an insert's column list by position, else "column=:param" pairs.
QList<QPair<QString, QString>> statementParamColumns(const QString& statement);
// The record field a destination column is filled from: the field matches'
// source of that column, else the field of the column's name; -1 when none.
int sourceFieldOfColumn(const TErrInfo& error, const TStringList& fieldMatches, const QString& column);
// The statement's parameters bound with the record's values, each parameter
// taking the field of its column, else the field of its own name. Raises
// naming a parameter that has no field.
DbParamList errorStatementParams(const TErrInfo& error, const QString& statement, const TStringList& fieldMatches,
                                 const TErrValueSource& valueOf);

// Executes the statement with the parameters in the connection's open
// transaction (the caller commits or rolls back). Raises with the server's
// text; a row the server stored changed (its warnings) raises too.
void executeErrorStatement(TDBConnection& connection, const QString& statement, const DbParamList& params);

// Why the column would refuse the value or store it changed; blank when it fits.
QString invalidValueReason(const TFieldMetadata& column, const DbValue& value);
// One line per value of the record the columns of the destination table
// would refuse or store changed ("FIELD: reason"); empty when every value
// fits its column. Keys, CHECK constraints and triggers are not looked at.
// Columns are read from the connection as they are now, from the table
// given (the one the run created), else from the table the error recorded.
QStringList invalidErrorFields(IDBConnection& connection, const TErrInfo& error, const TStringList& fieldMatches,
                               const TErrValueSource& valueOf, const QString& table = QString());

// The destination of a job, connected; raises with the reason (a login
// prompt where none can be shown included).
std::unique_ptr<IDBConnection> openJobDestination(IDBConvert& job);
