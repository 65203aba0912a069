/*
 * Converts date-and-time values between the parts of a DbTimeStamp, ISO-style text, QDateTime and
 * a count of days from kEpoch. parse() accepts loose text, with one- or two-digit fields, a date
 * or a time alone, and up to nine fraction digits. readDriverText() accepts only fixed-width
 * fields and folds any UTC offset into the stored time. toDays() and fromDays() map to a double
 * whose whole part counts days from kEpoch and whose fraction is the time of day.
 */
#include "platform/db/DbTimeStamp.h"

#include "foundation/Exception.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <cmath>

namespace {
// Day 0 for toDays and fromDays; a missing date part in parse or readDriverText defaults to this
// day.
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMicrosPerDay = 86400LL * 1000000LL;

QString two(int v) { return QString::number(v).rightJustified(2, u'0'); }
}

bool DbTimeStamp::isValidDate() const
{
    // Years are limited to four digits, matching the four-digit width dateText pads to.
    return year >= 1 && year <= 9999 && QDate::isValid(year, month, day);
}

bool DbTimeStamp::isValidTime() const
{
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60
        && microsecond >= 0 && microsecond < 1000000;
}

bool DbTimeStamp::isValid() const { return isValidDate() && isValidTime(); }

QString DbTimeStamp::dateText() const
{
    return QString::number(year).rightJustified(4, u'0') + u'-' + two(month) + u'-' + two(day);
}

QString DbTimeStamp::timeText() const
{
    QString t = two(hour) + u':' + two(minute) + u':' + two(second);
    // The fraction is printed only when non-zero, always as six digits: 5000 microseconds gives
    // ".005000".
    if (microsecond != 0)
        t += u'.' + QString::number(microsecond).rightJustified(6, u'0');
    return t;
}

QString DbTimeStamp::toString() const { return dateText() + u' ' + timeText(); }

DbTimeStamp DbTimeStamp::parse(const QString& text)
{
    static const QRegularExpression dateRe(QStringLiteral(R"(^(\d{1,4})-(\d{1,2})-(\d{1,2})$)"));
    static const QRegularExpression timeRe(
        QStringLiteral(R"(^(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,9}))?)?$)"));
    const auto fail = [&text]() {
        return Exception(QStringLiteral("'%1' is not a valid date and time").arg(text));
    };
    const QString trimmed = text.trimmed();
    QString datePart, timePart;
    qsizetype split = trimmed.indexOf(u' ');
    // A space separates date and time; a "T" is tried only when no space is found.
    if (split < 0)
        split = trimmed.indexOf(u'T');
    if (split >= 0) {
        datePart = trimmed.left(split);
        timePart = trimmed.mid(split + 1).trimmed();
    } else if (trimmed.contains(u'-')) {
        datePart = trimmed;
    } else {
        timePart = trimmed;
    }
    DbTimeStamp ts{1899, 12, 30, 0, 0, 0, 0};
    if (!datePart.isEmpty()) {
        const auto m = dateRe.match(datePart);
        if (!m.hasMatch())
            throw fail();
        ts.year = m.captured(1).toInt();
        ts.month = m.captured(2).toInt();
        ts.day = m.captured(3).toInt();
    }
    if (!timePart.isEmpty()) {
        const auto m = timeRe.match(timePart);
        if (!m.hasMatch())
            throw fail();
        ts.hour = m.captured(1).toInt();
        ts.minute = m.captured(2).toInt();
        ts.second = m.captured(3).toInt();
        // The fraction is padded on the right and cut to six digits, so ".4" gives 400000 and
        // ".1234567" gives 123456.
        ts.microsecond = m.captured(4).leftJustified(6, u'0').left(6).toInt();
    }
    // Empty text fails here, because both parts were skipped and the default timestamp would
    // otherwise be returned.
    if (trimmed.isEmpty() || !ts.isValid())
        throw fail();
    return ts;
}

namespace {

// Exactly count digits at pos, moved past them.
bool digits(const char* text, size_t size, size_t& pos, size_t count, int& value)
{
    if (pos + count > size)
        return false;
    value = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return true;
}

bool literal(const char* text, size_t size, size_t& pos, char c)
{
    if (pos >= size || text[pos] != c)
        return false;
    ++pos;
    return true;
}

} // namespace

bool DbTimeStamp::readDriverText(const char* text, size_t size, DbTimeStamp& out, bool& offset)
{
    offset = false;
    // Trailing spaces and NUL bytes from fixed-size driver buffers are dropped before parsing.
    while (size > 0 && (text[size - 1] == ' ' || text[size - 1] == '\0'))
        --size;
    if (size == 0)
        return false;
    size_t pos = 0;
    DbTimeStamp t{1899, 12, 30, 0, 0, 0, 0};
    // A date is assumed only when the fifth character is "-", so the year must be written as
    // exactly four digits.
    const bool hasDate = size >= 5 && text[4] == '-';
    if (hasDate) {
        if (!digits(text, size, pos, 4, t.year) || !literal(text, size, pos, '-')
            || !digits(text, size, pos, 2, t.month) || !literal(text, size, pos, '-')
            || !digits(text, size, pos, 2, t.day))
            return false;
        if (pos < size && text[pos] != ' ' && text[pos] != 'T')
            return false;
        if (pos < size)
            ++pos;
    }
    if (pos < size) {
        if (!digits(text, size, pos, 2, t.hour) || !literal(text, size, pos, ':')
            || !digits(text, size, pos, 2, t.minute) || !literal(text, size, pos, ':')
            || !digits(text, size, pos, 2, t.second))
            return false;
        if (pos < size && text[pos] == '.') {
            ++pos;
            int places = 0;
            t.microsecond = 0;
            // Each digit past the sixth must be zero, since no destination holds nanoseconds.
            for (; pos < size && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++places) {
                if (places < 6)
                    t.microsecond = t.microsecond * 10 + (text[pos] - '0');
                else if (text[pos] != '0')
                    return false; // nanoseconds no destination holds
            }
            if (places == 0)
                return false;
            // Scales a short fraction up to microseconds: ".5" reads 5 after one place, then
            // multiplies by 10 five times to get 500000.
            for (; places < 6; ++places)
                t.microsecond *= 10;
        }
    }
    int offsetSeconds = 0;
    if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
        const int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        int hours = 0, minutes = 0, seconds = 0;
        if (!digits(text, size, pos, 2, hours))
            return false;
        // The minutes and seconds of an offset are optional, but a ":" must be followed by two
        // digits.
        if (literal(text, size, pos, ':') && !digits(text, size, pos, 2, minutes))
            return false;
        if (literal(text, size, pos, ':') && !digits(text, size, pos, 2, seconds))
            return false;
        // An offset is accepted only after a date, so that a shift across midnight can move the
        // day.
        if (hours > 15 || minutes > 59 || seconds > 59 || !hasDate)
            return false;
        offsetSeconds = sign * (hours * 3600 + minutes * 60 + seconds);
        offset = true;
    }
    if (pos != size || !t.isValid())
        return false;
    if (offsetSeconds != 0) {
        // Subtracting the offset gives UTC; 01:30 at +02:00 gives -1800 seconds, which moves to
        // the previous day as 84600, that is 23:30.
        qint64 second = t.hour * 3600LL + t.minute * 60LL + t.second - offsetSeconds;
        QDate date(t.year, t.month, t.day);
        if (second < 0) {
            date = date.addDays(-1);
            second += 86400;
        } else if (second >= 86400) {
            date = date.addDays(1);
            second -= 86400;
        }
        t.year = date.year();
        t.month = date.month();
        t.day = date.day();
        t.hour = static_cast<int>(second / 3600);
        t.minute = static_cast<int>(second / 60 % 60);
        t.second = static_cast<int>(second % 60);
        // A shift can push the date outside the range isValidDate accepts, so the result is
        // checked again.
        if (!date.isValid() || !t.isValid())
            return false;
    }
    out = t;
    return true;
}

QDateTime DbTimeStamp::toDateTime() const
{
    // Microseconds are cut to milliseconds, the finest unit QTime holds.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, microsecond / 1000), Qt::UTC);
}

DbTimeStamp DbTimeStamp::fromDateTime(const QDateTime& dateTime)
{
    const QDate d = dateTime.date();
    const QTime t = dateTime.time();
    return DbTimeStamp{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec() * 1000};
}

double DbTimeStamp::toDays() const
{
    const double dayNumber = static_cast<double>(kEpoch.daysTo(QDate(year, month, day)));
    const double fraction = ((hour * 60.0 + minute) * 60.0 + second + microsecond / 1e6) / 86400.0;
    // Before kEpoch the fraction is subtracted, so the sign applies to the whole value: six in the
    // morning one day before kEpoch gives -1.25.
    return dayNumber >= 0 ? dayNumber + fraction : dayNumber - fraction;
}

DbTimeStamp DbTimeStamp::fromDays(double days)
{
    // The magnitude limit keeps the day count well within what QDate and qint64 microsecond
    // arithmetic can hold.
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        throw Exception(QStringLiteral("%1 is not a valid date and time").arg(days));
    const double whole = std::trunc(days);
    // The time of day is taken from the absolute fraction, mirroring toDays: -1.25 gives day -1 at
    // 06:00.
    qint64 micros = std::llround(std::fabs(days - whole) * kMicrosPerDay);
    qint64 dayNumber = static_cast<qint64>(whole);
    // A fraction such as 0.9999999999 rounds to a full day of microseconds and becomes midnight of
    // the next day, away from kEpoch.
    if (micros >= kMicrosPerDay) { // rounding reached the next midnight
        micros -= kMicrosPerDay;
        dayNumber += days >= 0 ? 1 : -1;
    }
    const QDate d = kEpoch.addDays(dayNumber);
    DbTimeStamp ts{d.year(), d.month(), d.day(), 0, 0, 0, 0};
    ts.microsecond = static_cast<int>(micros % 1000000);
    qint64 secs = micros / 1000000;
    ts.second = static_cast<int>(secs % 60);
    ts.minute = static_cast<int>((secs / 60) % 60);
    ts.hour = static_cast<int>(secs / 3600);
    return ts;
}
