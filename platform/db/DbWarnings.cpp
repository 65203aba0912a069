/*
 * Joins the warning texts, reads the code of the first one, and copies from the query's current
 * statement its warning count, its per-row counts and, when asked, the texts.
 */
#include "platform/db/DbWarnings.h"

#include "platform/db/DbQuery.h"


QString DbWarnings::text() const { return texts.join(QStringLiteral("\r\n")); }

int DbWarnings::firstCode() const
{
    if (texts.isEmpty())
        return -1;
    bool ok = false;
    // "Note 1265: Data truncated…" keeps "Note 1265" before the colon and takes its second word,
    // 1265. Text that lacks this form gives -1.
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
    warnings.total = statement->warningCount();
    warnings.rowCounts = statement->rowWarningCounts();
    if (withTexts && warnings.any())
        warnings.texts = statement->warningTexts();
    return warnings;
}
