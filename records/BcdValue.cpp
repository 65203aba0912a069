#include "records/BcdValue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The bytes are copied unchecked; isValid tells whether their counts and digits make sense.
TBcd TBcd::fromBytes(const char* bytes34)
{
    TBcd out;
    std::memcpy(out.m_bytes.data(), bytes34, kSize);
    return out;
}

int TBcd::digitAt(int index) const
{
    // Digit 0 is the high nibble of byte 2, so digits 2 and 3 share byte 3.
    const uint8_t byte = m_bytes[2 + index / 2];
    return (index % 2 == 0) ? (byte >> 4) : (byte & 0x0F);
}

bool TBcd::isValid() const
{
    const int digits = precision();
    // A nibble above 9, or more fraction digits than digits in all, makes the record invalid.
    if (digits > kMaxDigits || places() > digits)
        return false;
    for (int i = 0; i < digits; ++i)
        if (digitAt(i) > 9)
            return false;
    return true;
}

bool TBcd::fromDigits(bool negative, QStringView intDigits, QStringView fracDigits, TBcd* out)
{
    qsizetype skip = 0;
    while (skip < intDigits.size() && intDigits[skip] == u'0')
        ++skip;
    const QStringView whole = intDigits.mid(skip);
    const qsizetype count = whole.size() + fracDigits.size();
    // The fraction count shares the second byte with the sign bit, so it is capped at 0x3F.
    if (count > kMaxDigits || fracDigits.size() > 0x3F)
        return false;
    TBcd bcd;
    // Nothing left is the one digit 0.
    bcd.m_bytes[0] = uint8_t(count == 0 ? 1 : count);
    bool allZero = true;
    for (qsizetype i = 0; i < count; ++i) {
        const QChar c = i < whole.size() ? whole[i] : fracDigits[i - whole.size()];
        const int d = c.unicode() - u'0';
        allZero = allZero && d == 0;
        uint8_t& byte = bcd.m_bytes[2 + i / 2];
        // Nibbles are ORed in, so each byte must start at zero in a fresh record.
        byte |= (i % 2 == 0) ? uint8_t(d << 4) : uint8_t(d);
    }
    // A zero value never gets the sign bit, so "-0.00" is stored as unsigned zero with two places.
    bcd.m_bytes[1] = uint8_t((negative && !allZero ? 0x80 : 0) | fracDigits.size());
    *out = bcd;
    return true;
}

TBcd TBcd::fromInt64(int64_t value)
{
    // Negating in unsigned arithmetic also handles the lowest int64, whose magnitude has no
    // positive int64.
    const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    TBcd out;
    fromDigits(value < 0, QString::number(magnitude), QString(), &out);
    return out;
}

bool TBcd::fromPlainText(const QString& text, QChar decimalSeparator, TBcd* out)
{
    const auto digitAt = [&](qsizetype i) { return i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; };
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    const qsizetype intStart = i;
    while (digitAt(i))
        ++i;
    const QStringView intDigits = QStringView(text).mid(intStart, i - intStart);
    QStringView fracDigits;
    // Only the caller's separator starts a fraction, so '.' counts only when it is passed in.
    if (i < text.size() && text.at(i) == decimalSeparator) {
        const qsizetype fracStart = ++i;
        while (digitAt(i))
            ++i;
        fracDigits = QStringView(text).mid(fracStart, i - fracStart);
    }
    // Trailing characters, and text with no digits at all, are refused: "5." and ".5" pass, while
    // "-" and "" fail.
    if (i != text.size() || (intDigits.isEmpty() && fracDigits.isEmpty()))
        return false;
    return fromDigits(negative, intDigits, fracDigits, out);
}

bool TBcd::fitsPlainText(QStringView text)
{
    const auto digit = [&](qsizetype i) { return i < text.size() && text[i] >= u'0' && text[i] <= u'9'; };
    // Applies fromPlainText's limits with '.' as separator: leading zeros are skipped and do not
    // count toward the digits.
    qsizetype i = !text.isEmpty() && (text[0] == u'-' || text[0] == u'+') ? 1 : 0;
    const qsizetype start = i;
    while (i < text.size() && text[i] == u'0')
        ++i;
    const bool zeros = i > start;
    qsizetype digits = 0;
    for (; digit(i); ++i)
        ++digits;
    qsizetype fraction = 0;
    if (i < text.size() && text[i] == u'.')
        for (++i; digit(i); ++i)
            ++fraction;
    // "000" passes on the zeros flag alone. "-0.50" has no whole digits after its zero and two
    // fraction digits, so its count is 2.
    return i == text.size() && (zeros || digits + fraction > 0) && digits + fraction <= kMaxDigits
        && fraction <= 0x3F;
}

bool TBcd::fromDouble(double value, TBcd* out)
{
    if (!std::isfinite(value))
        return false;
    // d.dddddddddddddde[+-]x: 15 significant digits, then drop trailing zeros.
    const QString sci = QString::number(std::fabs(value), 'e', 14);
    const qsizetype e = sci.indexOf(u'e');
    QString mantissa = sci.left(e);
    mantissa.remove(u'.');
    const int exponent = sci.mid(e + 1).toInt();
    while (mantissa.size() > 1 && mantissa.endsWith(u'0'))
        mantissa.chop(1);
    QString intDigits, fracDigits;
    // Example: 0.00125 gives mantissa "125" and exponent -3, so pointAt is -2 and the fraction
    // "00125"; 1234.5 gives "12345" and exponent 3, so the split is "1234" and "5".
    const int pointAt = exponent + 1; // digits before the decimal point
    if (pointAt <= 0) {
        fracDigits = QString(-pointAt, u'0') + mantissa;
    } else if (pointAt >= mantissa.size()) {
        intDigits = mantissa + QString(pointAt - mantissa.size(), u'0');
    } else {
        intDigits = mantissa.left(pointAt);
        fracDigits = mantissa.mid(pointAt);
    }
    // Zero, including -0.0, is forced to the single whole digit 0, and value < 0 is false for
    // -0.0, so no sign is set.
    if (value == 0)
        intDigits = QStringLiteral("0"), fracDigits.clear();
    // A value with too many digits, such as 1e300 with 301 whole digits, makes fromDigits fail.
    return fromDigits(value < 0, intDigits, fracDigits, out);
}

// Built in one buffer: this runs for every exact number a run copies.
QString TBcd::toPlainText(QChar decimalSeparator) const
{
    const int digits = precision();
    const int decimals = places();
    if (digits > kMaxDigits)
        return QString(); // damaged: no text to give
    // wholeDigits is negative when places exceed digits; a lone "0" is then written and the
    // fraction starts from digit 0.
    const int wholeDigits = digits - decimals;
    bool zero = true;
    for (int i = 0; i < digits; ++i)
        zero = zero && digitAt(i) == 0;
    // Sign, whole digits (at least one), separator, fraction; a valid record has at most 64 digits.
    char16_t text[2 * kMaxDigits + 4];
    int n = 0;
    // Zero prints without a minus sign even when the record's sign bit is set.
    if (negative() && !zero)
        text[n++] = u'-';
    int first = 0;
    // Leading zero digits are skipped but the last whole digit is kept, so 0.5 prints "0.5", not
    // ".5".
    while (first < wholeDigits - 1 && digitAt(first) == 0)
        ++first;
    if (wholeDigits <= 0)
        text[n++] = u'0';
    for (int i = first; i < wholeDigits; ++i)
        text[n++] = char16_t(u'0' + digitAt(i));
    if (decimals > 0 && digits > 0) {
        text[n++] = decimalSeparator.unicode();
        for (int i = std::max(wholeDigits, 0); i < digits; ++i)
            text[n++] = char16_t(u'0' + digitAt(i));
    }
    return QString(reinterpret_cast<const QChar*>(text), n);
}

double TBcd::toDouble() const
{
    // The double is parsed from the exact decimal text, with '.' as the separator.
    return toPlainText(u'.').toDouble();
}

QByteArray TBcd::toByteArray() const
{
    // All kSize bytes, sign and counts included, in the layout that fromBytes reads back.
    return QByteArray(reinterpret_cast<const char*>(m_bytes.data()), kSize);
}
