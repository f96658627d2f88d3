// What each record refuses and what it fills in when keys are absent or null, and the array forms.

#include "support.hpp"

#include "mg_proto/domain/folder.hpp"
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
using domain_host_test::ReadCase;
using domain_host_test::refusal;
using domain_host_test::text_error;
namespace json = mg_proto::json;

// The keys a project cannot do without, with no braces, so a test can add further keys before
// closing the object. Because they are already here, adding one of them again is how the tests
// make a duplicate. The optional keys are left out on purpose: the tests for absent values rely on
// that.
const std::string project_keys = R"("id":"p","name":"n","emojiSource":"pending","repoPath":"/r","isGit":true,"isUnity":false,"pinned":false,"createdAt":1)";
// The required keys of a workspace. statusIsManual and keepInReview are left out so that their
// defaults show, along with the optional keys.
const std::string workspace_keys = R"("id":"w","projectId":"p","worktreePath":"/r","isMain":true,"status":"done","tags":[],"manualOrder":1,"lastActivityAt":2,"createdAt":3)";
// A complete rollover member, key included, to be placed after an intake. Without it the intake
// tests would fail on the missing rollover instead of on the intake.
const std::string rollover = R"("rollover":{"atTokens":5,"mode":"fork","archivePrevious":false})";
// Not a complete record: checkForUpdates is missing, so these keys alone are refused and a test
// that wants to get further has to add it.
const std::string settings_keys = R"("resumeInterruptedChats":true,"pickProjectEmojis":true,"agentSleep":true,"maxAwakeAgents":10,"sleepAfterSecs":1800,"cloneWorkspaces":true)";

// Stores refusal<T> as the function to call, so the record type is gone from the resulting
// ReadCase and rows for different records fit into one array. The loop then calls read on the text
// without knowing T. The expected string is "ok" for a text that reads.
template <class T>
ReadCase read_as(std::string name, std::string text, std::string expected) {
    return {std::move(name), refusal<T>, std::move(text), std::move(expected)};
}

// Values are checked as they are met, and missing keys after that. So {"isGit":null} complains
// about the null although id is absent as well. Among several missing keys the first in
// declaration order is named: a device without publicKey and name reports publicKey. Changing the
// order of the fields therefore changes these messages. An error inside a nested record comes out
// with the same words as for that record alone, without the outer key.
TEST(DomainPresence, RefusalsAndAcceptances) {
    // Numbers fail in two ways. A whole number outside the field's range is an invalid value:
    // 65536 is one above the u16 limit and 4294967296 one above that of u32. A number with a
    // fraction or an exponent is a floating point number and so an invalid type, even if it is
    // whole: 1e3 is reported as 1000.0. Enumerations match by exact spelling and case, and their
    // message lists the accepted names, joined with "or" if there are two and as "one of" if there
    // are three or more.
    const ReadCase cases[] = {
        // Project: eight required keys, checked in declaration order; no defaults but absent.
        read_as<Project>("project minimal", "{" + project_keys + "}", "ok"),
        read_as<Project>("project empty", "{}", "missing field `id`"),
        read_as<Project>("project no emojiSource", R"({"id":"p","name":"n","repoPath":"/r"})", "missing field `emojiSource`"),
        read_as<Project>("project no pinned", R"({"id":"p","name":"n","emojiSource":"user","repoPath":"/r","isGit":true,"isUnity":true,"createdAt":1})", "missing field `pinned`"),
        read_as<Project>("project pinned null", R"({"id":"p","name":"n","emojiSource":"user","repoPath":"/r","isGit":true,"isUnity":true,"pinned":null})", "invalid type: null, expected a boolean"),
        read_as<Project>("project isGit null", R"({"isGit":null})", "invalid type: null, expected a boolean"),
        read_as<Project>("project id twice", "{" + project_keys + R"(,"id":"q"})", "duplicate field `id`"),
        read_as<Project>("project emojiSource case", R"({"emojiSource":"Host"})", "unknown variant `Host`, expected one of `pending`, `host`, `user`"),
        read_as<Project>("project unknown key", "{" + project_keys + R"(,"description":{"a":[1,{"b":null}]}})", "ok"),
        read_as<Project>("project createdAt fraction", R"({"createdAt":1.5})", "invalid type: floating point `1.5`, expected i64"),
        read_as<Project>("project createdAt exponent", R"({"createdAt":1e3})", "invalid type: floating point `1000.0`, expected i64"),
        read_as<Project>("project cloneFolders wrong", R"({"cloneFolders":"target"})", "invalid type: string \"target\", expected a sequence"),
        read_as<Project>("project wrong type", R"("p")", "invalid type: string \"p\", expected struct Project"),
        // Workspace: statusIsManual and keepInReview default to false, and refuse null.
        read_as<Workspace>("workspace minimal", "{" + workspace_keys + "}", "ok"),
        read_as<Workspace>("workspace no tags", R"({"id":"w","projectId":"p","worktreePath":"/r","isMain":true,"status":"done","manualOrder":1,"lastActivityAt":2,"createdAt":3})", "missing field `tags`"),
        read_as<Workspace>("workspace tags null", R"({"tags":null})", "invalid type: null, expected a sequence"),
        read_as<Workspace>("workspace keepInReview null", R"({"keepInReview":null})", "invalid type: null, expected a boolean"),
        read_as<Workspace>("workspace status case", R"({"status":"Done"})", "unknown variant `Done`, expected one of `doing`, `review`, `done`"),
        read_as<Workspace>("workspace pr missing key", "{" + workspace_keys + R"(,"pullRequest":{"number":1,"url":"u","state":"open","provider":"github"}})", "missing field `updatedAt`"),
        read_as<Workspace>("workspace pr negative", "{" + workspace_keys + R"(,"pullRequest":{"number":-1}})", "invalid value: integer `-1`, expected u64"),
        read_as<Workspace>("workspace pr state case", R"({"pullRequest":{"state":"Open"}})", "unknown variant `Open`, expected one of `open`, `draft`, `merged`, `closed`"),
        read_as<Workspace>("workspace pr provider", R"({"pullRequest":{"provider":"bitbucket"}})", "unknown variant `bitbucket`, expected `github` or `gitlab`"),
        read_as<Workspace>("workspace pr extra object", "{" + workspace_keys + R"(,"pullRequest":{"number":1,"url":"u","state":"open","provider":"github","updatedAt":0,"title":{"x":1}}})", "ok"),
        read_as<Workspace>("workspace wrong type", "5", "invalid type: integer `5`, expected struct Workspace"),
        // Orchestrator role: intake and rollover required; the intake's tag anywhere.
        read_as<OrchestratorRole>("role inbox only", R"({"intake":{"kind":"inbox"},)" + rollover + "}", "ok"),
        read_as<OrchestratorRole>("role no rollover", R"({"intake":{"kind":"inbox"}})", "missing field `rollover`"),
        read_as<OrchestratorRole>("role no intake", "{" + rollover + "}", "missing field `intake`"),
        read_as<OrchestratorRole>("role intake null", R"({"intake":null})", "invalid type: null, expected internally tagged enum Intake"),
        read_as<OrchestratorRole>("role intake bare", R"({"intake":"inbox"})", "invalid type: string \"inbox\", expected internally tagged enum Intake"),
        read_as<OrchestratorRole>("role chat no session", R"({"intake":{"kind":"chat"}})", "missing field `sessionId`"),
        read_as<OrchestratorRole>("role no kind", R"({"intake":{"sessionId":"c"}})", "missing field `kind`"),
        read_as<OrchestratorRole>("role kind twice", R"({"intake":{"kind":"inbox","kind":"chat"}})", "duplicate field `kind`"),
        read_as<OrchestratorRole>("role kind unknown", R"({"intake":{"kind":"Inbox"}})", "unknown variant `Inbox`, expected one of `inbox`, `mostRecent`, `chat`"),
        read_as<OrchestratorRole>("role mode case", R"({"intake":{"kind":"inbox"},"rollover":{"mode":"Fork"}})", "unknown variant `Fork`, expected one of `fork`, `fresh`, `compact`"),
        read_as<OrchestratorRole>("role atTokens negative", R"({"intake":{"kind":"inbox"},"rollover":{"atTokens":-1}})", "invalid value: integer `-1`, expected u64"),
        read_as<OrchestratorRole>("role no archivePrevious", R"({"intake":{"kind":"inbox"},"rollover":{"atTokens":1,"mode":"fork"}})", "missing field `archivePrevious`"),
        read_as<RequestOrigin>("origin no hostName", R"({"sessionId":"s","chatTitle":"t","hostId":"h"})", "missing field `hostName`"),
        // Folders, layouts, views and preferences.
        read_as<Folder>("folder no createdAt", R"({"id":"f","name":"n"})", "missing field `createdAt`"),
        read_as<Layout>("layout without layout", R"({"scopeId":"s","selectedTab":"t"})", "missing field `layout`"),
        read_as<Layout>("layout null layout", R"({"scopeId":"s","layout":null})", "ok"),
        read_as<SidebarView>("view no sortOrder", R"({"id":"v","name":"n","definition":null})", "missing field `sortOrder`"),
        read_as<UserPreferences>("prefs no laneOrder", R"({"updatedAt":1})", "missing field `laneOrder`"),
        read_as<UserPreferences>("prefs lane case", R"({"laneOrder":["Doing"],"updatedAt":1})", "unknown variant `Doing`, expected one of `doing`, `review`, `done`"),
        read_as<UserPreferences>("prefs negative archive", R"({"laneOrder":[],"archiveAfterSecs":-1,"updatedAt":1})", "invalid value: integer `-1`, expected u64"),
        // Devices, links and settings.
        read_as<Device>("device no lastSeenAt", R"({"publicKey":"k","name":"n","pairedAt":1})", "missing field `lastSeenAt`"),
        read_as<Device>("device no key and name", R"({"pairedAt":1,"lastSeenAt":2})", "missing field `publicKey`"),
        read_as<Device>("device bad link", R"({"publicKey":"k","name":"n","pairedAt":1,"lastSeenAt":2,"hostLink":{"hostId":"h","hostName":"n","hostKey":"k"}})", "missing field `endpoints`"),
        read_as<Device>("device bad push", R"({"push":{"token":"t","topic":"x"}})", "missing field `environment`"),
        read_as<HostLink>("link without relay", R"({"hostId":"h","hostName":"n","hostKey":"k","endpoints":[]})", "ok"),
        read_as<HostSettings>("settings no checkForUpdates", "{" + settings_keys + "}", "missing field `checkForUpdates`"),
        read_as<HostSettings>("settings max awake negative", R"({"maxAwakeAgents":-1})", "invalid value: integer `-1`, expected u32"),
        read_as<HostSettings>("settings max awake too big", R"({"maxAwakeAgents":4294967296})", "invalid value: integer `4294967296`, expected u32"),
        read_as<HostSettings>("settings bool as string", R"({"agentSleep":"true"})", "invalid type: string \"true\", expected a boolean"),
        read_as<HostSettings>("settings zero awake reads", R"({"resumeInterruptedChats":true,"pickProjectEmojis":true,"agentSleep":false,"maxAwakeAgents":0,"sleepAfterSecs":0,"cloneWorkspaces":true,"checkForUpdates":true})", "ok"),
        read_as<HostSettings>("settings key twice", "{" + settings_keys + R"(,"checkForUpdates":false,"agentSleep":false})", "duplicate field `agentSleep`"),
        read_as<BrowserControl>("browser extension case", R"({"enabled":true,"extension":"Installed"})", "unknown variant `Installed`, expected one of `missing`, `installed`, `connected`"),
        read_as<BrowserControl>("browser no extension", R"({"enabled":true})", "missing field `extension`"),
        // Terminals, Unity and updates.
        read_as<Terminal>("terminal minimal", R"({"id":1,"title":"t","cols":1,"rows":1,"running":false,"agentTyping":false})", "ok"),
        read_as<Terminal>("terminal no agentTyping", R"({"id":1,"title":"t","cols":1,"rows":1,"running":false})", "missing field `agentTyping`"),
        read_as<Terminal>("terminal cols too big", R"({"cols":65536})", "invalid value: integer `65536`, expected u16"),
        read_as<Terminal>("terminal id negative", R"({"id":-1})", "invalid value: integer `-1`, expected u32"),
        read_as<UnityState>("unity no quitting", R"({"workspaceId":"w","copyingLibrary":false,"librarySkipped":false,"opening":false})", "missing field `quitting`"),
        read_as<UnityEditor>("editor play mode case", R"({"pid":1,"version":"v","state":"s","playMode":"Paused"})", "unknown variant `Paused`, expected one of `stopped`, `playing`, `paused`"),
        read_as<UnityEditor>("editor pid too big", R"({"pid":4294967296})", "invalid value: integer `4294967296`, expected u32"),
        read_as<HostUpdate>("update minimal", R"({"install":"tarball","phase":"idle","downloaded":0,"downloadSize":0})", "ok"),
        read_as<HostUpdate>("update phase prefix", R"({"phase":"waiting"})", "unknown variant `waiting`, expected one of `idle`, `checking`, `downloading`, `installing`, `waitingForAgents`, `restarting`, `failed`"),
        read_as<HostUpdate>("update phase case", R"({"phase":"WaitingForAgents"})", "unknown variant `WaitingForAgents`, expected one of `idle`, `checking`, `downloading`, `installing`, `waitingForAgents`, `restarting`, `failed`"),
        read_as<HostUpdate>("update install case", R"({"install":"Tarball"})", "unknown variant `Tarball`, expected one of `macApp`, `tarball`, `external`"),
        read_as<HostUpdate>("update no downloadSize", R"({"install":"tarball","phase":"idle","downloaded":0})", "missing field `downloadSize`"),
        read_as<HostUpdate>("update downloaded fraction", R"({"downloaded":0.5})", "invalid type: floating point `0.5`, expected u64"),
        read_as<HostUpdate>("update available no published", R"({"available":{"version":"1"}})", "missing field `published`"),
    };
    // Refusals are compared as whole strings, so the wording is part of what is held fixed. The
    // case name and the text are printed because the rows share this one line.
    for (const auto& c : cases) EXPECT_EQ(c.read(c.text), c.expected) << c.name << ": " << c.text;
}

// For an optional field an absent key and a null give equal records. That does not carry over to
// the fields with a default of false or to the required ones, which refuse null, so the null lists
// below hold optional fields alone.
TEST(DomainPresence, AbsentAndNullReadAlike) {
    auto a = json::from_text<Project>("{" + project_keys + "}");
    auto b = json::from_text<Project>("{" + project_keys +
                                      R"(,"displayName":null,"emoji":null,"defaultBranch":null,"unityProject":null,"folderId":null,"cloneFolders":null,"lastAccount":null})");
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.cloneFolders);
    EXPECT_FALSE(a.lastAccount);
    // An empty list and an empty account are values, not none.
    auto c = json::from_text<Project>("{" + project_keys + R"(,"cloneFolders":[],"lastAccount":{},"unityProject":""})");
    // An ASSERT, since the next line looks inside the optional and must not run if it is empty.
    ASSERT_TRUE(c.cloneFolders);
    EXPECT_TRUE(c.cloneFolders->empty());
    EXPECT_TRUE(c.lastAccount);
    EXPECT_EQ(c.unityProject, std::optional<std::string>(""));

    // Both flags are absent from the text and read as false. They are missing from the null list
    // that follows because a null there would be refused, not taken as the default.
    auto w = json::from_text<Workspace>("{" + workspace_keys + "}");
    EXPECT_FALSE(w.statusIsManual);
    EXPECT_FALSE(w.keepInReview);
    EXPECT_EQ(w, json::from_text<Workspace>("{" + workspace_keys +
                                           R"(,"branch":null,"folderId":null,"scheduleId":null,"orchestratorSessionId":null,"orchestratorRole":null,"pullRequest":null})"));

    auto d = json::from_text<Device>(R"({"publicKey":"k","name":"n","pairedAt":1,"lastSeenAt":2})");
    EXPECT_EQ(d, json::from_text<Device>(R"({"publicKey":"k","name":"n","pairedAt":1,"lastSeenAt":2,"push":null,"liveActivity":null,"hostLink":null})"));
    // Writing does not keep the difference between absent and null: the three keys that were not
    // in the input come out as explicit nulls, in declaration order. A stored record thus gains
    // these keys the first time it is written again.
    EXPECT_EQ(json::to_text(d), R"({"publicKey":"k","name":"n","pairedAt":1,"lastSeenAt":2,"push":null,"liveActivity":null,"hostLink":null})");
}

TEST(DomainPresence, IntakeForms) {
    auto role = [](std::string intake) {
        // Wraps the intake in a role that is otherwise valid and returns just that part. The
        // lambda returns by value, so the intake is moved out of the temporary role and does not
        // refer to it after the call.
        return json::from_text<OrchestratorRole>(R"({"intake":)" + intake + "," + rollover + "}").intake;
    };
    // kind decides which variant is built, yet it may come after sessionId. The reader therefore
    // has to hold on to fields it meets before the tag instead of refusing them or dropping them.
    EXPECT_EQ(role(R"({"sessionId":"c1","kind":"chat"})"), Intake(ChatIntake{"c1"}));
    EXPECT_EQ(role(R"({"kind":"chat","sessionId":"c1"})"), Intake(ChatIntake{"c1"}));
    // Kinds without fields ignore what else the object or array holds.
    EXPECT_EQ(role(R"({"kind":"inbox","sessionId":"c1"})"), Intake(InboxIntake{}));
    // In the array form the first element is the kind and what follows are the variant's fields in
    // order. mostRecent has no fields, so "c1" and 2 are ignored; chat takes "c1" as its
    // sessionId.
    EXPECT_EQ(role(R"(["mostRecent","c1",2])"), Intake(MostRecentIntake{}));
    EXPECT_EQ(role(R"(["chat","c1"])"), Intake(ChatIntake{"c1"}));
    // The tag is taken off before the rest is counted, so ["chat"] is reported as length 0 and not
    // 1. An array with nothing in it has no tag at all and gives the same message as an object
    // without kind.
    EXPECT_EQ(refusal<OrchestratorRole>(R"({"intake":["chat"],)" + rollover + "}"),
              "invalid length 0, expected struct variant Intake::Chat with 1 element");
    EXPECT_EQ(refusal<OrchestratorRole>(R"({"intake":[],)" + rollover + "}"), "missing field `kind`");
    // The extra key is gone on the next write.
    OrchestratorRole r = json::from_text<OrchestratorRole>(R"({"intake":{"kind":"inbox","sessionId":"c1"},)" + rollover + "}");
    // The variant has no place for the sessionId it was given, so reading and writing a role drops
    // such keys for good.
    EXPECT_EQ(json::to_text(r.intake), R"({"kind":"inbox"})");
}

// A record may also be an array with its fields in declaration order. Optional fields still need
// their place: in an object a device may leave out hostLink, but an array of six is refused
// because the seventh element is not there, even though null would do. Adding, removing or moving
// a field changes what an existing array means, so the full arrays here have to change with the
// record.
TEST(DomainPresence, ArrayForms) {
    // The length in a refusal is the position at which a value was missing, which can be more than
    // the elements given. The project with nine elements ends before unityProject; its default
    // fills position 9 and the next field fails at position 10. With eight the array ends before
    // isUnity, which has no default, so 8 is reported. The workspace with six passes two defaulted
    // flags at 6 and 7 and fails on tags at 8. An array that is too long fails differently: the
    // sixth element of a pull request counts as trailing characters.
    const ReadCase cases[] = {
        read_as<Folder>("folder array", R"(["f","n",null,"p",1])", "ok"),
        read_as<Folder>("folder short", R"(["f","n",null,"p"])", "invalid length 4, expected struct Folder with 5 elements"),
        read_as<Device>("device array", R"(["k","n",1,2,null,null,null])", "ok"),
        read_as<Device>("device short", R"(["k","n",1,2,null,null])", "invalid length 6, expected struct Device with 7 elements"),
        // unityProject has a default, so the array may end before it; the next field then misses.
        read_as<Project>("project nine", R"(["p","n",null,null,"user","/r",true,null,false])", "invalid length 10, expected struct Project with 15 elements"),
        read_as<Project>("project eight", R"(["p","n",null,null,"user","/r",true,null])", "invalid length 8, expected struct Project with 15 elements"),
        read_as<Project>("project full", R"(["p","n",null,null,"user","/r",true,null,false,null,null,false,null,null,1])", "ok"),
        // statusIsManual and keepInReview have defaults; tags does not.
        read_as<Workspace>("workspace six", R"(["w","p",null,"/r",true,"done"])", "invalid length 8, expected struct Workspace with 17 elements"),
        read_as<HostSettings>("settings short", R"([true,true,true,10,1800,true])", "invalid length 6, expected struct HostSettings with 7 elements"),
        read_as<HostReleaseFile>("release file short", R"(["f","u",1])", "invalid length 3, expected struct HostReleaseFile with 4 elements"),
        read_as<HostReleaseManifest>("manifest short", R"(["1","now"])", "invalid length 2, expected struct HostReleaseManifest with 3 elements"),
        read_as<PullRequest>("pr too long", R"([1,"u","open","github",0,"x"])", "trailing characters"),
        read_as<Rollover>("rollover array", R"([5,"fresh",true])", "ok"),
    };
    for (const auto& c : cases) EXPECT_EQ(c.read(c.text), c.expected) << c.name << ": " << c.text;
    // An "ok" above shows that the array reads, not where the values went. This compares the
    // fields, with the null in third place giving an empty optional.
    auto f = json::from_text<Folder>(R"(["f","n",null,"p",1])");
    EXPECT_EQ(f, (Folder{"f", "n", std::nullopt, "p", 1}));
}

// Store documents: exactly one value, positions in refusals.
TEST(DomainPresence, DocumentRules) {
    // A newline after the record is allowed, so a stored text may end in one.
    EXPECT_EQ(text_error<Folder>(R"({"id":"f","name":"n","createdAt":1})"
                                 "\n"),
              "ok");
    // text_error adds the position, which refusal leaves out. Columns count from 1: the first
    // object takes up 35 characters, so the second one starts at column 36.
    EXPECT_EQ(text_error<Folder>(R"({"id":"f","name":"n","createdAt":1}{})"), "trailing characters at line 1 column 36");
    // The column starts again after a line break. On the second line "id" with its quotes, the
    // colon and a space take six columns, so the 5 stands at column 7.
    EXPECT_EQ(text_error<Folder>("{\n\"id\": 5}"), "invalid type: integer `5`, expected a string at line 2 column 7");
    // From text an enumeration is a string or a one-key object; numbers are no value of it.
    EXPECT_EQ(text_error<Workspace>(R"({"status":1})"), "expected value at line 1 column 11");
    // The string and the object form are the same field, so project_keys followed by an object for
    // emojiSource is a repeat. It is refused as a duplicate although the value would read by
    // itself, as the next check shows with host.
    EXPECT_EQ(refusal<Project>("{" + project_keys + R"(,"emojiSource":{"pending":null}})"), "duplicate field `emojiSource`");
    EXPECT_EQ(json::from_text<Project>(R"({"id":"p","name":"n","emojiSource":{"host":null},"repoPath":"/r","isGit":true,"isUnity":false,"pinned":false,"createdAt":1})")
                  .emojiSource,
              EmojiSource::Host);
    // These values carry no data, so the object form needs null behind the name. Even true is
    // refused.
    EXPECT_EQ(refusal<Project>(R"({"emojiSource":{"pending":true}})"), "invalid type: boolean `true`, expected unit");

    // A layout nested 127 levels reads; one more is refused.
    auto nested = [](int levels) {
        // The record's own braces are the first level, which is why the loops add one bracket pair
        // less than levels: nested(127) has 126 arrays inside the object. levels has to be at
        // least 2, or layout would be left without a value and the text would not be JSON.
        std::string s = R"({"scopeId":"s","layout":)";
        for (int i = 0; i < levels - 1; ++i) s += "[";
        for (int i = 0; i < levels - 1; ++i) s += "]";
        return s + "}";
    };
    // The two calls stand on either side of the limit, so a limit moved by one in either direction
    // fails one of them. The outer record counts towards it, leaving 126 levels for the layout
    // itself.
    EXPECT_EQ(refusal<Layout>(nested(127)), "ok");
    EXPECT_EQ(refusal<Layout>(nested(128)), "recursion limit exceeded");
}

} } // namespace
