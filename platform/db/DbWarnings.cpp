#include "platform/db/DbWarnings.h"

#include "platform/db/DbQuery.h"

#include <numeric>

int DbWarnings::count() const { return std::accumulate(rowCounts.begin(), rowCounts.end(), 0); }

QString DbWarnings::text() const { return texts.join(QStringLiteral("\r\n")); }

int DbWarnings::firstCode() const
{
    if (texts.isEmpty())
        return -1;
    bool ok = false;
    const int code = texts.first().section(u':', 0, 0).section(u' ', 1, 1).toInt(&ok);
    return ok ? code : -1;
}

DbWarnings lastExecuteWarnings(DbQuery& query, bool withTexts)
{
    DbWarnings warnings;
    DbStatement* statement = query.statement();
    // The usual row has none: then nothing is built.
    if (!statement || statement->warningCount() == 0)
        return warnings;
    warnings.rowCounts = statement->rowWarningCounts();
    if (withTexts && warnings.any())
        warnings.texts = statement->warningTexts();
    return warnings;
}
