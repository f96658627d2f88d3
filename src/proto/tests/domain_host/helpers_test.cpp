// The pure rules beside the records: labels and titles, the orchestrator order, the workspace
// patch, the lane refresh, layouts, preferences, settings, thread ids and display names.

#include "support.hpp"

#include "mg_proto/domain/host.hpp"
#include "mg_proto/domain/host_settings.hpp"
#include "mg_proto/domain/layout.hpp"
#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/unity.hpp"
#include "mg_proto/domain/update.hpp"
#include "mg_proto/domain/workspace.hpp"

namespace { namespace MG_UNITY_ID {

using namespace mg_proto::domain;
using domain_host_test::refusal;
using domain_host_test::value_refusal;
namespace json = mg_proto::json;

// The label is displayName if set, otherwise name, and a present emoji goes in front with one
// space: Backend with 🦎 gives "🦎 Backend". The optional decides whether there is an emoji, not the
// length of the text, so an empty one leaves a leading space.
TEST(DomainHelpers, ProjectLabel) {
    struct Case {
        std::optional<std::string> displayName, emoji;
        std::string label;
    } cases[] = {
        {std::nullopt, std::nullopt, "api"},
        {std::nullopt, "🦎", "🦎 api"},
        {"Backend", std::nullopt, "Backend"},
        {"Backend", "🦎", "🦎 Backend"},
        {std::nullopt, "", " api"}, // an empty emoji is still present
    };
    for (const auto& c : cases) {
        Project p;
        p.name = "api";
        p.displayName = c.displayName;
        p.emoji = c.emoji;
        EXPECT_EQ(p.label(), c.label);
    }
}

// A branch that is set wins over the path, even when it is empty. Without one the title is the
// last named component of worktreePath; repeated slashes, trailing slashes and a closing "." are
// passed over, so "/work/repo//fix-login//." gives fix-login. A path that ends in ".." or has no
// name in it, such as "/" or ".", comes back whole.
TEST(DomainHelpers, WorkspaceTitle) {
    struct Case {
        std::optional<std::string> branch;
        std::string path, title;
    } cases[] = {
        {"feature", "/r/.worktrees/other", "feature"},
        {"", "/r/.worktrees/fix-login", ""},
        {std::nullopt, "/work/repo/.worktrees/fix-login", "fix-login"},
        {std::nullopt, "/work/repo/.worktrees/fix-login/", "fix-login"},
        {std::nullopt, "/work/repo//fix-login//.", "fix-login"},
        {std::nullopt, "/", "/"},
        {std::nullopt, "/work/..", "/work/.."},
        {std::nullopt, ".", "."},
        {std::nullopt, "", ""},
        {std::nullopt, "relative", "relative"},
    };
    for (const auto& c : cases) {
        Workspace w;
        w.branch = c.branch;
        w.worktreePath = c.path;
        EXPECT_EQ(w.title(), c.title) << c.path;
    }
}

// Workspaces without an orchestratorRole are dropped and the rest are ordered by the bytes of the
// title, so capitals come before small letters: Alpha, Alpha, Beta, Beta, alpha. Equal titles keep
// the store order, 3 before 6 and 1 before 5, which an unstable sort could swap.
TEST(DomainHelpers, OrchestratorsSortByTitleBytesKeepingStoreOrder) {
    auto ws = [](std::string id, std::string branch, bool role) {
        Workspace w;
        w.id = std::move(id);
        w.branch = std::move(branch);
        if (role) w.orchestratorRole = OrchestratorRole{std::nullopt, std::nullopt, InboxIntake{}, Rollover{}};
        return w;
    };
    std::vector<Workspace> store = {ws("1", "Beta", true), ws("2", "alpha", true), ws("3", "Alpha", true),
                                    ws("4", "Alp", false), ws("5", "Beta", true), ws("6", "Alpha", true)};
    std::vector<std::string> ids;
    for (const auto& w : orchestrators(store)) ids.push_back(w.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"3", "6", "1", "5", "2"}));
}

// status has to tell three things apart: the key is absent (empty outer optional), it is null
// (outer optional set, nothing inside) or it names a lane. The other three fields have no middle
// state, so their null reads as absent and is not written back. Keys are written in the order
// status, keepInReview, tags, manualOrder, whatever the input order. The array form fills the same
// order by position and may stop early.
TEST(DomainHelpers, PatchKeepsItsThreeStatusStates) {
    struct Case {
        const char* in;
        const char* out;
        PatchStatus status;
    } cases[] = {
        {"{}", "{}", std::nullopt},
        {R"({"status":null})", R"({"status":null})", std::optional<WorkspaceStatus>()},
        {R"({"status":"review"})", R"({"status":"review"})", WorkspaceStatus::Review},
        {R"({"keepInReview":null,"tags":null,"manualOrder":null})", "{}", std::nullopt},
        {R"({"manualOrder":-5,"tags":[],"keepInReview":true,"status":"done"})",
         R"({"status":"done","keepInReview":true,"tags":[],"manualOrder":-5})", WorkspaceStatus::Done},
        {"[]", "{}", std::nullopt},
        {R"([null])", R"({"status":null})", std::optional<WorkspaceStatus>()},
        {R"(["doing",false])", R"({"status":"doing","keepInReview":false})", WorkspaceStatus::Doing},
    };
    for (const auto& c : cases) {
        // The patch is read from a parsed value here and from text at the end of the loop, and it
        // is written both straight to text and through a value. The checks hold these routes to
        // the same result.
        auto p = json::from_value<WorkspacePatch>(json::parse(c.in));
        EXPECT_EQ(p.status, c.status) << c.in;
        EXPECT_EQ(json::to_text(p), c.out) << c.in;
        EXPECT_EQ(json::to_text(json::to_value(p)), c.out) << c.in;
        EXPECT_EQ(json::from_text<WorkspacePatch>(c.out), p) << c.in;
    }
    // A key counts as seen even if its value was null, so an empty tags optional is not enough to
    // tell that tags has already come by. A patch has four fields, so an array of five is refused
    // even when it holds nothing but nulls.
    const std::pair<const char*, const char*> refused[] = {
        {R"({"status":null,"status":"done"})", "duplicate field `status`"},
        {R"({"tags":null,"tags":[]})", "duplicate field `tags`"},
        {R"({"status":"Done"})", "unknown variant `Done`, expected one of `doing`, `review`, `done`"},
        {R"({"manualOrder":1.5})", "invalid type: floating point `1.5`, expected i64"},
        {R"([null,null,null,null,null])", "invalid length 5, expected fewer elements in array"},
        {R"("done")", "invalid type: string \"done\", expected struct WorkspacePatch"},
    };
    for (const auto& [text, error] : refused) EXPECT_EQ(value_refusal<WorkspacePatch>(text), error) << text;
}

// keepInReview set to true puts the workspace in Review and beats a status in the same patch: from
// Doing, done together with keepInReview true ends in Review. Setting it to false clears the flag
// but leaves the lane as it was. A null in either field changes nothing.
TEST(DomainHelpers, ApplyingAPatch) {
    struct Case {
        const char* patch;
        WorkspaceStatus before;
        bool keep_before;
        WorkspaceStatus after;
        bool keep_after;
        bool marks_read;
    } cases[] = {
        {"{}", WorkspaceStatus::Review, false, WorkspaceStatus::Review, false, false},
        {R"({"status":null})", WorkspaceStatus::Doing, false, WorkspaceStatus::Doing, false, false},
        {R"({"status":"done"})", WorkspaceStatus::Review, false, WorkspaceStatus::Done, false, true},
        {R"({"status":"done","keepInReview":true})", WorkspaceStatus::Doing, false, WorkspaceStatus::Review, true, true},
        {R"({"keepInReview":true})", WorkspaceStatus::Done, false, WorkspaceStatus::Review, true, false},
        {R"({"keepInReview":false})", WorkspaceStatus::Done, true, WorkspaceStatus::Done, false, false},
        {R"({"keepInReview":null})", WorkspaceStatus::Done, true, WorkspaceStatus::Done, true, false},
    };
    for (const auto& c : cases) {
        Workspace w;
        w.status = c.before;
        w.keepInReview = c.keep_before;
        // It starts as true so that a patch which cleared the flag would fail the last check of
        // the loop.
        w.statusIsManual = true;
        auto p = json::from_value<WorkspacePatch>(json::parse(c.patch));
        // The answer comes from the patch alone, before it is applied. It is true for a patch
        // asking for done even where keepInReview then holds the workspace in Review.
        EXPECT_EQ(p.marks_read(), c.marks_read) << c.patch;
        apply_patch(w, p);
        EXPECT_EQ(w.status, c.after) << c.patch;
        EXPECT_EQ(w.keepInReview, c.keep_after) << c.patch;
        EXPECT_TRUE(w.statusIsManual) << c.patch;
    }
    // For tags, null and an empty list differ: null keeps "a", while [] replaces it with no tags.
    // manualOrder may go below zero, here from 9 to -1.
    Workspace w;
    w.tags = {"a"};
    w.manualOrder = 9;
    apply_patch(w, json::from_value<WorkspacePatch>(json::parse(R"({"tags":null})")));
    EXPECT_EQ(w.tags, std::vector<std::string>{"a"});
    apply_patch(w, json::from_value<WorkspacePatch>(json::parse(R"({"tags":[],"manualOrder":-1})")));
    EXPECT_TRUE(w.tags.empty());
    EXPECT_EQ(w.manualOrder, -1);
}

// Busy is looked at first and gives Doing, even with something unread; then unread gives Review.
// With neither, Doing becomes Done while Review and Done stay put, so a refresh alone does not
// take an idle, read workspace out of Review. leaving_moves_to_done covers that step: it says yes
// for Review when neither its flag nor keepInReview is set.
TEST(DomainHelpers, LaneRefreshAndLeaving) {
    using S = WorkspaceStatus;
    struct Case {
        S current;
        bool busy, unread;
        S next;
    } cases[] = {
        {S::Done, true, false, S::Doing},  {S::Review, true, true, S::Doing}, {S::Done, false, true, S::Review},
        {S::Doing, false, false, S::Done}, {S::Review, false, false, S::Review}, {S::Done, false, false, S::Done},
    };
    for (const auto& c : cases) EXPECT_EQ(refreshed_status(c.current, c.busy, c.unread), c.next);
    Workspace w;
    w.status = S::Review;
    EXPECT_TRUE(leaving_moves_to_done(w, false));
    EXPECT_FALSE(leaving_moves_to_done(w, true));
    w.keepInReview = true;
    EXPECT_FALSE(leaving_moves_to_done(w, false));
    w.keepInReview = false;
    w.status = S::Doing;
    EXPECT_FALSE(leaving_moves_to_done(w, false));
}

TEST(DomainHelpers, LayoutsViewsAndPreferences) {
    Layout stored{workspace_scope("w1"), json::parse(R"({"tabs":[1]})"), session_tab("c1")};
    EXPECT_EQ(stored.scopeId, "workspace:w1");
    Layout incoming{"workspace:w1", json::parse("[2]"), std::nullopt};
    // An incoming layout without a selectedTab takes over the stored one, so saving a layout does
    // not lose the selection. A tab that is set wins, and with nothing stored the tab stays empty.
    EXPECT_EQ(layout_to_store(stored, incoming).selectedTab, "session:c1");
    incoming.selectedTab = "session:c2";
    EXPECT_EQ(layout_to_store(stored, incoming).selectedTab, "session:c2");
    EXPECT_EQ(layout_to_store(std::nullopt, Layout{"s", json::Value(), std::nullopt}).selectedTab, std::nullopt);

    // Choosing a tab before there is a layout creates a record whose layout is null. With a stored
    // record the layout value is carried over.
    Layout created = layout_with_selection(std::nullopt, "workspace:w9", "session:c3");
    EXPECT_EQ(json::to_text(created), R"({"scopeId":"workspace:w9","layout":null,"selectedTab":"session:c3"})");
    EXPECT_EQ(layout_with_selection(stored, "ignored", "t").layout, stored.layout);

    Layout l = stored;
    // c2 is not the selected chat, so the call returns false and changes nothing. c1 is, so it
    // returns true and empties selectedTab while the layout stays. The result tells a caller
    // whether there is a change to store.
    EXPECT_FALSE(clear_selected_chat(l, "c2"));
    EXPECT_EQ(l, stored);
    EXPECT_TRUE(clear_selected_chat(l, "c1"));
    EXPECT_EQ(json::to_text(l), R"({"scopeId":"workspace:w1","layout":{"tabs":[1]},"selectedTab":null})");

    // a and c share sortOrder 2 and have to keep their relative order, so the sort must be stable:
    // -5, 1, 2, 2 gives d, b, a, c.
    std::vector<SidebarView> views = {{"a", "", {}, 2}, {"b", "", {}, 1}, {"c", "", {}, 2}, {"d", "", {}, -5}};
    sort_views(views);
    std::string order;
    for (const auto& v : views) order += v.id;
    EXPECT_EQ(order, "dbac");

    // The first argument is what is in force, the second what comes in. A tie at 7 keeps what is
    // there, as does an older 6, while the default gives way even to an updatedAt of 1.
    auto force = UserPreferences::in_force_default();
    EXPECT_TRUE(replaces_preferences(force, UserPreferences{{}, std::nullopt, 1}));
    EXPECT_FALSE(replaces_preferences(UserPreferences{{}, 5, 7}, UserPreferences{{}, 5, 7}));
    EXPECT_FALSE(replaces_preferences(UserPreferences{{}, 5, 7}, UserPreferences{{}, 5, 6}));
}

TEST(DomainHelpers, SettingsLinksPushAndNames) {
    EXPECT_EQ(HostSettings::defaults().refusal(), std::nullopt);
    HostSettings none = HostSettings::defaults();
    // The limit is checked even with agentSleep off. Reading a record accepts zero here, so
    // refusal() is a separate step that a reader does not take by itself.
    none.maxAwakeAgents = 0;
    none.agentSleep = false;
    EXPECT_EQ(none.refusal(), "at least one agent must stay awake");
    none.maxAwakeAgents = 1;
    EXPECT_EQ(none.refusal(), std::nullopt);

    HostLink a{"h", "n", "k", {"a:1", "b:2"}, std::nullopt};
    HostLink b = a;
    EXPECT_EQ(a, b);
    // Endpoints compare as an ordered list: the same two addresses swapped make an unequal link.
    std::swap(b.endpoints[0], b.endpoints[1]);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.reachable());
    // The extra parentheses keep the commas inside the braces from splitting the macro's argument.
    // One endpoint or a relay is enough to be reachable; this link has neither.
    EXPECT_FALSE((HostLink{"h", "n", "k", {}, std::nullopt}.reachable()));
    EXPECT_TRUE((HostLink{"h", "n", "k", {}, "wss://r"}.reachable()));

    // A workspace id is used as the thread id as it stands. Without one the chat's place decides:
    // OutsideWorkspace gives chats and the other three values give friends.
    EXPECT_EQ(push_thread_id("w1", PushChat::OutsideWorkspace), "w1");
    EXPECT_EQ(push_thread_id(std::nullopt, PushChat::OutsideWorkspace), "chats");
    EXPECT_EQ(push_thread_id(std::nullopt, PushChat::InWorkspace), "friends");
    EXPECT_EQ(push_thread_id(std::nullopt, PushChat::NotStored), "friends");
    EXPECT_EQ(push_thread_id(std::nullopt, PushChat::None), "friends");
    // The start is in milliseconds and the length in minutes: 15 * 60 * 1000 = 900000, plus 1000.
    EXPECT_EQ(invite_expiry(1000, 15), 901000);

#if defined(__APPLE__)
    EXPECT_EQ(build_host_kind(), HostKind::Mac);
#else
    EXPECT_EQ(build_host_kind(), HostKind::Server);
#endif

    // These names follow the enumerators in the code, not the JSON spelling, which is
    // waitingForAgents. The busy message uses the same form.
    EXPECT_EQ(display_name(HostUpdatePhase::WaitingForAgents), "WaitingForAgents");
    EXPECT_EQ(update_busy_message(HostUpdatePhase::Downloading), "The host update is busy (Downloading)");
    EXPECT_EQ(install_refusal(InstallKind::MacApp), "This host is updated with the Mac app");
    EXPECT_EQ(install_refusal(InstallKind::External), "This host is updated by whoever installed it");
    EXPECT_EQ(install_refusal(InstallKind::Tarball), std::nullopt);
    EXPECT_EQ(display_name(UnityPlayMode::Paused), "Paused");
    // Gitlab is also the answer for a host that is not recognised, as git.corp shows.
    EXPECT_EQ(provider_for_remote_host("github.example.com"), PullRequestProvider::Github);
    EXPECT_EQ(provider_for_remote_host("gitlab.com"), PullRequestProvider::Gitlab);
    EXPECT_EQ(provider_for_remote_host("git.corp"), PullRequestProvider::Gitlab);
    EXPECT_EQ(debug_text(PullRequest{7, "u", PullRequestState::Merged, PullRequestProvider::Github, 1}),
              R"(PullRequest { number: 7, url: "u", state: Merged, provider: Github, updatedAt: 1 })");
}

// The input is JSON text, so the quotes belong to it and spaces around it are fine. A mode is
// either a bare string or an object with the mode as its one key and null as its value. Case
// matters, so "Playing" is refused, and so is a 1 in place of the null.
TEST(DomainHelpers, PlayModeFromTheUnityTool) {
    EXPECT_EQ(read_play_mode(R"( "playing" )"), UnityPlayMode::Playing);
    EXPECT_EQ(read_play_mode(R"({"paused":null})"), UnityPlayMode::Paused);
    EXPECT_THROW(read_play_mode(R"("Playing")"), json::Error);
    EXPECT_THROW(read_play_mode(R"({"paused":1})"), json::Error);
}

} } // namespace
