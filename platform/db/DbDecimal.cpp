/*
 * Checks, rewrites and compares decimal digit text without ever converting it to a number, so no
 * digit is rounded. isPlainDecimal accepts the loose notation, canonicalDecimal rewrites it into
 * the canonical form, and isCanonicalDecimal tests for that form directly. comparableDecimal takes
 * canonical text and strips trailing fraction zeros, so equal values compare equal as strings.
 */
#include "platform/db/DbDecimal.h"

#include <QRegularExpression>

namespace {
bool hasNonZeroDigit(QStringView text)
{
    for (QChar c : text)
        if (c >= u'1' && c <= u'9')
            return true;
    return false;
}
} // namespace

bool isPlainDecimal(const QString& text)
{
    // Rejects a lone ".", exponents and blanks inside the number; the static pattern is compiled
    // once.
    static const QRegularExpression re(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)$)"));
    return re.match(text.trimmed()).hasMatch();
}

QString canonicalDecimal(const QString& plain)
{
    QString t = plain.trimmed();
    bool negative = false;
    if (t.startsWith(u'+') || t.startsWith(u'-')) {
        negative = t.startsWith(u'-');
        t.remove(0, 1);
    }
    qsizetype point = t.indexOf(u'.');
    QString whole = point < 0 ? t : t.left(point);
    QString fraction = point < 0 ? QString() : t.mid(point + 1);
    // One digit is always kept: "007" becomes "7" and "000" becomes "0". For ".5" the whole part
    // is empty and becomes "0".
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // A bare point is dropped: "5." gives "5".
    QString result = fraction.isEmpty() ? whole : whole + u'.' + fraction;
    // A zero loses its sign: "-0.00" gives "0.00".
    const bool zero = !hasNonZeroDigit(result);
    return negative && !zero ? u'-' + result : result;
}

bool isCanonicalDecimal(QStringView text)
{
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const qsizetype n = text.size();
    qsizetype i = n > 0 && text[0] == u'-' ? 1 : 0;
    const qsizetype wholeStart = i;
    bool nonZero = false;
    for (; i < n && digit(text[i]); ++i)
        nonZero = nonZero || text[i] != u'0';
    const qsizetype whole = i - wholeStart;
    // Rejects an empty whole part and a leading zero: "01" and ".5" fail, "0.5" passes.
    if (whole == 0 || (whole > 1 && text[wholeStart] == u'0'))
        return false;
    if (i < n) {
        if (text[i] != u'.')
            return false;
        const qsizetype fractionStart = ++i;
        for (; i < n && digit(text[i]); ++i)
            nonZero = nonZero || text[i] != u'0';
        // "1." fails because no fraction digit follows the point; "1.5x" fails because text is
        // left over.
        if (i == fractionStart || i != n)
            return false;
    }
    // A minus sign is accepted only before a nonzero value: "-0.0" fails, "-0.1" passes.
    return wholeStart == 0 || nonZero;
}

QString comparableDecimal(QString canonical)
{
    const qsizetype point = canonical.indexOf(u'.');
    if (point < 0)
        return canonical;
    qsizetype end = canonical.size();
    // at(): the text is often shared with its reader, and a write access would copy it.
    while (end > point + 1 && canonical.at(end - 1) == u'0')
        --end;
    // "1.50" stops after the '5' and gives "1.5". "2.00" reaches the point and is cut before it,
    // giving "2".
    canonical.truncate(end == point + 1 ? point : end);
    // Only "-0.0..." could leave a negative zero, and it is not canonical.
    if (canonical == QLatin1String("-0"))
        return QStringLiteral("0");
    return canonical;
}
