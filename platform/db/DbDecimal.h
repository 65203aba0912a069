#pragma once
// Decimal digit text. The canonical text is the one form an exact number takes
// across the project: optional '-', digits without a leading zero (but "0"),
// then optionally '.' and the fraction digits as given. Trailing fraction
// zeros are kept, since they belong to the exact value and to stored files.

#include <QString>
#include <QStringView>

// Plain decimal notation, blanks around it allowed: optional sign, digits,
// optional '.' and digits ("5.", ".25").
bool isPlainDecimal(const QString& text);

// The canonical text of plain decimal notation: "+001.50" -> "1.50",
// "-.5" -> "-0.5", "-0.00" -> "0.00". The digits are never rounded.
QString canonicalDecimal(const QString& plain);

// Whether the text is canonical already; one pass, as most values are.
bool isCanonicalDecimal(QStringView text);

// The form equal values share, for comparisons: canonical text without its
// trailing fraction zeros and a point left bare ("1.50" and "1.5" -> "1.5",
// "2.00" -> "2", "0.000" -> "0").
QString comparableDecimal(QString canonical); // cut in place when moved in
