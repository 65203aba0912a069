#pragma once
// The server's warnings of a query's last execute. A value the destination
// stored changed (a rounded decimal, a cut text) may come back as a warning
// or note only; the count is part of the reply, so reading it costs nothing.

#include <QString>
#include <QStringList>

#include <vector>

class DbQuery;

struct DbWarnings {
    int total = 0;
    // Per array row when the server tells them: one entry for a single execute,
    // none for an array the server executed at once (only its total is known).
    std::vector<int> rowCounts;
    QStringList texts;          // asked only when there are warnings

    int count() const { return total; }
    bool any() const { return count() > 0; }
    // The texts in one line each ("Note 1265: Data truncated for column 'A' at row 1").
    QString text() const;
    // The code of the first text ("<Level> <Code>: <Message>"); -1 without one.
    int firstCode() const;
};

// Warnings of the query's last execute; texts are read from the server only
// when withTexts is set and there are warnings. Raises DbError when asking fails.
DbWarnings lastExecuteWarnings(DbQuery& query, bool withTexts = true);
