#pragma once
// What the host model tests against the real mgd share: short connect-loop pacing and a git
// project to add.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "agent_support.hpp"
#include "client_support.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgkit::testing {

inline std::filesystem::path gitProject(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    const auto git = "git -C '" + dir.string() + "' -c user.email=t@example.com -c user.name=T ";
    std::ofstream(dir / "README") << "hello\n";
    EXPECT_EQ(std::system((git + "init -q -b main >/dev/null 2>&1").c_str()), 0);
    EXPECT_EQ(std::system((git + "add README >/dev/null 2>&1").c_str()), 0);
    EXPECT_EQ(std::system((git + "commit -q -m first >/dev/null 2>&1").c_str()), 0);
    return dir;
}

inline HostModelTimings quick() {
    HostModelTimings t;
    t.retry = 50ms;
    t.waitPoll = 10ms;
    t.uploadWait = 10ms;
    return t;
}

// A host model on the test daemon, started and connected.
inline std::unique_ptr<HostModel> connectedModel(Daemon& d) {
    auto m = std::make_unique<HostModel>(d.localRecord(), mg_crypto::KeyPair::generate(), "mgkit test");
    m->setTimings(quick());
    m->start();
    EXPECT_TRUE(spinUntil([&] { return m->isConnected(); }, 30s)) << m->state().reason.toStdString();
    return m;
}

// The scripted ACP agent as the host's "scripted" provider, playing `turns` (its script JSON);
// it logs to agent.log beside the data folder.
inline std::vector<ProviderInfo> saveScriptedAgent(Daemon& d, HostModel& m, const std::string& turns) {
    namespace fs = std::filesystem;
    const auto script = fs::path(d.data().toStdString()).parent_path() / "agent.json";
    std::ofstream(script) << turns;
    ProviderConfig config{"scripted", "Scripted", true, node(),
                          std::vector<std::string>{agentScript().string(), script.string(), (script.parent_path() / "agent.log").string()},
                          {}};
    auto providers = await(m.saveProvider(config));
    EXPECT_TRUE(spinUntil([&] {
        auto a = m.agents();
        return std::any_of(a.begin(), a.end(), [](const AgentDefinition& x) { return x.id == "scripted"; });
    }));
    return providers;
}

} // namespace mgkit::testing
