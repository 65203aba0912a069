/*
 * Asks the server's information_schema for a destination table's storage engine, and judges from
 * that engine name whether the table is transactional.
 */
#include "dbaccess/TableEngine.h"

#include "dbaccess/DBConnection.h"
#include "dbaccess/QualifiedTableName.h"
#include "platform/db/DbParamList.h"

QString tableEngine(TDBConnection& connection, const QString& fullName)
{
    try {
        const TQualifiedTableName name = splitQualifiedTableName(fullName);
        // Without an owner the current database() is the schema; otherwise the owner is bound as
        // :o, and the table name is always bound as :t.
        const QString schema = name.owner.isEmpty() ? QStringLiteral("database()") : QStringLiteral(":o");
        const QString sql = QStringLiteral("select engine from information_schema.tables where table_schema = %1 "
                                           "and table_name = :t")
                                .arg(schema);
        DbParamList params = DbParamList::fromStatement(sql);
        if (!name.owner.isEmpty())
            params.paramByName(QStringLiteral("o")).setAsString(name.owner);
        params.paramByName(QStringLiteral("t")).setAsString(name.table);
        return connection.getSQLValueWithParams(sql, &params).trimmed();
    } catch (const std::exception&) {
        return QString();
    }
}

bool isTransactionalEngine(const QString& engine)
{
    // A blank engine, which tableEngine also returns on any failure, is treated as transactional.
    return engine.isEmpty() || engine.compare(QStringLiteral("InnoDB"), Qt::CaseInsensitive) == 0;
}
