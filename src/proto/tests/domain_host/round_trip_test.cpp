// Every record writes all its keys in declaration order, the value and text writers agree, and
// what was written reads back equal.

#include "support.hpp"

#include "mg_proto/domain/folder.hpp"
#include "mg_proto/domain/git.hpp"
#include "mg_proto/domain/host.hpp"
#include "mg_proto/domain/host_settings.hpp"
#include "mg_proto/domain/layout.hpp"
#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/terminal.hpp"
#include "mg_proto/domain/unity.hpp"
#include "mg_proto/domain/update.hpp"
#include "mg_proto/domain/workspace.hpp"

namespace { namespace MG_UNITY_ID {

using namespace mg_proto::domain;
using domain_host_test::expect_round_trip;
namespace json = mg_proto::json;

// Builds the workspace that two tests share: one checks its own written form, the other nests it
// in a delegation. Every optional field holds a value, so nothing in its text is null; isMain is
// left at its default and comes out as false. Changing a value here means changing the literal in
// ProjectsAndWorkspaces too, while the delegation test takes its expected text from the record
// itself.
Workspace full_workspace() {
    Workspace w;
    w.id = "w1";
    w.projectId = "p1";
    w.branch = "fix-login";
    w.worktreePath = "/r/.worktrees/fix-login";
    w.status = WorkspaceStatus::Review;
    w.statusIsManual = true;
    w.keepInReview = true;
    w.tags = {"ui", "urgent"};
    w.folderId = "f2";
    // A negative order shows that the field is signed and that the minus sign survives both
    // writers and all three readers.
    w.manualOrder = -3;
    w.lastActivityAt = 20;
    w.createdAt = 10;
    w.scheduleId = "s1";
    w.orchestratorSessionId = "c9";
    // The intake is one of several alternatives. The chat one carries a session id, so it is
    // written as an object with a kind tag followed by that id.
    w.orchestratorRole = OrchestratorRole{"backend", "be brief", ChatIntake{"c1"}, Rollover{200000, RolloverMode::Fresh, true}};
    w.pullRequest = PullRequest{42, "https://x/pr/42", PullRequestState::Draft, PullRequestProvider::Gitlab, 30};
    return w;
}

TEST(DomainRoundTrip, ProjectsAndWorkspaces) {
    // An optional that holds something empty must stay distinct from one that holds nothing. Here
    // unityProject is an empty string, cloneFolders an empty list and lastAccount a default
    // account, written as "", [] and {"accountId":null}. The bare project below writes null for
    // the same three keys.
    Project full{"p1", "api", "API", "🦎", EmojiSource::User, "/r/api", true, "main", true, "", "f1", true,
                 std::vector<std::string>{}, mg_proto::claude_accounts::ChatAccount{}, 1700000000000};
    expect_round_trip(full,
                      R"({"id":"p1","name":"api","displayName":"API","emoji":"🦎","emojiSource":"user","repoPath":"/r/api",)"
                      R"("isGit":true,"defaultBranch":"main","isUnity":true,"unityProject":"","folderId":"f1","pinned":true,)"
                      R"("cloneFolders":[],"lastAccount":{"accountId":null},"createdAt":1700000000000})");
    // Sets three fields and leaves the rest at their defaults, which pins those defaults:
    // emojiSource is written as "pending", the flags as false, createdAt as 0 and each unset
    // optional as an explicit null rather than a missing key.
    Project bare;
    bare.id = "p2";
    bare.name = "notes";
    bare.repoPath = "/n";
    expect_round_trip(bare,
                      R"({"id":"p2","name":"notes","displayName":null,"emoji":null,"emojiSource":"pending","repoPath":"/n",)"
                      R"("isGit":false,"defaultBranch":null,"isUnity":false,"unityProject":null,"folderId":null,"pinned":false,)"
                      R"("cloneFolders":null,"lastAccount":null,"createdAt":0})");

    // The role and the pull request nest as objects inside the workspace, and each keeps its own
    // declaration order there.
    expect_round_trip(full_workspace(),
                      R"({"id":"w1","projectId":"p1","branch":"fix-login","worktreePath":"/r/.worktrees/fix-login","isMain":false,)"
                      R"("status":"review","statusIsManual":true,"keepInReview":true,"tags":["ui","urgent"],"folderId":"f2",)"
                      R"("manualOrder":-3,"lastActivityAt":20,"createdAt":10,"scheduleId":"s1","orchestratorSessionId":"c9",)"
                      R"("orchestratorRole":{"responsibility":"backend","instructions":"be brief","intake":{"kind":"chat","sessionId":"c1"},)"
                      R"("rollover":{"atTokens":200000,"mode":"fresh","archivePrevious":true}},)"
                      R"("pullRequest":{"number":42,"url":"https://x/pr/42","state":"draft","provider":"gitlab","updatedAt":30}})");
    // The opposite of the full workspace: the optionals are unset and isMain is true. The
    // untouched status is written as "done", and tags, which is a plain list and not an optional
    // one, is written as [] and not null.
    Workspace main_ws;
    main_ws.id = "w0";
    main_ws.projectId = "p1";
    main_ws.worktreePath = "/r";
    main_ws.isMain = true;
    expect_round_trip(main_ws,
                      R"({"id":"w0","projectId":"p1","branch":null,"worktreePath":"/r","isMain":true,"status":"done",)"
                      R"("statusIsManual":false,"keepInReview":false,"tags":[],"folderId":null,"manualOrder":0,"lastActivityAt":0,)"
                      R"("createdAt":0,"scheduleId":null,"orchestratorSessionId":null,"orchestratorRole":null,"pullRequest":null})");

    // An inbox intake has no data of its own, so its object holds nothing but the kind tag.
    OrchestratorRole general{std::nullopt, std::nullopt, InboxIntake{}, Rollover{5, RolloverMode::Compact, false}};
    expect_round_trip(general, R"({"responsibility":null,"instructions":null,"intake":{"kind":"inbox"},)"
                               R"("rollover":{"atTokens":5,"mode":"compact","archivePrevious":false}})");
    // Wrapping the alternative in Intake matters: the helper deduces its record type from the
    // argument, and this way it is the tagged Intake that is written and read back, not the bare
    // alternative.
    expect_round_trip(Intake{MostRecentIntake{}}, R"({"kind":"mostRecent"})");
    expect_round_trip(RequestOrigin{"c1", "Fix it", "00ff00ff00ff00ff", "studio"},
                      R"({"sessionId":"c1","chatTitle":"Fix it","hostId":"00ff00ff00ff00ff","hostName":"studio"})");
}

TEST(DomainRoundTrip, FoldersLayoutsAndPreferences) {
    expect_round_trip(Folder{"f1", "Work", std::nullopt, std::nullopt, 7},
                      R"({"id":"f1","name":"Work","parentId":null,"projectId":null,"createdAt":7})");
    // Both optional ids are set this time, and the negative createdAt shows that times are signed.
    expect_round_trip(Folder{"f2", "Bugs", "f1", "p1", -7},
                      R"({"id":"f2","name":"Bugs","parentId":"f1","projectId":"p1","createdAt":-7})");

    // Free values come back with their keys in their order, integers exact.
    const char* tree = R"({"z":[1,-2,18446744073709551615,0.5,{"b":null,"a":true}],"a":"x","z":2})";
    // The tree is spliced unchanged into the expected text, so it has to come back character for
    // character. It holds the key "z" twice, at the start and at the end, and both must survive;
    // 18446744073709551615 is 2^64-1, which a signed 64-bit integer cannot hold and a double would
    // round. The std::string around the first piece is needed because two character pointers
    // cannot be added.
    expect_round_trip(Layout{"workspace:w1", json::parse(tree), "session:c1"},
                      std::string(R"({"scopeId":"workspace:w1","layout":)") + tree + R"(,"selectedTab":"session:c1"})");
    // A default json::Value is written as null, and a null layout must read back as that same
    // value instead of being refused.
    expect_round_trip(Layout{"s", json::Value(), std::nullopt}, R"({"scopeId":"s","layout":null,"selectedTab":null})");
    // The number must keep its short exponent form, and a free value may be an array at its top
    // level.
    expect_round_trip(SidebarView{"v1", "By lane", json::parse(R"(["lane",{"x":1e-7}])"), -1},
                      R"({"id":"v1","name":"By lane","definition":["lane",{"x":1e-7}],"sortOrder":-1})");
    // The lane order is kept as given, including the repeated "doing": neither writer nor reader
    // drops duplicates. An unset archiveAfterSecs is written as null, which differs from the
    // default preferences below.
    expect_round_trip(UserPreferences{{WorkspaceStatus::Doing, WorkspaceStatus::Done, WorkspaceStatus::Doing}, std::nullopt, 5},
                      R"({"laneOrder":["doing","done","doing"],"archiveAfterSecs":null,"updatedAt":5})");
    // The default carries 86400 seconds, which is one day (24 * 60 * 60), and an empty lane order.
    expect_round_trip(UserPreferences::in_force_default(), R"({"laneOrder":[],"archiveAfterSecs":86400,"updatedAt":0})");
}

TEST(DomainRoundTrip, HostRecords) {
    // Pins the default settings, so a change to any of them has to be made here as well; 1800
    // seconds are thirty minutes.
    expect_round_trip(HostSettings::defaults(),
                      R"({"resumeInterruptedChats":true,"pickProjectEmojis":true,"agentSleep":true,"maxAwakeAgents":10,)"
                      R"("sleepAfterSecs":1800,"cloneWorkspaces":true,"checkForUpdates":true})");
    // Each value differs from its default above. A reader that skipped a key and left the default
    // in place would therefore fail the comparison.
    expect_round_trip(HostSettings{false, false, false, 0, 0, false, false},
                      R"({"resumeInterruptedChats":false,"pickProjectEmojis":false,"agentSleep":false,"maxAwakeAgents":0,)"
                      R"("sleepAfterSecs":0,"cloneWorkspaces":false,"checkForUpdates":false})");
    expect_round_trip(BrowserControl{true, BrowserExtension::Connected}, R"({"enabled":true,"extension":"connected"})");

    // The key is 43 letters and one "=", 44 characters in all. The expected text builds it with
    // the same expression, so the two must be changed together.
    HostLink link{"0123456789abcdef", "studio", std::string(43, 'A') + "=", {"10.0.0.2:6770", "studio.local:6770"}, "wss://relay"};
    PushRegistration push{"tok", "production", "orvel.app"};
    // Two fields are set and the rest keep their defaults. The device case inserts this record's
    // own text into its expectation, so it checks where the record is placed and that it reads
    // back, but does not spell out its keys.
    mg_proto::live_activity::LiveActivityRegistration live;
    live.environment = "production";
    live.topic = "orvel.app";
    Device phone{"key=", "Phone", 1, 2, push, live, link};
    expect_round_trip(phone,
                      R"({"publicKey":"key=","name":"Phone","pairedAt":1,"lastSeenAt":2,)"
                      R"("push":{"token":"tok","environment":"production","topic":"orvel.app"},"liveActivity":)" + json::to_text(live) + R"(,)"
                      R"("hostLink":{"hostId":"0123456789abcdef","hostName":"studio","hostKey":")" + std::string(43, 'A') +
                          R"(=","endpoints":["10.0.0.2:6770","studio.local:6770"],"relay":"wss://relay"}})");
    // Without push, live activity and link, the three keys are still written, as null.
    expect_round_trip(Device{"k", "Mac", 3, 4, std::nullopt, std::nullopt, std::nullopt},
                      R"({"publicKey":"k","name":"Mac","pairedAt":3,"lastSeenAt":4,"push":null,"liveActivity":null,"hostLink":null})");
    // An empty endpoint list is written as [] while the unset relay is written as null.
    expect_round_trip(LinkedHost{HostLink{"h", "n", "k", {}, std::nullopt}, true},
                      R"({"link":{"hostId":"h","hostName":"n","hostKey":"k","endpoints":[],"relay":null},"online":true})");
    expect_round_trip(PairingInvite{std::string(32, '_'), 900000, "mossygecko://pair?x"},
                      R"({"token":")" + std::string(32, '_') + R"(","expiresAt":900000,"url":"mossygecko://pair?x"})");
    // The same push record that the device wrote under "push" appears here under "registration",
    // with the same keys inside.
    expect_round_trip(PushNotification{push, "Done", "api: ready", "chats", "h1", std::nullopt, "c1"},
                      R"({"registration":{"token":"tok","environment":"production","topic":"orvel.app"},"title":"Done",)"
                      R"("body":"api: ready","threadId":"chats","hostId":"h1","workspaceId":null,"sessionId":"c1"})");

    // The starting state is idle with nothing available, zero counters and no check made. The
    // object is then changed in place, so the second comparison keeps the install kind from here.
    HostUpdate update = HostUpdate::at_start(InstallKind::Tarball);
    expect_round_trip(update, R"({"install":"tarball","phase":"idle","available":null,"downloaded":0,"downloadSize":0,)"
                              R"("error":null,"checkedAt":null})");
    update.phase = HostUpdatePhase::WaitingForAgents;
    update.available = AvailableHostUpdate{"0.2.0", "2025-01-02T03:04:05Z"};
    // 4194304 is 4 * 1024 * 1024.
    update.downloaded = 4194304;
    // The largest unsigned 64-bit value. A writer that went through a signed integer would print
    // -1, and one that went through a double would lose digits.
    update.downloadSize = 18446744073709551615ull;
    update.error = "boom";
    // A set value of -1 must stay a number, apart from the null written while checkedAt is unset.
    update.checkedAt = -1;
    expect_round_trip(update, R"({"install":"tarball","phase":"waitingForAgents","available":{"version":"0.2.0",)"
                              R"("published":"2025-01-02T03:04:05Z"},"downloaded":4194304,"downloadSize":18446744073709551615,)"
                              R"("error":"boom","checkedAt":-1})");

    // Combines a list of records, a list of enum values and a whole nested update in one record,
    // with rateLimits and relay unset.
    HostInfo info{"0123456789abcdef", "studio", "0.1.19", HostKind::Server, {AgentDefinition{"claude", "Claude Code"}},
                  false, std::nullopt, std::nullopt, {ImportSource::Orca, ImportSource::Paseo},
                  HostUpdate::at_start(InstallKind::External)};
    expect_round_trip(info, R"({"hostId":"0123456789abcdef","hostName":"studio","version":"0.1.19","kind":"server",)"
                            R"("agents":[{"id":"claude","name":"Claude Code"}],"unityCli":false,"rateLimits":null,"relay":null,)"
                            R"("importSources":["orca","paseo"],"update":{"install":"external","phase":"idle","available":null,)"
                            R"("downloaded":0,"downloadSize":0,"error":null,"checkedAt":null}})");
}

TEST(DomainRoundTrip, TerminalsUnityAndReports) {
    // Upper limits: 4294967295 is 2^32-1 and 65535 is 2^16-1. The zero rows must be written as 0,
    // while the unset exit code is written as null.
    expect_round_trip(Terminal{4294967295u, std::nullopt, "zsh", 65535, 0, std::nullopt, "c1", false, true, "ls -la"},
                      R"({"id":4294967295,"workspaceId":null,"title":"zsh","cols":65535,"rows":0,"exitCode":null,)"
                      R"("drivenBy":"c1","running":false,"agentTyping":true,"agentCommand":"ls -la"})");
    // The exit code is signed. It also stands next to running being true: reading and writing do
    // not check that fields agree with each other.
    expect_round_trip(Terminal{1, "w1", "bash", 80, 24, -1, std::nullopt, true, false, std::nullopt},
                      R"({"id":1,"workspaceId":"w1","title":"bash","cols":80,"rows":24,"exitCode":-1,)"
                      R"("drivenBy":null,"running":true,"agentTyping":false,"agentCommand":null})");
    // The text holds a real line break, since the first literal is an ordinary one. The expected
    // literal is raw, so there the backslash and n are two characters, the JSON escape.
    expect_round_trip(TerminalOutput{"a\nb", false, true, 99, true, std::nullopt, std::nullopt},
                      R"({"text":"a\nb","screen":false,"alternateScreen":true,"offset":99,"atPrompt":true,"exitCode":null,"reason":null})");
    // An exit code of 0 is a value and must not turn into null, and empty text is written as "".
    expect_round_trip(TerminalOutput{"", true, false, 0, false, 0, TerminalWaitReason::Exited},
                      R"({"text":"","screen":true,"alternateScreen":false,"offset":0,"atPrompt":false,"exitCode":0,"reason":"exited"})");
    // A bare enum is a complete document too: a JSON string with its quotes.
    expect_round_trip(TerminalAskOutcome::Cancelled, R"("cancelled")");

    expect_round_trip(UnityState::fresh("w1"),
                      R"({"workspaceId":"w1","copyingLibrary":false,"librarySkipped":false,"opening":false,"quitting":false,"editor":null})");
    // All flags are true here and false in the fresh state above, so a swapped or skipped flag
    // shows up in one of the two.
    expect_round_trip(UnityState{"w2", true, true, true, true, UnityEditor{77, "6000.0.1f1", "ready", std::nullopt}},
                      R"({"workspaceId":"w2","copyingLibrary":true,"librarySkipped":true,"opening":true,"quitting":true,)"
                      R"("editor":{"pid":77,"version":"6000.0.1f1","state":"ready","playMode":null}})");
    expect_round_trip(UnityEditor{1, "v", "s", UnityPlayMode::Paused}, R"({"pid":1,"version":"v","state":"s","playMode":"paused"})");

    // The helper takes a plain vector as well; the branches are written as a top-level array.
    expect_round_trip(std::vector<GitBranch>{{"main", false}, {"origin/main", true}},
                      R"([{"name":"main","isRemote":false},{"name":"origin/main","isRemote":true}])");
    expect_round_trip(WorkspaceChanges{{ChangedFile{"a b.txt", "??", 3, 0}}, "diff"},
                      R"({"files":[{"path":"a b.txt","status":"??","additions":3,"deletions":0}],"diff":"diff"})");
    expect_round_trip(FileEntry{"src", "app/src", true, 4096}, R"({"name":"src","path":"app/src","isDirectory":true,"size":4096})");
    // The root folder has no parent, which is written as null and not as an empty string.
    expect_round_trip(DirectoryListing{"/", std::nullopt, "/home/u", false, {DirectoryEntry{"home", "/home", false}}},
                      R"({"path":"/","parent":null,"home":"/home/u","isGitRepo":false,)"
                      R"("entries":[{"name":"home","path":"/home","isGitRepo":false}]})");
    expect_round_trip(ImportReport{{"/a"}, {"/b"}, {ImportFailure{"/c", "not a folder"}}},
                      R"({"imported":["/a"],"existing":["/b"],"failed":[{"path":"/c","error":"not a folder"}]})");
    // 1 << 20 is 1048576, the number expected in the text.
    expect_round_trip(ReclaimReport{2, 10, 1 << 20, {"fix: its worktree folder is missing"}},
                      R"({"workspaces":2,"files":10,"bytes":1048576,"skipped":["fix: its worktree folder is missing"]})");
    expect_round_trip(ImportSource::Paseo, R"("paseo")");
}

// Keys come out in declaration order whatever order they were read in.
TEST(DomainRoundTrip, KeyOrderIsTheDeclarationOrder) {
    // The keys come in another order, parentId is absent and "extra" is unknown. The unknown key
    // is skipped together with its nested value, and the absent optional is written back as null.
    auto f = json::from_text<Folder>(R"({"createdAt":1,"projectId":null,"extra":{"deep":[1]},"name":"n","id":"i"})");
    EXPECT_EQ(json::to_text(f), R"({"id":"i","name":"n","parentId":null,"projectId":null,"createdAt":1})");
    // Seven optional keys are absent, among them displayName and cloneFolders, and all are written
    // as null. The unknown "description" is dropped although its value is an object.
    auto p = json::from_text<Project>(
        R"({"createdAt":1,"pinned":false,"isUnity":false,"isGit":false,"repoPath":"/r","emojiSource":"host","name":"n","id":"i","description":{"a":1}})");
    EXPECT_EQ(json::to_text(p), R"({"id":"i","name":"n","displayName":null,"emoji":null,"emojiSource":"host","repoPath":"/r",)"
                                R"("isGit":false,"defaultBranch":null,"isUnity":false,"unityProject":null,"folderId":null,)"
                                R"("pinned":false,"cloneFolders":null,"lastAccount":null,"createdAt":1})");
}

} } // namespace

#include "mg_proto/domain/delegation.hpp"

namespace { namespace MG_UNITY_ID {

// Checks the writers alone and reads nothing back. The expected text is joined from the members'
// own texts, so this test fixes the three keys and their order and stays valid when the workspace
// or session record gains a field.
TEST(DomainRoundTrip, DelegationWritesWorkspaceSessionAndFlag) {
    mg_proto::domain::Delegation d{full_workspace(), mg_proto::domain::AgentSession{}, true};
    std::string text = mg_proto::json::to_text(d);
    // The writer that goes through a json::Value must give the same text as the direct one.
    EXPECT_EQ(mg_proto::json::to_text(mg_proto::json::to_value(d)), text);
    std::string ws = mg_proto::json::to_text(d.workspace);
    std::string session = mg_proto::json::to_text(d.session);
    EXPECT_EQ(text, R"({"workspace":)" + ws + R"(,"session":)" + session + R"(,"newWorkspace":true})");
}

} } // namespace
