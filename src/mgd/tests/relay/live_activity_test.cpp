// A phone's live activity through the daemon's relay connection: a scripted chat that works, asks
// for input and finishes starts the activity on the phone's start token, then updates it on the
// activity token the phone reports, with the alerts of the chat's changes.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "../acp/agent.hpp"
#include "mg_proto/domain/host.hpp"
#include "mg_proto/domain/provider.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/live_activity/registration.hpp"
#include "mgd/tests/relay/hosts.hpp"

namespace mgd::relay_testing {
namespace {

namespace dom = mg_proto::domain;
namespace la = mg_proto::live_activity;
namespace req = mg_proto::messages::requests;
namespace json = mg_proto::json;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;

const std::string* text_at(const json::Value& v, std::initializer_list<std::string_view> path) {
    const json::Value* at = &v;
    for (auto key : path)
        if (at = at->find(key); !at)
            return nullptr;
    return at->is_string() ? &at->as_string() : nullptr;
}

std::int64_t number_at(const json::Value& v, std::string_view key) {
    const auto* n = v.find(key);
    return n ? json::from_value<std::int64_t>(*n) : -1;
}

// The live-activity pushes the relay received, read from `next` on.
class LivePushes {
public:
    explicit LivePushes(const FakeRelay& relay) : relay_(relay) {}

    // The first live-activity push from here on that `match` accepts; the ones before it are passed.
    std::optional<json::Value> until(const std::function<bool(const json::Value&)>& match) {
        for (;;) {
            if (!relay_.wait_pushes(next_ + 1, std::chrono::seconds(60)))
                return std::nullopt;
            auto all = relay_.pushes();
            for (; next_ < all.size(); ++next_) {
                const auto& m = all[next_];
                const auto* type = text_at(m, {"type"});
                if (!type || *type != "liveActivity" || !m.find("push"))
                    continue;
                seen_.push_back(*m.find("push"));
                if (match(seen_.back())) {
                    ++next_;
                    return seen_.back();
                }
            }
        }
    }
    const std::vector<json::Value>& seen() const { return seen_; }

private:
    const FakeRelay& relay_;
    std::size_t next_ = 0;
    std::vector<json::Value> seen_;
};

bool is(const json::Value& push, std::string_view event, std::string_view token) {
    const auto* e = text_at(push, {"event"});
    const auto* t = text_at(push, {"token"});
    return e && t && *e == event && *t == token;
}

TEST(RelayLiveActivity, AChatStartsThePhonesActivityAndItsChangesUpdateIt) {
    testing::TempDir scripts;
    const auto go = scripts / "go";
    testing::ScriptedAgent agent(scripts, json::parse(R"({"turns": [[
        {"text": "looking"},
        {"waitFile": ")" + go.string() + R"("},
        {"permission": {"toolCall": {"toolCallId": "t1", "title": "Write"},
                        "options": [{"optionId": "allow", "name": "Allow", "kind": "allow_once"}]}},
        {"text": "done"}]]})"));

    FakeRelay relay;
    auto host_ptr = host_on(relay);
    auto& host = *host_ptr;
    ASSERT_TRUE(relay.wait_registered(host.host_id()));
    Client phone(host, host.token());
    const auto name = json::from_value<dom::HostInfo>(phone.call(Request::make<K::HostInfo>())).hostName;
    la::LiveActivityRegistration registration{std::string("start-token"), {}, "production", "app.topic"};
    phone.call(Request::make<K::DeviceRegisterLiveActivity>(req::DeviceRegisterLiveActivity{registration}));

    dom::ProviderConfig config{"scripted", "Scripted", true, testing::node_binary(), agent.args(), {}};
    phone.call(Request::make<K::ProviderSet>(req::ProviderSet{config}));
    auto chat = json::from_value<dom::AgentSession>(
        phone.call(Request::make<K::SessionCreate>(req::SessionCreate{std::nullopt, "scripted", std::nullopt})));
    phone.call(Request::make<K::SessionPrompt>(req::SessionPrompt{chat.id, {dom::prompt::Text{"look around"}}}));

    // The working chat starts the activity on the phone's start token, with the made alert.
    LivePushes pushes(relay);
    auto start = pushes.until([](const json::Value& p) { return is(p, "start", "start-token"); });
    ASSERT_TRUE(start) << host.process().err();
    const std::string start_text = json::to_text(*start);
    EXPECT_EQ(*text_at(*start, {"attributes", "hostId"}), host.host_id()) << start_text;
    EXPECT_EQ(*text_at(*start, {"attributes", "hostName"}), name) << start_text;
    EXPECT_EQ(*text_at(*start, {"attributes", "kind"}), "agents") << start_text;
    EXPECT_EQ(*text_at(*start, {"alert", "title"}), name) << start_text;
    EXPECT_EQ(*text_at(*start, {"alert", "body"}), "1 running") << start_text;
    EXPECT_FALSE(start->find("alert")->find("sound")->as_bool()) << start_text;
    EXPECT_EQ(number_at(*start, "priority"), 10) << start_text;
    EXPECT_EQ(number_at(*start, "staleDate"), number_at(*start, "timestamp") + 3600) << start_text;
    EXPECT_EQ(*text_at(*start, {"environment"}), "production") << start_text;
    EXPECT_EQ(*text_at(*start, {"topic"}), "app.topic") << start_text;
    EXPECT_EQ(number_at(*start->find("contentState"), "running"), 1) << start_text;

    // The phone reports the activity it started: from now on it is updated on that token, at once.
    registration.activityTokens.agents = "agents-token";
    phone.call(Request::make<K::DeviceRegisterLiveActivity>(req::DeviceRegisterLiveActivity{registration}));
    auto refreshed = pushes.until([](const json::Value& p) { return is(p, "update", "agents-token"); });
    ASSERT_TRUE(refreshed) << host.process().err();
    EXPECT_TRUE(refreshed->find("attributes")->is_null()) << json::to_text(*refreshed);

    // The chat asks for permission: an update with the chat's alert, with sound.
    std::ofstream(go) << "go";
    auto asked = pushes.until([](const json::Value& p) {
        const auto* body = text_at(p, {"alert", "body"});
        return is(p, "update", "agents-token") && body && body->ends_with("needs your input");
    });
    ASSERT_TRUE(asked) << host.process().err();
    const std::string asked_text = json::to_text(*asked);
    EXPECT_EQ(*text_at(*asked, {"alert", "title"}), "Chats") << asked_text;
    EXPECT_TRUE(asked->find("alert")->find("sound")->as_bool()) << asked_text;
    EXPECT_EQ(number_at(*asked, "priority"), 10) << asked_text;
    EXPECT_EQ(json::from_value<double>(*asked->find("relevanceScore")), 100.0) << asked_text;
    const auto& entries = asked->find("contentState")->find("entries")->as_array();
    ASSERT_FALSE(entries.empty()) << asked_text;
    EXPECT_EQ(*text_at(entries[0], {"sessionId"}), chat.id) << asked_text;
    EXPECT_EQ(*text_at(entries[0], {"state"}), "needsInput") << asked_text;

    // Allowed, the chat finishes: as the last running chat, its alert goes out without sound and
    // the content has nothing live any more.
    std::optional<dom::JournalItem> permission;
    for (int i = 0; i < 600 && !permission; ++i) {
        auto page = json::from_value<dom::JournalPage>(
            phone.call(Request::make<K::SessionJournal>(req::SessionPage{chat.id, std::nullopt})));
        for (const auto& item : page.items)
            if (std::holds_alternative<dom::journal::Permission>(item.body))
                permission = item;
        if (!permission)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(permission);
    const auto& prompt_id = std::get<dom::journal::Permission>(permission->body).promptId;
    phone.call(Request::make<K::SessionAnswer>(
        req::SessionAnswer{chat.id, prompt_id, dom::PromptAnswer{dom::answer::Permission{"allow"}}}));
    auto finished = pushes.until([](const json::Value& p) {
        const auto* body = text_at(p, {"alert", "body"});
        return is(p, "update", "agents-token") && body && body->ends_with("finished");
    });
    ASSERT_TRUE(finished) << host.process().err();
    const std::string finished_text = json::to_text(*finished);
    EXPECT_FALSE(finished->find("alert")->find("sound")->as_bool()) << finished_text;
    const auto& content = *finished->find("contentState");
    for (auto count : {"running", "failed", "monitoring", "review"})
        EXPECT_EQ(number_at(content, count), 0) << count << ": " << finished_text;

    // Nothing but the start ever went to the start token, and no end came before the delay.
    int starts = 0;
    for (const auto& p : pushes.seen()) {
        starts += is(p, "start", "start-token");
        EXPECT_NE(*text_at(p, {"event"}), "end") << json::to_text(p);
    }
    EXPECT_EQ(starts, 1);
}

} // namespace
} // namespace mgd::relay_testing
