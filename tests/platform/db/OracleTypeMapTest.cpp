/*
 * Checks OracleTypeMap::describe, which takes a dictionary column description (type name, length,
 * precision, scale), a unicode flag and a precise-decimal flag. It fills a DbFieldDef and returns
 * false for a type it does not map. The first table-driven test pins the field type for each
 * dictionary type. The second checks sizes, precision and the float fallback when precise decimals
 * are off. The third checks that a missing precision or scale is reported as unknown rather than
 * invented.
 */
#include "platform/db/OracleTypeMap.h"

#include <gtest/gtest.h>

namespace {

// One case: a dictionary column as type name, length, precision and scale, where -1 means the
// dictionary gives no value, plus the unicode flag and the expected field type.
struct Row {
    const char* type;
    int length, precision, scale;
    bool unicode;
    TFieldType expected;
};

} // namespace

TEST(OracleTypeMap, DictionaryTypesMapByPrecisionAndKind)
{
    // The NUMBER rows pin the cut-offs: precision 9 gives ftInteger, 10 and 18 give ftLargeint,
    // and 19, a nonzero scale or a missing precision give ftFMTBcd. The unicode flag widens
    // VARCHAR2 and CHAR, while NVARCHAR2 and NCLOB map the same whatever it says.
    const Row rows[] = {
        {"NUMBER", 22, 9, 0, false, ftInteger},
        {"NUMBER", 22, 10, 0, false, ftLargeint},
        {"NUMBER", 22, 18, 0, false, ftLargeint},
        {"NUMBER", 22, 19, 0, false, ftFMTBcd},
        {"NUMBER", 22, -1, -1, false, ftFMTBcd},   // plain NUMBER
        {"NUMBER", 22, -1, 0, false, ftFMTBcd},    // INTEGER = NUMBER(38) with no precision shown
        {"NUMBER", 22, 10, 2, false, ftFMTBcd},
        {"FLOAT", 22, 126, -1, false, ftFMTBcd},
        {"BINARY_FLOAT", 4, -1, -1, false, ftFloat},
        {"BINARY_DOUBLE", 8, -1, -1, false, ftFloat},
        {"VARCHAR2", 200, -1, -1, false, ftString},
        {"VARCHAR2", 200, -1, -1, true, ftWideString},
        {"NVARCHAR2", 100, -1, -1, false, ftWideString},
        {"CHAR", 10, -1, -1, false, ftFixedChar},
        {"CHAR", 10, -1, -1, true, ftFixedWideChar},
        {"CLOB", 4000, -1, -1, true, ftOraClob},
        {"NCLOB", 4000, -1, -1, false, ftOraClob},
        {"LONG", 0, -1, -1, false, ftOraClob},
        {"BLOB", 4000, -1, -1, false, ftOraBlob},
        {"LONG RAW", 0, -1, -1, false, ftOraBlob},
        {"RAW", 16, -1, -1, false, ftVarBytes},
        {"DATE", 7, -1, -1, false, ftDateTime},
        {"TIMESTAMP(0)", 7, -1, 0, false, ftDateTime},
        {"TIMESTAMP(6)", 11, -1, 6, false, ftOraTimeStamp},
        {"TIMESTAMP(3) WITH TIME ZONE", 13, -1, 3, false, ftOraTimeStamp},
        {"INTERVAL DAY(2) TO SECOND(6)", 11, 2, 6, false, ftOraInterval},
        {"INTERVAL YEAR(2) TO MONTH", 5, 2, 0, false, ftOraInterval},
    };
    for (const Row& r : rows) {
        OracleColumnType c{QString::fromLatin1(r.type), r.length, r.precision, r.scale};
        DbFieldDef def;
        // The third argument turns precise decimals on. ASSERT stops the loop at the first type
        // describe does not map.
        ASSERT_TRUE(OracleTypeMap::describe(c, r.unicode, true, def)) << r.type;
        EXPECT_EQ(def.dataType, r.expected) << r.type << " " << r.precision << "," << r.scale;
    }
}

TEST(OracleTypeMap, SizesPrecisionAndLooseDecimals)
{
    DbFieldDef def;
    ASSERT_TRUE(OracleTypeMap::describe({QStringLiteral("NUMBER"), 22, 30, 8}, false, true, def));
    EXPECT_EQ(def.precision, 30);
    EXPECT_EQ(def.scale, 8);
    // The same NUMBER(30,8) with precise decimals off falls back to ftFloat. def is reused, so
    // describe must overwrite dataType.
    ASSERT_TRUE(OracleTypeMap::describe({QStringLiteral("NUMBER"), 22, 30, 8}, false, false, def));
    EXPECT_EQ(def.dataType, ftFloat);
    // Integers stay integers without the precise-decimal option.
    ASSERT_TRUE(OracleTypeMap::describe({QStringLiteral("NUMBER"), 22, 9, 0}, false, false, def));
    EXPECT_EQ(def.dataType, ftInteger);
    // The reported size equals the 2000 passed as length.
    ASSERT_TRUE(OracleTypeMap::describe({QStringLiteral("NVARCHAR2"), 2000, -1, -1}, true, true, def));
    EXPECT_EQ(def.size, 2000);
    ASSERT_TRUE(OracleTypeMap::describe({QStringLiteral("TIMESTAMP(6)"), 11, -1, 6}, true, true, def));
    EXPECT_EQ(def.scale, 6);
    // A type with no mapping returns false.
    EXPECT_FALSE(OracleTypeMap::describe({QStringLiteral("SDO_GEOMETRY"), 1, -1, -1}, true, true, def));
}

// Only a real precision narrows a decimal: NUMBER without one, and FLOAT (binary digits),
// report precision 0 (unknown) and scale -1 where none is declared.
TEST(OracleTypeMap, UnknownPrecisionAndScaleStayUnknown)
{
    // Each case gives the dictionary precision and scale, and the precision and scale def must
    // report.
    struct Case {
        const char* type;
        int precision, scale;
        int expectedPrecision, expectedScale;
    };
    const Case cases[] = {
        {"NUMBER", -1, -1, 0, -1}, // plain NUMBER
        {"NUMBER", -1, 0, 0, 0},   // INTEGER: whole numbers of any size
        {"NUMBER", 38, 10, 38, 10},
        {"NUMBER", 19, 0, 19, 0},
        {"FLOAT", 126, -1, 0, -1},
        {"FLOAT", 63, 0, 0, -1},
    };
    for (const Case& c : cases) {
        DbFieldDef def;
        // Length is 22 for every case, with unicode and precise decimals on, so every case must
        // map to ftFMTBcd. A FLOAT's scale of 0 is still reported as -1.
        ASSERT_TRUE(OracleTypeMap::describe({QString::fromLatin1(c.type), 22, c.precision, c.scale}, true, true, def));
        EXPECT_EQ(def.dataType, ftFMTBcd) << c.type;
        EXPECT_EQ(def.precision, c.expectedPrecision) << c.type << " " << c.precision << "," << c.scale;
        EXPECT_EQ(def.scale, c.expectedScale) << c.type << " " << c.precision << "," << c.scale;
    }
}
