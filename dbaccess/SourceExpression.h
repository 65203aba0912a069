#pragma once
// Oracle's text of a CHECK condition or a column default, as its dictionary
// gives it, in MySQL's terms. Only what is known to mean the same on both
// sides is translated; anything else comes back with the reason it was not,
// for the run to report rather than guess.

#include <QString>

#include <functional>

struct TTranslatedExpression {
    bool translated = false;
    QString text;   // MySQL's text when translated
    QString reason; // why not, when not
};

// Maps a source column (as the dictionary names it) to its destination
// column, already quoted for MySQL; empty when the column is not copied.
using TColumnQuoter = std::function<QString(const QString& sourceColumn)>;

// Comparisons, IN, BETWEEN, LIKE (with ESCAPE), IS [NOT] NULL, AND, OR, NOT,
// arithmetic, literals and LENGTH, UPPER, LOWER, TRIM, LTRIM, RTRIM, SUBSTR.
TTranslatedExpression translateCheckCondition(const QString& condition, const TColumnQuoter& column);

// What the destination column is, for a default of the current time.
enum class TDefaultTarget {
    DateTime, // DATETIME or TIMESTAMP: the current time stamp fits
    Date,     // DATE: the current date
    Other,    // literals only
};

// A literal as it stands, NULL as no default; SYSDATE, SYSTIMESTAMP,
// CURRENT_TIMESTAMP, CURRENT_DATE and LOCALTIMESTAMP as the current time
// stamp (with fractionDigits) or date, where the target takes one.
TTranslatedExpression translateColumnDefault(const QString& expression, TDefaultTarget target,
                                             int fractionDigits = 0);
