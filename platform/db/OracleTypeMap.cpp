/*
 * Maps an Oracle data-dictionary column type (its type name, length, precision and scale) to the
 * program's field definition. Type names are matched case-insensitively by two small helpers.
 * describe picks a field type, plus size, precision and scale, for each type family. A type it
 * does not recognise leaves the definition untouched and returns false.
 */
#include "platform/db/OracleTypeMap.h"

namespace {

bool startsWith(const QString& text, const char* prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

bool is(const QString& text, const char* name) { return text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

// The fractional-second digits of "TIMESTAMP(n)..." (6 when not written).
int timestampDigits(const QString& type, int scale)
{
    // Takes the number between the first '(' and the first ')': "TIMESTAMP(3) WITH TIME ZONE"
    // gives 3, while a plain "TIMESTAMP" has no parentheses and falls back to the scale.
    const qsizetype open = type.indexOf(u'(');
    const qsizetype close = type.indexOf(u')');
    if (open > 0 && close > open) {
        bool ok = false;
        const int n = type.mid(open + 1, close - open - 1).toInt(&ok);
        if (ok)
            return n;
    }
    // A negative scale means the dictionary gave none.
    return scale >= 0 ? scale : 6;
}

} // namespace

bool OracleTypeMap::describe(const OracleColumnType& c, bool unicode, bool preciseDecimal, DbFieldDef& def)
{
    const QString& t = c.dataType;
    TFieldType type = ftUnknown;
    int size = 0, precision = 0, scale = 0;
    if (is(t, "NUMBER") || is(t, "DECIMAL") || is(t, "INTEGER") || is(t, "FLOAT")) {
        // Integers only where every value fits; everything else travels as digits.
        const bool integral = !is(t, "FLOAT") && c.precision > 0 && c.scale == 0;
        // Example: NUMBER(9,0) becomes ftInteger and NUMBER(12,0) becomes ftLargeint, while
        // NUMBER(20,0) or NUMBER(10,2) becomes a decimal or a float, depending on preciseDecimal.
        if (integral && c.precision <= 9)
            type = ftInteger;
        else if (integral && c.precision <= 18)
            type = ftLargeint;
        else
            type = preciseDecimal ? ftFMTBcd : ftFloat;
        if (type == ftFMTBcd) {
            // Only a real precision and scale narrow a decimal: NUMBER without them, and FLOAT
            // (whose precision counts binary digits), hold any scale, so both stay unknown.
            const bool known = !is(t, "FLOAT") && c.precision > 0;
            precision = known ? c.precision : 0;
            scale = c.scale >= 0 && !is(t, "FLOAT") ? c.scale : -1;
        } else {
            // A non-decimal type keeps a positive precision or else takes 38 (float) or 0
            // (integer), and its negative or missing scale becomes 0.
            precision = c.precision > 0 ? c.precision : (type == ftFloat ? 38 : 0);
            scale = c.scale > 0 ? c.scale : 0;
        }
    } else if (is(t, "BINARY_FLOAT") || is(t, "BINARY_DOUBLE")) {
        type = ftFloat;
    } else if (is(t, "VARCHAR2") || is(t, "VARCHAR")) {
        type = unicode ? ftWideString : ftString;
        size = c.length;
    } else if (is(t, "NVARCHAR2")) {
        type = ftWideString;
        size = c.length;
    } else if (is(t, "CHAR")) {
        type = unicode ? ftFixedWideChar : ftFixedChar;
        size = c.length;
    } else if (is(t, "NCHAR")) {
        type = ftFixedWideChar;
        size = c.length;
    } else if (is(t, "CLOB") || is(t, "NCLOB") || is(t, "LONG")) {
        type = ftOraClob;
    } else if (is(t, "BLOB") || is(t, "LONG RAW")) {
        type = ftOraBlob;
    } else if (is(t, "RAW")) {
        type = ftVarBytes;
        size = c.length;
    } else if (is(t, "DATE")) {
        type = ftDateTime;
    } else if (startsWith(t, "TIMESTAMP")) {
        const int digits = timestampDigits(t, c.scale);
        // TIMESTAMP(0) carries no fraction, so it is described as a plain date-time; the scale
        // still records the digit count.
        type = digits > 0 ? ftOraTimeStamp : ftDateTime;
        scale = digits;
    } else if (startsWith(t, "INTERVAL")) {
        type = ftOraInterval;
    } else if (is(t, "ROWID") || is(t, "UROWID")) {
        type = ftString;
        size = c.length > 0 ? c.length : 18;
    } else {
        // An unrecognised type leaves def exactly as the caller passed it.
        return false;
    }
    def.dataType = type;
    def.size = size;
    def.precision = precision;
    def.scale = scale;
    // The dictionary's own type text is kept as the native type, whatever field type was chosen.
    def.nativeType = t;
    return true;
}
