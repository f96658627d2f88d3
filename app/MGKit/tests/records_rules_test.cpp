// The app's reading rules: the keys it requires, the values it refuses, the tags that fall back,
// and what its writing leaves out. Each case takes a valid record and changes one key.
#include <gtest/gtest.h>

#include <functional>

#include "MGKit/Records/ChatParts.hpp"
#include "MGKit/Records/ClaudeAccounts.hpp"
#include "MGKit/Records/Coding.hpp"
#include "MGKit/Records/Host.hpp"
#include "MGKit/Records/Interface.hpp"
#include "MGKit/Records/Projects.hpp"
#include "MGKit/Records/Prompts.hpp"
#include "MGKit/Records/Providers.hpp"
#include "MGKit/Records/RateLimits.hpp"
#include "MGKit/Records/Reports.hpp"
#include "MGKit/Records/Sessions.hpp"
#include "MGKit/Records/Terminals.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

namespace json = mg_proto::json;
namespace dom = mg_proto::domain;

// `base` with `key` set to the JSON `value`, or taken out when `value` is empty; a key with
// dots reaches into nested objects ("update.phase").
std::string edit(std::string_view base, std::string_view key, std::string_view value) {
    auto v = json::parse(base);
    // `at` walks down one object for each part before a dot, and `path` shrinks until only the
    // last key is left. For "update.phase" it ends on the `update` object with "phase" still to be
    // changed.
    json::Value* at = &v;
    std::string_view path = key;
    for (auto dot = path.find('.'); dot != std::string_view::npos; dot = path.find('.')) {
        auto part = path.substr(0, dot);
        // A part that is not found leaves `at` where it was, and the edit would then go to the
        // outer object. The keys on the way must therefore exist and hold objects.
        for (auto& m : at->as_object())
            if (m.key == part) at = &m.value;
        path.remove_prefix(dot + 1);
    }
    auto& o = at->as_object();
    // The old member goes first, so that the key never stands there twice. A changed key therefore
    // ends up last in its object, which does not matter to a reader that goes by name.
    std::erase_if(o, [&](const auto& m) { return m.key == path; });
    // An empty text means that the key stays out. To test a JSON null, the caller has to pass the
    // word "null", which is parsed like any other value.
    if (!value.empty()) o.emplace_back(std::string(path), json::parse(value));
    return json::to_text(v);
}

// Turns a read into a text that a table can compare: "reads" on success, otherwise the reader's
// own message. The decoded record is dropped. Only json::Error is caught, so any other exception
// fails the test instead of passing as a refusal.
template <class T>
std::string outcome(const std::string& text) {
    try {
        decodeRecordText<T>(text);
        return "reads";
    } catch (const json::Error& e) {
        return e.message();
    }
}

// One row of a table. The read is kept as a function and runs only inside check(), so a row holds
// no result yet when the table is built.
struct Case {
    const char* what;
    std::function<std::string()> read;
    const char* expected; // "reads", or the start of the refusal
};

template <class T>
std::function<std::string()> reading(std::string text) {
    // The text is moved into the closure because the rows pass temporaries from edit(), which are
    // gone by the time check() calls the function.
    return [text = std::move(text)] { return outcome<T>(text); };
}

void check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        const auto got = c.read();
        // Only the start of the message is compared, so a row can stop at "unknown variant `brew`"
        // and ignore whatever the reader adds after it. The full text is printed when a row fails.
        EXPECT_EQ(got.substr(0, std::string_view(c.expected).size()), c.expected) << c.what << ": " << got;
    }
}

// These texts are built from one another: `hostInfo` contains `update`, `workspace_text` contains
// `role` and `session` contains `alarm`. They are set up from top to bottom, so a part has to
// stand above the text that uses it.
const std::string update = R"({"install":"tarball","phase":"idle","available":null,"downloaded":0,"downloadSize":0,"error":null,"checkedAt":null})";
const std::string hostInfo = R"({"hostId":"h","hostName":"Studio","version":"1.0","kind":"server","agents":[{"id":"claude","name":"Claude"}],
  "unityCli":false,"rateLimits":null,"relay":null,"importSources":["orca"],"update":)" + update + "}";
const std::string project = R"({"id":"p","name":"app","displayName":null,"emoji":null,"emojiSource":"pending","repoPath":"/r","isGit":true,
  "defaultBranch":"main","isUnity":false,"unityProject":null,"folderId":null,"pinned":false,"cloneFolders":null,"lastAccount":null,"createdAt":1})";
const std::string role = R"({"responsibility":null,"instructions":null,"intake":{"kind":"inbox"},"rollover":{"atTokens":150000,"mode":"fresh","archivePrevious":false}})";
const std::string workspace_text = R"({"id":"w","projectId":"p","branch":"b","worktreePath":"/r/b","isMain":false,"status":"doing","statusIsManual":true,
  "keepInReview":false,"tags":[],"folderId":null,"manualOrder":0,"lastActivityAt":1,"createdAt":1,"scheduleId":null,
  "orchestratorSessionId":null,"orchestratorRole":)" + role + R"(,"pullRequest":null})";
const std::string alarm = R"({"id":"wakeup","kind":"wakeup","prompt":"go","cron":null,"schedule":null,"recurring":false,"durable":false,
  "nextFireAt":5,"expiresAt":null,"heldByAgent":true,"cancelling":false})";
// This chat is idle, with nothing queued and no tasks, and one alarm is set. The absent values are
// written as null, so that a row can tell a null key from a missing one.
const std::string session = R"({"id":"s","workspaceId":null,"agentId":"claude","acpSessionId":null,"title":"New chat","activity":"idle",
  "modeId":null,"modes":[{"id":"code","name":"Code"}],"configOptions":[],"usage":{"used":1,"size":2,"costUsd":null,"model":null},
  "queuedPrompts":[],"runningSubagents":[],"backgroundTasks":[],"pendingFork":null,"draft":null,"turnStartedAt":null,"friend":null,
  "unread":false,"lastActivityAt":1,"createdAt":1,"scheduleId":null,"archived":false,"retired":false,"interruptedAt":null,
  "turnStopped":false,"sleeping":false,"alarms":[)" + alarm + R"(],"accountId":null,"limitRetry":null,"orchestrator":false})";
const std::string terminal = R"({"id":3,"workspaceId":null,"title":"Shell","cols":80,"rows":24,"exitCode":null,"drivenBy":null,
  "running":false,"agentTyping":false,"agentCommand":null})";
const std::string provider = R"({"id":"x","name":"X","enabled":true,"command":null,"args":null,"env":{}})";

TEST(RecordRules, HostInfoSettingsAndUpdate) {
    // Three keys may be missing without harm: `relay`, `unityCli` and `rateLimits`. `kind` and
    // `update` may not. The row for "update.phase" shows that a bad value deep inside refuses the
    // whole host info and is not replaced by a default.
    check({
        {"host info as the host writes it", reading<HostInfo>(hostInfo), "reads"},
        {"without relay", reading<HostInfo>(edit(hostInfo, "relay", "")), "reads"},
        {"without unityCli", reading<HostInfo>(edit(hostInfo, "unityCli", "")), "reads"},
        {"unityCli null", reading<HostInfo>(edit(hostInfo, "unityCli", "null")), "reads"},
        {"without rateLimits", reading<HostInfo>(edit(hostInfo, "rateLimits", "")), "reads"},
        {"without kind", reading<HostInfo>(edit(hostInfo, "kind", "")), "missing field `kind`"},
        {"without update", reading<HostInfo>(edit(hostInfo, "update", "")), "missing field `update`"},
        {"kind desktop", reading<HostInfo>(edit(hostInfo, "kind", R"("desktop")")), "unknown variant `desktop`"},
        {"phase paused", reading<HostInfo>(edit(hostInfo, "update.phase", R"("paused")")), "unknown variant `paused`"},
        {"install brew", reading<HostUpdate>(edit(update, "install", R"("brew")")), "unknown variant `brew`"},
        {"settings without checkForUpdates",
         reading<HostSettings>(R"({"resumeInterruptedChats":true,"pickProjectEmojis":true,"agentSleep":true,"maxAwakeAgents":10,
           "sleepAfterSecs":1800,"cloneWorkspaces":true})"),
         "missing field `checkForUpdates`"},
    });
    auto info = decodeRecordText<HostInfo>(edit(hostInfo, "unityCli", "null"));
    // A null here is read as false, so code that uses the record has a plain yes or no and no
    // third state.
    EXPECT_FALSE(info.unityCli);
    EXPECT_EQ(info.relay, std::nullopt);
    // Three keys that were null on the way in are left out on the way out, while the zeros stay,
    // because 0 is a value. The written text is therefore not the text that was read.
    EXPECT_EQ(encodeRecordText(decodeRecordText<HostUpdate>(update)),
              R"({"install":"tarball","phase":"idle","downloaded":0,"downloadSize":0})");
}

TEST(RecordRules, PreferencesLayoutsViewsAndUnity) {
    const std::string layout = R"({"scopeId":"workspace:w","layout":{"a":1},"selectedTab":"session:s"})";
    // The editor is a nested object, and the rows below reach its play mode with a dotted key.
    const std::string unity = R"({"workspaceId":"w","copyingLibrary":false,"librarySkipped":false,"opening":false,"quitting":false,
      "editor":{"pid":7,"version":"6000","state":"ready","playMode":"playing"}})";
    // The layout is free-form JSON, so null is a valid layout, but the key itself has to be there.
    // Two optional keys behave differently: a missing `selectedTab` or `playMode` is simply unset.
    // A known key with an unknown word, such as "rewinding", is refused.
    check({
        {"layout without selectedTab", reading<LayoutDocument>(edit(layout, "selectedTab", "")), "reads"},
        {"layout null", reading<LayoutDocument>(edit(layout, "layout", "null")), "reads"},
        {"without layout", reading<LayoutDocument>(edit(layout, "layout", "")), "missing field `layout`"},
        {"unity state", reading<UnityState>(unity), "reads"},
        {"play mode rewinding", reading<UnityState>(edit(unity, "editor.playMode", R"("rewinding")")), "unknown variant `rewinding`"},
        {"without play mode", reading<UnityState>(edit(unity, "editor.playMode", "")), "reads"},
        {"view without sortOrder", reading<SidebarViewRecord>(R"({"id":"v","name":"n","definition":null})"), "missing field `sortOrder`"},
        {"lane blocked", reading<UserPreferences>(R"({"laneOrder":["blocked"],"archiveAfterSecs":null,"updatedAt":0})"), "unknown variant"},
    });
    // The null arrives as a JSON null value and not as a missing one, which is what allows it to
    // be written back below.
    EXPECT_EQ(decodeRecordText<LayoutDocument>(edit(layout, "layout", "null")).layout, json::Value());
    EXPECT_EQ(encodeRecordText(UserPreferences{{WorkspaceStatus::Review}, std::nullopt, 4}), R"({"laneOrder":["review"],"updatedAt":4})");
    // Leaving out nulls applies to optional fields only. `selectedTab` is unset and disappears,
    // while the layout is a value that happens to be null and has to be written, or the record
    // could not be read again.
    EXPECT_EQ(encodeRecordText(LayoutDocument{"s", json::Value(), std::nullopt}), R"({"scopeId":"s","layout":null})");
}

TEST(RecordRules, ProjectsFoldersAndWorkspaces) {
    // `statusIsManual` may be missing although the host sends it, but `keepInReview` is required.
    // For an intake, `kind` decides what else is needed: "chat" asks for a session id. An intake
    // kind that is not known is refused with a wording of its own, not as an unknown variant.
    check({
        {"project", reading<Project>(project), "reads"},
        {"project without emojiSource", reading<Project>(edit(project, "emojiSource", "")), "missing field `emojiSource`"},
        {"project emojiSource robot", reading<Project>(edit(project, "emojiSource", R"("robot")")), "unknown variant `robot`"},
        {"workspace", reading<Workspace>(workspace_text), "reads"},
        {"workspace without statusIsManual", reading<Workspace>(edit(workspace_text, "statusIsManual", "")), "reads"},
        {"workspace without keepInReview", reading<Workspace>(edit(workspace_text, "keepInReview", "")), "missing field `keepInReview`"},
        {"workspace status blocked", reading<Workspace>(edit(workspace_text, "status", R"("blocked")")), "unknown variant `blocked`"},
        {"workspace without tags", reading<Workspace>(edit(workspace_text, "tags", "")), "missing field `tags`"},
        {"rollover mode wild", reading<Workspace>(edit(workspace_text, "orchestratorRole.rollover.mode", R"("wild")")), "unknown variant `wild`"},
        {"intake chat without session", reading<Workspace>(edit(workspace_text, "orchestratorRole.intake", R"({"kind":"chat"})")),
         "missing field `sessionId`"},
        {"intake of a kind the app does not list", reading<Workspace>(edit(workspace_text, "orchestratorRole.intake", R"({"kind":"later"})")),
         "unknown intake later"},
        {"pull request state", reading<PullRequest>(R"({"number":4,"url":"u","state":"open","provider":"gitlab","updatedAt":1})"), "reads"},
        {"pull request provider svn", reading<PullRequest>(R"({"number":4,"url":"u","state":"open","provider":"svn","updatedAt":1})"),
         "unknown variant `svn`"},
        {"folder", reading<Folder>(R"({"id":"f","name":"F","parentId":null,"projectId":"p","createdAt":1})"), "reads"},
    });
    auto p = decodeRecordText<Project>(project);
    EXPECT_EQ(p.displayName, std::nullopt);
    // Null means that no account was ever chosen. It must stay apart from an account object
    // without an id, which stands for the main login.
    EXPECT_EQ(p.lastAccount, std::nullopt);
    // The app's own form of a workspace has no statusIsManual and no nulls.
    EXPECT_EQ(encodeRecordText(decodeRecordText<Workspace>(workspace_text)),
              R"({"id":"w","projectId":"p","branch":"b","worktreePath":"/r/b","isMain":false,"status":"doing","keepInReview":false,)"
              R"("tags":[],"manualOrder":0,"lastActivityAt":1,"createdAt":1,"orchestratorRole":{"intake":{"kind":"inbox"},)"
              R"("rollover":{"atTokens":150000,"mode":"fresh","archivePrevious":false}}})");
    // A patch writes only the fields that have been set, so an untouched one is an empty object
    // and asks for no change.
    WorkspacePatch patch;
    EXPECT_EQ(encodeRecordText(patch), "{}");
    patch.keepInReview = true;
    EXPECT_EQ(encodeRecordText(patch), R"({"keepInReview":true})");
    patch.status = WorkspaceStatus::Review;
    patch.tags = std::vector<std::string>{"ui"};
    patch.manualOrder = 3;
    // The keys come in the fixed order of the record and not in the order of the assignments:
    // `keepInReview` was set first, yet `status` is written before it.
    EXPECT_EQ(encodeRecordText(patch), R"({"status":"review","keepInReview":true,"tags":["ui"],"manualOrder":3})");
    // A chat account that chose the main login is an object without the key.
    EXPECT_EQ(encodeRecordText(ChatAccount{}), "{}");
}

TEST(RecordRules, GitFilesAndReports) {
    const std::string changes = R"({"files":[{"path":"a","status":"M","additions":1,"deletions":0}],"diff":"d"})";
    // The line counts are unsigned 32-bit numbers, so -1 and 4294967296, one more than the largest
    // value, are both refused and not wrapped round. A file size has 64 bits and takes its largest
    // value, 18446744073709551615, but no fraction.
    check({
        {"no branches", reading<std::vector<GitBranch>>("[]"), "reads"},
        {"additions -1", reading<WorkspaceChanges>(R"({"files":[{"path":"a","status":"M","additions":-1,"deletions":0}],"diff":""})"),
         "invalid value: integer `-1`, expected u32"},
        {"additions 2^32", reading<WorkspaceChanges>(R"({"files":[{"path":"a","status":"M","additions":4294967296,"deletions":0}],"diff":""})"),
         "invalid value: integer `4294967296`, expected u32"},
        {"changes", reading<WorkspaceChanges>(changes), "reads"},
        {"size 2^64-1", reading<FileEntry>(R"({"name":"n","path":"p","isDirectory":false,"size":18446744073709551615})"), "reads"},
        {"size 1.5", reading<FileEntry>(R"({"name":"n","path":"p","isDirectory":false,"size":1.5})"), "invalid type: floating point"},
        {"root listing", reading<DirectoryListing>(R"({"path":"/","parent":null,"home":"/root","isGitRepo":false,"entries":[]})"), "reads"},
        {"import failure without error", reading<ImportReport>(R"({"imported":[],"existing":[],"failed":[{"path":"/x"}]})"),
         "missing field `error`"},
        {"import source", reading<ImportSource>(R"("paseo")"), "reads"},
        {"import source other", reading<ImportSource>(R"("conductor")"), "unknown variant `conductor`"},
        {"reclaim without skipped", reading<ReclaimReport>(R"({"workspaces":1,"files":2,"bytes":3})"), "missing field `skipped`"},
    });
    // A local and a remote branch can share the name "main". Equality looks at the remote flag
    // too, so a list that changes only in that flag is seen as changed.
    const auto g = decodeRecordText<std::vector<GitBranch>>(R"([{"name":"main","isRemote":false},{"name":"main","isRemote":true}])");
    EXPECT_NE(g[0], g[1]); // same identity, different values
    // The root directory has no parent. That is null when read and left out when written, while
    // the empty list of entries is kept.
    EXPECT_EQ(encodeRecordText(decodeRecordText<DirectoryListing>(R"({"path":"/","parent":null,"home":"/h","isGitRepo":false,"entries":[]})")),
              R"({"path":"/","home":"/h","isGitRepo":false,"entries":[]})");
    // Looking up a single word gives an empty result for an unknown one. Reading the same word as
    // a record refuses it with an error, as the table above shows.
    EXPECT_EQ(mg_proto::json::enum_from_text<ImportSource>("conductor"), std::nullopt);
}

TEST(RecordRules, ChatsAndTheirParts) {
    // Queued prompts, subagents and background tasks may be missing, but alarms, modes and config
    // options may not. edit() can't reach into an array, so the alarm rows change the alarm by
    // itself and put it back in brackets. One bad part in any of these lists refuses the whole
    // chat, so nothing is dropped in silence.
    check({
        {"chat", reading<AgentSession>(session), "reads"},
        {"without the three optional lists",
         reading<AgentSession>(edit(edit(edit(session, "queuedPrompts", ""), "runningSubagents", ""), "backgroundTasks", "")), "reads"},
        {"without alarms", reading<AgentSession>(edit(session, "alarms", "")), "missing field `alarms`"},
        {"without modes", reading<AgentSession>(edit(session, "modes", "")), "missing field `modes`"},
        {"without configOptions", reading<AgentSession>(edit(session, "configOptions", "")), "missing field `configOptions`"},
        {"activity sleeping", reading<AgentSession>(edit(session, "activity", R"("sleeping")")), "unknown variant `sleeping`"},
        {"mode without name", reading<AgentSession>(edit(session, "modes", R"([{"id":"code"}])")), "missing field `name`"},
        {"option without options",
         reading<AgentSession>(edit(session, "configOptions", R"([{"id":"m","name":"Model","category":null,"currentValue":"a"}])")),
         "missing field `options`"},
        {"usage without cost and model", reading<AgentSession>(edit(session, "usage", R"({"used":1,"size":2})")), "reads"},
        {"usage used -1", reading<AgentSession>(edit(session, "usage", R"({"used":-1,"size":2})")), "invalid value: integer `-1`"},
        {"usage used 1.5", reading<AgentSession>(edit(session, "usage", R"({"used":1.5,"size":2})")), "invalid type: floating point"},
        {"alarm without heldByAgent", reading<AgentSession>(edit(session, "alarms", "[" + edit(alarm, "heldByAgent", "") + "]")),
         "missing field `heldByAgent`"},
        {"alarm without cancelling", reading<AgentSession>(edit(session, "alarms", "[" + edit(alarm, "cancelling", "") + "]")),
         "missing field `cancelling`"},
        {"alarm kind timer", reading<AgentSession>(edit(session, "alarms", "[" + edit(alarm, "kind", R"("timer")") + "]")),
         "unknown variant `timer`"},
        {"queued prompt with a part that fails",
         reading<AgentSession>(edit(session, "queuedPrompts", R"([{"id":"q","content":[{"type":"image"}]}])")),
         "missing field `attachmentId`"},
        {"draft without replies", reading<AgentSession>(edit(session, "draft", R"({"text":"t","attachments":[],"author":"a"})")),
         "missing field `replies`"},
        {"fork message without attachments",
         reading<AgentSession>(edit(session, "pendingFork", R"({"sourceSessionId":"s","sourceTitle":"t","messages":[{"role":"user","text":"x"}]})")),
         "missing field `attachments`"},
        {"fork role system",
         reading<ForkMessage>(R"({"role":"system","text":"x","attachments":[]})"), "unknown variant `system`"},
        {"task without startedAt", reading<AgentBackgroundTask>(R"({"id":"t","name":"n","taskType":"monitor","description":"d"})"),
         "missing field `startedAt`"},
        {"limit retry", reading<LimitRetry>(R"({"resetsAt":1500,"enabled":true})"), "reads"},
    });
    // Each call of edit() takes out one key, so three are nested. The missing lists come out
    // empty, and because isMovable() looks at queued prompts and background tasks, the idle chat
    // can be moved.
    auto s = decodeRecordText<AgentSession>(edit(edit(edit(session, "queuedPrompts", ""), "runningSubagents", ""), "backgroundTasks", ""));
    EXPECT_TRUE(s.queuedPrompts.empty());
    EXPECT_TRUE(isMovable(s));
}

TEST(RecordRules, JournalPromptsAnswersAndAttachments) {
    // Unknown tags are handled in different ways. A journal body falls back to an error entry and
    // needs `message` for it, prompt content falls back to text and needs `text`, and an answer
    // becomes cancelled and needs nothing. An intake has no fallback and is refused. A tag that is
    // missing or not a string is refused too.
    check({
        {"error entry", reading<JournalBody>(R"({"kind":"error","message":"boom"})"), "reads"},
        {"unknown kind with a message", reading<JournalBody>(R"({"kind":"later","message":"m"})"), "reads"},
        {"unknown kind without a message", reading<JournalBody>(R"({"kind":"later","text":"m"})"), "missing field `message`"},
        {"no kind", reading<JournalBody>(R"({"message":"m"})"), "missing field `kind`"},
        {"kind not a string", reading<JournalBody>(R"({"kind":3,"message":"m"})"), "invalid type: integer `3`"},
        {"terminal ask -1", reading<JournalBody>(R"({"kind":"terminalAsk","promptId":"p","terminalId":-1,"title":"t","message":"m"})"),
         "invalid value: integer `-1`, expected u32"},
        {"terminal ask 2^32",
         reading<JournalBody>(R"({"kind":"terminalAsk","promptId":"p","terminalId":4294967296,"title":"t","message":"m"})"),
         "invalid value"},
        {"page without subagents", reading<JournalPage>(R"({"items":[],"hasEarlier":false})"), "missing field `subagents`"},
        {"page", reading<JournalPage>(R"({"items":[],"hasEarlier":true,"subagents":[]})"), "reads"},
        {"item without at", reading<JournalItem>(R"({"sessionId":"s","seq":1,"body":{"kind":"turnEnded","stopReason":"end_turn"}})"),
         "missing field `at`"},
        {"empty text", reading<PromptContent>(R"({"type":"text","text":""})"), "reads"},
        {"unknown type with text", reading<PromptContent>(R"({"type":"audio","text":"hi"})"), "reads"},
        {"unknown type without text", reading<PromptContent>(R"({"type":"audio","data":"hi"})"), "missing field `text`"},
        {"panel event under the wrong key", reading<PromptContent>(R"({"type":"panelEvent","panelEvent":{}})"), "missing field `event`"},
        {"unknown answer", reading<PromptAnswer>(R"({"type":"later","optionId":"x"})"), "reads"},
        {"question without content", reading<PromptAnswer>(R"({"type":"question","action":"accept"})"), "missing field `content`"},
        {"question empty content", reading<PromptAnswer>(R"({"type":"question","action":"decline","content":{}})"), "reads"},
        {"question action maybe", reading<PromptAnswer>(R"({"type":"question","action":"maybe","content":{}})"), "unknown variant `maybe`"},
        {"terminal outcome lost", reading<PromptAnswer>(R"({"type":"terminal","outcome":"lost"})"), "unknown variant `lost`"},
        {"intake without kind", reading<Intake>(R"({"sessionId":"s"})"), "missing field `kind`"},
        {"intake of an unknown kind", reading<Intake>(R"({"kind":"bogus"})"), "unknown intake bogus"},
        {"a role's intake of an unknown kind", reading<Workspace>(edit(workspace_text, "orchestratorRole.intake", R"({"kind":"bogus"})")),
         "unknown intake bogus"},
        {"attachment without videoSize", reading<Attachment>(R"({"id":"a","name":"n","mimeType":"m","size":1,"path":"p","createdAt":1})"), "reads"},
        {"attachment videoSize null",
         reading<Attachment>(R"({"id":"a","name":"n","mimeType":"m","size":1,"path":"p","createdAt":1,"videoSize":null})"), "reads"},
        {"chunk without eof", reading<AttachmentChunk>(R"({"data":"","size":0})"), "missing field `eof`"},
    });
    // The body has an unknown kind and one key too many. The message survives, but the extra key
    // is ignored and the kind is lost, so writing the body again gives a plain error entry.
    auto body = decodeRecordText<JournalBody>(R"({"kind":"later","message":"m","extra":1})");
    EXPECT_EQ(body, JournalBody(dom::journal::Error{"m"}));
    EXPECT_EQ(encodeRecordText(body), R"({"kind":"error","message":"m"})");
    EXPECT_EQ(decodeRecordText<PromptContent>(R"({"type":"audio","text":"hi"})"), PromptContent(dom::prompt::Text{"hi"}));
    auto answer = decodeRecordText<PromptAnswer>(R"({"type":"later","optionId":"x"})");
    // The option id is not carried over. An answer of an unknown type counts as cancelled, so it
    // can't be taken for a choice the user made.
    EXPECT_EQ(answer, PromptAnswer(dom::answer::Cancelled{}));
    EXPECT_EQ(encodeRecordText(answer), R"({"type":"cancelled"})");
    const auto item = decodeRecordText<JournalItem>(
        R"({"sessionId":"s","seq":2,"at":3,"body":{"kind":"promptResolved","promptId":"p","answer":{"type":"question","action":"accept","content":{"b":[1],"a":null}}}})");
    // Reading what was written must give an equal item, including the answer nested three levels
    // down inside the body.
    EXPECT_EQ(decodeRecord<JournalItem>(encodeRecord(item)), item);
    // The answer's content arrives as "b" then "a" and is written sorted by key. The null under
    // "a" stays, because the content is the user's data and not a set of optional fields.
    EXPECT_EQ(encodeRecordText(item.body),
              R"({"kind":"promptResolved","promptId":"p","answer":{"type":"question","action":"accept","content":{"a":null,"b":[1]}}})");
    // A null video size is the same as none: it is read without complaint and left out when
    // written.
    EXPECT_EQ(encodeRecordText(decodeRecordText<Attachment>(
                  R"({"id":"a","name":"n","mimeType":"m","size":1,"path":"p","createdAt":1,"videoSize":null})")),
              R"({"id":"a","name":"n","mimeType":"m","size":1,"path":"p","createdAt":1})");
    // The tag is written first and then the fields of that kind. An intake without fields of its
    // own, such as the most recent one, is the tag alone.
    EXPECT_EQ(json::to_text(toJson(Intake{dom::ChatIntake{"s"}})), R"({"kind":"chat","sessionId":"s"})");
    EXPECT_EQ(json::to_text(toJson(Intake{dom::MostRecentIntake{}})), R"({"kind":"mostRecent"})");
}

TEST(RecordRules, TerminalsSearchInboxProvidersAndAccounts) {
    const std::string hit = R"({"sessionId":"s","workspaceId":null,"field":"user","seq":null,"snippet":"x"})";
    const std::string output = R"({"text":"","screen":false,"alternateScreen":false,"offset":0,"atPrompt":true,"exitCode":null,"reason":"matched"})";
    // The terminal size is held in unsigned 16-bit numbers, so 70000 is past the largest value,
    // 65535. The environment of a provider maps names to texts, so a number in it is refused and
    // not turned into text. In the accounts row, null stands for a main login that is not there,
    // and that is accepted.
    check({
        {"terminal", reading<TerminalInfo>(terminal), "reads"},
        {"cols 70000", reading<TerminalInfo>(edit(terminal, "cols", "70000")), "invalid value: integer `70000`, expected u16"},
        {"without agentTyping", reading<TerminalInfo>(edit(terminal, "agentTyping", "")), "missing field `agentTyping`"},
        {"hit without seq and workspace", reading<ChatSearchHit>(edit(edit(hit, "seq", ""), "workspaceId", "")), "reads"},
        {"hit field body", reading<ChatSearchHit>(edit(hit, "field", R"("body")")), "unknown variant `body`"},
        {"output matched", reading<TerminalOutput>(output), "reads"},
        {"output reason bored", reading<TerminalOutput>(edit(output, "reason", R"("bored")")), "unknown variant `bored`"},
        {"inbox without read", reading<InboxMessage>(R"({"id":"i","scheduleId":null,"sessionId":"s","createdAt":1,"title":null,"body":"b"})"),
         "missing field `read`"},
        {"provider config", reading<ProviderConfig>(provider), "reads"},
        {"provider config without env", reading<ProviderConfig>(edit(provider, "env", "")), "missing field `env`"},
        {"provider config env not text", reading<ProviderConfig>(edit(provider, "env", R"({"A":1})")), "invalid type: integer `1`"},
        {"accounts", reading<ClaudeAccounts>(R"({"main":null,"accounts":[{"id":"a","name":"Work","login":{"email":"w@x","orgName":null},
           "rateLimits":{"status":"allowed","windows":[{"kind":"five_hour","utilization":0.5,"resetsAt":9}]},"createdAt":1}],"mainPosition":1})"),
         "reads"},
        {"account without createdAt", reading<ClaudeAccount>(R"({"id":"a","name":"Work","login":null,"rateLimits":null})"),
         "missing field `createdAt`"},
        {"window without resetsAt", reading<RateLimitWindow>(R"({"kind":"five_hour","utilization":0.5})"), "missing field `resetsAt`"},
    });
    // The reason is read into the enum value, so callers compare values and not words.
    EXPECT_EQ(decodeRecordText<TerminalOutput>(output).reason, TerminalWaitReason::Matched);
    // `workspaceId` and `seq` were null and are left out. The table above reads a hit without
    // them, so what is written here can be read again.
    EXPECT_EQ(encodeRecordText(decodeRecordText<ChatSearchHit>(hit)), R"({"sessionId":"s","field":"user","snippet":"x"})");
    // `command` and `args` were null and disappear, but the empty `env` is written as an empty
    // object. It has to be, since a provider config without that key is refused.
    EXPECT_EQ(encodeRecordText(decodeRecordText<ProviderConfig>(provider)), R"({"id":"x","name":"X","enabled":true,"env":{}})");
    // The lookup by word reports an unknown install kind as an empty result, where reading a whole
    // update with "brew" in it fails with an error.
    EXPECT_EQ(mg_proto::json::enum_from_text<InstallKind>("brew"), std::nullopt);
}

} } // namespace
} // namespace mgkit
