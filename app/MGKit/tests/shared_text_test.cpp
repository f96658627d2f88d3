#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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

TEST(SharedText, StartsWithTellsASharedBufferWithoutReadingAndOthersByText) {
    SharedText reply("one");
    const SharedText start = reply;
    reply += " two";
    EXPECT_TRUE(reply.startsWith(start));
    EXPECT_TRUE(reply.startsWith(SharedText("one t")));
    EXPECT_FALSE(start.startsWith(reply)); // longer
    EXPECT_FALSE(reply.startsWith(SharedText("onx")));
    EXPECT_TRUE(reply.startsWith(SharedText()));
    SharedText other = start;
    other += "!"; // its own buffer now
    EXPECT_FALSE(reply.startsWith(other));
    EXPECT_TRUE(other.startsWith(start));
}

// A copy read on another thread while this one appends, into the copy's buffer and then past its
// room: the copy's bytes stay where they were and as they were.
TEST(SharedText, ACopyReadOnAnotherThreadStaysWhileTheTextGrows) {
    std::string text(1000, 'a');
    text.reserve(64u << 10); // room in the copy's own buffer first
    SharedText reply(std::move(text));
    const SharedText copy = reply;
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!done.load())
            for (char c : copy.view())
                if (c != 'a') bad.fetch_add(1);
    });
    for (int i = 0; i < 20000; ++i) reply += "bcdefgh";
    done.store(true);
    reader.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(copy.size(), 1000u);
    EXPECT_EQ(reply.size(), 1000u + 20000u * 7u);
    EXPECT_EQ(reply.view().substr(995, 10), "aaaaabcdef");
}

} } // namespace
} // namespace mgkit
