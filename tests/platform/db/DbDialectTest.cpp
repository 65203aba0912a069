/*
 * Checks the dialect record that dbDialect returns for each database kind. Every known kind gets a
 * record whose paired fields agree with each other, and any unknown kind falls back to one plain
 * record of kind Other. setOptionValues changes keys already present where they stand and appends
 * new keys in the order given.
 */
#include "platform/db/DbDialect.h"

#include "foundation/DbKind.h"
#include "foundation/StringList.h"

#include <gtest/gtest.h>

// Shared code trusts these fields without checking them: a half-filled record
// would send an unbalanced quote or cut names to nothing.
TEST(DbDialect, EveryKindHasAConsistentRecord)
{
    for (int kind : {dbkind::MySQL, dbkind::Oracle, dbkind::DB2, dbkind::Access, dbkind::MSSQL,
                     dbkind::PostgreSQL, dbkind::Firebird, dbkind::SQLite, dbkind::Excel}) {
        SCOPED_TRACE(kind);
        const DbDialect& d = dbDialect(kind);
        EXPECT_EQ(d.kind, kind);
        EXPECT_EQ(d.openQuote.isEmpty(), d.closeQuote.isEmpty());
        EXPECT_TRUE(d.maxNameLength == 0 || d.maxNameLength > 8); // room for "_PM" and a counter
        // A long-text type is named exactly when a length from which it applies is set; either one
        // without the other fails.
        EXPECT_EQ(d.longTextType.isEmpty(), d.longTextFrom == 0);
        EXPECT_EQ(d.maxDecimalDigits == 0, d.maxDecimalScale == 0);
        EXPECT_LE(d.maxDecimalScale, d.maxDecimalDigits);
        EXPECT_TRUE(d.metadataScope != DbDialect::MetadataScope::Owner || d.ownerSchemas);
    }
}

TEST(DbDialect, UnknownKindsShareThePlainRecord)
{
    for (int kind : {0, dbkind::Other, dbkind::FieldConversion, -1}) {
        const DbDialect& d = dbDialect(kind);
        EXPECT_EQ(d.kind, dbkind::Other);
        EXPECT_TRUE(d.openQuote.isEmpty());
        EXPECT_EQ(d.maxNameLength, 0);
        EXPECT_EQ(d.defaultPort, 0);
        EXPECT_TRUE(d.queryOptions.empty());
        EXPECT_FALSE(d.multiRowExecution);
    }
}

TEST(DbDialect, OptionValuesReplaceInPlaceAndAppendInOrder)
{
    TStringList options;
    options.setValue(QStringLiteral("B"), QStringLiteral("old"));
    setOptionValues(options, {{QStringLiteral("A"), QStringLiteral("1")}, {QStringLiteral("B"), QStringLiteral("2")}});
    // B keeps its first place and takes its new value, while A is new and goes after it: B=2, then
    // A=1.
    EXPECT_EQ(options.lines(), QStringList({QStringLiteral("B=2"), QStringLiteral("A=1")}));
}
