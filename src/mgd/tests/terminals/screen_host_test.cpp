// A screen read under a flood of output: the screen process is held still (SIGSTOP) while more
// output waits for it than it parses in a moment, then let go; the read is answered with the
// screen as it stood, not after all that output.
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

} // namespace
} // namespace mgd::screen_host_testing
