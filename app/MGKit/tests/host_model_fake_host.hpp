#pragma once
// A fake host that answers the snapshot load with empty tables, records the methods it was asked
// and lets a test replace any reply: for host model cases where the host misbehaves.
#include <set>

#include "client_support.hpp"
#include "connection_fake_host.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgkit::testing {

inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

inline AgentSession chat(std::string id, AgentActivity a) {
    AgentSession s;
    s.id = std::move(id);
    s.agentId = "claude";
    s.title = "t";
    s.activity = a;
    return s;
}

// Records as the JSON array a host replies with.
template <class T>
std::string list(const std::vector<T>& records) {
    std::string out = "[";
    for (const auto& r : records) out += (out.size() > 1 ? "," : "") + encodeRecordText(r);
    return out + "]";
}

inline std::string event(const std::string& name, const std::string& data) {
    return R"({"type":"event","event":{"name":")" + name + R"(","data":)" + data + "}}";
}

struct FakeHostModel : ::testing::Test {
    FakeHost host;
    std::map<std::string, std::string> results{
        {"hostInfo", "null"},          {"projectsList", "[]"},      {"workspacesList", "[]"},   {"foldersList", "[]"},
        {"sessionsList", "[]"},        {"terminalsList", "[]"},     {"panelsList", "[]"},       {"schedulesList", "[]"},
        {"inboxList", "[]"},           {"viewsList", "[]"},         {"browserControlGet", "null"},
        {"hostSettingsGet", "null"},   {"liveActivityGet", "null"}, {"friendsGet", "null"},     {"sessionsViewing", "null"},
    };
    std::vector<std::string> methods;
    std::function<void(FakeHost::Peer&, const FakeHost::Request&)> before; // runs before each reply
    std::set<std::string> held;                // methods the host leaves unanswered
    std::vector<FakeHost::Request> heldRequests; // what it left, in arrival order

    FakeHostModel() {
        results["preferencesGet"] = encodeRecordText(UserPreferences{{}, 86400, 0});
        results["claudeAccountsList"] = encodeRecordText(ClaudeAccounts{});
        host.onRequest = [this](FakeHost::Peer& p, const FakeHost::Request& r) {
            methods.push_back(r.method);
            if (before) before(p, r);
            if (held.contains(r.method)) {
                heldRequests.push_back(r);
                return;
            }
            if (r.method == "deviceRegisterPush") {
                p.sendMessage(R"({"type":"error","id":)" + std::to_string(r.id) + R"(,"message":"push is off"})");
                return;
            }
            auto it = results.find(r.method);
            p.reply(r.id, it == results.end() ? "null" : it->second);
        };
    }

    HostRecord record() const { return HostRecord{"local", "Fake", std::nullopt, {host.url()}, std::nullopt, std::nullopt, true}; }
};

} // namespace mgkit::testing
