// The codes of a broken link become DbLinkLost and mark the link dead; every
// other code stays a DbError on a live link.

#include "platform/db/DbLinkLost.h"
#include "platform/db/MySqlLink.h"

#include <gtest/gtest.h>

namespace {

TEST(MySqlLink, CodesOfABrokenLinkRaiseDbLinkLost)
{
    const struct {
        unsigned code;
        bool lost;
    } cases[] = {
        {2006, true},  // server gone
        {2013, true},  // lost during query
        {2055, true},  // lost, extended
        {2002, true},  // connection error
        {1053, true},  // server shutdown
        {1927, true},  // connection killed
        {4031, true},  // client interaction timeout
        {1062, false}, // duplicate key
        {1406, false}, // data too long
        {1064, false}, // syntax
        {2003, false}, // cannot connect: no link was there to lose
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        MySqlLink link;
        try {
            link.raise(c.code, QStringLiteral("text"), QStringLiteral("HY000"));
        } catch (const DbLinkLost& e) {
            EXPECT_TRUE(c.lost);
            EXPECT_EQ(e.errorCode(), int(c.code));
            EXPECT_EQ(e.message(), QStringLiteral("text"));
        } catch (const DbError& e) {
            EXPECT_FALSE(c.lost);
            EXPECT_EQ(e.errorCode(), int(c.code));
            EXPECT_EQ(e.sqlState(), QStringLiteral("HY000"));
        }
        EXPECT_EQ(link.alive, !c.lost);
        // A closed or dead link is a lost one to whoever asks for it.
        EXPECT_THROW(link.handle(), DbLinkLost);
    }
}

} // namespace
