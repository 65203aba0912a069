/*
 * Translates an ODBC SQL type code with the driver's column size and decimal digits into a
 * DbFieldDef data type, size, precision and scale. The unicode flag picks wide variants for narrow
 * character types, and preciseDecimal picks ftFMTBcd instead of ftFloat for decimals that do not
 * fit a whole-number type. Size, precision and scale are cleared first, so only the cases that set
 * them carry values.
 */
#include "platform/db/OdbcTypeMap.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

void OdbcTypeMap::describe(int sqlType, unsigned long columnSize, int decimalDigits, bool unicode,
                           bool preciseDecimal, DbFieldDef& def)
{
    // The unsigned size is clamped to the int range, so 0xFFFFFFFF becomes 2147483647.
    const int size = columnSize > 0x7fffffffUL ? 0x7fffffff : static_cast<int>(columnSize);
    def.size = 0;
    def.precision = 0;
    def.scale = 0;
    switch (sqlType) {
    case SQL_BIT: def.dataType = ftBoolean; break;
    case SQL_TINYINT:
    case SQL_SMALLINT: def.dataType = ftSmallint; break;
    case SQL_INTEGER: def.dataType = ftInteger; break;
    case SQL_BIGINT: def.dataType = ftLargeint; break;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        // Whole decimals are narrowed by digit count: NUMERIC(9,0) gives ftInteger, NUMERIC(18,0)
        // ftLargeint, while NUMERIC(19,0) or NUMERIC(10,2) becomes ftFMTBcd or ftFloat.
        if (decimalDigits == 0 && size > 0 && size <= 9)
            def.dataType = ftInteger;
        else if (decimalDigits == 0 && size > 0 && size <= 18)
            def.dataType = ftLargeint;
        else
            def.dataType = preciseDecimal ? ftFMTBcd : ftFloat;
        def.precision = size;
        // No size: a computed number whose precision and scale the driver does not know.
        def.scale = size > 0 ? decimalDigits : -1;
        break;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: def.dataType = ftFloat; break;
    // A narrow fixed character column is still read as wide text on a unicode session.
    case SQL_CHAR: def.dataType = unicode ? ftFixedWideChar : ftFixedChar; def.size = size; break;
    case SQL_WCHAR: def.dataType = ftFixedWideChar; def.size = size; break;
    // A text without a known longest length is read as a long text: any length fits.
    case SQL_VARCHAR:
        def.dataType = size > 0 ? (unicode ? ftWideString : ftString) : (unicode ? ftWideMemo : ftMemo);
        def.size = size;
        break;
    case SQL_WVARCHAR: def.dataType = size > 0 ? ftWideString : ftWideMemo; def.size = size; break;
    case SQL_LONGVARCHAR: def.dataType = unicode ? ftWideMemo : ftMemo; break;
    case SQL_WLONGVARCHAR: def.dataType = ftWideMemo; break;
    case SQL_BINARY: def.dataType = ftBytes; def.size = size; break;
    case SQL_VARBINARY: def.dataType = ftVarBytes; def.size = size; break;
    case SQL_LONGVARBINARY: def.dataType = ftBlob; break;
    case SQL_TYPE_DATE: case SQL_DATE: def.dataType = ftDate; break;
    case SQL_TYPE_TIME: case SQL_TIME: def.dataType = ftTime; break;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP:
        // Fractional second digits select ftTimeStamp, and the scale keeps their count; with none
        // the column is a plain ftDateTime.
        def.dataType = decimalDigits > 0 ? ftTimeStamp : ftDateTime;
        def.scale = decimalDigits;
        break;
    case SQL_GUID: def.dataType = ftGuid; def.size = 38; break;
    default:
        // The interval codes form one contiguous range; any other unknown type is read as text
        // with the reported size.
        if (sqlType >= SQL_INTERVAL_YEAR && sqlType <= SQL_INTERVAL_MINUTE_TO_SECOND)
            def.dataType = ftOraInterval;
        else
            def.dataType = unicode ? ftWideString : ftString;
        def.size = size;
        break;
    }
}
