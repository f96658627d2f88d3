// Agent panels on the app's side: the records' own members and texts, the panel row and scope
// targets over a host's records, web-panel addresses and replies, the flat rows of a panel's
// tree (changed in place by a new record), and the controller's pending values.
#include <functional>
#include <tuple>

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Panels/AgentPanelController.hpp"
#include "MGKit/Panels/PanelMenu.hpp"
#include "MGKit/Panels/PanelNodesModel.hpp"
#include "MGKit/Panels/PanelRow.hpp"
#include "MGKit/Panels/PanelRowFit.hpp"
#include "MGKit/Markdown/MarkdownBlocks.hpp"
#include "MGKit/Panels/PanelWebAddress.hpp"
#include "MGKit/Panels/PanelWebStream.hpp"
#include "MGKit/Records/Coding.hpp"
#include "MGKit/Samples/SampleData.hpp"
#include "MGKit/Transcript/EntryDetails.hpp"
#include "client_support.hpp"
#include "mg_crypto/keys.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

namespace json = mg_proto::json;
namespace pnl = mg_proto::panel;

// A record with its optional parts left empty. Hosts built from it open no connection in these
// tests: they get their content from restore or apply instead.
HostRecord offline() { return HostRecord{"local", "Studio", std::nullopt, {}, std::nullopt, std::nullopt, true}; }

// Splices both arguments in as raw text, so `body` must be a complete JSON value and `extra`,
// placed just before the closing brace, must begin with its own comma. Tests that need a wrong
// scope or a missing key write the whole record out themselves.
std::string panelJson(const std::string& body, const std::string& extra = "") {
    return R"({"id":"p","scope":{"kind":"chat","sessionId":"c"},"title":"Deploy","purpose":"x","body":)" + body +
           R"(,"pendingEvents":[],"pinned":false,"glance":false,"version":1,"createdAt":1,"updatedAt":1)" + extra + "}";
}

// Turns the outcome of reading into text that a table of cases can compare: the exception's
// message, or an empty string when the panel reads. Parsing happens inside the same try, so
// malformed JSON in a case would also show up here as a failure text and not end the test.
std::string readFailure(const std::string& text) {
    try {
        readPanel(json::parse(text));
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(PanelRecords, ReadWithTheAppsRulesAndTexts) {
    // One record and its expected outcome. The name is there to identify the case in a failed
    // check.
    struct Case {
        const char* name;
        std::string text;
        std::string failure; // a part of the text; empty: reads
    };
    // The kinds, styles and tones are matched by exact spelling, so "Text" and "Danger" are
    // refused. The unknown "gauge" sits in a section inside a column, which shows that the whole
    // tree is checked and not just its top node. The last case shows that a null for an optional
    // key reads like an absent one, while a missing `pinned` is an error.
    const std::vector<Case> cases{
        {"divider alone", panelJson(R"({"type":"divider"})"), ""},
        {"capital kind", panelJson(R"({"type":"Text","markdown":"x"})"), "Unknown panel node Text"},
        {"deep unknown kind", panelJson(R"({"type":"column","children":[{"type":"section","title":"s","children":[{"type":"gauge"}]}]})"),
         "Unknown panel node gauge"},
        {"unknown scope", R"({"id":"p","scope":{"kind":"team","teamId":"t"},"title":"t","purpose":"x","body":{"type":"divider"},"pendingEvents":[],"pinned":false,"glance":false,"version":1,"createdAt":1,"updatedAt":1})",
         "Unknown panel scope team"},
        {"unknown link", panelJson(R"({"type":"link","title":"t","target":{"kind":"ftp","url":"x"}})"), "Unknown panel link ftp"},
        {"list without id", panelJson(R"({"type":"list","items":[]})"), "missing field `id`"},
        {"table cell number", panelJson(R"({"type":"table","columns":["a"],"rows":[[1]]})"), "invalid type"},
        {"button style danger", panelJson(R"({"type":"button","id":"b","title":"t","style":"danger"})"), "unknown variant `danger`"},
        {"badge tone Danger",
         panelJson(R"({"type":"list","id":"l","items":[{"id":"i","text":"t","badge":{"text":"x","tone":"Danger"}}]})"),
         "unknown variant `Danger`"},
        {"no pinned", R"({"id":"p","scope":{"kind":"chat","sessionId":"c"},"title":"t","purpose":"x","body":{"type":"divider"},"pendingEvents":[],"glance":false,"version":1,"createdAt":1,"updatedAt":1})",
         "missing field `pinned`"},
        {"null optionals", panelJson(R"({"type":"divider"})", R"(,"symbol":null,"ownerSessionId":null,"glanceSummary":null)"), ""},
    };
    for (const auto& c : cases) {
        const auto failure = readFailure(c.text);
        // Success needs its own exact comparison. Searching for an empty string finds it at
        // position 0 of whatever text there is, so the substring check below would pass even when
        // the panel failed to read.
        if (c.failure.empty()) EXPECT_EQ(failure, "") << c.name;
        else EXPECT_NE(failure.find(c.failure), std::string::npos) << c.name << ": " << failure;
    }
    // Defaulted keys take their defaults and are written back; absent optionals are left out.
    auto p = readPanel(json::parse(panelJson(R"({"type":"textField","id":"f"})")));
    // std::get throws if the body was read as another kind, so this line also checks that
    // "textField" gave a TextField.
    const auto& f = std::get<pnl::PanelNode::TextField>(p.body.value);
    EXPECT_FALSE(f.multiline);
    EXPECT_EQ(f.deliver, pnl::PanelDelivery::Queue);
    // Only the body is encoded, so the `multiline` found in the text can come from nowhere but the
    // field, whose JSON above never mentioned it.
    const auto written = encodeRecordText(p.body);
    EXPECT_NE(written.find("\"multiline\":false"), std::string::npos) << written;
}

TEST(PanelRecords, MembersAndTexts) {
    // The summary is built from the panel's title and the label, followed by the value in words.
    // Here true reads as "on"; the same event is then given other values to go through the
    // remaining forms.
    pnl::PanelEvent e{"p", "Deploy", "n", "Ship", pnl::PanelAction::Toggle, json::Value(true), 0};
    EXPECT_EQ(summary(e), "Deploy \u00b7 Ship: on");
    e.value = false;
    EXPECT_EQ(summary(e), "Deploy \u00b7 Ship: off");
    e.value = "abc";
    EXPECT_EQ(summary(e), "Deploy \u00b7 Ship: abc");
    // A number has no wording in the summary, so the text ends after the label, without the colon.
    e.value = json::Value(3);
    EXPECT_EQ(summary(e), "Deploy \u00b7 Ship");

    // Both panels keep the default creation time, so the id decides and "a" comes first. A panel
    // is not older than itself, which a comparison used for sorting has to guarantee.
    AgentPanel a, b;
    a.id = "a";
    b.id = "b";
    EXPECT_TRUE(isOlder(a, b));
    EXPECT_FALSE(isOlder(a, a));
    // The creation time is compared before the id: at -1, `b` is now the older one although its id
    // sorts second.
    b.createdAt = -1;
    EXPECT_TRUE(isOlder(b, a));
    // `a` holds no pending events, so no node of it can be waiting.
    EXPECT_FALSE(isWaiting(a, "n"));

    // Takes the place of the lookup that tells which symbols can be drawn. A name it doesn't know
    // and a name that is absent both end in the same fallback, so a caller gets a drawable symbol
    // either way.
    auto known = [](const std::string& s) { return s == "star"; };
    EXPECT_EQ(PanelSymbol::name(std::string("star"), known), "star");
    EXPECT_EQ(PanelSymbol::name(std::string("made.up"), known), "rectangle.3.group");
    EXPECT_EQ(PanelSymbol::name(std::nullopt, known), "rectangle.3.group");

    // Whether a chat title is given picks the sentence: with one, the answers go along with the
    // next message to that chat; with none, they wait for an agent to adopt the panel.
    EXPECT_EQ(PanelWaitingText::summary(1, std::string("Refactor")), "1 answer will be sent with your next message to Refactor");
    EXPECT_EQ(PanelWaitingText::summary(2, std::nullopt), "2 answers wait for an agent to adopt this panel");
    EXPECT_EQ(PanelWaitingText::summary(1, std::nullopt), "1 answer wait for an agent to adopt this panel");
    EXPECT_EQ(GlanceText::accessibilityValue(false), "");

    // A sent message shows its panel answers by their summary.
    e.value = true;
    // The event was last given the number 3, which has no wording, so it is set back to true
    // first; otherwise the summary expected below would lack its ": on".
    const auto parts = EntryDetails::promptParts({mg_proto::domain::prompt::PanelEvent{e}});
    // The size is asserted, not just expected, because the next lines index the first part.
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].toMap().value("summary").toString(), QString::fromUtf8("Deploy \u00b7 Ship: on"));
    EXPECT_EQ(parts[0].toMap().value("label").toString(), "Ship");
}

TEST(PanelWeb, AddressesRoundTripAndRefuseOtherShapes) {
    // The node id holds a slash on purpose, as that is also the character that separates the parts
    // of the address.
    PanelWebAddress a{"status-board", "main/x", "css/site.css"};
    const auto url = panelWebUrl(a);
    // The slash inside the node id is written as %2F, while those within the file path stay as
    // they are. Reading must therefore split the path before it undoes the escapes: decoded first,
    // this address would give node "main" and path "x/css/site.css", and the round trip below
    // would fail.
    EXPECT_EQ(url.toString(QUrl::FullyEncoded).toStdString(), "mg-panel://status-board/main%2Fx/css/site.css");
    EXPECT_EQ(parsePanelWebUrl(url), a);
    EXPECT_EQ(parsePanelWebUrl(QUrl("mg-panel://status-board/main/css/site.css")),
              (PanelWebAddress{"status-board", "main", "css/site.css"}));
    // In order: another scheme, a node with no file path after it, neither node nor path, and an
    // empty panel id. An address needs its three parts, and one that lacks a part gives no value
    // instead of a partly filled address.
    for (const char* bad : {"https://status-board/main/a.css", "mg-panel://p/only", "mg-panel://p/",
                            "mg-panel:///n/a"})
        EXPECT_FALSE(parsePanelWebUrl(QUrl(QString::fromLatin1(bad)))) << bad;

    // The start address takes only the last name of the node's path, "index.html". The folder
    // "~/site" does not appear in what the page sees.
    pnl::PanelNode::Web web{"w", "~/site/index.html", std::nullopt, 1};
    EXPECT_EQ(panelWebStart("p", web), (PanelWebAddress{"p", "w", "index.html"}));
    EXPECT_FALSE(isWebSource(web));
    // The scheme is compared as written, so the capital form does not count as a web source and
    // the small one does.
    web.source = "HTTPS://x";
    EXPECT_FALSE(isWebSource(web));
    web.source = "https://x";
    EXPECT_TRUE(isWebSource(web));

    // The panel and the node must both match those of the binding; the file path is left free, so
    // a page can load what lies next to it.
    PanelWebBinding binding{"p", "w"};
    EXPECT_TRUE(binding.admit(QUrl("mg-panel://p/w/img/a.png")));
    EXPECT_FALSE(binding.admit(QUrl("mg-panel://other/w/index.html")));
    EXPECT_FALSE(binding.admit(QUrl("mg-panel://p/other/index.html")));
}

TEST(PanelWeb, RepliesToRanges) {
    // One Range header, or none, against a file of 1000 bytes, with the reply it should get.
    struct Case {
        std::optional<std::string> range;
        int status;
        // The end is one past the last byte, while Content-Range names the last byte itself. For
        // "bytes=0-499" that gives start 0, end 500, a length of 500 and the text "bytes
        // 0-499/1000".
        std::uint64_t start, end;
        std::string contentRange;
    };
    // Ends past the file are cut to its size, a suffix longer than the file means all of it, and
    // only the first of several ranges is served. The largest 64-bit number as an end must still
    // give 1000: adding one to it before the cut would wrap to 0. A start too large for 64 bits, a
    // reversed range, an empty suffix and unreadable text are answered with 416 and the size
    // alone.
    const std::vector<Case> cases{
        {std::nullopt, 200, 0, 1000, ""},
        {"bytes=0-499", 206, 0, 500, "bytes 0-499/1000"},
        {"bytes=500-", 206, 500, 1000, "bytes 500-999/1000"},
        {"bytes=-200", 206, 800, 1000, "bytes 800-999/1000"},
        {"bytes=-5000", 206, 0, 1000, "bytes 0-999/1000"},
        {"bytes=900-5000", 206, 900, 1000, "bytes 900-999/1000"},
        {"bytes=0-0", 206, 0, 1, "bytes 0-0/1000"},
        {"bytes=0-18446744073709551615", 206, 0, 1000, "bytes 0-999/1000"},
        {"bytes= 10-19 ,30-39", 206, 10, 20, "bytes 10-19/1000"},
        {"bytes=1000-", 416, 0, 0, "bytes */1000"},
        {"bytes=1000-1100", 416, 0, 0, "bytes */1000"},
        {"bytes=5-3", 416, 0, 0, "bytes */1000"},
        {"bytes=-0", 416, 0, 0, "bytes */1000"},
        {"bytes=-", 416, 0, 0, "bytes */1000"},
        {"bytes=a-b", 416, 0, 0, "bytes */1000"},
        {"items=0-9", 416, 0, 0, "bytes */1000"},
        {"bytes=", 416, 0, 0, "bytes */1000"},
        {"bytes=99999999999999999999-", 416, 0, 0, "bytes */1000"},
    };
    for (const auto& c : cases) {
        auto r = PanelWebReply::make(c.range, 1000, "image/png");
        const auto label = c.range.value_or("none");
        EXPECT_EQ(r.status, c.status) << label;
        EXPECT_EQ(r.start, c.start) << label;
        EXPECT_EQ(r.end, c.end) << label;
        // Looking a header up with brackets gives an empty string when it is missing, which is how
        // the plain 200 case expects to find no Content-Range.
        EXPECT_EQ(r.headers["Content-Range"], c.contentRange) << label;
        // The length is that of the part sent, not of the file, and comes to 0 for a 416, where
        // start and end are both 0.
        EXPECT_EQ(r.headers["Content-Length"], std::to_string(c.end - c.start)) << label;
        EXPECT_EQ(r.headers["Content-Type"], "image/png") << label;
    }
    // HTML gets a charset added to its type, unlike the image type in the loop above, which is
    // passed on unchanged.
    EXPECT_EQ(PanelWebReply::make(std::nullopt, 0, "text/html").headers["Content-Type"], "text/html; charset=utf-8");
    // An empty file has no first byte, so even the open range from 0 cannot be met. Asking for it
    // without a range still succeeds, with a length of 0.
    EXPECT_EQ(PanelWebReply::make(std::string("bytes=0-"), 0, "text/html").status, 416);
    EXPECT_EQ(PanelWebReply::make(std::nullopt, 0, "text/html").headers["Content-Length"], "0");
}

// ---- over the sample host's records ----

struct SamplePanels : ::testing::Test {
    // Each test gets a fixture of its own, so records put in by one test are not seen by the next.
    HostModel host{offline(), mg_crypto::KeyPair::generate(), "mgkit test"};
    // Loads the sample's records as if they had been kept from an earlier session, with the host
    // marked as disconnected. Requests made in these tests therefore have no connection to go out
    // on.
    void SetUp() override { host.restore(SampleData::host(), ConnectionState::disconnected("test")); }
    // A panel with just enough in it to be listed: the id doubles as the title, the body is a
    // single divider, and `at` is the creation time that the row's order depends on.
    AgentPanel panel(const std::string& id, std::int64_t at, PanelScope scope) {
        AgentPanel p;
        p.id = id;
        p.title = id;
        p.createdAt = at;
        p.scope = std::move(scope);
        p.body = pnl::PanelNode{pnl::PanelNode::Divider{}};
        return p;
    }
    // Replaces the host's panels while the sample's workspaces and chats stay. It starts from a
    // fresh sample each time, so panels from an earlier call are gone afterwards.
    void put(std::vector<AgentPanel> panels) {
        auto s = SampleData::host();
        s.panels = std::move(panels);
        host.restore(s, ConnectionState::disconnected("test"));
    }
    // Keeps the order of the panels, so comparing the result checks the sorting as well as the
    // selection.
    static std::vector<std::string> ids(const std::vector<AgentPanel>& ps) {
        std::vector<std::string> out;
        for (const auto& p : ps) out.push_back(p.id);
        return out;
    }
};

TEST_F(SamplePanels, RowsPlacingsRowChatsAndScopeTargets) {
    // Looks for the workspace with the most chats, since the checks below need two chats in the
    // same one.
    const Workspace* most = nullptr;
    for (const auto& [id, ws] : host.workspaces())
        if (!most || host.tabSessions(id).size() > host.tabSessions(most->id).size()) most = &ws;
    // Copied because `put` restores the host further down, and a pointer into its workspaces need
    // not outlive that.
    const auto w = *most;
    const auto chats = host.tabSessions(w.id);
    ASSERT_GE(chats.size(), 2u);
    const auto a = chats[0].id, b = chats[1].id;
    // One panel for the project, one for the workspace, two for chat `a` made at the same time,
    // and one for chat `b`. The times and ids are chosen so that each ordering rule shows in the
    // result.
    put({panel("proj", 1, pnl::ProjectScope{w.projectId}), panel("ws", 9, pnl::WorkspaceScope{w.id}),
         panel("b2", 5, pnl::ChatScope{a}), panel("b1", 5, pnl::ChatScope{a}), panel("other", 1, pnl::ChatScope{b})});

    auto row = panelRow(host, a, w.id);
    // Both were created at 5, so the ids decide and "b1" comes before "b2", though it was put in
    // later. The panel "other" belongs to chat `b` and is left out.
    EXPECT_EQ(ids(row.chat), (std::vector<std::string>{"b1", "b2"}));
    // Workspace panels come before project ones whatever their age: "ws" was created at 9 and
    // "proj" at 1.
    EXPECT_EQ(ids(row.project), (std::vector<std::string>{"ws", "proj"}));
    EXPECT_EQ(row.groups(), (std::vector<PanelRow::Group>{PanelRow::Group::chat, PanelRow::Group::project}));
    // With no chat and an unknown workspace there is nothing to look up, and the row is empty
    // instead of failing.
    EXPECT_TRUE(panelRow(host, std::nullopt, std::string("nope")).isEmpty());
    // Without a pane tree nothing is placed, so the row comes back unchanged.
    EXPECT_EQ(row.placing(std::nullopt), row);
    // A panel that is already open as a tab in the tree leaves the row, so "b2" goes and "b1"
    // stays. The chat's own tab next to it takes nothing away.
    auto placed = row.placing(PaneTree(Pane::make("root", {WorkspaceTab::agentPanel("b2"), WorkspaceTab::session(a)})));
    EXPECT_EQ(ids(placed.chat), std::vector<std::string>{"b1"});
    EXPECT_EQ(PanelRow::accessibilityIdentifier(PanelRow::Group::project), "panel-group-project");

    // The selected tab decides first: a chat's panel leads to its chat, here `b`, even though `a`
    // was the chat last shown. A chat's tab leads to that chat itself.
    EXPECT_EQ(panelRowChat(host, w.id, WorkspaceTab::agentPanel("other"), a), b);
    EXPECT_EQ(panelRowChat(host, w.id, WorkspaceTab::session(a), b), a);
    // A terminal belongs to no chat, so the last chat shown is kept.
    EXPECT_EQ(panelRowChat(host, w.id, WorkspaceTab::terminal(1), b), b);
    // A workspace panel names no chat either, and "gone" is not among the workspace's chats, so
    // the choice falls to the first chat in the tabs.
    EXPECT_EQ(panelRowChat(host, w.id, WorkspaceTab::agentPanel("ws"), std::string("gone")), chats[0].id);

    // Tabs of panels that belong to a chat other than the shown one are hidden. With `a` shown
    // that is just "other"; with no chat shown it is the three chat panels "b1", "b2" and "other".
    // The workspace and project panels are not counted in either case.
    EXPECT_EQ(hiddenPanelTabs(host, w.id, a), std::set<WorkspaceTab>{WorkspaceTab::agentPanel("other")});
    EXPECT_EQ(hiddenPanelTabs(host, w.id, std::nullopt).size(), 3u);

    // The project is found through the workspace, so an unknown workspace leaves that choice
    // without a scope, and a missing chat does the same for the chat choice. The caller gets no
    // value then, not a scope with an empty id.
    auto targets = panelScopeTargets(host, a, w.id);
    EXPECT_EQ(targets.scope(PanelScopeTargets::Choice::project), PanelScope(pnl::ProjectScope{w.projectId}));
    EXPECT_FALSE(panelScopeTargets(host, std::nullopt, std::string("nope")).scope(PanelScopeTargets::Choice::project));
    EXPECT_FALSE(panelScopeTargets(host, std::nullopt, w.id).scope(PanelScopeTargets::Choice::chat));
}

TEST_F(SamplePanels, TheMenuOffersWhatTheCallerAllowsAndMovesOnlyToANewScope) {
    // The scope's id matches no workspace of the host; it matters only that it equals the
    // workspace id in the targets below.
    AgentPanel p = panel("p", 1, pnl::WorkspaceScope{"W"});
    auto titles = [](const std::vector<PanelMenuEntry>& es) {
        std::vector<std::string> out;
        for (const auto& e : es) out.push_back(e.title);
        return out;
    };
    // Without targets and with both flags off, just the two entries that change the panel itself
    // are left.
    EXPECT_EQ(titles(panelMenuEntries(p, std::nullopt, false, false)), (std::vector<std::string>{"Pin to Dashboard", "Show at a glance"}));
    p.pinned = true;
    p.glance = true;
    // The chat and the workspace are known, the project is not. This makes one scope choice the
    // current one, one free to take and one unavailable.
    const PanelScopeTargets targets{std::string("C"), std::string("W"), std::nullopt};
    // Pinning changes its title with the state, while the glance entry keeps its title and is
    // ticked. The indices used below follow this order, so a new entry in the menu shifts them.
    auto all = panelMenuEntries(p, targets, true, true);
    EXPECT_EQ(titles(all), (std::vector<std::string>{"Go to Workspace", "Show for: This chat", "Show for: This workspace",
                                                      "Show for: Whole project", "Remove from Dashboard", "Show at a glance",
                                                      "Delete Panel\u2026"}));
    EXPECT_EQ(all[1].checked, false);
    // The panel's scope is workspace "W" and so is the target's, which marks this choice as the
    // one in force.
    EXPECT_EQ(all[2].checked, true);
    // The project choice stays in the menu without a target, but cannot be chosen.
    EXPECT_FALSE(all[3].enabled);
    EXPECT_EQ(all[5].checked, true);
    EXPECT_EQ(all[2].objectName, "panel-scope-workspace");
    // Deleting is the one destructive entry, drawn after a divider as every destructive entry is.
    for (const auto& e : all) EXPECT_EQ(e.destructive, e.action == "delete") << e.action;
    const auto drawn = panelContextMenu(all);
    // Guards the access to the last two drawn entries below.
    ASSERT_GE(drawn.size(), 2);
    EXPECT_TRUE(drawn[drawn.size() - 2].toMap().value("separator").toBool());
    EXPECT_EQ(drawn.last().toMap().value("title").toString(), QString::fromUtf8("Delete Panel\u2026"));
    EXPECT_TRUE(drawn.last().toMap().value("destructive").toBool());
    for (int i = 0; i + 1 < drawn.size(); ++i) EXPECT_FALSE(drawn[i].toMap().value("destructive").toBool()) << i;

    EXPECT_FALSE(panelMenuRequest(host, p, targets, "scope-workspace")); // the scope it has
    EXPECT_FALSE(panelMenuRequest(host, p, targets, "scope-project"));   // no project known
    EXPECT_FALSE(panelMenuRequest(host, p, targets, "delete"));          // the caller's
    // The chat differs from the scope the panel has, so there is a request to send. Pinning
    // concerns no scope and works without targets.
    EXPECT_TRUE(panelMenuRequest(host, p, targets, "scope-chat"));
    EXPECT_TRUE(panelMenuRequest(host, p, std::nullopt, "pin"));
}

TEST_F(SamplePanels, TheTreeBecomesRowsThatChangeInPlace) {
    ASSERT_TRUE(host.panels().contains("panel-questions"));
    AgentPanelController controller(&host, "panel-questions");
    PanelNodesModel rows;
    rows.setController(&controller);
    // Asserted first because the checks below read the rows at fixed positions.
    ASSERT_GT(rows.count(), 5);
    std::vector<std::string> kinds;
    for (const auto& r : rows.rows()) kinds.push_back(r.kind);
    EXPECT_EQ(kinds[0], "heading");
    EXPECT_EQ(kinds[1], "text");
    EXPECT_EQ(kinds[2], "listItem");
    // A reference into the model's rows, read here before the new record further down changes
    // them.
    const auto& first = rows.rows()[2];
    // A key is the path of ids from the top of the tree, here the list and then its item. The
    // body's own column adds no part to it.
    EXPECT_EQ(first.key, "/questions/q1");
    EXPECT_EQ(first.depth, 1);
    // The first item of a list opens the list's card.
    EXPECT_EQ(first.opens, 1);
    const auto answer = rows.indexOf("/answer-section/answer");
    ASSERT_GE(answer, 0);
    // An answer already sent is shown on its control's row, so the user can see what was sent.
    EXPECT_EQ(rows.get(answer).value("statusText").toString(), "Sent: Postgres");

    // Keys: ids, else positions.
    std::vector<PanelNode> siblings{PanelNode{pnl::PanelNode::Divider{}}, PanelNode{pnl::PanelNode::Divider{std::string("d")}}};
    // The first divider has no id and is named "#0" after its position; the second is named by its
    // id "d" and not by its position 1. A position names a place and not a node, so nodes without
    // an id can take each other's keys when siblings come or go.
    auto keyed = PanelNodesModel::identified(siblings);
    EXPECT_EQ(keyed[0].first, "#0");
    EXPECT_EQ(keyed[1].first, "d");

    // A new record that changes one item changes that row alone: no rows come or go.
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    // The spies are created after the first layout, so they count only the signals caused by the
    // new record.
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    // Starts from a fresh sample and changes a single text, so that the record differs from the
    // restored one in that item alone.
    auto s = SampleData::host();
    for (auto& p : s.panels)
        if (p.id == "panel-questions") {
            auto& column = std::get<pnl::PanelNode::Column>(p.body.value);
            for (auto& child : column.children)
                if (auto* list = std::get_if<pnl::PanelNode::List>(&child.value)) list->items[0].text = "Which store?";
        }
    // Nothing is called on the model itself: the restored record reaches it through the
    // controller.
    host.restore(s, ConnectionState::disconnected("test"));
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    // Row 2 is the list's first item, as checked above.
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 2);
    EXPECT_TRUE(rows.get(2).value("html").toString().contains("Which store?"));

    // Folding a collapsible section takes its rows out, unfolding brings them back.
    for (std::size_t i = 0; i < rows.rows().size(); ++i)
        if (rows.rows()[i].kind == "section" && rows.get(static_cast<int>(i)).value("collapsible").toBool()) {
            // The section's own row stays in place while it is folded; only the rows beneath it
            // go. That is why index `i` still finds its key for unfolding.
            const int before = rows.count();
            rows.toggleSection(QString::fromStdString(rows.rows()[i].key));
            EXPECT_LT(rows.count(), before);
            EXPECT_FALSE(rows.get(static_cast<int>(i)).value("expanded").toBool());
            rows.toggleSection(QString::fromStdString(rows.rows()[i].key));
            EXPECT_EQ(rows.count(), before);
            break;
        }
}

// Rows of a record changed step by step must be the rows a fresh layout of the same record
// gives, and a change deep in the tree redraws its own row alone.
TEST(PanelPatches, GiveTheRowsAFreshLayoutGives) {
    using Node = pnl::PanelNode;
    // A host without the sample's records, so that panel "p" below is the only one in play.
    HostModel host{offline(), mg_crypto::KeyPair::generate(), "mgkit test"};
    const auto text = [](std::optional<std::string> id, std::string md) { return Node{Node::Text{std::move(id), std::move(md)}}; };
    const auto button = [](std::string id) { return Node{Node::Button{id, "Run " + id, {}, {}}}; };
    // Items are named after their list, such as "l1-0" and "l1-1", and the first one is checked.
    // Distinct ids keep the rows' keys apart.
    const auto list = [](std::string id, int n) {
        Node::List l{id, {}};
        for (int k = 0; k < n; ++k) {
            pnl::PanelListItem item;
            item.id = id + "-" + std::to_string(k);
            item.text = "Item " + std::to_string(k);
            item.checked = k == 0;
            l.items.push_back(item);
        }
        return Node{l};
    };
    const auto section = [](std::optional<std::string> id, std::string title, std::vector<Node> children) {
        return Node{Node::Section{std::move(id), std::move(title), false, std::move(children)}};
    };
    AgentPanel panel;
    panel.id = "p";
    panel.title = "Patches";
    panel.scope = pnl::ChatScope{"c1"};
    // Mixes what the layout has to tell apart: nodes with and without ids, a section within a
    // section, a row of plain buttons, and a card that ends with a list.
    panel.body = Node{Node::Column{std::string("root"),
                                   {text(std::nullopt, "Intro"),
                                    section("a", "Alpha",
                                            {text("a1", "One"), section(std::nullopt, "Inner", {list("l1", 2), text(std::nullopt, "Deep")}),
                                             Node{Node::Row{std::nullopt, {button("b1"), button("b2")}}}}),
                                    section("b", "Beta", {list("l2", 3)}),
                                    text("tail", "The end")}}};
    // Sends the whole panel as the event a host would send. The version goes up first, so each
    // record counts as newer than the one before.
    const auto send = [&] {
        panel.version += 1;
        host.apply(HostEvent{"panelChanged", mg_proto::messages::Event{mg_proto::messages::events::PanelChanged{panel}}, std::nullopt});
    };
    // The panel has to be on the host before the controller and the model are set up, so that the
    // steps below start from a laid-out tree.
    send();
    AgentPanelController controller(&host, "p");
    PanelNodesModel rows;
    rows.setController(&controller);

    // A reference into the column that the body holds now. It ends when the body is replaced, so
    // the steps that use `root`, `sec` or `inner` must come before the "web root" step.
    auto& root = std::get<Node::Column>(panel.body.value).children;
    // Looks the section up at each call, so earlier edits are taken into account. Index 0 is the
    // intro text, which makes 1 "Alpha" and 2 "Beta" until the first node is removed.
    const auto sec = [&](std::size_t i) -> Node::Section& { return std::get<Node::Section>(root[i].value); };
    // Searches by kind, not by index, because the inner section moves from position 1 to 2 when
    // "a2" is inserted before it.
    const auto inner = [&]() -> Node::Section& {
        for (auto& n : sec(1).children)
            if (auto* s = std::get_if<Node::Section>(&n.value)) return *s;
        throw std::logic_error("no inner section");
    };
    // One edit of the record, with a name for the failure messages.
    struct Step {
        const char* what;
        std::function<void()> edit;
    };
    // The edits add up, so their order matters. Inserting "a2" moves the button row from index 2
    // to 3, where the later step that adds a list to it looks for it. Removing the intro shifts
    // the sections, so no step after it goes through `sec`. The last two steps replace the whole
    // body and need none of the helpers.
    const std::vector<Step> steps{
        {"deep text", [&] { std::get<Node::Text>(inner().children[1].value).markdown = "Deeper"; }},
        {"section title", [&] { sec(2).title = "Beta two"; }},
        {"child inserted", [&] { sec(1).children.insert(sec(1).children.begin() + 1, text("a2", "Two")); }},
        {"list emptied at a card's end", [&] { std::get<Node::List>(sec(2).children[0].value).items.clear(); }},
        {"list filled again", [&] { sec(2).children[0] = list("l2", 1); }},
        {"inline row made a stack", [&] { std::get<Node::Row>(sec(1).children[3].value).children.push_back(list("l3", 2)); }},
        {"item added", [&] { std::get<Node::List>(inner().children[0].value).items.push_back(pnl::PanelListItem{"l1-9", "Nine", {}, {}, {}, {}, {}, {}}); }},
        {"made collapsible", [&] { sec(1).collapsible = true; }},
        {"id changed", [&] { std::get<Node::Text>(sec(1).children[0].value).id = "a1b"; }},
        {"section emptied", [&] { inner().children.clear(); }},
        {"first node removed", [&] { root.erase(root.begin()); }},
        {"web root", [&] { panel.body = Node{Node::Web{"w", "page.html", std::nullopt, 1}}; }},
        {"column again", [&] { panel.body = Node{Node::Column{std::nullopt, {section("a", "Alpha", {text("x", "X")}), list("l9", 2)}}}; }},
    };
    for (const auto& step : steps) {
        step.edit();
        send();
        // The new controller and model see the same record but have no earlier rows to change, so
        // what they show is the plain result of laying it out.
        AgentPanelController freshController(&host, "p");
        PanelNodesModel fresh;
        fresh.setController(&freshController);
        // The rows are compared index by index, so a different count has to stop the test here.
        ASSERT_EQ(rows.count(), fresh.count()) << step.what;
        EXPECT_EQ(rows.isWebRoot(), fresh.isWebRoot()) << step.what;
        for (int i = 0; i < fresh.count(); ++i) {
            // `a` is the row that was changed in place, `b` the one laid out anew.
            const auto& a = rows.rows()[static_cast<std::size_t>(i)];
            const auto& b = fresh.rows()[static_cast<std::size_t>(i)];
            EXPECT_EQ(a.key, b.key) << step.what;
            EXPECT_EQ(a.kind, b.kind) << step.what << " " << b.key;
            // The fields that decide how cards are nested and spaced. They depend on neighbouring
            // rows, so an edit can change them on rows whose own node stayed the same.
            EXPECT_EQ(std::tie(a.depth, a.opens, a.closes, a.gap), std::tie(b.depth, b.opens, b.closes, b.gap)) << step.what << " " << b.key;
            EXPECT_EQ(a.controls, b.controls) << step.what << " " << b.key;
            // Compares the values handed to the view too, which catches a row that has the right
            // structure but still shows old content.
            EXPECT_EQ(rows.get(i), fresh.get(i)) << step.what << " " << b.key;
        }
    }

    // One text changed deep in a big tree: one row redrawn, none come or go.
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    // Goes through the panel's body again, as `root` refers to a column that has since been
    // replaced. The body is now section "a" with text "x", followed by list "l9".
    std::get<Node::Text>(std::get<Node::Section>(std::get<Node::Column>(panel.body.value).children[0].value).children[0].value).markdown = "Y";
    send();
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), rows.indexOf("/a/x"));

    // A held event marks its control even when no node changed.
    changed.clear();
    // Names the second item of list "l9". Only the pending events change here and the body stays
    // as it is, so the row has to be found from the event's node id.
    pnl::PanelEvent held;
    held.panelId = "p";
    held.nodeId = "l9-1";
    panel.pendingEvents.push_back(held);
    send();
    const int item = rows.indexOf("/l9/l9-1");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), item);
    EXPECT_TRUE(rows.get(item).value("waiting").toBool());
}

TEST_F(SamplePanels, ControllerFailuresClearPendingAndKeepTheNewestValue) {
    // No connection: every request fails with the connection's text.
    AgentPanelController controller(&host, "panel-questions");
    // The sample panel has an owner whose title can be found, unlike the unknown panel at the end
    // of this test.
    EXPECT_EQ(controller.ownerTitle().has_value(), true);
    // Blanks around a draft do not stop it from being submitted, but a draft of nothing but blanks
    // and line breaks does not count as an answer.
    controller.setDraft("answer", "  two words  ");
    EXPECT_TRUE(controller.canSubmit("answer"));
    controller.setDraft("notes", " \n ");
    EXPECT_FALSE(controller.canSubmit("notes"));
    // Starts a request and keeps the new value as pending until the answer comes. How soon the
    // failure arrives is not fixed, so the next check accepts either the pending value or an error
    // already set.
    controller.setFlag("q1", true);
    // The value shows while it is under way.
    EXPECT_TRUE(controller.flag("q1", false) || !controller.error().isEmpty());
    // The failure is delivered later, so the test has to wait until the request is no longer under
    // way before it reads the outcome.
    ASSERT_TRUE(testing::spinUntil([&] { return !controller.isSending("q1"); }));
    EXPECT_EQ(controller.error(), "The connection closed.");
    // The failed value has been dropped, and the control falls back to the value passed in, which
    // is the record's. A selection with nothing pending does the same.
    EXPECT_FALSE(controller.flag("q1", false));
    EXPECT_EQ(controller.selection("q1", std::string("s")), "s");
    // Sending the held events is tracked apart from the single controls, with a busy state of its
    // own.
    controller.sendEvents();
    ASSERT_TRUE(testing::spinUntil([&] { return !controller.isSendingEvents(); }));
    EXPECT_EQ(controller.error(), "The connection closed.");

    // A controller may name a panel the host does not have. Its questions then get empty or false
    // answers, so a view can stay bound to a panel that has gone.
    AgentPanelController gone(&host, "no-such-panel");
    EXPECT_FALSE(gone.exists());
    EXPECT_FALSE(gone.isWaitingFor("q1"));
    EXPECT_FALSE(gone.ownerTitle());
}

// The rows of a panel whose body is `body`, on a host of its own.
struct OnePanel {
    // The order of the members matters: the controller is given a pointer to the host, so the host
    // must be built first and destroyed last. The model comes after the controller it is connected
    // to for the same reason.
    HostModel host{offline(), mg_crypto::KeyPair::generate(), "mgkit test"};
    AgentPanelController controller{&host, "p"};
    PanelNodesModel rows;
    // The controller already exists when the panel arrives, so it has to pick the record up from
    // the host. The model is connected only afterwards and lays the tree out once.
    explicit OnePanel(pnl::PanelNode body) {
        AgentPanel panel;
        panel.id = "p";
        panel.title = "One";
        panel.scope = pnl::ChatScope{"c1"};
        panel.version = 1;
        panel.body = std::move(body);
        host.apply(HostEvent{"panelChanged", mg_proto::messages::Event{mg_proto::messages::events::PanelChanged{panel}}, std::nullopt});
        rows.setController(&controller);
    }
};

// A table shows the columns and rows a Markdown table would, and a line counts the rest.
TEST(PanelTables, ABigTableIsCutAsTheMarkdownTablesAre) {
    using Node = pnl::PanelNode;
    // The size of a table, the part of it that should be shown, and the line that counts the rest.
    struct Case {
        std::size_t rows, columns;
        int shownRows, shownColumns;
        const char* more;
    };
    // Columns are cut first, then the cell limit is divided by the columns shown. The texts give
    // the numbers: 201 rows leave 1, so 200 is the most rows; 45 columns leave 5, so 40 is the
    // most columns. For 300 by 100, 40 columns stay and 60 go, which leaves room for 50 rows, so
    // 250 go. At 30 columns, 66 of 2100 rows fit and 2,034 remain.
    const Case cases[] = {
        {3, 2, 3, 2, ""},
        {2100, 30, int(Markdown::maxTableCells / 30), 30, "2,034 more rows"},
        {201, 1, int(Markdown::maxTableRows), 1, "1 more row"},
        {20, 45, 20, int(Markdown::maxTableColumns), "5 more columns"},
        {300, 100, int(Markdown::maxTableCells / Markdown::maxTableColumns), int(Markdown::maxTableColumns),
         "250 more rows and 60 more columns"},
    };
    for (const auto& c : cases) {
        Node::Table t;
        for (std::size_t i = 0; i < c.columns; ++i) t.columns.push_back("h" + std::to_string(i));
        // Each cell holds its row number in bold, so the check on the last shown row can tell
        // whether its Markdown was rendered.
        for (std::size_t r = 0; r < c.rows; ++r) t.rows.push_back(std::vector<std::string>(c.columns, "**" + std::to_string(r) + "**"));
        OnePanel one(Node{Node::Column{std::nullopt, {Node{t}}}});
        ASSERT_EQ(one.rows.count(), 1);
        const auto table = one.rows.get(0);
        const auto rows = table.value("rows").toList();
        // Asserted so that the first and last rows can be read below.
        ASSERT_EQ(rows.size(), c.shownRows) << c.rows << "x" << c.columns;
        EXPECT_EQ(rows.front().toStringList().size(), c.shownColumns);
        EXPECT_EQ(table.value("columns").toStringList().size(), c.shownColumns);
        // The cell count and the measured texts follow the columns that are shown, not those of
        // the record.
        EXPECT_EQ(table.value("cellCount").toInt(), c.shownColumns);
        EXPECT_EQ(table.value("measure").toList().size(), c.shownColumns);
        EXPECT_EQ(table.value("moreText").toString().toStdString(), c.more);
        EXPECT_TRUE(rows.back().toStringList().front().contains("<b>")) << "cells are Markdown";
    }

    // A row longer than the titles widens the table; a short one leaves its last cells empty.
    Node::Table ragged{std::nullopt, {"a"}, {{"1", "2", "3"}, {"x"}}};
    OnePanel one(Node{Node::Column{std::nullopt, {Node{ragged}}}});
    const auto table = one.rows.get(0);
    // The longest row sets the width. The titles and the short row keep their own lengths, so a
    // view has to go by this count and allow for missing cells.
    EXPECT_EQ(table.value("cellCount").toInt(), 3);
    EXPECT_EQ(table.value("columns").toStringList(), QStringList{"a"});
    EXPECT_EQ(table.value("rows").toList()[1].toStringList().size(), 1);
    // Every cell of a column is measured (the view measures them as drawn), each by at most a
    // line's worth of it.
    Node::Table wide{std::nullopt, {"name"}, {{std::string(5000, 'w')}, {"short"}}};
    OnePanel long_(Node{Node::Column{std::nullopt, {Node{wide}}}});
    const auto measured = long_.rows.get(0).value("measure").toList();
    // The measured texts are grouped by column, and this table has one.
    ASSERT_EQ(measured.size(), 1);
    const auto texts = measured[0].toStringList();
    // One text for each of the two rows; the title "name" is not among them.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_GT(texts[0].size(), 40);
    EXPECT_LE(texts[0].size(), 80);
    EXPECT_EQ(texts[1], "short");
}

// A cell without styles or links is drawn as the plain text it holds (markup characters
// included); a styled one as rich text, listed by its place and measured apart.
TEST(PanelTables, PlainCellsStayPlainAndStyledOnesAreListed) {
    using Node = pnl::PanelNode;
    // The first cell looks like markup but has no Markdown style, the second is bold, and the
    // third is a link.
    Node::Table t{std::nullopt, {"a", "b", "c"}, {{"1 < 2 & <b>", "**bold**", "[docs](https://example.com)"}}};
    OnePanel one(Node{Node::Column{std::nullopt, {Node{t}}}});
    const auto table = one.rows.get(0);
    const auto cells = table.value("rows").toList()[0].toStringList();
    ASSERT_EQ(cells.size(), 3);
    EXPECT_EQ(cells[0], "1 < 2 & <b>");
    EXPECT_TRUE(cells[1].contains("<b>bold</b>")) << cells[1].toStdString();
    const auto rich = table.value("richCells").toMap();
    // A place is written as row and column, both from 0, so "0.1" is the second cell of the first
    // row. The plain cell is not listed, which tells the view to draw its "<b>" as characters.
    EXPECT_EQ(QStringList(rich.keys()), (QStringList{"0.1", "0.2"}));
    const auto plain = table.value("measure").toList();
    const auto styled = table.value("measureStyled").toList();
    // Both lists have an entry for each column, and a cell's text goes into just one of them.
    // Column 1 has only a bold cell, so its plain list is empty and its styled list holds "bold",
    // without the marks.
    EXPECT_EQ(plain[0].toStringList(), QStringList{"1 < 2 & <b>"});
    EXPECT_TRUE(plain[1].toStringList().isEmpty());
    EXPECT_EQ(styled[1].toStringList(), QStringList{"bold"});
    EXPECT_EQ(styled[2].toStringList(), QStringList{"docs"});
}

TEST(PanelRows, ChildrenStandSideBySideOnlyWhenAllOfThemFit) {
    struct Case {
        std::vector<double> ideals;
        double available;
        bool sideBySide;
    };
    // The needed width is the sum of the children and a gap between each pair. A single child has
    // no gap and still fails if it is too wide, no children fit into nothing, and two children of
    // no width still need the gap of 8.
    const Case cases[] = {
        {{100, 100, 100}, 316, true},  // 300 and two gaps of 8
        {{100, 100, 100}, 315, false}, // a point short: all stacked, never two and one
        {{100, 100, 100}, 315.6, true}, // half a point of rounding
        {{500}, 400, false},
        {{}, 0, true},
        {{0, 0}, 8, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PanelRowFit::fits(c.ideals, PanelRowFit::rowSpacing, c.available), c.sideBySide) << c.available;

    // The same rule in the object a view binds to. The ideals need 120 + 80 + 8 = 208, so 300 is
    // enough and 207 is a full point short, more than the rounding allowance covers.
    PanelRowFit fit;
    QSignalSpy changed(&fit, &PanelRowFit::changed);
    fit.setIdeals({120.0, 80.0});
    fit.setAvailable(300);
    EXPECT_TRUE(fit.sideBySide());
    fit.setAvailable(207);
    EXPECT_FALSE(fit.sideBySide());
    fit.setAvailable(207);
    // One signal for the ideals, one for 300 and one for 207. The repeated 207 adds none, so
    // setting the same width again during layout causes no further work.
    EXPECT_EQ(changed.count(), 3); // an equal value is no change
}

// A row node is one drawn row unless it holds a section or a list, whose cards are rows of their
// own; its children of every other kind ride in it, nested rows and columns too.
TEST(PanelRows, ARowHoldingNoCardIsOneDrawnRow) {
    using Node = pnl::PanelNode;
    const auto button = [](std::string id) { return Node{Node::Button{id, "Run " + id, {}, {}}}; };
    Node::Table table{std::string("t"), {"a"}, {{"1"}}};
    // Holds two controls at different depths and a toggle, next to a table and a code block that
    // have none. None of these needs a card of its own.
    Node::Row mixed{std::string("r"),
                    {button("b1"), Node{table}, Node{Node::Code{std::nullopt, "x", std::nullopt}},
                     Node{Node::Column{std::nullopt, {button("b2"), Node{Node::Toggle{"t2", "On", false, {}}}}}}}};
    OnePanel one(Node{Node::Column{std::nullopt, {Node{mixed}}}});
    ASSERT_EQ(one.rows.count(), 1);
    EXPECT_EQ(one.rows.rows()[0].kind, "row");
    // The controls are collected through the nested column, in the order they are drawn. This is
    // how an event for "t2" can be matched to the one row that draws it.
    EXPECT_EQ(one.rows.rows()[0].controls, (std::vector<std::string>{"b1", "b2", "t2"}));
    // The children are handed to the view as nested maps, and the inner column carries its own
    // children in the same way.
    const auto children = one.rows.get(0).value("children").toList();
    ASSERT_EQ(children.size(), 4);
    EXPECT_EQ(children[1].toMap().value("kind").toString(), "table");
    const auto nested = children[3].toMap().value("children").toList();
    ASSERT_EQ(nested.size(), 2);
    EXPECT_EQ(nested[1].toMap().value("kind").toString(), "toggle");
    EXPECT_TRUE(nested[1].toMap().contains("on")) << "a nested control shows its live value";

    // A single list among the children is enough to break the row up: the button and the list's
    // item then become rows of their own, and no "row" is left.
    Node::List list{"l", {pnl::PanelListItem{"i", "Item", {}, {}, {}, {}, {}, {}}}};
    OnePanel stacked(Node{Node::Column{std::nullopt, {Node{Node::Row{std::nullopt, {button("b1"), Node{list}}}}}}});
    ASSERT_EQ(stacked.rows.count(), 2);
    EXPECT_EQ(stacked.rows.rows()[0].kind, "button");
    EXPECT_EQ(stacked.rows.rows()[1].kind, "listItem");
}

} } // namespace
} // namespace mgkit

namespace mgkit {
namespace { namespace MG_UNITY_ID {

// Decides where a link or a redirect may go, from the address, whether the user clicked, and the
// kind of page being shown.
TEST(PanelWeb, NavigationStaysOnTheNodesOwnScheme) {
    using N = PanelWebBinding::Navigation;
    PanelWebBinding b{"p", "w"};
    // One navigation tried from a page of node "w" in panel "p".
    struct Case {
        const char* url;
        bool clicked;
        const char* webStart; // empty: a host-kept page
        N want;
    };
    // A page kept by the host may move within its own node, clicked or not; a clicked web link
    // opens outside, and the rest is refused. A page from the web may move within its origin and
    // from http up to https, but not back down. Another port or a user name in the address already
    // makes it a different place. Other sites open outside only on a click, so a page cannot send
    // the user there by itself.
    for (const auto& c : std::vector<Case>{
             {"mg-panel://p/w/next.html", true, "", N::load},
             {"mg-panel://p/w/next.html", false, "", N::load},
             {"mg-panel://q/w/next.html", true, "", N::refuse},
             {"mg-panel://p/other/next.html", false, "", N::refuse},
             {"https://example.com/", true, "", N::openOutside},
             {"https://example.com/", false, "", N::refuse},
             {"file:///etc/passwd", true, "", N::refuse},
             {"mossygecko://open?host=x", true, "", N::refuse},
             {"https://example.com/a", true, "https://example.com/", N::load},
             {"https://example.com/b", false, "https://example.com/", N::load},
             {"https://example.com/", false, "http://example.com/", N::load},
             {"http://example.com/", false, "https://example.com/", N::refuse},
             {"https://other.example/", false, "https://example.com/", N::refuse},
             {"https://other.example/", true, "https://example.com/", N::openOutside},
             {"https://example.com:8443/", false, "https://example.com/", N::refuse},
             {"https://user@example.com/", false, "https://example.com/", N::refuse},
             {"mg-panel://p/w/next.html", true, "https://example.com/", N::refuse},
             {"ftp://example.com/", true, "https://example.com/", N::refuse},
         })
        EXPECT_EQ(b.navigation(QUrl(QString::fromLatin1(c.url)), c.clicked, QUrl(QString::fromLatin1(c.webStart))), c.want)
            << c.url << " from " << c.webStart;
}

// Covers what a page loads without navigating, such as scripts, images and sockets. No click is
// involved here, so the answer is simply yes or no.
TEST(PanelWeb, APageReachesOnlyItsOwnNodeOrOrigin) {
    PanelWebBinding b{"p", "w"};
    // One request tried from a page of node "w" in panel "p".
    struct Case {
        const char* url;
        const char* webStart; // empty: a host-kept page
        bool allowed;
    };
    // A page kept by the host reaches its own node and no network address at all. A web page
    // reaches its own host, with wss counted as the socket form of https and https allowed from an
    // http start, but not another port. A blob address is judged by the origin written inside it,
    // so the same kind of address is allowed in one case and refused in another. Data addresses
    // carry their content themselves and are allowed.
    for (const auto& c : std::vector<Case>{
             {"mg-panel://p/w/app.js", "", true},
             {"mg-panel://p/w/img/a.png", "", true},
             {"mg-panel://p/other/secret.json", "", false},
             {"mg-panel://q/w/app.js", "", false},
             {"http://127.0.0.1:8080/beacon?x=1", "", false},
             {"https://cdn.example/lib.js", "", false},
             {"ws://127.0.0.1:9/", "", false},
             {"file:///etc/passwd", "", false},
             {"data:image/png;base64,AAAA", "", true},
             {"blob:mg-panel://p/w/5f0c", "", true},
             {"blob:https://evil.example/5f0c", "", false},
             {"https://example.com/app.js", "https://example.com/", true},
             {"wss://example.com/live", "https://example.com/", true},
             {"https://example.com/x", "http://example.com/", true},
             {"http://example.com:81/x", "http://example.com/", false},
             {"https://cdn.example/lib.js", "https://example.com/", false},
             {"http://localhost:3000/", "https://example.com/", false},
             {"mg-panel://p/w/app.js", "https://example.com/", false},
             {"file:///home/me/.ssh/id_ed25519", "https://example.com/", false},
             {"blob:https://example.com/5f0c", "https://example.com/", true},
         })
        EXPECT_EQ(b.mayRequest(QUrl(QString::fromLatin1(c.url)), QUrl(QString::fromLatin1(c.webStart))), c.allowed)
            << c.url << " from " << c.webStart;
}

} } // namespace
} // namespace mgkit
