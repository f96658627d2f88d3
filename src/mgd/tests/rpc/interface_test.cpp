// Host settings, browser control, preferences, layouts and views against the real daemon.
#include "client.hpp"

#include <fstream>

#include <sys/wait.h>

#include "mg_proto/domain/host_settings.hpp"
#include "mg_proto/domain/layout.hpp"

namespace mgd::rpc_testing {
namespace {

namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
using K = RequestKind;

// Sends settings-like requests to a daemon through a Client and compares replies and announced
// events as JSON text. The tests run tables of steps: a write goes out, the matching read shows
// what was stored, and the event is checked against the same expected text. Where the absence of
// an event matters, a layout selection is sent last and the events up to its layoutChanged are
// collected, so a surplus event shows up in the list. The layout and view tests instead take one
// event per step, so a surplus event would be met by the next step.
Value parsed(std::string_view json) { return mg_proto::json::parse(json); }

// Stored last so that every event a test expects comes before it.
Request layout_sentinel() { return Request::make<K::LayoutSelect>(req::LayoutSelect{"sentinel", "end"}); }

TEST(InterfaceRequests, HostSettingsDefaultsRefusalAndStore) {
    Host host;
    Client client(host, host.token());
    // The defaults can only be read before the first accepted write below replaces them.
    EXPECT_EQ(text(client.call(Request::make<K::HostSettingsGet>())),
              R"({"resumeInterruptedChats":true,"pickProjectEmojis":true,"agentSleep":true,"maxAwakeAgents":10,)"
              R"("sleepAfterSecs":1800,"cloneWorkspaces":true,"checkForUpdates":true})");

    struct Case {
        // The rows fill this by position, in the order of the JSON above: the fourth value is
        // maxAwakeAgents, the fifth sleepAfterSecs.
        dom::HostSettings settings;
        // Empty means that the settings must be stored and announced.
        std::optional<std::string> refusal;
    };
    // Zero awake agents is refused even with agentSleep off, as the second row shows. One agent
    // and zero seconds pass. 30 days are 30 * 86400 = 2592000 seconds, which pass, while one
    // second more is refused.
    const Case cases[] = {
        {{true, true, true, 0, 1800, true, true}, "at least one agent must stay awake"},
        {{true, true, false, 0, 1800, true, true}, "at least one agent must stay awake"},
        {{false, false, false, 1, 0, false, false}, std::nullopt},
        {{true, false, true, 4294967295u, 2592000, true, false}, std::nullopt},
        // Past 30 days the planner's sums overflowed, and 2^64-1 slept every agent at once.
        {{true, false, true, 4294967295u, 2592001, true, false},
         "sleepAfterSecs must be at most 2592000 (30 days), not 2592001"},
        {{true, false, true, 4294967295u, 9223372036854775807ull, true, false},
         "sleepAfterSecs must be at most 2592000 (30 days), not 9223372036854775807"},
        {{true, false, true, 4294967295u, 18446744073709551615ull, true, false},
         "sleepAfterSecs must be at most 2592000 (30 days), not 18446744073709551615"},
    };
    // Rows three and four are the accepted ones, so this ends with two texts in table order.
    std::vector<std::string> expected_events;
    for (const auto& c : cases) {
        auto r = Request::make<K::HostSettingsSet>(req::HostSettingsSet{c.settings});
        if (c.refusal) {
            EXPECT_EQ(client.failure(r), *c.refusal);
            continue;
        }
        EXPECT_EQ(text(client.call(r)), text_of(c.settings));
        // Asked again, because the reply to the write could merely echo what was sent.
        EXPECT_EQ(text(client.call(Request::make<K::HostSettingsGet>())), text_of(c.settings));
        expected_events.push_back(text_of(c.settings));
    }
    client.call(layout_sentinel());
    std::vector<std::string> seen;
    for (auto& e : client.events_until("layoutChanged")) {
        EXPECT_EQ(e.name(), "hostSettingsChanged");
        seen.push_back(text(e.data()));
    }
    EXPECT_EQ(seen, expected_events); // refusals sent nothing
}

// The reply joins two independent facts: the switch, which a request changes, and the extension,
// which follows what lies on disk. The folders are made while the daemon runs, so the state has to
// be looked up anew rather than kept from the start.
TEST(InterfaceRequests, BrowserControlReportsTheSwitchAndTheExtension) {
    Host host;
    Client client(host, host.token());
    auto get = [&] { return client.call(Request::make<K::BrowserControlGet>()); };
    EXPECT_EQ(text(get()), R"({"enabled":false,"extension":"missing"})");

    // Installed in a profile of this user's Chrome.
    std::filesystem::create_directories(host.home() / ".config/google-chrome/Profile 1/Extensions" /
                                        "fcoeoabgfenejglbffodgkkbkcdhcgfn");
    // The empty folder with the extension's id is enough to count as installed; the switch stays
    // off.
    EXPECT_EQ(text(get()), R"({"enabled":false,"extension":"installed"})");

    EXPECT_EQ(text(client.call(Request::make<K::BrowserControlSet>(req::BrowserControlSet{true}))),
              R"({"enabled":true,"extension":"installed"})");
    // This is the first event the test reads, so it also shows that the two reads before the write
    // announced nothing.
    auto e = client.next_event();
    EXPECT_EQ(e.name(), "browserControlChanged");
    EXPECT_EQ(text(e.data()), R"({"enabled":true,"extension":"installed"})");

    // A bridge socket of a live process (this test) makes it connected.
    std::filesystem::create_directories(host.bridge_folder());
    // A plain file with one byte serves: the name carries the process id, and nothing listens
    // behind it. The temporary stream closes at the end of the statement, so the file is there
    // before the next request.
    std::ofstream(host.bridge_folder() / (std::to_string(::getpid()) + ".sock")).put('x');
    // Turning the switch off does not hide the connection: enabled goes to false while extension
    // moves on to connected.
    EXPECT_EQ(text(client.call(Request::make<K::BrowserControlSet>(req::BrowserControlSet{false}))),
              R"({"enabled":false,"extension":"connected"})");
    EXPECT_EQ(text(get()), R"({"enabled":false,"extension":"connected"})");
}

// A write is stored only if its updatedAt is greater than the stored one; an equal stamp loses.
// The reply holds the preferences in force either way, so a client whose write lost learns what
// won.
TEST(InterfaceRequests, PreferencesTheNewestWriteWins) {
    Host host;
    Client client(host, host.token());
    const std::string defaults = R"({"laneOrder":[],"archiveAfterSecs":86400,"updatedAt":0})";
    EXPECT_EQ(text(client.call(Request::make<K::PreferencesGet>())), defaults);

    struct Case {
        std::string sent;
        std::string reply; // the preferences in force afterwards
        // False means that the write lost and that no event may follow.
        bool stored;
    };
    // The stored stamp goes 0, 5, 6: the first row ties with the default's 0 and loses, 5 wins, a
    // second 5 and -3 lose, 6 wins. Repeated lanes are kept as sent, and a null archiveAfterSecs
    // is a value of its own that replaces 60.
    const Case cases[] = {
        {R"({"laneOrder":["done"],"archiveAfterSecs":5,"updatedAt":0})", defaults, false},
        {R"({"laneOrder":["review","review"],"archiveAfterSecs":60,"updatedAt":5})",
         R"({"laneOrder":["review","review"],"archiveAfterSecs":60,"updatedAt":5})", true},
        {R"({"laneOrder":["doing"],"archiveAfterSecs":1,"updatedAt":5})",
         R"({"laneOrder":["review","review"],"archiveAfterSecs":60,"updatedAt":5})", false},
        {R"({"laneOrder":[],"archiveAfterSecs":1,"updatedAt":-3})",
         R"({"laneOrder":["review","review"],"archiveAfterSecs":60,"updatedAt":5})", false},
        {R"({"laneOrder":["doing","review","done"],"archiveAfterSecs":null,"updatedAt":6})",
         R"({"laneOrder":["doing","review","done"],"archiveAfterSecs":null,"updatedAt":6})", true},
    };
    std::vector<std::string> expected_events;
    for (const auto& c : cases) {
        auto prefs = mg_proto::json::from_text<dom::UserPreferences>(c.sent);
        EXPECT_EQ(text(client.call(Request::make<K::PreferencesSet>(req::PreferencesSet{prefs}))), c.reply) << c.sent;
        EXPECT_EQ(text(client.call(Request::make<K::PreferencesGet>())), c.reply) << c.sent;
        if (c.stored)
            expected_events.push_back(c.reply);
    }
    // Closes the stretch of events, so that one for a losing write would appear in the list and
    // break the comparison.
    client.call(layout_sentinel());
    std::vector<std::string> seen;
    for (auto& e : client.events_until("layoutChanged")) {
        EXPECT_EQ(e.name(), "preferencesChanged");
        seen.push_back(text(e.data()));
    }
    EXPECT_EQ(seen, expected_events);
}

// A layout and its selected tab share one record but can be written apart: selecting changes the
// tab alone, and setting a layout without a tab keeps the tab already stored.
TEST(InterfaceRequests, LayoutsKeepOrReplaceTheSelection) {
    Host host;
    Client client(host, host.token());
    // Sends nothing itself; it is there to show that events reach clients other than the writer.
    Client other(host, host.token());
    auto get = [&](std::string scope) {
        return text(client.call(Request::make<K::LayoutGet>(req::LayoutGet{std::move(scope)})));
    };
    auto set = [&](std::string_view layout_json) {
        auto layout = mg_proto::json::from_text<dom::Layout>(layout_json);
        EXPECT_TRUE(client.call(Request::make<K::LayoutSet>(req::LayoutSet{layout})).is_null());
    };
    // A scope that was never written answers null, not an error.
    EXPECT_EQ(get("workspace:never"), "null");

    struct Step {
        // Captures the test's locals by reference, so it may only run while they live.
        std::function<void()> act;
        std::string stored; // the layout of scope "workspace:w" afterwards, as the event carries it
    };
    // Selecting before any layout exists makes a record with a null layout. The second step names
    // no tab and keeps session:1, the third names session:2 and replaces it, the fourth changes
    // the tab and leaves the layout []. The key order z, a and the number 1.5 must survive
    // storage.
    const Step steps[] = {
        {[&] { client.call(Request::make<K::LayoutSelect>(req::LayoutSelect{"workspace:w", "session:1"})); },
         R"({"scopeId":"workspace:w","layout":null,"selectedTab":"session:1"})"},
        {[&] { set(R"({"scopeId":"workspace:w","layout":{"z":1,"a":{"y":[2,1.5,"x"],"b":null}}})"); },
         R"({"scopeId":"workspace:w","layout":{"z":1,"a":{"y":[2,1.5,"x"],"b":null}},"selectedTab":"session:1"})"},
        {[&] { set(R"({"scopeId":"workspace:w","layout":[],"selectedTab":"session:2"})"); },
         R"({"scopeId":"workspace:w","layout":[],"selectedTab":"session:2"})"},
        {[&] { client.call(Request::make<K::LayoutSelect>(req::LayoutSelect{"workspace:w", "session:3"})); },
         R"({"scopeId":"workspace:w","layout":[],"selectedTab":"session:3"})"},
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(get("workspace:w"), s.stored);
        // Every client hears of it.
        for (Client* c : {&client, &other}) {
            auto e = c->next_event();
            EXPECT_EQ(e.name(), "layoutChanged");
            EXPECT_EQ(text(e.data()), s.stored);
        }
    }
}

// Saving works by id: a new id adds a view, a known one replaces it in place.
TEST(InterfaceRequests, ViewsAreListedBySortOrderKeepingFirstStoredOrder) {
    Host host;
    Client client(host, host.token());
    auto view = [](std::string id, std::string name, std::int64_t order) {
        return dom::SidebarView{std::move(id), std::move(name), parsed(R"({"group":["status"],"k":2})"), order};
    };
    // Reduces a list to "id:name" texts, so that a row shows both the order and whether a rename
    // took effect.
    auto ids_of = [](const Value& list) {
        std::vector<std::string> out;
        for (auto& v : mg_proto::json::from_value<std::vector<dom::SidebarView>>(list))
            out.push_back(v.id + ":" + v.name);
        return out;
    };
    struct Step {
        Request request;
        std::vector<std::string> listed;
    };
    // Views a and c share order 5, and a comes first because it was stored first. A negative order
    // is valid and puts d in front. Removing an unknown id still succeeds and announces the
    // unchanged list.
    const Step steps[] = {
        {Request::make<K::ViewSave>(req::ViewSave{view("a", "A", 5)}), {"a:A"}},
        {Request::make<K::ViewSave>(req::ViewSave{view("b", "B", 1)}), {"b:B", "a:A"}},
        {Request::make<K::ViewSave>(req::ViewSave{view("c", "C", 5)}), {"b:B", "a:A", "c:C"}},
        // Saved again: keeps its place among its equals.
        {Request::make<K::ViewSave>(req::ViewSave{view("a", "A2", 5)}), {"b:B", "a:A2", "c:C"}},
        {Request::make<K::ViewSave>(req::ViewSave{view("d", "D", -7)}), {"d:D", "b:B", "a:A2", "c:C"}},
        {Request::make<K::ViewRemove>(req::ViewRemove{"b"}), {"d:D", "a:A2", "c:C"}},
        {Request::make<K::ViewRemove>(req::ViewRemove{"missing"}), {"d:D", "a:A2", "c:C"}},
    };
    for (const auto& s : steps) {
        EXPECT_TRUE(client.call(s.request).is_null());
        auto e = client.next_event();
        EXPECT_EQ(e.name(), "viewsChanged");
        // Must stop the test here, since the next line dereferences the result.
        ASSERT_TRUE(e.data().find("views"));
        EXPECT_EQ(ids_of(*e.data().find("views")), s.listed);
        EXPECT_EQ(ids_of(client.call(Request::make<K::ViewsList>())), s.listed);
    }
    // The definition comes back as it was sent.
    auto list = client.call(Request::make<K::ViewsList>());
    // Entry 0 is view d after the steps above; the helper gives all views the same definition, so
    // any entry would do.
    EXPECT_EQ(text(*list.as_array()[0].find("definition")), R"({"group":["status"],"k":2})");
}

} // namespace
} // namespace mgd::rpc_testing
