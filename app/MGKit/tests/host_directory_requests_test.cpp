// The directory's requests fanned out over several hosts, against small fake hosts where one of
// them refuses: marking every run read, and renaming a project folder's copies.
#include <deque>

#include "directory_support.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {


// A fake host serving a fixture state, recording each request and refusing the listed kinds.
struct Served {
    // The handler set on this host captures the enclosing Served, so a Served has to stay at the
    // address where it was built.
    FakeHost host;
    // Replies as raw JSON text, keyed by method name.
    std::map<std::string, std::string> results;
    // Read again on each request, so a test can let the hosts connect first and add a refusal
    // afterwards.
    std::set<std::string> refused;
    std::vector<FakeHost::Request> requests;

    explicit Served(const std::map<std::string, std::string>& base) : results(base) {
        host.onRequest = [this](FakeHost::Peer& p, const FakeHost::Request& r) {
            // Recorded before the refusal check, so a refused request still counts in sent().
            requests.push_back(r);
            if (refused.contains(r.method)) {
                // The error carries the request's id so that it can be matched to the call; the
                // tests expect this message as the text of the exception they catch.
                p.sendMessage(R"({"type":"error","id":)" + std::to_string(r.id) + R"(,"message":"refused here"})");
                return;
            }
            auto it = results.find(r.method);
            // A method without a fixture entry is answered with JSON null rather than left
            // waiting.
            p.reply(r.id, it == results.end() ? "null" : it->second);
        };
    }
    // Returns copies in order of arrival, so the result does not change when further requests come
    // in.
    std::vector<FakeHost::Request> sent(const std::string& method) const {
        std::vector<FakeHost::Request> out;
        for (const auto& r : requests)
            if (r.method == method) out.push_back(r);
        return out;
    }
};

// Builds one directory over as many Served hosts as a test asks for. Members are destroyed in
// reverse order: the directory goes first, then the hosts it talks to, then the temporary folder
// that holds its preferences and keychain.
struct FanOut : FakeHostModel {
    QTemporaryDir dir;
    // A deque because emplace_back leaves references to earlier elements valid. The tests hold
    // several results of serve() at once, and each host's handler points at its own Served.
    std::deque<Served> served;
    std::unique_ptr<HostDirectory> d;

    // The keychain is switched to the temporary folder before the directory is built, so the
    // directory starts out with the fallback and not with the system store.
    FanOut() {
        Keychain::setSystemStoreEnabled(false);
        Keychain::setFallbackFolder(dir.filePath("keychain"));
        d = std::make_unique<HostDirectory>("t", DirectoryPreferences(dir.filePath("prefs.ini"), "mg.test."));
        d->start();
    }
    // Adds a host whose replies are the shared fixture results with the given entries laid over
    // them. The replies are complete before d->add(), so they are in place when the directory
    // first asks. The returned reference is for setting refusals and reading requests later.
    Served& serve(const std::string& id, std::map<std::string, std::string> fixture) {
        auto& s = served.emplace_back(results);
        for (auto& [k, v] : fixture) s.results[k] = v;
        auto r = record();
        r.id = id;
        r.endpoints = {s.host.url()};
        d->add(r)->setTimings(quick());
        return s;
    }
    // True for an empty directory too, so it has to be polled after the hosts were added with
    // serve().
    bool allConnected() const {
        return std::all_of(d->hosts().begin(), d->hosts().end(), [](HostModel* h) { return h->isConnected(); });
    }
};

// An idle chat that counts as a schedule's run because its scheduleId is set; it also has a
// workspace, which is where promotion leads.
AgentSession run(std::string id, bool unread) {
    auto s = chat(std::move(id), AgentActivity::Idle);
    s.workspaceId = "w";
    s.scheduleId = "sc";
    s.unread = unread;
    return s;
}

// Four hosts with one run each: a, c and e hold an unread one, b a read one, and c refuses. That
// gives one host asked before the refusal, one skipped, one refusing and one behind it.
TEST_F(FanOut, MarkingRunsReadAsksOnlyHostsWithUnreadRunsAndStopsAtTheFirstRefusal) {
    Schedule sc;
    sc.id = "sc";
    sc.settings.target = mg_proto::schedule::NewWorktreeTarget{};
    const auto schedules = list(std::vector{sc});
    auto& a = serve("a", {{"schedulesList", schedules}, {"sessionsList", list(std::vector{run("r1", true)})}});
    auto& b = serve("b", {{"schedulesList", schedules}, {"sessionsList", list(std::vector{run("r2", false)})}});
    auto& c = serve("c", {{"schedulesList", schedules}, {"sessionsList", list(std::vector{run("r3", true)})}});
    auto& e = serve("e", {{"schedulesList", schedules}, {"sessionsList", list(std::vector{run("r4", true)})}});
    ASSERT_TRUE(spinUntil([&] { return allConnected(); }));
    EXPECT_EQ(d->unreadRunCount(), 3);
    // Set after the connection is up, so the refusal meets the marking and nothing earlier.
    c.refused = {"scheduleMarkRunsRead"};
    try {
        await(d->markAllRunsRead());
        // ADD_FAILURE records the failure without throwing, so the catch below does not swallow
        // it.
        ADD_FAILURE() << "the refusal was not reported";
    } catch (const std::exception& err) {
        EXPECT_STREQ(err.what(), "refused here");
    }
    ASSERT_EQ(a.sent("scheduleMarkRunsRead").size(), 1u);
    const auto params = a.sent("scheduleMarkRunsRead")[0].params;
    ASSERT_TRUE(params.is_object());
    ASSERT_EQ(params.as_object().size(), 1u);
    // The key has to be present with a null value. A missing key would fail here, as would one
    // naming a single schedule.
    EXPECT_TRUE(params.find("scheduleId") && params.find("scheduleId")->is_null());
    EXPECT_TRUE(b.sent("scheduleMarkRunsRead").empty()); // nothing unread there
    EXPECT_EQ(c.sent("scheduleMarkRunsRead").size(), 1u);
    // The ids sort the same way as the hosts were added, so this shows that asking stops at c but
    // not which of the two orders is followed.
    EXPECT_TRUE(e.sent("scheduleMarkRunsRead").empty()); // after the refusal
}

// The three copies share the name "Work" but have different ids, so a host can get its own id only
// if its copy is found by name. The refusing host is the middle one: c must still be asked, unlike
// when marking runs read.
TEST_F(FanOut, AFolderRenameReachesEveryCopyAndFailsWithTheRefusalAfterAllAnswered) {
    const auto folders = [](std::string id) { return list(std::vector{folder(std::move(id), "Work")}); };
    auto& a = serve("a", {{"foldersList", folders("fa")}});
    auto& b = serve("b", {{"foldersList", folders("fb")}});
    auto& c = serve("c", {{"foldersList", folders("fc")}});
    ASSERT_TRUE(spinUntil([&] { return allConnected(); }));
    b.refused = {"folderRename"};
    try {
        await(d->renameFolder(folder("fa", "Work"), "a", "Team"));
        ADD_FAILURE() << "the refusal was not reported";
    } catch (const std::exception& err) {
        EXPECT_STREQ(err.what(), "refused here");
    }
    // Includes b, whose refused request was recorded as well.
    for (auto [s, id] : {std::pair{&a, "fa"}, std::pair{&b, "fb"}, std::pair{&c, "fc"}}) {
        auto sent = s->sent("folderRename");
        ASSERT_EQ(sent.size(), 1u) << id;
        EXPECT_EQ(sent[0].params.find("folderId")->as_string(), id);
        EXPECT_EQ(sent[0].params.find("name")->as_string(), "Team");
    }
    // A workspace folder is renamed on its host alone.
    await(d->renameFolder(folder("fw", "Work", std::nullopt, "p1"), "c", "Box"));
    EXPECT_EQ(a.sent("folderRename").size(), 1u);
    // Two now: the shared rename to "Team" and this one to "Box", while a stays at one.
    EXPECT_EQ(c.sent("folderRename").size(), 2u);
    // A folder the named host no longer holds has no path, so no copies.
    await(d->removeFolder(folder("gone", "Work"), "a"));
    // The await above also has to finish without throwing, so removing a folder that is not there
    // counts as done.
    EXPECT_TRUE(a.sent("folderRemove").empty());
}

// The copy is an export on the source followed by an import on the destination, with the exported
// record passed on as the "secret" parameter.
TEST_F(FanOut, AnAccountCopiesFromOneHostToAnotherAndARefusedExportSendsNothing) {
    auto& source = serve("a", {{"accountExport", R"({"handle":"me","secretKey":"c2VjcmV0"})"}});
    auto& destination = serve("b", {{"accountImport", R"({"handle":"me","publicKey":"cHVi"})"}});
    ASSERT_TRUE(spinUntil([&] { return allConnected(); }));
    await(d->copyAccount(d->host("a"), d->host("b")));
    auto imported = destination.sent("accountImport");
    ASSERT_EQ(imported.size(), 1u);
    const auto secret = decodeRecord<mg_proto::friends::AccountSecret>(*imported[0].params.find("secret"));
    // The export had no value for the middle field, which must arrive as nullopt and not as an
    // empty string.
    EXPECT_EQ(secret, (mg_proto::friends::AccountSecret{"me", std::nullopt, "c2VjcmV0"}));

    source.refused = {"accountExport"};
    EXPECT_THROW(await(d->copyAccount(d->host("a"), d->host("b"))), std::exception);
    // Still the one import of the first copy: a failed export ends the copy before the destination
    // is asked.
    EXPECT_EQ(destination.sent("accountImport").size(), 1u);
}

// place() is asked before and after promotion, since the same chat id must first resolve to a run
// and then to a chat in its workspace.
TEST_F(FanOut, APromotedRunOpensInItsWorkspaceAndAFailedOneChangesNothing) {
    auto r = run("r1", true);
    auto& a = serve("a", {{"sessionsList", list(std::vector{r})}});
    ASSERT_TRUE(spinUntil([&] { return allConnected(); }));
    // The workspace passed in is not the run's own; for a run the answer names the session and
    // leaves the workspace out.
    EXPECT_EQ(d->place("r1", {"a", "elsewhere"}), ChatPlace::asRun({"a", "r1"}));
    EXPECT_EQ(await(d->promote({"a", "r1"})), (WorkspaceSelection{"a", "w"}));
    EXPECT_EQ(a.sent("sessionPromote").size(), 1u);
    EXPECT_EQ(d->place("r1", {"a", "w"}), ChatPlace::inWorkspace({"a", "w"}));

    auto& b = serve("b", {{"sessionsList", list(std::vector{run("r2", true)})}});
    // Polled again because the directory now has a second host that still has to connect.
    ASSERT_TRUE(spinUntil([&] { return allConnected(); }));
    b.refused = {"sessionPromote"};
    EXPECT_THROW(await(d->promote({"b", "r2"})), std::exception);
    // The scheduleId is what marks the chat as a run, so finding it still set shows that nothing
    // was changed ahead of the host's answer.
    EXPECT_TRUE(d->session({"b", "r2"})->scheduleId);
}

} } // namespace
} // namespace mgkit::testing
