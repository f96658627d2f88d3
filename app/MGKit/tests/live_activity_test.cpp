/*
 * Pins the rules for the state behind live activities and for the links that open from them, using
 * hand-built values and no event loop. Counts, entries and glances go into a state, which is split
 * by kind, and shown activities are then sorted into kept and ended ones for each host and kind.
 * Links are written, read back and derived from the same entries, so a change to the entry fields
 * or to the place names shows up in both groups of tests. The single-letter aliases S and K stand
 * for the entry state and the activity kind throughout.
 */
#include <gtest/gtest.h>

#include "MGKit/Protocol/JsonValue.hpp"
#include "MGKit/Protocol/LiveActivity.hpp"
#include "MGKit/Protocol/OpenLink.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

using namespace std::chrono_literals;
using S = LiveActivityEntryState;
using K = LiveActivityKind;

TEST(LiveActivity, TotalsAndActivity) {
    LiveActivityState s;
    s.running = 2, s.failed = 1, s.monitoring = 0, s.review = 1, s.merged = 3, s.removed = 1;
    // The total is 2 + 1 + 0 + 1 + 3 + 1 = 8. Merged and removed make up the ended 4, and the
    // other counts the ongoing 4, so the two halves add up to the total.
    EXPECT_EQ(live_activity::total(s), 8);
    EXPECT_EQ(live_activity::ongoing(s), 4);
    EXPECT_EQ(live_activity::ended(s), 4);
    // Ended work alone does not keep an activity alive, whereas a single glance does, even with
    // all counts at zero.
    LiveActivityState endedOnly;
    endedOnly.merged = 2;
    EXPECT_FALSE(live_activity::isActive(endedOnly));
    LiveActivityState glance;
    glance.glances.push_back({"p", "T", std::nullopt, "ok", std::nullopt, {}});
    EXPECT_TRUE(live_activity::isActive(glance));
    EXPECT_FALSE(live_activity::isActive(live_activity::empty()));
    s.glances = glance.glances;
    s.entries.push_back({std::nullopt, std::nullopt, std::string("c1"), "W", "C", "P", S::Working, 1, LiveActivityPlace::Chats});
    // The split must lose nothing and share nothing: agents keep the counts and entries, panels
    // keep only the glances. That is why the panels' total is 0 although the state's is 8.
    const auto agents = s.content(K::Agents), panels = s.content(K::Panels);
    EXPECT_TRUE(agents.glances.empty());
    EXPECT_EQ(live_activity::total(agents), 8);
    EXPECT_EQ(agents.entries, s.entries);
    EXPECT_EQ(live_activity::total(panels), 0);
    EXPECT_TRUE(panels.entries.empty());
    EXPECT_EQ(panels.glances, s.glances);
}

TEST(LiveActivity, EntriesStatesAndRegistrations) {
    LiveActivityEntry e{std::string("w1"), std::nullopt, std::string("c1"), "W", "C", "P", S::Working, 1500, LiveActivityPlace::Workspace};
    // The session id wins over the workspace id. With both gone the id is an empty string, not an
    // error, so entries without ids all share one id.
    EXPECT_EQ(live_activity::id(e), "c1");
    e.sessionId.reset();
    EXPECT_EQ(live_activity::id(e), "w1");
    e.workspaceId.reset();
    EXPECT_EQ(live_activity::id(e), "");
    // The since value counts milliseconds from the epoch; read as seconds, 1500 would land 25
    // minutes after it.
    EXPECT_EQ(live_activity::sinceDate(e).time_since_epoch(), 1500ms);

    // The first four states share the Doing lane and differ only in their icon, so the lane cannot
    // be used to tell them apart. A new state needs a row here.
    const std::tuple<S, bool, WorkspaceStatus, StateIcon> states[] = {
        {S::NeedsInput, false, WorkspaceStatus::Doing, StateIcon::needsInput},
        {S::Failed, false, WorkspaceStatus::Doing, StateIcon::failed},
        {S::Working, false, WorkspaceStatus::Doing, StateIcon::doing},
        {S::Monitoring, false, WorkspaceStatus::Doing, StateIcon::monitoring},
        {S::Review, false, WorkspaceStatus::Review, StateIcon::review},
        {S::Merged, true, WorkspaceStatus::Done, StateIcon::merged},
        {S::Removed, true, WorkspaceStatus::Done, StateIcon::removed},
    };
    for (const auto& [state, ended, lane, icon] : states) {
        EXPECT_EQ(live_activity::isEnded(state), ended);
        EXPECT_EQ(live_activity::lane(state), lane);
        EXPECT_EQ(live_activity::stateIcon(state), icon);
    }

    LiveActivityRegistration r{std::nullopt, {std::nullopt, std::string("p")}, "prod", "topic"};
    // A panels token alone does not count. Either an agents token or a start token is enough, and
    // each is tried without the other.
    EXPECT_FALSE(live_activity::replacesChatAlerts(r));
    r.activityTokens.agents = "a";
    EXPECT_TRUE(live_activity::replacesChatAlerts(r));
    r.activityTokens.agents.reset();
    r.startToken = "s";
    EXPECT_TRUE(live_activity::replacesChatAlerts(r));
    // The lookup returns a reference into the tokens, so assigning to it must change the
    // registration itself and not a copy.
    live_activity::token(r.activityTokens, K::Agents) = "x";
    EXPECT_EQ(r.activityTokens.agents, "x");
}

TEST(LiveActivity, ReadingTheHostsRecords) {
    // No workspace, project or session id is given, so a record without them has to decode.
    auto entry = R"({"workspace":"W","chat":"C","project":"P","state":"review","since":1,"place":"chats"})";
    EXPECT_NO_THROW(JSONValue::parse(entry).decode<LiveActivityEntry>());
    // Each record breaks one thing: the place is missing, the place is unknown, the state is
    // unknown. An unknown word must throw and not fall back to a default, unlike the place in a
    // link.
    const char* bad[] = {
        R"({"workspace":"W","chat":"C","project":"P","state":"review","since":1})",
        R"({"workspace":"W","chat":"C","project":"P","state":"review","since":1,"place":"inbox"})",
        R"({"workspace":"W","chat":"C","project":"P","state":"done","since":1,"place":"chats"})",
    };
    for (const char* text : bad) EXPECT_THROW(JSONValue::parse(text).decode<LiveActivityEntry>(), std::exception) << text;
}

ShownLiveActivity shown(std::string id, std::string host, K kind, std::optional<TimePoint> stale, bool ended = false,
                        std::optional<std::string> token = std::nullopt) {
    // The struct takes the token before the stale date, while this helper takes it last so that
    // most calls can leave it out.
    return ShownLiveActivity{std::move(id), std::move(host), kind, std::move(token), stale, ended};
}

std::vector<std::string> ids(const std::vector<ShownLiveActivity>& v) {
    std::vector<std::string> out;
    for (const auto& a : v) out.push_back(a.id);
    return out;
}

TEST(LiveActivity, CleanUp) {
    // The two dates are 300 seconds apart, so B goes stale later than A.
    const TimePoint ten{36000s}, tenFive{36300s};
    auto a = shown("A", "H", K::Agents, ten), b = shown("B", "H", K::Agents, tenFive);
    EXPECT_EQ(LiveActivityCleanup::decide({}, {}, {}), LiveActivityCleanup{});

    // With no known hosts everything is to be ended, even E, which is flagged as ended already.
    auto none = LiveActivityCleanup::decide({a, b, shown("E", "H", K::Panels, ten, true)}, {}, {});
    EXPECT_TRUE(none.kept.empty());
    EXPECT_EQ(none.ended.size(), 3u);

    // Without a registered token the later stale date decides: 36300 beats 36000, so B stays
    // although A comes first.
    auto latest = LiveActivityCleanup::decide({a, b}, {"H"}, {});
    EXPECT_EQ(latest.kept.at({"H", K::Agents}).id, "B");
    EXPECT_EQ(ids(latest.ended), std::vector<std::string>{"A"});

    // Now A carries the token registered for the host, and that outranks B's later date.
    a.pushToken = "tok";
    LiveActivityTokens tokens{std::string("tok"), std::nullopt};
    auto registered = LiveActivityCleanup::decide({a, b}, {"H"}, {{"H", tokens}});
    EXPECT_EQ(registered.kept.at({"H", K::Agents}).id, "A");
    EXPECT_EQ(ids(registered.ended), std::vector<std::string>{"B"});

    // Panels are never matched against the agents token; ties and missing dates keep the first.
    auto p1 = shown("P1", "H", K::Panels, std::nullopt, false, std::string("tok"));
    auto p2 = shown("P2", "H", K::Panels, std::nullopt);
    auto tie = LiveActivityCleanup::decide({p1, p2}, {"H"}, {{"H", tokens}});
    EXPECT_EQ(tie.kept.at({"H", K::Panels}).id, "P1");
    // Any date beats a missing one, even when the undated activity comes first in the list.
    auto dated = LiveActivityCleanup::decide({p2, shown("P3", "H", K::Panels, ten)}, {"H"}, {});
    EXPECT_EQ(dated.kept.at({"H", K::Panels}).id, "P3");

    // An ended activity is never the one kept. X is cleared away because Y takes its slot, but the
    // next case leaves X alone when no live one replaces it.
    auto mixed = LiveActivityCleanup::decide({shown("X", "H", K::Agents, ten, true), shown("Y", "H", K::Agents, ten)}, {"H"}, {});
    EXPECT_EQ(mixed.kept.at({"H", K::Agents}).id, "Y");
    EXPECT_EQ(ids(mixed.ended), std::vector<std::string>{"X"});
    auto allEnded = LiveActivityCleanup::decide({shown("X", "H", K::Agents, ten, true)}, {"H"}, {});
    EXPECT_TRUE(allEnded.kept.empty());
    EXPECT_TRUE(allEnded.ended.empty());
    // An id that is kept must not be listed as ended too, or ending S would hit the live activity
    // as well.
    auto sameId = LiveActivityCleanup::decide({shown("S", "H", K::Agents, ten, true), shown("S", "H", K::Agents, ten)}, {"H"}, {});
    EXPECT_TRUE(sameId.ended.empty());
}

TEST(OpenLink, WritingAndReading) {
    using L = OpenLink;
    // Each pair is checked both ways. The workspace place is the default and is left out of the
    // URL, and a space is written as %20.
    const std::pair<L, std::string> cases[] = {
        {L{"h", L::Chat{"w", std::nullopt, LiveActivityPlace::Workspace}}, "mossygecko://open?host=h&workspace=w"},
        {L{"h", L::Chat{"w", std::string("c"), LiveActivityPlace::Schedules}},
         "mossygecko://open?host=h&workspace=w&session=c&place=schedules"},
        {L{"h", L::FreeChat{"c"}}, "mossygecko://open?host=h&session=c&place=chats"},
        {L{"h", L::Project{"p 1"}}, "mossygecko://open?host=h&project=p%201"},
        {L{"h", L::Panel{"x"}}, "mossygecko://open?host=h&panel=x"},
    };
    for (const auto& [link, url] : cases) {
        EXPECT_EQ(link.url(), url);
        EXPECT_EQ(L::parse(url), link) << url;
    }
    // Where a link names several targets, one wins: place=chats drops the workspace, a panel beats
    // a project, and a project beats a workspace. The extra parentheses keep the commas inside the
    // braces from splitting the macro's arguments.
    EXPECT_EQ(L::parse("mossygecko://open?host=h&workspace=w&session=c&place=chats"), (L{"h", L::FreeChat{"c"}}));
    EXPECT_EQ(L::parse("mossygecko://open?host=h&project=p&panel=x"), (L{"h", L::Panel{"x"}}));
    EXPECT_EQ(L::parse("mossygecko://open?host=h&workspace=w&project=p"), (L{"h", L::Project{"p"}}));
    EXPECT_EQ(L::parse("mossygecko://open?host=h&workspace=w&place=elsewhere"),
              (L{"h", L::Chat{"w", std::nullopt, LiveActivityPlace::Workspace}}));
    // A plus sign stays a plus sign; it is not read as a space.
    EXPECT_EQ(L::parse("mossygecko://open?host=h&project=a+b"), (L{"h", L::Project{"a+b"}}));
    // These have no host, no target, a scheme in the wrong case, another action, and a session
    // with neither a workspace nor place=chats.
    const char* bad[] = {"mossygecko://open?workspace=w", "mossygecko://open?host=h", "MossyGecko://open?host=h&panel=x",
                         "mossygecko://pair?host=h&panel=x", "mossygecko://open?host=h&session=c"};
    for (const char* url : bad) EXPECT_FALSE(L::parse(url)) << url;
}

TEST(OpenLink, OnlyWebLinksOpenOutside) {
    const std::pair<const char*, bool> cases[] = {{"https://example.com/x", true}, {"HTTP://example.com", true},
                                                  {"file:///etc/passwd", false},   {"mossygecko://pair?host=h", false},
                                                  {"javascript:alert(1)", false},  {"ssh://host", false},
                                                  {"https://", false},             {"not a url", false}};
    for (const auto& [url, open] : cases) EXPECT_EQ(mayOpenExternally(url), open) << url;
}

TEST(OpenLink, FromLiveActivities) {
    // The merged entry still has its workspace id but links to the project. The running one links
    // to its chat and carries its place along.
    LiveActivityEntry ended{std::string("w"), std::string("p"), std::nullopt, "W", "C", "P", S::Merged, 0, LiveActivityPlace::Workspace};
    EXPECT_EQ(OpenLink::forEntry("h", ended), (OpenLink{"h", OpenLink::Project{"p"}}));
    LiveActivityEntry running{std::string("w"), std::string("p"), std::string("c"), "W", "C", "P", S::Working, 0,
                              LiveActivityPlace::Friends};
    EXPECT_EQ(OpenLink::forEntry("h", running), (OpenLink{"h", OpenLink::Chat{"w", std::string("c"), LiveActivityPlace::Friends}}));
    // An empty state gives no link, a glance gives its panel, and an entry takes precedence over a
    // glance that is still there.
    LiveActivityState s;
    EXPECT_FALSE(OpenLink::topLink("h", s));
    s.glances.push_back({"g", "T", std::nullopt, "ok", std::nullopt, {}});
    EXPECT_EQ(OpenLink::topLink("h", s), (OpenLink{"h", OpenLink::Panel{"g"}}));
    s.entries.push_back(running);
    EXPECT_EQ(OpenLink::topLink("h", s), OpenLink::forEntry("h", running));
}

} } // namespace
} // namespace mgkit
