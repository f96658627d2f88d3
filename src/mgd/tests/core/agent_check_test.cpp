// The benchmarks' check that the scripted agent can start: an agent that closes its output and
// exits a moment later (as a busy machine makes of every exit) has stopped, with its status.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../../../bench/agent_check.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace {

TEST(AgentCheck, TheAgentsExitIsWaitedForAfterItsOutputEnds) {
    mgd::testing::TempDir dir;
    struct Case {
        const char* name;
        const char* script;
        bool starts;
    };
    const Case cases[] = {
        {"exits a second after closing its output", "exec >/dev/null 2>&1\nsleep 1\nexit 64\n", true},
        {"exits at once", "exit 64\n", true},
        {"fails after closing its output", "echo broken\nexec >/dev/null 2>&1\nsleep 1\nexit 1\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto script = dir.path() / "agent.sh";
        std::ofstream(script) << c.script;
        const std::string why = agent_check::why_it_cannot_start("/bin/sh", script);
        if (c.starts)
            EXPECT_EQ(why, "");
        else
            EXPECT_NE(why.find("failed: broken"), std::string::npos) << why;
    }
}

} // namespace
