#include <gtest/gtest.h>

#include "MGKit/Chat/SharedText.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

TEST(SharedText, CopiesAndPrefixesShareOneBufferAndKeepTheirOwnText) {
    SharedText reply("one\n\n");
    const SharedText copy = reply;
    const SharedText start = reply.prefix(3);
    EXPECT_TRUE(copy.sharesWith(reply));
    EXPECT_EQ(start, "one");
    EXPECT_EQ(start.data(), reply.data());
    // The copy that reaches the buffer's end grows it in place; the others read what they had.
    reply += "two";
    EXPECT_EQ(reply, "one\n\ntwo");
    EXPECT_EQ(reply.data(), start.data());
    EXPECT_EQ(copy, "one\n\n");
    EXPECT_EQ(start, "one");
    EXPECT_FALSE(copy == reply);
    EXPECT_EQ(reply.prefix(5), copy); // equal by text, shared or not
}

TEST(SharedText, ACopyLeftBehindTakesABufferOfItsOwnWhenItChanges) {
    SharedText reply("abc");
    SharedText behind = reply;
    reply += "def";
    behind += "XYZ"; // the buffer already runs past it
    EXPECT_EQ(reply, "abcdef");
    EXPECT_EQ(behind, "abcXYZ");
    EXPECT_NE(behind.data(), reply.data());
    SharedText cut = reply;
    cut.resize(2);
    cut += "!";
    EXPECT_EQ(cut, "ab!");
    EXPECT_EQ(reply, "abcdef");
    cut.resize(5);
    EXPECT_EQ(cut.size(), 5u);
    EXPECT_EQ(cut.view().substr(0, 3), "ab!");
    EXPECT_TRUE(SharedText().empty());
    SharedText none;
    none += "x";
    EXPECT_EQ(none, "x");
}

} } // namespace
} // namespace mgkit
