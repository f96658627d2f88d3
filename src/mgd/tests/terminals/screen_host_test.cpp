// A screen read under a flood of output: the screen process is held still (SIGSTOP) while more
// output waits for it than it parses in a moment, then let go; the read is answered with the
// screen as it stood, not after all that output. And the largest screen under a flood it must
// keep up with.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mgd/terminals/screen_host.hpp"
#include "screen_processes.hpp"

namespace mgd::screen_host_testing {
namespace {

using terminals::ScreenHost;
using namespace std::chrono_literals;

// A host whose history is all output fed.
struct Fed {
    std::mutex mutex;
    std::vector<std::uint8_t> all;
    ScreenHost host{1, 24, 80, [this](const auto& use) {
                        std::lock_guard lock(mutex);
                        use(all);
                    }};
    void feed(const std::string& s) {
        std::lock_guard lock(mutex);
        all.insert(all.end(), s.begin(), s.end());
        host.feed(std::make_shared<const std::vector<std::uint8_t>>(s.begin(), s.end()));
    }
};

// More output waits for the screen than it parses in a moment: the read goes ahead of it.
TEST(ScreenHost, AReadUnderAFloodIsAnsweredWithTheScreenAsItStands) {
    Fed fed;
    fed.host.start();
    fed.feed("\x1b[H\x1b[2JBEFORE\r\n");
    const auto first = fed.host.wait(fed.host.ask(true), 60s);
    ASSERT_TRUE(first && first->text && first->text->starts_with("BEFORE")) << (first && first->text ? *first->text : "");
    const auto screens = terminals_testing::screen_processes(::getpid());
    ASSERT_EQ(screens.size(), 1u);
    const int screen = *screens.begin();
    ASSERT_EQ(::kill(screen, SIGSTOP), 0);
    // Past what the socket holds and the bound, short of what the history holds.
    std::string block;
    for (int i = 0; block.size() < 16 * 1024; ++i) block += "flood line " + std::to_string(i) + "\r\n";
    for (int i = 0; i < 96; ++i) fed.feed(block);
    fed.feed("\x1b[H\x1b[2JAFTER\r\n");
    const auto ticket = fed.host.ask(true);
    ASSERT_EQ(::kill(screen, SIGCONT), 0);
    const auto answer = fed.host.wait(ticket, 60s);
    ASSERT_TRUE(answer && answer->text);
    // Held still past the bound of a stuck screen (a loaded machine), it was replaced and
    // rebuilt from the history: there is no order to see then.
    if (fed.host.starts() == 1) {
        EXPECT_EQ(answer->text->find("AFTER"), std::string::npos) << *answer->text;
    }
    // The output it went ahead of still comes, in order.
    bool after = false;
    for (int i = 0; i < 1000 && !after; ++i) {
        const auto later = fed.host.wait(fed.host.ask(true), 60s);
        after = later && later->text && later->text->starts_with("AFTER");
        if (!after) std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(after);
    fed.host.stop();
}

// The largest screen under a flood of coloured lines, read all along: it keeps up, is never taken
// for stuck, and every read is answered with the screen as the output before it left it.
TEST(ScreenHost, TheLargestScreenKeepsUpWithAFloodOfColouredLines) {
    constexpr std::uint16_t rows = 500, cols = 1000;
    Fed fed;
    fed.host.resize(rows, cols);
    fed.host.start();
    const auto line = [](int i) { return "\x1b[1;31m\xe6\xbc\xa2 line " + std::to_string(i) + "\x1b[42;30m wide\x1b[0m\r\n"; };
    // In all short of the history, in blocks that go to the screen before each read; the screen
    // process falling behind by more than that would be rebuilt.
    int next = 0;
    for (int block = 0; block < 24; ++block) {
        std::string out;
        while (out.size() < 48 * 1024) out += line(next++);
        fed.feed(out);
        const auto answer = fed.host.wait(fed.host.ask(true), 120s);
        ASSERT_TRUE(answer && answer->text) << "block " << block;
        // The last line before the read is on the row above the cursor's.
        const auto last = "\xe6\xbc\xa2 line " + std::to_string(next - 1) + " wide";
        const auto& text = *answer->text;
        EXPECT_TRUE(text.size() >= last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0)
            << "block " << block << ": " << text.substr(text.size() - std::min<std::size_t>(text.size(), 200));
        // A full screen of lines, the first of them 498 before the last.
        EXPECT_TRUE(text.starts_with("\xe6\xbc\xa2 line " + std::to_string(next - rows + 1) + " wide")) << "block " << block;
    }
    EXPECT_EQ(fed.host.starts(), 1u);
    EXPECT_EQ(fed.host.crashes(), 0u);
    fed.host.stop();
}

} // namespace
} // namespace mgd::screen_host_testing
