/*
 * Converts between date-time numbers, the 16-byte stored timestamp, QDateTime, the data-access
 * layer's DbTimeStamp and locale text. dayNumberParts splits a number into a date and the
 * milliseconds of that day. Both dateTimeToQDateTime and dateTimeToDbTimeStamp build on it, while
 * the reverse direction goes through dateTimeFromQDateTime or straight from DbTimeStamp fields.
 * Every text form takes the default QLocale's formats with zone letters removed. Parsing tries the
 * short date with a widened year, then the plain short date (each with long and short time, then
 * alone), then a time alone, then ISO 8601. Stored timestamps are read and written little-endian,
 * field by field.
 */
#include "records/DateTimeValue.h"

#include "foundation/Exception.h"

#include "platform/db/DbTimeStamp.h"

#include <QLocale>
#include <QtEndian>
#include <cmath>

namespace {
// Day 0 of every date-time number. For dates before it, the fraction still counts away from zero,
// as dayNumberParts and dateTimeFromQDateTime both treat it.
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

// Drops time-zone letters (t) and the blanks before them, outside quotes.
QString withoutZone(const QString& format)
{
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        // A quote toggles the quoted state and is kept itself, so a t inside quoted literal text
        // survives.
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't') {
            // Blanks before a dropped t go with it, and trimmed removes what is left at either
            // end: "t h:mm" gives "h:mm".
            while (!out.isEmpty() && out.back().isSpace())
                out.chop(1);
            continue;
        }
        out += c;
    }
    return out.trimmed();
}

// A format with a two-digit year read as four digits.
QString withFullYear(const QString& format)
{
    // Each yy becomes yyyy only when no yyyy is there already, e.g. "dd.MM.yy" gives "dd.MM.yyyy".
    if (format.contains(QStringLiteral("yyyy")) || !format.contains(QStringLiteral("yy")))
        return format;
    QString out = format;
    out.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return out;
}

// Qt reads two-digit years as 19xx; keep them within 50 years of today.
QDate windowed(const QDate& date, const QString& format)
{
    // Only dates read with a two-digit year are moved, and only forward by whole centuries. A year
    // lying more than 50 years before the current one gains 100 until it does not.
    if (!date.isValid() || format.contains(QStringLiteral("yyyy")) || !format.contains(QStringLiteral("yy")))
        return date;
    const int thisYear = QDate::currentDate().year();
    QDate out = date;
    while (out.year() < thisYear - 50)
        out = out.addYears(100);
    return out;
}
} // namespace

TStoredTimeStamp TStoredTimeStamp::fromBytes(const char* b)
{
    const auto* p = reinterpret_cast<const uchar*>(b);
    TStoredTimeStamp s;
    // Offsets 0 to 12 hold a signed 16-bit year and six unsigned 16-bit fields, then the 32-bit
    // thousandths at 12, which fills the 16 bytes exactly.
    s.year = qFromLittleEndian<int16_t>(p);
    s.month = qFromLittleEndian<uint16_t>(p + 2);
    s.day = qFromLittleEndian<uint16_t>(p + 4);
    s.hour = qFromLittleEndian<uint16_t>(p + 6);
    s.minute = qFromLittleEndian<uint16_t>(p + 8);
    s.second = qFromLittleEndian<uint16_t>(p + 10);
    s.fractions = qFromLittleEndian<uint32_t>(p + 12);
    return s;
}

QByteArray TStoredTimeStamp::toByteArray() const
{
    // Every one of the kSize bytes is written below at the same offsets fromBytes reads.
    QByteArray out(kSize, Qt::Uninitialized);
    auto* p = reinterpret_cast<uchar*>(out.data());
    qToLittleEndian<int16_t>(year, p);
    qToLittleEndian<uint16_t>(month, p + 2);
    qToLittleEndian<uint16_t>(day, p + 4);
    qToLittleEndian<uint16_t>(hour, p + 6);
    qToLittleEndian<uint16_t>(minute, p + 8);
    qToLittleEndian<uint16_t>(second, p + 10);
    qToLittleEndian<uint32_t>(fractions, p + 12);
    return out;
}

bool TStoredTimeStamp::isBlank() const
{
    // Blank means every field is zero, as in a default-constructed stamp.
    return *this == TStoredTimeStamp();
}

namespace {
// The day and the milliseconds of the day a day number stands for; false
// outside the numbers a date-time can have.
bool dayNumberParts(double value, QDate& date, qint64& ms)
{
    // Bounds on the day number are checked before any date arithmetic; callers check the year
    // range again afterwards.
    if (!std::isfinite(value) || value < -693593.0 || value >= 2958466.0)
        return false;
    const double whole = std::trunc(value);
    // The fraction is taken by magnitude and rounded to whole milliseconds. A fraction that rounds
    // to a full day moves to the next day, or the previous one for negatives: 0.9999999999 gives
    // 86400000 ms, so the result is day 1 with ms 0.
    ms = qint64(std::llround(std::fabs(value - whole) * kMsPerDay));
    date = kEpoch.addDays(qint64(whole));
    if (ms >= qint64(kMsPerDay)) {
        ms -= qint64(kMsPerDay);
        date = date.addDays(value < 0 ? -1 : 1);
    }
    return true;
}
} // namespace

bool dateTimeToQDateTime(double value, QDateTime* out)
{
    QDate date;
    qint64 ms = 0;
    if (!dayNumberParts(value, date, ms))
        return false;
    // Wall-clock values without a zone: as UTC no local zone is looked up,
    // which costs a file status call per value.
    *out = QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
    // *out is already written when this returns false for a year outside 1 to 9999.
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

double dateTimeFromQDateTime(const QDateTime& value)
{
    const double days = double(kEpoch.daysTo(value.date()));
    const double time = value.time().msecsSinceStartOfDay() / kMsPerDay;
    // The time is subtracted before the epoch, matching dayNumberParts: 1899-12-29 06:00 gives -1
    // - 0.25 = -1.25.
    return days < 0 ? days - time : days + time;
}

bool timeStampToDateTime(const TStoredTimeStamp& s, double* out)
{
    // The blank stamp maps to 0 without any field check.
    if (s.isBlank()) {
        *out = 0;
        return true;
    }
    const QDate date(s.year, s.month, s.day);
    // Each field is range-checked before QTime is built; fractions are thousandths, so 999 is the
    // most.
    if (s.year < 1 || !date.isValid() || s.hour > 23 || s.minute > 59 || s.second > 59 || s.fractions > 999)
        return false;
    *out = dateTimeFromQDateTime(QDateTime(date, QTime(s.hour, s.minute, s.second, int(s.fractions)), Qt::UTC));
    return true;
}

// Each call rebuilds the format from the current default locale, so a locale change shows on the
// next call.
QString localeShortDateFormat() { return withoutZone(QLocale().dateFormat(QLocale::ShortFormat)); }
QString localeLongTimeFormat() { return withoutZone(QLocale().timeFormat(QLocale::LongFormat)); }
QString localeLongDateFormat() { return withoutZone(QLocale().dateFormat(QLocale::LongFormat)); }

bool formatDateText(double value, QString* out)
{
    QDateTime dt;
    if (!dateTimeToQDateTime(value, &dt))
        return false;
    *out = QLocale().toString(dt.date(), localeShortDateFormat());
    return true;
}

bool formatTimeText(double value, QString* out)
{
    QDateTime dt;
    if (!dateTimeToQDateTime(value, &dt))
        return false;
    *out = QLocale().toString(dt.time(), localeLongTimeFormat());
    return true;
}

bool formatFullDateTimeText(double value, QString* out)
{
    QDateTime dt;
    if (!dateTimeToQDateTime(value, &dt))
        return false;
    const QLocale locale;
    *out = locale.toString(dt.date(), localeShortDateFormat()) + u' ' +
           locale.toString(dt.time(), localeLongTimeFormat());
    return true;
}

bool formatDateTimeText(double value, QString* out)
{
    // A whole number has no time of day, so midnight shows the date alone: 45000.0 gives the short
    // date only, 45000.5 the date and 12:00.
    if (std::isfinite(value) && value == std::trunc(value))
        return formatDateText(value, out);
    return formatFullDateTimeText(value, out);
}

bool formatLongDateText(double value, QString* out)
{
    QDateTime dt;
    if (!dateTimeToQDateTime(value, &dt))
        return false;
    *out = QLocale().toString(dt.date(), localeLongDateFormat());
    return true;
}

bool parseDateTimeText(const QString& input, double* out)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return false;
    const QLocale locale;
    const QString shortDate = localeShortDateFormat();
    const QString times[] = {localeLongTimeFormat(), withoutZone(locale.timeFormat(QLocale::ShortFormat))};
    // The widened-year format is tried before the plain short format, and for each date format
    // every time format is tried before the date alone.
    const QString dates[] = {withFullYear(shortDate), shortDate};
    for (const QString& d : dates) {
        for (const QString& t : times) {
            // Date and time are joined by one blank, the same form formatFullDateTimeText writes.
            QDateTime dt = locale.toDateTime(text, d + u' ' + t);
            if (dt.isValid()) {
                // windowed changes nothing for the widened format, since that one contains yyyy.
                dt.setDate(windowed(dt.date(), d));
                *out = dateTimeFromQDateTime(dt);
                return true;
            }
        }
        // A date alone gives midnight, a whole number.
        const QDate date = windowed(locale.toDate(text, d), d);
        if (date.isValid()) {
            *out = dateTimeFromQDateTime(QDateTime(date, QTime(0, 0), Qt::UTC));
            return true;
        }
    }
    // A time alone gives a fraction below 1, on day 0: 18:00 gives 0.75.
    for (const QString& t : times) {
        const QTime time = locale.toTime(text, t);
        if (time.isValid()) {
            *out = time.msecsSinceStartOfDay() / kMsPerDay;
            return true;
        }
    }
    // ISO 8601 with optional milliseconds first, then a bare ISO date taken at midnight UTC.
    QDateTime iso = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!iso.isValid())
        iso = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0), Qt::UTC);
    if (iso.isValid()) {
        *out = dateTimeFromQDateTime(iso);
        return true;
    }
    return false;
}

double dateTimeFromDbTimeStamp(const DbTimeStamp& s)
{
    // microsecond / 1000 is integer division, so sub-millisecond parts are cut, not rounded: 1999
    // µs counts as 1 ms.
    const double time = (((s.hour * 60.0 + s.minute) * 60.0 + s.second) * 1000.0 + s.microsecond / 1000) / kMsPerDay;
    if (s.year == 0 && s.month == 0 && s.day == 0)
        return time;
    const double days = double(kEpoch.daysTo(QDate(s.year, s.month, s.day)));
    return days < 0 ? days - time : days + time;
}

// As dateTimeToQDateTime, without the QDateTime: its date and time parts
// would each take the calendar apart again, and this runs for every value.
bool dateTimeToDbTimeStamp(double value, DbTimeStamp* out)
{
    QDate date;
    qint64 ms = 0;
    if (!dayNumberParts(value, date, ms))
        return false;
    int year = 0, month = 0, day = 0;
    // The year range is checked after getDate, on the calendar year the day number gave.
    date.getDate(&year, &month, &day);
    if (!date.isValid() || year < 1 || year > 9999)
        return false;
    DbTimeStamp s;
    s.year = year;
    s.month = month;
    s.day = day;
    // ms is below one day after dayNumberParts, so hour stays within 0 to 23. For example,
    // 45296789 ms gives 12:34:56 and 789000 microseconds.
    s.hour = int(ms / 3600000);
    s.minute = int(ms / 60000 % 60);
    s.second = int(ms / 1000 % 60);
    s.microsecond = int(ms % 1000) * 1000;
    *out = s;
    return true;
}

TStoredTimeStamp TStoredTimeStamp::fromDbTimeStamp(const DbTimeStamp& s)
{
    TStoredTimeStamp out;
    out.year = int16_t(s.year);
    out.month = uint16_t(s.month);
    out.day = uint16_t(s.day);
    out.hour = uint16_t(s.hour);
    out.minute = uint16_t(s.minute);
    out.second = uint16_t(s.second);
    // Integer division cuts microseconds to thousandths: 123999 µs is stored as 123.
    out.fractions = uint32_t(s.microsecond / 1000);
    return out;
}

DbTimeStamp TStoredTimeStamp::toDbTimeStamp() const
{
    // A stored stamp may come from a crafted file: its thousandths are checked
    // before they are scaled.
    if (fractions > 999)
        throw Exception(QStringLiteral("timestamp with %1 thousandths of a second (at most 999)").arg(fractions));
    return DbTimeStamp{year, month, day, hour, minute, second, int(fractions) * 1000};
}
