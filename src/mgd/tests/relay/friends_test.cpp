// Friends with real daemons on the fake relay: alice's host shares a project, bob's host finds
// alice, becomes her friend, and drives chats on her host under each access level and run
// policy; revoking access and ending the friendship cut bob off.
#include <array>
#include <fstream>
#include <iterator>
#include <thread>

#include "mg_crypto/keys.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/friends/state.hpp"
#include "mgd/tests/acp/agent.hpp"
#include "mgd/tests/relay/hosts.hpp"
#include "mgd/tests/workspaces/repo.hpp"

namespace mgd::relay_testing {
namespace {

namespace fr = mg_proto::friends;
namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
namespace evs = mg_proto::messages::events;
namespace json = mg_proto::json;
namespace ws = mgd::workspaces_testing;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;

// A friend with an empty hosts list does not count. Being friends is not enough for the tests,
// because a chat is started on a named host that must be online.
bool has_friend_online(const fr::FriendsState& s, const std::string& handle) {
    for (const auto& f : s.friends)
        if (f.handle == handle && !f.hosts.empty()) return true;
    return false;
}

// The request carries the whole grant for one handle, and a later one replaces it. An empty
// project list therefore takes every project back, which is how the tests revoke access while the
// friendship stays.
Request access(std::string handle, std::vector<fr::ProjectAccess> projects, fr::RunPolicy policy = fr::RunPolicy::Auto) {
    return Request::make<K::FriendAccessSet>(req::FriendAccessSet{fr::FriendAccess{std::move(handle), std::move(projects), policy}});
}

// `git branch --list` prints nothing when no branch matches, so the answer is read from the
// output. The name is matched as a whole: "friend/bob/fix-the-login-page" does not match a branch
// that ends in "-2".
bool has_branch(const std::filesystem::path& repo, const std::string& name) {
    return !ws::trimmed(ws::git(repo, {"branch", "--list", name})).empty();
}

// Each test gets its own relay, two daemons and an app client for each owner. alice owns `a`,
// where the project, the agent and the chats live. bob works from `b`, so what he does to a chat
// goes through his own host first. Tests call befriend() and then grant access before they start a
// chat, since nothing is shared by default.
class Friends : public ::testing::Test {
protected:
    void SetUp() override {
        ws::use_test_git_identity();
        // Only alice's host is given a friend agent, since friends' chats run there. The value has
        // to equal the id of the provider set further down, "scripted".
        a = host_on(relay, {"--friend-agent", "scripted"});
        b = host_on(relay);
        // Both daemons must be known to the relay before the tests use paths that lead through it.
        // A failed ASSERT here makes gtest skip the test body but still run TearDown.
        ASSERT_TRUE(relay.wait_registered(a->host_id()));
        ASSERT_TRUE(relay.wait_registered(b->host_id()));
        alice = std::make_unique<Client>(*a, a->token());
        bob = std::make_unique<Client>(*b, b->token());
        // These names become the handles that the friend requests, grants and branch names use.
        alice->call(Request::make<K::AccountCreate>(req::AccountCreate{"alice", std::nullopt}));
        bob->call(Request::make<K::AccountCreate>(req::AccountCreate{"bob", std::nullopt}));

        // The script has a single turn that answers "on it"; the journal test searches for exactly
        // this text. The script directory has to exist before the agent is made.
        agent = std::make_unique<testing::ScriptedAgent>(scripts, json::parse(R"({"turns": [[{"text": "on it"}]]})"), "friend");
        dom::ProviderConfig config{"scripted", "Scripted", true, testing::node_binary(), agent->args(), {}};
        alice->call(Request::make<K::ProviderSet>(req::ProviderSet{config}));
        // The repository is made under alice's root and added through her client, so `project.id`
        // is an id of her host and means nothing on bob's.
        repo = ws::make_repo(a->root(), "web");
        project = ws::add_project(*alice, repo);
    }

    // A daemon that failed says why in its own log.
    void TearDown() override {
        if (!HasFailure()) return;
        // Both daemons are checked, whichever side the test failed on. An AddressSanitizer report
        // wins; "runtime error" is looked for only if there is none. The output starts at the
        // first match and is cut after 6000 characters, so ordinary log lines before it are not
        // printed.
        for (auto* h : {a.get(), b.get()}) {
            auto err = h->process().err();
            auto at = err.find("ERROR: AddressSanitizer");
            if (at == std::string::npos) at = err.find("runtime error");
            if (at != std::string::npos) std::cerr << err.substr(at, 6000) << std::endl;
        }
    }

    // Takes both accounts from strangers to friends who see each other online. The steps depend on
    // each other: the request must arrive before its id can be read, and it must be accepted
    // before either side lists the other.
    void befriend() {
        // Part of a handle is enough for the search: "ali" finds "alice", and bob's own account is
        // not in the result.
        auto found = json::from_value<std::vector<std::string>>(bob->call(Request::make<K::FriendSearch>(req::FriendSearch{"ali"})));
        ASSERT_EQ(found, std::vector<std::string>{"alice"});
        EXPECT_TRUE(bob->call(Request::make<K::FriendAdd>(req::FriendRef{"alice"})).is_null());
        // The null reply to bob only ends his call. The request reaches alice's host by itself, so
        // her state is polled until it shows up.
        auto asked = state_when(*alice, [](const fr::FriendsState& s) { return !s.incoming.empty(); }, "bob's request on alice's host");
        ASSERT_EQ(asked.incoming[0].handle, std::optional<std::string>("bob"));
        EXPECT_TRUE(alice->call(Request::make<K::FriendRespond>(req::FriendRespond{asked.incoming[0].id, true})).is_null());
        // Each host learns about the other at its own time, so both are waited for. Without the
        // second wait, a chat started right afterwards could find no host of alice online.
        state_when(*alice, [](const fr::FriendsState& s) { return has_friend_online(s, "bob"); }, "bob online on alice's host");
        state_when(*bob, [](const fr::FriendsState& s) { return has_friend_online(s, "alice"); }, "alice online on bob's host");
    }

    fr::FriendChat start(const std::string& text) {
        return json::from_value<fr::FriendChat>(bob->call(
            Request::make<K::FriendChatStart>(req::FriendChatStart{"alice", a->host_id(), project.id, text})));
    }
    // Reads the chat from alice's own session list, not from bob's copy. A missing chat throws,
    // which fails the test, so a bare call with the result dropped also serves as a check that the
    // chat still exists.
    dom::AgentSession on_alice(const std::string& chat_id) {
        for (auto& s : json::from_value<std::vector<dom::AgentSession>>(alice->call(Request::make<K::SessionsList>())))
            if (s.id == chat_id) return s;
        throw std::runtime_error("no chat " + chat_id + " on alice's host");
    }
    // Counts the prompts the agent has recorded so far. Prompts arrive asynchronously, so a test
    // that expects one more polls with `eventually`; a direct comparison is used where the count
    // must not have grown.
    std::size_t prompts_seen() { return agent->events("session/prompt").size(); }
    // bob's host's client, as a friend's host would connect: with bob's account key, through the relay.
    std::unique_ptr<Client> as_bobs_host() {
        // The key file is read in binary mode as raw bytes, since it holds the secret itself and
        // not a text encoding of it.
        std::ifstream in(b->data() / "account.key", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::array<std::uint8_t, 32> secret{};
        std::copy(bytes.begin(), bytes.end(), secret.begin());
        // No token is passed: the account key alone identifies the caller. The constructor throws
        // when alice's host does not let the connection in, which the test on ending a friendship
        // relies on.
        return std::make_unique<Client>(connect_url(relay, *a), std::nullopt, mg_crypto::KeyPair::from_secret_bytes(secret));
    }

    // Members are destroyed in reverse order, so this order matters: clients go before the daemons
    // they talk to, and the relay goes last, after both daemons. `scripts` likewise outlives the
    // agent that was built on it.
    FakeRelay relay;
    testing::TempDir scripts;
    std::unique_ptr<Host> a, b;
    std::unique_ptr<Client> alice, bob;
    std::unique_ptr<testing::ScriptedAgent> agent;
    std::filesystem::path repo;
    dom::Project project;
};

TEST_F(Friends, FriendRequestsAndAccessGoThroughTheRelayAndTheChecks) {
    befriend();
    // The relay's refusal comes back as it is; the search goes on the relay's terms.
    EXPECT_EQ(bob->failure(Request::make<K::FriendAdd>(req::FriendRef{"nobody"})), "no account @nobody");
    // A search without a match is an empty list, not an error.
    EXPECT_EQ(json::from_value<std::vector<std::string>>(bob->call(Request::make<K::FriendSearch>(req::FriendSearch{"zzz"}))),
              std::vector<std::string>{});

    EXPECT_EQ(alice->failure(access("carol", {})), "@carol is not your friend");
    // One unknown project refuses the whole grant. The first id is valid, yet the check below
    // finds that nothing was stored for it.
    EXPECT_EQ(alice->failure(access("bob", {{project.id, fr::AccessLevel::Read}, {"gone", fr::AccessLevel::Read}})),
              "no projects with id gone");
    EXPECT_TRUE(friends_of(*alice).access.empty());
    // "@bob" is one grant with "bob": stored under the friend's handle.
    alice->call(access("@bob", {{project.id, fr::AccessLevel::Read}}));
    // Same friend, new level: the entry is replaced, not added. After Read and then ReadWrite
    // there is one entry, at ReadWrite.
    alice->call(access("bob", {{project.id, fr::AccessLevel::ReadWrite}}));
    auto s = friends_of(*alice);
    ASSERT_EQ(s.access.size(), 1u);
    EXPECT_EQ(s.access[0].handle, "bob");
    EXPECT_EQ(s.access[0].projects[0].level, fr::AccessLevel::ReadWrite);

    // Leading at signs are dropped from a handle, even two of them.
    auto offered = json::from_value<std::vector<fr::FriendProject>>(
        bob->call(Request::make<K::FriendProjects>(req::FriendRef{"@@alice"})));
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].hostId, a->host_id());
    EXPECT_EQ(offered[0].projectId, project.id);
    EXPECT_EQ(offered[0].name, "web");
    EXPECT_EQ(offered[0].level, fr::AccessLevel::ReadWrite);
    EXPECT_EQ(bob->failure(Request::make<K::FriendProjects>(req::FriendRef{"carol"})), "@carol is not your friend");
    // The host is looked up among alice's online hosts before the project matters; the next case
    // has a good host and a project that is not shared.
    EXPECT_EQ(bob->failure(Request::make<K::FriendChatStart>(req::FriendChatStart{"alice", "0123456789abcdef", project.id, "hi"})),
              "@alice has no host 0123456789abcdef online");
    EXPECT_EQ(bob->failure(Request::make<K::FriendChatStart>(req::FriendChatStart{"alice", a->host_id(), "p-other", "hi"})),
              "@alice does not share project p-other on " + offered[0].hostName);
    EXPECT_EQ(bob->failure(Request::make<K::FriendChatSend>(req::FriendChatSend{"nope", "hi"})), "no friend_chats with id nope");
}

TEST_F(Friends, AReadWriteFriendChatsInAWorktreeOfItsOwnAndFollowsItsJournal) {
    befriend();
    alice->call(access("bob", {{project.id, fr::AccessLevel::ReadWrite}}));
    auto chat = start("Fix the login page!");
    // The two handles point in opposite directions. `chat.handle` is the friend as bob sees it,
    // alice, while `session.friend_` names whom alice's host runs the chat for, bob.
    EXPECT_EQ(chat.handle, "alice");
    EXPECT_EQ(chat.hostId, a->host_id());
    EXPECT_EQ(chat.projectName, "web");
    ASSERT_TRUE(chat.session.friend_);
    EXPECT_EQ(chat.session.friend_->handle, "bob");
    // The branch name is built from the handle and the first message: "Fix the login page!" is
    // lowercased, its spaces become hyphens and the "!" is dropped, giving "fix-the-login-page".
    EXPECT_TRUE(has_branch(repo, "friend/bob/fix-the-login-page"));
    auto mine = on_alice(chat.session.id);
    ASSERT_TRUE(mine.workspaceId);
    dom::Workspace own;
    for (auto& w : ws::list_workspaces(*alice))
        if (w.id == *mine.workspaceId) own = w;
    EXPECT_FALSE(own.isMain);
    EXPECT_EQ(own.branch, std::optional<std::string>("friend/bob/fix-the-login-page"));
    // An agent session is opened before it is prompted, so once the prompt is counted the
    // `session/new` event can be read without another wait.
    ASSERT_TRUE(ws::eventually([&] { return prompts_seen() == 1; }));
    auto opened = agent->events("session/new");
    ASSERT_FALSE(opened.empty());
    // The agent's working directory must be the worktree; with the main checkout here, a friend's
    // edits would land in alice's own files.
    EXPECT_EQ(opened[0].find("params")->find("cwd")->as_string(), own.worktreePath);

    // The agent's reply reaches bob's apps as the friend's journal.
    bool replied = false;
    // Other events may come first and are skipped, as are journal events without the reply's text.
    while (!replied) {
        auto e = bob->next_event();
        if (e.name() == "friendJournalAppended") replied = json::to_text(e.data()).find("on it") != std::string::npos;
    }
    auto page = json::from_value<dom::JournalPage>(
        bob->call(Request::make<K::FriendChatJournal>(req::SessionPage{chat.session.id, std::nullopt})));
    bool prompt_there = false;
    for (const auto& item : page.items)
        if (const auto* p = std::get_if<dom::journal::UserPrompt>(&item.body))
            prompt_there = prompt_there || p->content == std::vector<dom::PromptContent>{dom::prompt::Text{"Fix the login page!"}};
    EXPECT_TRUE(prompt_there);

    // The session id is enough from now on: bob's host keeps a copy of the chat that tells it
    // whose chat this is.
    bob->call(Request::make<K::FriendChatSend>(req::FriendChatSend{chat.session.id, "and the footer"}));
    ASSERT_TRUE(ws::eventually([&] { return prompts_seen() == 2; }));
    // The copy follows the chat to rest.
    state_when(*bob, [&](const fr::FriendsState& s) {
        // Both conditions are needed to know the copy has caught up: the turn is over, and the
        // default title has been replaced. This has to come before the second chat below, which
        // would make the size 2.
        return s.chats.size() == 1 && s.chats[0].session.activity == dom::AgentActivity::Idle &&
               s.chats[0].session.title != dom::new_chat_title;
    });

    // The same words again get the next free branch name.
    start("fix THE login page");
    // Case and punctuation do not count, so these words give "fix-the-login-page" again. That
    // branch exists, and "-2" is added.
    EXPECT_TRUE(has_branch(repo, "friend/bob/fix-the-login-page-2"));

    // Forgetting the copy leaves the chat on alice's host.
    EXPECT_TRUE(bob->call(Request::make<K::FriendChatRemove>(req::SessionRef{chat.session.id})).is_null());
    // Removing a copy that is already gone succeeds too. The one chat left in the list is the
    // second one started above.
    EXPECT_TRUE(bob->call(Request::make<K::FriendChatRemove>(req::SessionRef{chat.session.id})).is_null());
    EXPECT_EQ(friends_of(*bob).chats.size(), 1u);
    on_alice(chat.session.id);
}

TEST_F(Friends, AReadFriendWorksInTheMainCheckoutInPlanMode) {
    befriend();
    alice->call(access("bob", {{project.id, fr::AccessLevel::Read}}));
    auto chat = start("look around");
    auto main_ws = ws::list_workspaces(*alice);
    // Still a single workspace after the chat has started: a read chat gets no worktree and no
    // branch of its own.
    ASSERT_EQ(main_ws.size(), 1u);
    EXPECT_TRUE(main_ws[0].isMain);
    EXPECT_EQ(on_alice(chat.session.id).workspaceId, std::optional<std::string>(main_ws[0].id));
    EXPECT_FALSE(has_branch(repo, "friend/bob/look-around"));
    ASSERT_TRUE(ws::eventually([&] { return prompts_seen() == 1; }));
    // The mode is expected to be set by the time the first prompt is seen. Plan mode matters here
    // because the agent works directly in alice's main checkout.
    auto modes = agent->events("session/set_mode");
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes[0].find("params")->find("modeId")->as_string(), "plan");

    // Raised to readWrite the read chat goes on where it is; a readWrite chat lowered to read may not.
    alice->call(access("bob", {{project.id, fr::AccessLevel::ReadWrite}}));
    bob->call(Request::make<K::FriendChatSend>(req::FriendChatSend{chat.session.id, "more"}));
    // Started while the grant is readWrite, so this chat has a worktree. Once the grant drops to
    // read, the chat no longer fits the access and is refused, instead of being moved to the main
    // checkout.
    auto rw = start("write something");
    alice->call(access("bob", {{project.id, fr::AccessLevel::Read}}));
    EXPECT_EQ(bob->failure(Request::make<K::FriendChatSend>(req::FriendChatSend{rw.session.id, "again"})),
              "your access to this project changed; start a new chat");
    alice->call(access("bob", {}));
    EXPECT_EQ(bob->failure(Request::make<K::FriendChatSend>(req::FriendChatSend{chat.session.id, "more"})),
              "project " + project.id + " is not shared with @bob");
    // bob is still a friend, so asking succeeds and returns an empty list. The "not your friend"
    // error is for handles outside the friends list.
    EXPECT_TRUE(json::from_value<std::vector<fr::FriendProject>>(
                    bob->call(Request::make<K::FriendProjects>(req::FriendRef{"alice"})))
                    .empty());
}

TEST_F(Friends, ApprovalEachPromptWaitsForTheOwnerBeforeAnythingIsMade) {
    befriend();
    alice->call(access("bob", {{project.id, fr::AccessLevel::ReadWrite}}, fr::RunPolicy::ApproveEachPrompt));
    auto chat = start("Fix the login page");
    ASSERT_TRUE(chat.session.friend_);
    // The message is held in the chat itself, so the reply to bob already shows it as pending and
    // carries the id alice needs to approve it.
    ASSERT_EQ(chat.session.friend_->pendingPrompts.size(), 1u);
    auto first = chat.session.friend_->pendingPrompts[0].id;
    // Neither branch nor worktree nor agent until alice says yes.
    EXPECT_FALSE(has_branch(repo, "friend/bob/fix-the-login-page"));
    // The one workspace is the main checkout.
    EXPECT_EQ(ws::list_workspaces(*alice).size(), 1u);
    EXPECT_EQ(prompts_seen(), 0u);

    // A wrong id changes nothing: the real message is still pending and can be approved right
    // after.
    EXPECT_EQ(alice->failure(Request::make<K::FriendPromptApprove>(req::PromptRef{chat.session.id, "nope"})),
              "no message nope waits for approval");
    alice->call(Request::make<K::FriendPromptApprove>(req::PromptRef{chat.session.id, first}));
    EXPECT_TRUE(has_branch(repo, "friend/bob/fix-the-login-page"));
    ASSERT_TRUE(ws::eventually([&] { return prompts_seen() == 1; }));
    // Approval is what creates the worktree, so the session is read again to get the workspace it
    // now belongs to.
    auto moved = on_alice(chat.session.id);
    for (auto& w : ws::list_workspaces(*alice)) {
        if (w.id == *moved.workspaceId) {
            EXPECT_FALSE(w.isMain);
        }
    }
    // An approval is used up. The same id a second time gets the same error as an id that never
    // existed, so a message cannot run twice.
    EXPECT_EQ(alice->failure(Request::make<K::FriendPromptApprove>(req::PromptRef{chat.session.id, first})),
              "no message " + first + " waits for approval");

    // A later prompt waits as well, and a decline journals it without the agent seeing it.
    bob->call(Request::make<K::FriendChatSend>(req::FriendChatSend{chat.session.id, "delete everything"}));
    auto waiting = on_alice(chat.session.id).friend_->pendingPrompts;
    ASSERT_EQ(waiting.size(), 1u);
    alice->call(Request::make<K::FriendPromptDecline>(req::PromptRef{chat.session.id, waiting[0].id}));
    EXPECT_TRUE(on_alice(chat.session.id).friend_->pendingPrompts.empty());
    auto page = json::from_value<dom::JournalPage>(
        bob->call(Request::make<K::FriendChatJournal>(req::SessionPage{chat.session.id, std::nullopt})));
    bool declined = false;
    for (const auto& item : page.items) declined = declined || std::holds_alternative<dom::journal::FriendPromptDeclined>(item.body);
    EXPECT_TRUE(declined);
    // The one prompt is the approved message; the declined one never got to the agent, although it
    // is recorded in the journal bob reads.
    EXPECT_EQ(prompts_seen(), 1u);
}

TEST_F(Friends, AFriendsHostReachesOnlyThePeerKindsAndHearsOnlyItsOwnChats) {
    befriend();
    alice->call(access("bob", {{project.id, fr::AccessLevel::Read}}));
    // The separation works both ways: the owner's own app may not use the peer kinds either.
    EXPECT_EQ(alice->failure(Request::make<K::PeerProjects>()), "only friends' hosts make peer requests");
    auto host = as_bobs_host();
    // The kind is refused before its contents are looked at: "x" is no session, yet the error is
    // about the method. `access("bob", {})` is in the list because a friend must not be able to
    // change his own grant.
    for (auto r : {Request::make<K::SessionsList>(), Request::make<K::HostInfo>(), Request::make<K::AccountExport>(),
                   Request::make<K::FriendsGet>(), access("bob", {}),
                   Request::make<K::SessionPrompt>(req::SessionPrompt{"x", {dom::prompt::Text{"hi"}}})})
        EXPECT_EQ(host->failure(r), "friends may not call " + std::string(r.method()));
    EXPECT_EQ(json::from_value<std::vector<fr::FriendProject>>(host->call(Request::make<K::PeerProjects>())).size(), 1u);

    // alice's own chat stays hidden: its changes never reach the friend's host, and asking for it fails.
    auto own = json::from_value<dom::AgentSession>(
        alice->call(Request::make<K::SessionCreate>(req::SessionCreate{std::nullopt, "scripted", std::nullopt})));
    // Knowing the id does not help: reading and prompting are both refused with the same words,
    // and the session list stays empty.
    EXPECT_EQ(host->failure(Request::make<K::PeerJournal>(req::SessionPage{own.id, std::nullopt})),
              "chat " + own.id + " is not yours");
    EXPECT_EQ(host->failure(Request::make<K::PeerAsk>(req::PeerAsk{project.id, own.id, "hi"})), "chat " + own.id + " is not yours");
    EXPECT_TRUE(json::from_value<std::vector<dom::AgentSession>>(host->call(Request::make<K::PeerSessions>())).empty());
    alice->call(Request::make<K::SessionArchive>(req::SessionRef{own.id}));
    alice->call(Request::make<K::SessionRemove>(req::SessionRef{own.id}));
    // This is the first event taken from the connection. Had the creation or the archiving been
    // sent to the friend's host, one of them would come out here instead of the removal.
    auto e = host->next_event();
    ASSERT_TRUE(e.get<evs::SessionRemoved>()) << e.name();
    EXPECT_EQ(e.get<evs::SessionRemoved>()->sessionId, own.id);
}

TEST_F(Friends, EndingTheFriendshipCutsTheFriendOff) {
    befriend();
    alice->call(access("bob", {{project.id, fr::AccessLevel::Read}}));
    auto chat = start("hello");
    // Opened before the friendship ends, so that there is a live connection to be cut.
    auto host = as_bobs_host();
    EXPECT_TRUE(alice->call(Request::make<K::FriendRemove>(req::FriendRef{"bob"})).is_null());
    state_when(*alice, [](const fr::FriendsState& s) { return s.friends.empty(); }, "no friends on alice's host");
    // The open connection is closed, and a new one is not let in.
    host->wait_closed();
    EXPECT_THROW(as_bobs_host(), mg_client::Rejected);
    state_when(*bob, [](const fr::FriendsState& s) { return s.friends.empty(); }, "no friends on bob's host");
    // Only the fact of a refusal is checked, not its wording.
    EXPECT_EQ(bob->failure(Request::make<K::FriendChatSend>(req::FriendChatSend{chat.session.id, "still there?"})).empty(), false);
    // What alice granted stays for a friendship that comes back; the chat stays on her host.
    EXPECT_EQ(friends_of(*alice).access.size(), 1u);
    on_alice(chat.session.id);
}

// The roles are swapped here: bob shares a project, and alice's own agent is told about it when
// she mentions him.
TEST_F(Friends, AMentionedFriendIsToldToTheAgentWithWhatTheyShare) {
    befriend();
    auto notes = b->root() / "notes";
    std::filesystem::create_directories(notes);
    auto shared = ws::add_project(*bob, notes);
    bob->call(access("alice", {{shared.id, fr::AccessLevel::Read}}));
    auto own = json::from_value<dom::AgentSession>(
        alice->call(Request::make<K::SessionCreate>(req::SessionCreate{std::nullopt, "scripted", std::nullopt})));
    // "@Bob" differs from the handle in case and still counts as a mention. "@nobody" is no
    // friend, so the prompt must say nothing about it.
    alice->call(Request::make<K::SessionPrompt>(req::SessionPrompt{own.id, {dom::prompt::Text{"ask @Bob and @nobody, me@bob"}}}));
    ASSERT_TRUE(ws::eventually([&] { return prompts_seen() == 1; }));
    // The prompt is turned back into JSON text for the search, so a line break inside it appears
    // as a backslash and an "n". That is why the expected string below has an escaped backslash.
    auto blocks = json::to_text(*agent->events("session/prompt")[0].find("params")->find("prompt"));
    EXPECT_NE(blocks.find("Projects @bob shares with the user:\\n- `notes` on "), std::string::npos) << blocks;
    EXPECT_NE(blocks.find("(read only)"), std::string::npos) << blocks;
    EXPECT_EQ(blocks.find("@nobody is"), std::string::npos) << blocks;
}

TEST(FriendsWithoutRelay, EveryRelayKindFailsAtOnce) {
    Host host;
    Client app(host, host.token());
    const std::string no_relay = "this host uses no relay, which friends need";
    // The arguments are placeholders. Every kind gives the same error, so the relay is checked
    // before the handle, id or token is used.
    for (auto r : {Request::make<K::FriendSearch>(req::FriendSearch{"a"}), Request::make<K::FriendAdd>(req::FriendRef{"a"}),
                   Request::make<K::FriendInvite>(req::FriendInvite{"a@example.com"}),
                   Request::make<K::FriendRespond>(req::FriendRespond{"r", true}),
                   Request::make<K::FriendInviteAccept>(req::FriendInviteAccept{"t"}),
                   Request::make<K::FriendRemove>(req::FriendRef{"a"})})
        EXPECT_EQ(app.failure(r), no_relay) << r.method();
    EXPECT_FALSE(friends_of(app).relayConnected);
    // Setting access is not a relay kind. It is checked against the local friends list, which is
    // empty here, so the error is about the friend and not the relay.
    EXPECT_EQ(app.failure(access("bob", {})), "@bob is not your friend");
}

} // namespace
} // namespace mgd::relay_testing
