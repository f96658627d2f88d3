// One inbox over two hosts (fake hosts that hold a fixture inbox): the merged order, the derived
// texts, the read filter and marking everything read host after host.
#include <QPointer>
#include <QTemporaryDir>

#include "host_model_fake_host.hpp"
#include "MGKit/Crypto/Keychain.hpp"
#include "MGKit/Directory/HostDirectory.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

// The defaults give an unread message without a schedule, so a test spells out just what differs:
// a fourth argument of true makes a read one, and a fifth ties the message to a schedule.
InboxMessage message(std::string id, std::int64_t at, std::string session, bool read = false,
                     std::optional<std::string> schedule = std::nullopt) {
    InboxMessage m;
    m.id = std::move(id);
    m.createdAt = at;
    m.sessionId = std::move(session);
    m.read = read;
    m.scheduleId = std::move(schedule);
    return m;
}


// Puts a second fake host beside the inherited one, with its own answers and its own log of
// requests, so a test can tell which of the two was asked.
struct DirectoryInbox : FakeHostModel {
    QTemporaryDir dir;
    FakeHost second;
    std::map<std::string, std::string> secondResults;
    std::vector<std::string> secondMethods;

    DirectoryInbox() {
        // Runs before a test builds its HostDirectory, so that keys go to this fixture's temporary
        // folder and not to the system store of the machine running the tests.
        Keychain::setSystemStoreEnabled(false);
        Keychain::setFallbackFolder(dir.filePath("keychain"));
        // A copy taken at construction: whatever a test later puts into results stays with the
        // first host. The merge test relies on this to give projects and workspaces to the first
        // host alone.
        secondResults = results;
        second.onRequest = [this](FakeHost::Peer& p, const FakeHost::Request& r) {
            // Logged before the answer is chosen, so a refused request counts too.
            secondMethods.push_back(r.method);
            // The error carries the request's id, so the call that waits for it fails. The second
            // host's messages stay unread after it, which lets a test ask twice.
            if (r.method == "inboxMarkAllRead") {
                p.sendMessage(R"({"type":"error","id":)" + std::to_string(r.id) + R"(,"message":"the inbox is locked"})");
                return;
            }
            // The map is read at request time, so a test may fill it after construction as long as
            // it does so before connecting. A method without an entry is answered with null.
            auto it = secondResults.find(r.method);
            p.reply(r.id, it == secondResults.end() ? "null" : it->second);
        };
    }
};

TEST_F(DirectoryInbox, MessagesOfAllHostsMergeNewestFirstWithTheirPlaces) {
    // nine is a time of day, 09:05, as milliseconds: 32400000 + 300000 = 32700000. Added to a
    // midnight it gives a moment whose text can be checked to the minute.
    const std::int64_t day = 86400000, nine = 9 * 3600000 + 5 * 60000;
    const std::int64_t today = 20000 * day; // a midnight in UTC
    Project p;
    p.id = "p1";
    p.name = "Gecko";
    Workspace w;
    w.id = "w1";
    w.projectId = "p1";
    w.branch = "feature";
    auto inWorkspace = chat("s1", AgentActivity::Idle);
    inWorkspace.workspaceId = "w1";
    inWorkspace.title = "Fix the build";
    // The chat is listed but its workspace is not, so the message's source can be named while its
    // location cannot.
    auto gone = chat("s3", AgentActivity::Idle);
    gone.workspaceId = "w-gone";
    results["projectsList"] = list(std::vector{p});
    results["workspacesList"] = list(std::vector{w});
    results["sessionsList"] = list(std::vector{inWorkspace, gone});
    // a1 is at 09:05, a2 at 18:00 (three quarters of a day) and a3 at 09:05 the day before.
    // Neither the session "run" nor the schedule "gone" is in any list, which makes a2 the removed
    // schedule case.
    results["inboxList"] = list(std::vector{message("a1", today + nine, "s1"), message("a2", today + 3 * day / 4, "run", true, "gone"),
                                            message("a3", today - day + nine, "s3", true)});
    secondResults["sessionsList"] = list(std::vector{chat("s2", AgentActivity::Idle)});
    // b1 shares its time with a1 to force a tie, and its session is unknown. b2 is at 12:00 and
    // belongs to a free chat.
    secondResults["inboxList"] = list(std::vector{message("b1", today + nine, "missing"), message("b2", today + day / 2, "s2")});

    HostDirectory d("t", DirectoryPreferences(dir.filePath("prefs.ini"), "mg.test."));
    await(d.start());
    auto* a = d.add(record(), true);
    auto second_ = record();
    // The same record under another id and address. The ids must differ, because items are looked
    // up by host id together with message id.
    second_.id = "second";
    second_.endpoints = {second.url()};
    auto* b = d.add(second_);
    ASSERT_TRUE(spinUntil([&] { return a->isConnected() && b->isConnected(); }));

    std::vector<std::string> ids;
    for (const auto& i : d.inboxItems()) ids.push_back(i.id());
    // Same time: the first host's message first.
    EXPECT_EQ(ids, (std::vector<std::string>{"local/a2", "second/b2", "local/a1", "second/b1", "local/a3"}));
    // a1, b1 and b2; a2 and a3 were created as read.
    EXPECT_EQ(d.unreadInboxCount(), 3);

    // Dereferences the result unchecked, so it may be used just for messages known to exist. The
    // lookup on an unknown host below therefore calls inboxItem directly.
    auto item = [&](std::string host, std::string id) { return *d.inboxItem({std::move(host), std::move(id)}); };
    struct Case {
        InboxItem item;
        QString source;
        std::optional<QString> location;
    };
    const std::vector<Case> cases{
        {item("local", "a1"), "Fix the build", QString::fromUtf8("Gecko \u00B7 feature")},
        {item("local", "a2"), "Removed schedule", std::nullopt},
        {item("second", "b1"), "Closed chat", std::nullopt},
        {item("second", "b2"), "t", QStringLiteral("Chats")},
        {item("local", "a3"), "t", std::nullopt}, // its workspace is gone, the chat is not
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.item.source(), c.source) << c.item.id();
        EXPECT_EQ(c.item.location(), c.location) << c.item.id();
    }
    // The selection is built from the chat's own workspace id, so it exists even though no such
    // workspace is listed. For b1 there is no chat to take an id from, and the result is empty.
    EXPECT_EQ(item("local", "a3").chatWorkspace(), (WorkspaceSelection{"local", "w-gone"}));
    EXPECT_EQ(item("second", "b2").freeChat(), (FreeChatSelection{"second", "s2"}));
    EXPECT_FALSE(item("second", "b1").chatWorkspace());
    EXPECT_EQ(item("local", "a2").openTitle(), "Open Run");
    EXPECT_FALSE(d.inboxItem({"nobody", "a1"}));

    // Noon on the same UTC day. Passing both the moment and the time zone keeps the expected texts
    // independent of the clock and zone of the machine.
    const auto now = QDateTime::fromMSecsSinceEpoch(today + 12 * 3600000, QTimeZone::utc());
    EXPECT_EQ(item("local", "a1").sentText(now, QTimeZone::utc()), "Today at 09:05");
    EXPECT_EQ(item("local", "a3").sentText(now, QTimeZone::utc()), "Yesterday at 09:05");

    // Read ones hidden, except the one still selected.
    auto shown = [](const std::vector<InboxItem>& items) {
        std::vector<std::string> out;
        for (const auto& i : items) out.push_back(i.id());
        return out;
    };
    auto all = d.inboxList();
    EXPECT_EQ(shown(all.shown(false, std::nullopt)), (std::vector<std::string>{"second/b2", "local/a1", "second/b1"}));
    // Selecting a3 brings back that one message, in its sorted place at the end. a2 is read and
    // not selected, so it stays hidden.
    EXPECT_EQ(shown(all.shown(false, InboxSelection{"local", "a3"})),
              (std::vector<std::string>{"second/b2", "local/a1", "second/b1", "local/a3"}));
    EXPECT_EQ(all.read().size(), 2u);

    // The first host is marked read; the second fails and the error comes through.
    EXPECT_EQ(failureOf(d.markAllInboxRead()), "the inbox is locked");
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "inboxMarkAllRead"), 1);
    EXPECT_EQ(a->unreadInboxCount(), 0);
    EXPECT_EQ(d.unreadInboxCount(), 2);
    // Nothing unread on the first host: only the second is asked.
    EXPECT_FALSE(failureOf(d.markAllInboxRead()).empty());
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "inboxMarkAllRead"), 1);
    EXPECT_EQ(std::count(secondMethods.begin(), secondMethods.end(), "inboxMarkAllRead"), 2);
}

TEST_F(DirectoryInbox, ARemovedHostAlertsNobodyWhileItsRevokeIsOut) {
    results["sessionsList"] = list(std::vector{chat("c", AgentActivity::Working)});
    bool revokeAsked = false;
    // The old handler is copied before it is replaced, since the new one passes every other
    // request on to it. Calling host.onRequest there instead would call the new handler again
    // without end.
    auto answer = host.onRequest;
    host.onRequest = [&](FakeHost::Peer& p, const FakeHost::Request& r) {
        if (r.method == "deviceRevoke") {
            revokeAsked = true; // never answered: the removal waits for it
            return;
        }
        answer(p, r);
    };
    HostDirectory d("t", DirectoryPreferences(dir.filePath("prefs.ini"), "mg.test."));
    await(d.start());
    int alerts = 0;
    d.onSessionAlert = [&](HostModel&, const AgentSession&, SessionAlert) { ++alerts; };
    d.onInboxMessage = [&](HostModel&, const InboxMessage&) { ++alerts; };
    auto r = record();
    r.id = "remote";
    r.isLocal = false;
    // A QPointer turns null when the model is deleted. The wait further down checks it first, so a
    // removal that finishes early fails the test instead of reading a deleted model.
    QPointer<HostModel> h = d.add(r);
    ASSERT_TRUE(spinUntil([&] { return h->isConnected(); }));
    // Whatever was reported while connecting is dropped, so the final count covers the time after
    // the removal began.
    alerts = 0;

    d.removeHost("remote");
    ASSERT_TRUE(spinUntil([&] { return revokeAsked; }));
    auto& peer = *host.peers().back();
    // A working chat that fails and a new unread message are the two kinds of event that the
    // callbacks above would count.
    peer.sendMessage(event("sessionChanged", encodeRecordText(chat("c", AgentActivity::Error))));
    peer.sendMessage(event("inboxMessageChanged", encodeRecordText(message("m", 1, "c"))));
    // The message was sent after the session change on the same connection, so once it is in the
    // inbox both events were handled. The zero below then means silence, not events still under
    // way.
    ASSERT_TRUE(spinUntil([&] { return h && h->inbox().contains("m"); }));
    EXPECT_EQ(h->sessions().at("c").activity, AgentActivity::Error);
    EXPECT_EQ(alerts, 0);
}

// Hosts whose info names them L, A and B; each records the links it is handed.
struct Introductions : DirectoryInbox {
    FakeHost third;
    std::map<std::string, std::vector<std::string>> received; // host id -> linked host ids, in order

    // The id a host reports about itself, such as "A", is separate from the id of its record in
    // the directory, such as "a". The links are checked by the reported one.
    static std::string info(const std::string& id) {
        HostInfo i;
        i.hostId = id;
        i.hostName = "host " + id;
        i.version = "1";
        return encodeRecordText(i);
    }
    // The handler keeps a reference to replies, so the map must outlive the connections, and later
    // edits to it are seen. It replaces the fixture's handler, so secondMethods is no longer
    // filled for a host that uses it.
    std::function<void(FakeHost::Peer&, const FakeHost::Request&)> answering(std::string id,
                                                                             std::map<std::string, std::string>& replies) {
        return [this, id, &replies](FakeHost::Peer& p, const FakeHost::Request& r) {
            if (r.method == "hostLinkAdd") received[id].push_back(r.params.find("link")->find("hostId")->as_string());
            auto it = replies.find(r.method);
            p.reply(r.id, it == replies.end() ? "null" : it->second);
        };
    }
};

TEST_F(Introductions, AHostThatConnectsLearnsOfEveryConnectedHostAndTheyOfIt) {
    results["unityStatesList"] = secondResults["unityStatesList"] = "[]"; // asked once the info is known
    // Copied after the unity states are set and before the first host's info goes in, so the third
    // host shares the former and gets its own info below.
    auto thirdResults = results;
    results["hostInfo"] = info("L");
    secondResults["hostInfo"] = info("A");
    thirdResults["hostInfo"] = info("B");
    host.onRequest = answering("L", results);
    second.onRequest = answering("A", secondResults);
    third.onRequest = answering("B", thirdResults);

    HostDirectory d("t", DirectoryPreferences(dir.filePath("prefs.ini"), "mg.test."));
    await(d.start());
    auto at = [&](std::string id, const FakeHost& h) {
        auto r = record();
        r.id = std::move(id);
        r.endpoints = {h.url()};
        return r;
    };
    auto* l = d.add(record(), true);
    auto* a = d.add(at("a", second));
    auto* b = d.add(at("b", third));
    ASSERT_TRUE(spinUntil([&] { return l->isConnected() && a->isConnected() && b->isConnected(); }))
        << l->state().reason.toStdString();
    // Every pair met once, whoever connected last.
    ASSERT_TRUE(spinUntil([&] { return received["L"].size() + received["A"].size() + received["B"].size() == 6; }));
    for (const auto& [id, links] : received) EXPECT_EQ(links.size(), 2u) << id;

    // Without this the counts from the first round would stay in the sums. After the reconnect
    // four links are due: two to A, and one each to L and B.
    received.clear();
    a->reconnect();
    ASSERT_TRUE(spinUntil([&] { return received["A"].size() == 2 && received["L"].size() == 1 && received["B"].size() == 1; }));
    // The links arrive in the order the hosts were added, L before B.
    EXPECT_EQ(received["A"], (std::vector<std::string>{"L", "B"}));
    EXPECT_EQ(received["L"], std::vector<std::string>{"A"});
    EXPECT_EQ(received["B"], std::vector<std::string>{"A"});
}

TEST_F(Introductions, LookupsAcrossHostsReadEachHostsRecords) {
    auto withInfo = [](const std::string& id, mg_proto::domain::HostKind kind) {
        HostInfo i;
        i.hostId = id;
        i.hostName = "host " + id;
        i.version = "1";
        i.kind = kind;
        // Both hosts report limits, so that both turn up as sources further down.
        i.rateLimits = RateLimits{"allowed", {}};
        return encodeRecordText(i);
    };
    results["unityStatesList"] = secondResults["unityStatesList"] = "[]";
    results["hostInfo"] = withInfo("L", mg_proto::domain::HostKind::Mac);
    secondResults["hostInfo"] = withInfo("A", mg_proto::domain::HostKind::Server);
    std::vector<Workspace> lanes;
    // One workspace in each of three states, on the second host alone, to show which of them
    // markDone touches.
    for (auto [id, status] : {std::pair{"w-doing", WorkspaceStatus::Doing}, std::pair{"w-review", WorkspaceStatus::Review},
                              std::pair{"w-done", WorkspaceStatus::Done}}) {
        Workspace w;
        w.id = id;
        w.projectId = "p";
        w.status = status;
        lanes.push_back(w);
    }
    secondResults["workspacesList"] = list(lanes);
    host.onRequest = answering("L", results);
    second.onRequest = answering("A", secondResults);
    std::vector<std::string> updates;
    // Taken by value into the wrapper below, because assigning second.onRequest discards the
    // handler it held.
    auto answerA = second.onRequest;
    second.onRequest = [&, answerA](FakeHost::Peer& p, const FakeHost::Request& r) {
        if (r.method == "workspaceUpdate") updates.push_back(mg_proto::json::to_text(r.params));
        answerA(p, r);
    };

    HostDirectory d("t", DirectoryPreferences(dir.filePath("prefs.ini"), "mg.test."));
    await(d.start());
    auto* l = d.add(record(), true);
    auto remote = record();
    remote.id = "a";
    remote.endpoints = {second.url()};
    auto* a = d.add(remote);
    ASSERT_TRUE(spinUntil([&] { return l->isConnected() && a->isConnected(); }));

    // The symbol follows the kind in the host's info. An id the directory does not know gets the
    // server symbol as well, not an empty name.
    EXPECT_EQ(d.hostSymbol("local"), "laptopcomputer");
    EXPECT_EQ(d.hostSymbol("a"), "server.rack");
    EXPECT_EQ(d.hostSymbol("nobody"), "server.rack");

    // The current login's source first, the rest in host order.
    auto sources = d.rateLimitSources(ClaudeLoginRef{"a", std::nullopt});
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].login.hostId, "a");
    EXPECT_TRUE(sources[0].isCurrent);
    EXPECT_EQ(sources[1].login.hostId, "local");

    // Only the workspace in review moves to done; an unknown host is skipped.
    await(d.markDone({{"a", "w-doing"}, {"nobody", "w-review"}, {"a", "w-review"}, {"a", "w-done"}}));
    // Fatal on a mismatch, since the lines below read the first update. Their quotes are part of
    // the searched text, so a longer id containing the word would not match.
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_NE(updates[0].find("\"w-review\""), std::string::npos);
    EXPECT_NE(updates[0].find("\"done\""), std::string::npos);
}

} } // namespace
} // namespace mgkit::testing
