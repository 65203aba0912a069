#pragma once
// Date-time numbers (days since 1899-12-30, the fraction being the time of
// day) and the 16-byte timestamp of stored values, with the locale's text
// forms. Locale texts come from QLocale(), the default locale.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>

struct DbTimeStamp;

// The stored record form's 16-byte timestamp, in thousandths of a second. It
// lives only where that form is read or written; every interface holds a
// DbTimeStamp (microseconds), converted here.
struct TStoredTimeStamp {
    static constexpr int kSize = 16;

    int16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint32_t fractions = 0; // thousandths of a second

    static TStoredTimeStamp fromBytes(const char* bytes16);
    QByteArray toByteArray() const;
    bool isBlank() const;
    bool operator==(const TStoredTimeStamp& other) const = default;

    static TStoredTimeStamp fromDbTimeStamp(const DbTimeStamp& stamp); // microseconds cut to thousandths
    DbTimeStamp toDbTimeStamp() const; // raises for more than 999 thousandths
};

// Date-time numbers of the years 1 to 9999 only; false outside them or for NaN.
bool dateTimeToQDateTime(double value, QDateTime* out);
double dateTimeFromQDateTime(const QDateTime& value);
// The blank timestamp gives 0; false for a timestamp that names no moment.
bool timeStampToDateTime(const TStoredTimeStamp& stamp, double* out);

// Locale formats: short date, long time, long date (time-zone names dropped,
// a date-time number carries no zone).
QString localeShortDateFormat();
QString localeLongTimeFormat();
QString localeLongDateFormat();

// Text forms; false when the number names no representable moment.
bool formatDateText(double value, QString* out);          // short date
bool formatTimeText(double value, QString* out);          // long time
bool formatDateTimeText(double value, QString* out);      // short date, blank, long time unless midnight
bool formatFullDateTimeText(double value, QString* out);  // short date, blank, long time always
bool formatLongDateText(double value, QString* out);      // long date

// Date-time text in the locale's short date and long time formats (either part
// alone also), then ISO 8601; false when none matches.
bool parseDateTimeText(const QString& text, double* out);

// Between date-time numbers and the data-access layer's timestamps.
double dateTimeFromDbTimeStamp(const DbTimeStamp& stamp); // a stamp without date is a time of day
bool dateTimeToDbTimeStamp(double value, DbTimeStamp* out);
