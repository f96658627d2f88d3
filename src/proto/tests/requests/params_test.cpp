// Parameter records by family: presence classes, integer widths, nested records and the exact
// refusals. "=" cases give the parameters as both writers write them back.

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace { namespace MG_UNITY_ID {

using namespace request_tests;

// Feeds the JSON parameter text of named requests through params_outcome and compares the result
// with an expected text, so a row pins either an accepted record or one refusal, word for word.
// The TEST bodies are plain tables: each one hands its rows to check, which runs them in order and
// carries nothing from one row to the next. An outcome with a leading "=" means acceptance;
// without it, the text is the refusal itself. Rows are filled by position and the three fields
// share one type, so swapped columns would still compile and only show up as failing comparisons.
struct Case {
    const char* method;
    const char* params;
    const char* outcome;
};

// EXPECT_EQ is the non-fatal form, so a mismatch is recorded and the remaining rows still run. A
// failure is reported at this one source line whichever table it came from, so the streamed method
// and params are what identify the row; keep them when changing the message. Taking the rows by
// reference is sound because the list's backing array lives until the call in the TEST body has
// finished. An empty list would pass without comparing anything. For example, the first row of
// CommonRules calls params_outcome with providerInstall and {"id":"x"} and expects ={"id":"x"}.
void check(std::initializer_list<Case> cases) {
    for (const auto& c : cases) EXPECT_EQ(params_outcome(c.method, c.params), c.outcome) << c.method << " " << c.params;
}

TEST(RequestParams, CommonRules) {
    check({
        {"providerInstall", R"({"id":"x"})", R"(={"id":"x"})"},
        {"providerInstall", R"({"id":"x","extra":[1,{"a":null}],"extra":2})", R"(={"id":"x"})"},
        {"providerInstall", R"({"id":"x","allowUnverified":true})", R"(={"id":"x","allowUnverified":true})"},
        {"providerInstall", R"({"id":"x","allowUnverified":null})", R"(={"id":"x"})"},
        {"providerInstall", R"({"id":"x","allowUnverified":"yes"})", "invalid type: string \"yes\", expected a boolean"},
        {"providerInstall", R"({})", "missing field `id`"},
        {"providerInstall", R"({"ID":"x","id ":"y"})", "missing field `id`"},
        {"providerInstall", R"({"id":"x","id":"y"})", "duplicate field `id`"},
        {"providerInstall", R"({"id":"x","id":5})", "duplicate field `id`"},
        {"providerInstall", R"({"id":5,"id":"x"})", "invalid type: integer `5`, expected a string"},
        {"providerInstall", R"({"id":null})", "invalid type: null, expected a string"},
        {"providerInstall", R"({"id":""})", R"(={"id":""})"},
        {"providerInstall", R"({"\u0069d":"esc"})", R"(={"id":"esc"})"},
        {"claudeAccountMove", R"({"position":0})", R"(={"accountId":null,"position":0})"},
        {"claudeAccountMove", R"({"position":2,"accountId":null})", R"(={"accountId":null,"position":2})"},
        {"claudeAccountMove", R"({"accountId":null,"accountId":"a","position":0})", "duplicate field `accountId`"},
        {"claudeAccountMove", R"({"position":-1})", "invalid value: integer `-1`, expected usize"},
        {"claudeAccountMove", R"({"position":1.5})", "invalid type: floating point `1.5`, expected usize"},
        {"claudeAccountMove", R"({"position":"2"})", "invalid type: string \"2\", expected usize"},
        {"claudeAccountMove", R"({"position":18446744073709551615})", R"(={"accountId":null,"position":18446744073709551615})"},
        {"claudeAccountMove", R"({"position":18446744073709551616})",
         "invalid type: floating point `18446744073709552000.0`, expected usize"},
        {"claudeAccountMove", R"({"accountId":"a"})", "missing field `position`"},
        {"claudeAccountLogin", R"({})", R"(={"accountId":null})"},
        {"claudeAccountLogin", R"({"AccountId":"a"})", R"(={"accountId":null})"},
        {"claudeAccountRemove", R"({"accountId":null})", "invalid type: null, expected a string"},
        {"claudeAccountRemove", R"({"accountID":"a"})", "missing field `accountId`"},
        {"claudeAccountAdd", R"({"name":""})", R"(={"name":"")"
                                                "}"},
    });
}

// Separates optional records from required ones. An absent or null registration is accepted, and
// both are written back as null, but config must be present: {} gives a missing field and null
// gives an invalid type, so the two mistakes stay distinguishable. A scalar where a record belongs
// is refused with the name of the expected struct, which makes names such as PushRegistration and
// HostLink part of the compared text; renaming one in the messages breaks these rows. Snake case
// is no alias: {"public_key":"k"} is skipped as an unknown key, and publicKey is then reported
// missing.
TEST(RequestParams, HostProvidersDevicesLinks) {
    check({
        {"deviceRegisterPush", R"({})", R"(={"registration":null})"},
        {"deviceRegisterPush", R"({"registration":null})", R"(={"registration":null})"},
        {"deviceRegisterPush", R"({"registration":"tok"})", "invalid type: string \"tok\", expected struct PushRegistration"},
        {"deviceRegisterLiveActivity", R"({"registration":"x"})",
         "invalid type: string \"x\", expected struct LiveActivityRegistration"},
        {"providerSet", R"({})", "missing field `config`"},
        {"providerSet", R"({"config":null})", "invalid type: null, expected struct ProviderConfig"},
        {"deviceRevoke", R"({"public_key":"k"})", "missing field `publicKey`"},
        {"deviceRevoke", R"({"publicKey":"k"})", R"(={"publicKey":"k"})"},
        {"hostLinkAdd", R"({"link":5})", "invalid type: integer `5`, expected struct HostLink"},
    });
}

// When several fields are absent, the first one in written order is named: projectPin with {}
// reports projectId, and pinned only comes up once projectId is there. The import source is an
// enum that may arrive as a string or a map, hence three different refusals: 1 is neither form, {}
// is a map without its single key, and "Orca" has the right form but the wrong case. For
// cloneFolders, null and [] are both accepted and must stay distinct on writing. List order and
// repeats are kept too, so ["b","a","b"] comes back unchanged rather than sorted or reduced. An
// empty displayName also passes.
TEST(RequestParams, Projects) {
    check({
        {"projectMove", R"({"projectId":"p"})", R"(={"projectId":"p","folderId":null})"},
        {"projectMove", R"({"projectId":"p","folderId":null})", R"(={"projectId":"p","folderId":null})"},
        {"projectPin", R"({})", "missing field `projectId`"},
        {"projectPin", R"({"projectId":"p"})", "missing field `pinned`"},
        {"projectPin", R"({"projectId":"p","pinned":"true"})", "invalid type: string \"true\", expected a boolean"},
        {"projectsImport", R"({"source":"orca"})", "missing field `dryRun`"},
        {"projectsImport", R"({"dryRun":true})", "missing field `source`"},
        {"projectsImport", R"({"source":"paseo","dryRun":false})", R"(={"source":"paseo","dryRun":false})"},
        {"projectsImport", R"({"source":"Orca","dryRun":false})", "unknown variant `Orca`, expected `orca` or `paseo`"},
        {"projectsImport", R"({"source":"orca","source":"orca","dryRun":false})", "duplicate field `source`"},
        {"projectsImport", R"({"source":1,"dryRun":false})", "invalid type: integer `1`, expected string or map"},
        {"projectsImport", R"({"source":{},"dryRun":false})", "invalid value: map, expected map with a single key"},
        {"projectSetCloneFolders", R"({"projectId":"p","cloneFolders":[]})", R"(={"projectId":"p","cloneFolders":[]})"},
        {"projectSetCloneFolders", R"({"projectId":"p","cloneFolders":["b","a","b"]})",
         R"(={"projectId":"p","cloneFolders":["b","a","b"]})"},
        {"projectSetCloneFolders", R"({"projectId":"p","cloneFolders":[1]})", "invalid type: integer `1`, expected a string"},
        {"projectSetCloneFolders", R"({"projectId":"p","cloneFolders":"a"})", "invalid type: string \"a\", expected a sequence"},
        {"projectSetCloneFolders", R"({"projectId":"p","cloneFolders":null})", R"(={"projectId":"p","cloneFolders":null})"},
        {"projectRename", R"({"projectId":"p","displayName":""})", R"(={"projectId":"p","displayName":""})"},
        {"projectSetEmoji", R"({"projectId":"p"})", R"(={"projectId":"p","emoji":null})"},
        {"projectAutoEmoji", R"({"ProjectId":"p"})", "missing field `projectId`"},
    });
}

// Fields are written in a fixed order, not in the order received: branch before projectId on input
// still comes back with projectId first. An empty patch is written as {} with no null members, so
// a patch that sets nothing remains visibly empty, while null in its place is refused. An empty
// baseRef stays "" and is not turned into null. Errors from nested records carry no path: an
// origin holding only sessionId reports a missing chatTitle without mentioning origin. Booleans
// are not converted, so dryRun as 1 and deleteWorktree as "false" are both refused.
TEST(RequestParams, Workspaces) {
    check({
        {"workspaceCreate", R"({"projectId":"p"})", "missing field `branch`"},
        {"workspaceCreate", R"({"branch":"b","projectId":"p"})",
         R"(={"projectId":"p","branch":"b","baseRef":null,"orchestratorSessionId":null})"},
        {"workspaceCreate", R"({"projectId":"p","branch":"b","baseRef":""})",
         R"(={"projectId":"p","branch":"b","baseRef":"","orchestratorSessionId":null})"},
        {"workspaceUpdate", R"({"workspaceId":"w","patch":{}})", R"(={"workspaceId":"w","patch":{}})"},
        {"workspaceUpdate", R"({"workspaceId":"w","patch":null})", "invalid type: null, expected struct WorkspacePatch"},
        {"workspaceUpdate", R"({"workspaceId":"w"})", "missing field `patch`"},
        {"workspaceSetOrchestratorRole", R"({"workspaceId":"w","role":null})",
         R"(={"workspaceId":"w","role":null,"bySessionId":null})"},
        {"workspaceSetOrchestratorRole", R"({"workspaceId":"w","role":"r"})",
         "invalid type: string \"r\", expected struct OrchestratorRole"},
        {"projectDelegate", R"({"projectId":"p","to":"o","origin":null})", "missing field `request`"},
        {"projectDelegate", R"({"projectId":"p","request":"do it"})",
         R"(={"projectId":"p","request":"do it","to":null,"origin":null})"},
        {"projectDelegate", R"({"projectId":"p","request":"r","origin":{"sessionId":"s"}})", "missing field `chatTitle`"},
        {"workspaceRemove", R"({"workspaceId":"w","deleteWorktree":"false"})",
         "invalid type: string \"false\", expected a boolean"},
        {"workspaceRemove", R"({"workspaceId":"w"})", "missing field `deleteWorktree`"},
        {"workspacePullRequest", R"({"workspaceId":"w"})", "missing field `refresh`"},
        {"workspacesReclaim", R"({"dryRun":true})", R"(={"workspaceId":null,"projectId":null,"dryRun":true})"},
        {"workspacesReclaim", R"({})", "missing field `dryRun`"},
        {"workspacesReclaim", R"({"dryRun":1})", "invalid type: integer `1`, expected a boolean"},
        {"workspaceMove", R"({"workspaceId":"w"})", R"(={"workspaceId":"w","folderId":null})"},
        {"workspaceMarkRead", R"({"workspaceId":5})", "invalid type: integer `5`, expected a string"},
        {"workspaceLeave", R"({"workspaceID":"w"})", "missing field `workspaceId`"},
    });
}

// A misspelled optional key is accepted without complaint: folderMove with "parent_id":"g" skips
// that key and yields parentId null, the same result as leaving it out. A misspelled required key
// would instead surface as a missing field. A later null does not clear an earlier value, because
// the second parentId is refused as a duplicate even though null alone is allowed. A name of one
// space comes back as it was, so parameter reading neither trims names nor rejects blank ones.
// folderRename with {} lacks both fields and names folderId; once that is given, name is reported.
TEST(RequestParams, Folders) {
    check({
        {"folderCreate", R"({"name":"n"})", R"(={"name":"n","parentId":null,"projectId":null})"},
        {"folderCreate", R"({"name":" ","parentId":null,"projectId":null})", R"(={"name":" ","parentId":null,"projectId":null})"},
        {"folderCreate", R"({"parentId":"f","projectId":"p"})", "missing field `name`"},
        {"folderCreate", R"({"name":"n","parentId":"a","parentId":null})", "duplicate field `parentId`"},
        {"folderRename", R"({})", "missing field `folderId`"},
        {"folderRename", R"({"folderId":"f"})", "missing field `name`"},
        {"folderMove", R"({"parentId":"f"})", "missing field `folderId`"},
        {"folderMove", R"({"folderId":"f","parent_id":"g"})", R"(={"folderId":"f","parentId":null})"},
        {"folderRemove", R"({"folderId":5})", "invalid type: integer `5`, expected a string"},
    });
}

// The account field has two accepted empty forms that must not be merged: absent or null is
// written as null, while {} becomes {"accountId":null}. A bare string is not taken as shorthand
// for the account id. workspaceId is optional when creating but required when moving, so null
// passes in the first and is a type error in the second. upToSeq is a signed 64-bit integer:
// 9223372036854775807 passes, and one more is still read as an integer, so the refusal is an
// invalid value rather than a type. 5.0 is refused although it is whole, and -1 is accepted here.
TEST(RequestParams, ChatsCreationAndLifecycle) {
    check({
        {"sessionCreate", R"({"agentId":"a"})", R"(={"workspaceId":null,"agentId":"a","account":null})"},
        {"sessionCreate", R"({"agentId":"a","account":null,"workspaceId":null})", R"(={"workspaceId":null,"agentId":"a","account":null})"},
        // An account object is a choice: the main login when its accountId is null or absent.
        {"sessionCreate", R"({"agentId":"a","account":{}})", R"(={"workspaceId":null,"agentId":"a","account":{"accountId":null}})"},
        {"sessionCreate", R"({"agentId":"a","account":{"accountId":"c"}})",
         R"(={"workspaceId":null,"agentId":"a","account":{"accountId":"c"}})"},
        {"sessionCreate", R"({"agentId":"a","account":"c"})", "invalid type: string \"c\", expected struct ChatAccount"},
        {"sessionCreate", R"({"workspaceId":"w","account":{}})", "missing field `agentId`"},
        {"sessionMove", R"({})", "missing field `sessionId`"},
        {"sessionMove", R"({"sessionId":"s"})", "missing field `workspaceId`"},
        {"sessionMove", R"({"sessionId":"s","workspaceId":null})", "invalid type: null, expected a string"},
        {"sessionFork", R"({"sessionId":"s","upToSeq":9223372036854775807})", R"(={"sessionId":"s","upToSeq":9223372036854775807})"},
        {"sessionFork", R"({"sessionId":"s","upToSeq":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {"sessionFork", R"({"sessionId":"s","upToSeq":5.0})", "invalid type: floating point `5.0`, expected i64"},
        {"sessionFork", R"({"sessionId":"s","upToSeq":"5"})", "invalid type: string \"5\", expected i64"},
        {"sessionFork", R"({"sessionId":"s","upToSeq":-1})", R"(={"sessionId":"s","upToSeq":-1})"},
        {"sessionFork", R"({"sessionId":"s"})", "missing field `upToSeq`"},
        {"sessionArchive", R"({"sessionId":"s","other":1})", R"(={"sessionId":"s"})"},
    });
}

// Content must be a list: a single text block is not wrapped into one, and null is not read as an
// empty list, though [] itself passes. One bad element refuses the whole prompt, as the video
// entry does after a good text entry. Blocks are rewritten with type first, like the fields of the
// outer record. Numeric refusals come in two kinds. For limit, 4294967295 is the last value that
// fits; 4294967296 and -1 are integers out of range, hence an invalid value, while 20.0 is the
// wrong kind of number, hence an invalid type. The misspelled before_seq is dropped and leaves
// beforeSeq null.
TEST(RequestParams, ChatsPromptsAndJournal) {
    check({
        {"sessionPrompt", R"({"sessionId":"s","content":[]})", R"(={"sessionId":"s","content":[]})"},
        {"sessionPrompt", R"({"sessionId":"s","content":null})", "invalid type: null, expected a sequence"},
        {"sessionPrompt", R"({"sessionId":"s","content":{"type":"text","text":"hi"}})", "invalid type: map, expected a sequence"},
        {"sessionPrompt", R"({"sessionId":"s"})", "missing field `content`"},
        {"sessionPrompt", R"({"clientId":"x","content":[{"text":"hi","type":"text"}],"sessionId":"s"})",
         R"(={"sessionId":"s","content":[{"type":"text","text":"hi"}]})"},
        {"sessionPrompt", R"({"sessionId":"s","content":[{"type":"text","text":"a"},{"type":"video"}]})",
         "unknown variant `video`, expected one of `text`, `image`, `file`, `fork`, `panelEvent`, `friendMention`"},
        {"sessionSetDraft", R"({"sessionId":"s"})", R"(={"sessionId":"s","draft":null})"},
        {"sessionSetDraft", R"({"sessionId":"s","draft":null})", R"(={"sessionId":"s","draft":null})"},
        {"sessionJournal", R"({"sessionId":"s"})", R"(={"sessionId":"s","beforeSeq":null})"},
        {"sessionJournal", R"({"sessionId":"s","beforeSeq":0})", R"(={"sessionId":"s","beforeSeq":0})"},
        {"sessionJournal", R"({"sessionId":"s","beforeSeq":-1})", R"(={"sessionId":"s","beforeSeq":-1})"},
        {"sessionJournal", R"({"sessionId":"s","beforeSeq":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {"sessionJournal", R"({"sessionId":"s","beforeSeq":5.0})", "invalid type: floating point `5.0`, expected i64"},
        {"sessionJournal", R"({"sessionId":"s","before_seq":5})", R"(={"sessionId":"s","beforeSeq":null})"},
        {"sessionsViewing", R"({"sessionIds":[]})", R"(={"sessionIds":[]})"},
        {"sessionsViewing", R"({"sessionIds":null})", "invalid type: null, expected a sequence"},
        {"sessionShareMedia", R"({"sessionId":"s","paths":[],"caption":null})", R"(={"sessionId":"s","paths":[],"caption":null})"},
        {"sessionShareMedia", R"({"sessionId":"s","paths":["/a"],"caption":3})", "invalid type: integer `3`, expected a string"},
        {"sessionAnswer", R"({"sessionId":"s","promptId":"p","answer":{"type":"cancelled"}})",
         R"(={"sessionId":"s","promptId":"p","answer":{"type":"cancelled"}})"},
        {"sessionAnswer", R"({"sessionId":"s","promptId":"p","answer":null})",
         "invalid type: null, expected internally tagged enum PromptAnswer"},
        {"sessionAnswer", R"({})", "missing field `sessionId`"},
        {"sessionAnswer", R"({"sessionId":"s"})", "missing field `promptId`"},
        {"chatSearch", R"({"query":"x","offset":0})", "missing field `limit`"},
        {"chatSearch", R"({})", "missing field `query`"},
        {"chatSearch", R"({"query":"","offset":0,"limit":4294967295})", R"(={"query":"","offset":0,"limit":4294967295})"},
        {"chatSearch", R"({"query":"x","offset":0,"limit":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {"chatSearch", R"({"query":"x","offset":0,"limit":-1})", "invalid value: integer `-1`, expected u32"},
        {"chatSearch", R"({"query":"x","offset":0,"limit":20.0})", "invalid type: floating point `20.0`, expected u32"},
        {"agentCommands", R"({"projectId":"p"})", "missing field `agentId`"},
        {"agentCommands", R"({"agentId":null,"projectId":"p"})", "invalid type: null, expected a string"},
    });
}

// The enabled flag must be given as a JSON boolean: absent, "true", 1 and null are each refused,
// and only the absent case reads as a missing field. By contrast, accountId may be left out and is
// then written as null. A config value must be a string even when a boolean would seem natural, so
// true and {} are refused while "" is kept as it stands. With only sessionId given,
// sessionSetConfig names configId, the earlier of its two absent fields. Repeating alarmId with
// the same value is still a duplicate, because the check concerns the key and not whether the
// values differ.
TEST(RequestParams, ChatSettings) {
    check({
        {"sessionSetMode", R"({"modeId":"m"})", "missing field `sessionId`"},
        {"sessionSetMode", R"({"sessionId":"s","modeId":"m","x":1})", R"(={"sessionId":"s","modeId":"m"})"},
        {"sessionSetAccount", R"({"sessionId":"s"})", R"(={"sessionId":"s","accountId":null})"},
        {"sessionSetAccount", R"({"sessionId":"s","accountId":1})", "invalid type: integer `1`, expected a string"},
        {"sessionSetLimitRetry", R"({"sessionId":"s"})", "missing field `enabled`"},
        {"sessionSetLimitRetry", R"({"sessionId":"s","enabled":"true"})", "invalid type: string \"true\", expected a boolean"},
        {"sessionSetLimitRetry", R"({"sessionId":"s","enabled":1})", "invalid type: integer `1`, expected a boolean"},
        {"sessionSetLimitRetry", R"({"sessionId":"s","enabled":null})", "invalid type: null, expected a boolean"},
        {"sessionSetOrchestrator", R"({"enabled":false,"sessionId":"s"})", R"(={"sessionId":"s","enabled":false})"},
        {"sessionSetConfig", R"({"sessionId":"s","configId":"_acpModel","value":""})",
         R"(={"sessionId":"s","configId":"_acpModel","value":""})"},
        {"sessionSetConfig", R"({"sessionId":"s","configId":"c","value":true})", "invalid type: boolean `true`, expected a string"},
        {"sessionSetConfig", R"({"sessionId":"s","configId":"c","value":{}})", "invalid type: map, expected a string"},
        {"sessionSetConfig", R"({"sessionId":"s"})", "missing field `configId`"},
        {"sessionCancelSubagent", R"({"sessionId":"s","subagent_session_id":"x"})", "missing field `subagentSessionId`"},
        {"sessionStopBackgroundTask", R"({"sessionId":"s","TaskId":"t"})", "missing field `taskId`"},
        {"sessionAlarmCancel", R"({"sessionId":"s","alarmId":"a","alarmId":"a"})", "duplicate field `alarmId`"},
    });
}

// In panelAct the value may be any JSON, so null is accepted as a value, yet the key must be
// present; treating null as absent would break that pair of rows. Its contents are kept as given:
// {"z":1,"a":[true,1.5]} retains z before a, whereas a scope record is reordered to put kind
// first. An empty update is written with its five members as null, unlike the empty patch of
// workspaceUpdate, which stays {}. For panelWebRead, offset reaches 18446744073709551615; -1 is
// out of range and 1.5 is the wrong type. An empty ops list passes, an object in its place does
// not.
TEST(RequestParams, Panels) {
    check({
        {"panelWebRead", R"({"panelId":"p","nodeId":"n"})", "missing field `path`"},
        {"panelWebRead", R"({"panelId":"p"})", "missing field `nodeId`"},
        {"panelWebRead", R"({"panelId":"p","nodeId":"n","path":"","offset":18446744073709551615,"length":0})",
         R"(={"panelId":"p","nodeId":"n","path":"","offset":18446744073709551615,"length":0})"},
        {"panelWebRead", R"({"panelId":"p","nodeId":"n","path":"","offset":-1,"length":0})",
         "invalid value: integer `-1`, expected u64"},
        {"panelWebRead", R"({"panelId":"p","nodeId":"n","path":"","offset":0,"length":1.5})",
         "invalid type: floating point `1.5`, expected u64"},
        {"panelUpdate", R"({"update":{},"panelId":"p","expectedVersion":null})", R"(={"panelId":"p","expectedVersion":null,"update":{"title":null,"symbol":null,"purpose":null,"body":null,"glanceSummary":null}})"},
        {"panelUpdate", R"({"panelId":"p","expectedVersion":null,"expectedVersion":3,"update":{}})",
         "duplicate field `expectedVersion`"},
        {"panelWebReload", R"({"panelId":"p"})", R"(={"panelId":"p","nodeId":null})"},
        {"panelWebReload", R"({"panelId":"p","nodeId":null,"nodeId":"n"})", "duplicate field `nodeId`"},
        {"panelAct", R"({"panelId":"p","nodeId":"n","value":null})", R"(={"panelId":"p","nodeId":"n","value":null})"},
        {"panelAct", R"({"panelId":"p","nodeId":"n"})", "missing field `value`"},
        {"panelAct", R"({"panelId":"p","nodeId":"n","value":{"z":1,"a":[true,1.5]}})",
         R"(={"panelId":"p","nodeId":"n","value":{"z":1,"a":[true,1.5]}})"},
        {"panelPin", R"({"panelId":"p","pinned":null})", "invalid type: null, expected a boolean"},
        {"panelGlance", R"({"panelId":"p","glance":1})", "invalid type: integer `1`, expected a boolean"},
        {"panelGlance", R"({"panelId":"p","glance":"true"})", "invalid type: string \"true\", expected a boolean"},
        {"panelSetScope", R"({"panelId":"p","scope":{"workspaceId":"w","kind":"workspace"}})",
         R"(={"panelId":"p","scope":{"kind":"workspace","workspaceId":"w"}})"},
        {"panelSetScope", R"({"panelId":"p","scope":{"kind":"host"}})",
         "unknown variant `host`, expected one of `chat`, `workspace`, `project`"},
        {"panelPatch", R"({"panelId":"p","ops":[]})", R"(={"panelId":"p","expectedVersion":null,"ops":[]})"},
        {"panelPatch", R"({"panelId":"p","ops":{}})", "invalid type: map, expected a sequence"},
        {"panelPatch", R"({"panelId":"p","ops":[{"op":"remove","id":"n1"}],"expectedVersion":4})",
         R"(={"panelId":"p","expectedVersion":4,"ops":[{"op":"remove","id":"n1"}]})"},
        {"panelCreate", R"({})", "missing field `panel`"},
    });
}

// The field named after is required by terminalWait but optional for terminalRead, although both
// write it. A wait with only terminalId and timeoutSecs reports after, since the optional quietMs
// and pattern are not missed and untilPrompt comes later. Widths differ by field: cols stops at
// 65535, terminalId at 4294967295 and size at 18446744073709551615, each paired with rejected
// neighbours where listed. Key names are not checked at this stage, so "hyper-x" passes. Leaving
// out includeHidden gives false, but an explicit null is refused: the default covers absence only.
// A videoSize with just a width is refused for its missing height.
TEST(RequestParams, TerminalsFilesAttachments) {
    check({
        {"terminalInput", R"({"terminalId":1,"text":"ls"})", "missing field `enter`"},
        {"terminalInput", R"({"terminalId":1,"text":"ls","enter":null})", "invalid type: null, expected a boolean"},
        {"terminalRead", R"({"terminalId":1,"screen":true})", R"(={"terminalId":1,"lines":null,"after":null,"screen":true})"},
        {"terminalWait", R"({"terminalId":1,"untilPrompt":true,"timeoutSecs":3,"screen":false})", "missing field `after`"},
        {"terminalWait", R"({"terminalId":1,"timeoutSecs":3})", "missing field `after`"},
        {"terminalWait", R"({"terminalId":1,"after":0,"untilPrompt":true,"timeoutSecs":3,"screen":false})",
         R"(={"terminalId":1,"after":0,"quietMs":null,"pattern":null,"untilPrompt":true,"timeoutSecs":3,"screen":false})"},
        {"terminalCreate", R"({})", "missing field `cols`"},
        {"terminalCreate", R"({"cols":80})", "missing field `rows`"},
        {"terminalCreate", R"({"cols":80,"rows":24,"workspaceId":null,"drivenBy":null,"title":null,"cwd":null})",
         R"(={"workspaceId":null,"drivenBy":null,"title":null,"cwd":null,"cols":80,"rows":24})"},
        {"terminalCreate", R"({"cols":65536,"rows":24})", "invalid value: integer `65536`, expected u16"},
        {"terminalCreate", R"({"cols":65535,"rows":0})", R"(={"workspaceId":null,"drivenBy":null,"title":null,"cwd":null,"cols":65535,"rows":0})"},
        {"terminalClose", R"({"terminalId":-1})", "invalid value: integer `-1`, expected u32"},
        {"terminalDetach", R"({"terminalId":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {"terminalDetach", R"({"terminalId":4294967295})", R"(={"terminalId":4294967295})"},
        {"terminalRead", R"({"terminalId":1,"after":1.5,"screen":true})", "invalid type: floating point `1.5`, expected u64"},
        {"terminalKeys", R"({"terminalId":1,"keys":"enter"})", "invalid type: string \"enter\", expected a sequence"},
        {"terminalKeys", R"({"terminalId":1,"keys":["enter","hyper-x"]})", R"(={"terminalId":1,"keys":["enter","hyper-x"]})"},
        {"terminalInput", R"({"terminalId":1,"text":"ls","enter":true,"cols":3})", R"(={"terminalId":1,"text":"ls","enter":true})"},
        {"terminalAttach", R"({"terminalId":1})", "missing field `answersQueries`"},
        {"attachmentCreate", R"({"name":"a.png","mimeType":"image/png","size":3})",
         R"(={"sessionId":null,"name":"a.png","mimeType":"image/png","size":3,"videoSize":null})"},
        {"attachmentCreate", R"({})", "missing field `name`"},
        {"attachmentCreate", R"({"name":"a"})", "missing field `mimeType`"},
        {"attachmentCreate", R"({"name":"a","mimeType":"m"})", "missing field `size`"},
        {"attachmentCreate", R"({"name":"a","mimeType":"m","size":-1})", "invalid value: integer `-1`, expected u64"},
        {"attachmentCreate", R"({"name":"a","mimeType":"m","size":18446744073709551615,"videoSize":{"width":4,"height":3}})",
         R"(={"sessionId":null,"name":"a","mimeType":"m","size":18446744073709551615,"videoSize":{"width":4,"height":3}})"},
        {"attachmentCreate", R"({"name":"a","mimeType":"m","size":1,"videoSize":{"width":4}})", "missing field `height`"},
        {"attachmentCreate", R"({"SessionId":"s","name":"a","mimeType":"m","size":1})",
         R"(={"sessionId":null,"name":"a","mimeType":"m","size":1,"videoSize":null})"},
        {"attachmentRead", R"({"attachmentId":"a","offset":1.5,"length":1})", "invalid type: floating point `1.5`, expected u64"},
        {"fileRead", R"({"workspaceId":"w","path":"p","offset":0})", "missing field `length`"},
        {"fileList", R"(["w","p"])", "invalid type: sequence, expected struct variant Request::FileList"},
        {"directoryList", R"({})", R"(={"path":null,"includeHidden":false})"},
        {"directoryList", R"({"path":null,"includeHidden":true})", R"(={"path":null,"includeHidden":true})"},
        {"directoryList", R"({"includeHidden":null})", "invalid type: null, expected a boolean"},
        {"directoryCreate", R"({"path":"/p"})", "missing field `name`"},
    });
}

// An array is handled differently at the two levels. As the whole parameters, [] is refused
// outright and the message names the request variant; as settings, it is taken as a list of fields
// by position and fails on its length, 0 instead of 12. That count is part of the expected text,
// so a different number of settings fields would show up in this row. Null parameters are likewise
// refused by variant name, not treated as {}. An inbox title may be absent or null, but 12 is not
// turned into text. With only a title, inboxSend lacks sessionId and body and names sessionId.
TEST(RequestParams, SchedulesAndInbox) {
    check({
        {"scheduleRunNow", R"({"scheduleId":"s"})", "missing field `skipCheck`"},
        {"scheduleRunNow", R"({"scheduleId":"s","skipCheck":null})", "invalid type: null, expected a boolean"},
        {"scheduleMarkRunsRead", R"({})", R"(={"scheduleId":null})"},
        {"scheduleMarkRunsRead", R"({"scheduleId":null})", R"(={"scheduleId":null})"},
        {"scheduleCheckTest", R"({})", "missing field `settings`"},
        {"scheduleUpdate", R"({})", "missing field `scheduleId`"},
        {"scheduleUpdate", R"({"scheduleId":null})", "invalid type: null, expected a string"},
        {"scheduleArchive", R"({"scheduleId":"s"})", R"(={"scheduleId":"s","bySessionId":null})"},
        {"scheduleArchive", R"({"scheduleId":"s","bySessionId":null})", R"(={"scheduleId":"s","bySessionId":null})"},
        {"scheduleCreate", R"({"settings":null})", "invalid type: null, expected struct ScheduleSettings"},
        {"scheduleCreate", R"({"settings":"x"})", "invalid type: string \"x\", expected struct ScheduleSettings"},
        {"scheduleCreate", R"({"settings":[]})", "invalid length 0, expected struct ScheduleSettings with 12 elements"},
        {"scheduleDelete", R"({"scheduleId":"s","scheduleId":"s"})", "duplicate field `scheduleId`"},
        {"scheduleDelete", R"({"ScheduleId":"s"})", "missing field `scheduleId`"},
        {"scheduleDelete", R"([])", "invalid type: sequence, expected struct variant Request::ScheduleDelete"},
        {"inboxSend", R"({"sessionId":"s","body":"b"})", R"(={"sessionId":"s","title":null,"body":"b"})"},
        {"inboxSend", R"({"sessionId":"s","title":null,"body":""})", R"(={"sessionId":"s","title":null,"body":""})"},
        {"inboxSend", R"({"title":"t"})", "missing field `sessionId`"},
        {"inboxSend", R"({"sessionId":"s"})", "missing field `body`"},
        {"inboxSend", R"({"sessionId":"s","title":12,"body":"b"})", "invalid type: integer `12`, expected a string"},
        {"inboxSend", R"(null)", "invalid type: null, expected struct variant Request::InboxSend"},
        {"inboxMarkRead", R"({"messageID":"m"})", "missing field `messageId`"},
        {"inboxRemove", R"([])", "invalid type: sequence, expected struct variant Request::InboxRemove"},
    });
}

// The key layout appears at two depths with different rules: the outer one must be a record, so
// null is refused, while the inner one may be null and is kept, with selectedTab filled in as
// null. A play mode may come as a string or as a map with one key: {"paused":{}} is read as that
// variant and written back in the short form, "paused". Variant names are case sensitive, and true
// fits neither form. An empty scopeId or workspaceId is accepted, so reading the parameters does
// not prove that they refer to anything. Input order again has no effect on the output.
TEST(RequestParams, InterfaceAndHostTools) {
    check({
        {"layoutGet", R"({"scopeId":"workspace:w","x":1})", R"(={"scopeId":"workspace:w"})"},
        {"layoutGet", R"({"ScopeId":"x"})", "missing field `scopeId`"},
        {"layoutGet", R"({"scopeId":"a","scopeId":"a"})", "duplicate field `scopeId`"},
        {"layoutSelect", R"({"tab":"t"})", "missing field `scopeId`"},
        {"layoutSelect", R"({"scopeId":"s"})", "missing field `tab`"},
        {"layoutSelect", R"({"tab":"t","scopeId":""})", R"(={"scopeId":"","tab":"t"})"},
        {"layoutSet", R"({"layout":null})", "invalid type: null, expected struct Layout"},
        {"layoutSet", R"({"layout":{"scopeId":"s","layout":null}})", R"(={"layout":{"scopeId":"s","layout":null,"selectedTab":null}})"},
        {"viewRemove", R"({"viewId":7})", "invalid type: integer `7`, expected a string"},
        {"preferencesSet", R"(null)", "invalid type: null, expected struct variant Request::PreferencesSet"},
        {"browserControlSet", R"({})", "missing field `enabled`"},
        {"browserControlSet", R"({"enabled":1})", "invalid type: integer `1`, expected a boolean"},
        {"hostUpdateInstall", R"({"now":false,"later":true})", R"(={"now":false})"},
        {"hostUpdateInstall", R"({"Now":true})", "missing field `now`"},
        {"unitySetPlayMode", R"({"playMode":"paused"})", "missing field `workspaceId`"},
        {"unitySetPlayMode", R"({"workspaceId":"w"})", "missing field `playMode`"},
        {"unitySetPlayMode", R"({"playMode":"playing","workspaceId":"w"})", R"(={"workspaceId":"w","playMode":"playing"})"},
        {"unitySetPlayMode", R"({"workspaceId":"w","playMode":"Playing"})",
         "unknown variant `Playing`, expected one of `stopped`, `playing`, `paused`"},
        {"unitySetPlayMode", R"({"workspaceId":"w","playMode":true})", "invalid type: boolean `true`, expected string or map"},
        {"unitySetPlayMode", R"({"workspaceId":"w","playMode":{"paused":{}}})", R"(={"workspaceId":"w","playMode":"paused"})"},
        {"unityOpen", R"({"workspaceId":"w","workspaceId":"w"})", "duplicate field `workspaceId`"},
        {"unityQuit", R"({"workspaceId":""})", R"(={"workspaceId":""})"},
    });
}

// A nested record may be given by position: the access list ["h",[],"auto"] fills handle, projects
// and runPolicy in that order and is written back with names, so reordering those fields would
// change its meaning. The parameters as a whole cannot use that form, which is why ["s"] is
// refused for peerCancel. The four friendChatStart fields arrive here in reverse and still come
// back in the fixed order; with handle alone, hostId is the first one missed. A null beforeSeq
// counts as a first occurrence, so the following 40 is a duplicate. Negative sequence numbers
// pass, as -5 shows, but 1.5 does not.
TEST(RequestParams, RelayAccountFriendsPeers) {
    check({
        {"accountCreate", R"({"handle":"h"})", R"(={"handle":"h","email":null})"},
        {"accountCreate", R"({"email":null,"handle":"h"})", R"(={"handle":"h","email":null})"},
        {"accountCreate", R"({"email":"e"})", "missing field `handle`"},
        {"accountCreate", R"({"handle":"h","email":null,"email":"e"})", "duplicate field `email`"},
        {"accountCreate", R"({"handle":"h","email":7})", "invalid type: integer `7`, expected a string"},
        {"accountImport", R"({})", "missing field `secret`"},
        {"accountImport", R"({"secret":null})", "invalid type: null, expected struct AccountSecret"},
        {"friendRespond", R"({"requestId":"r"})", "missing field `accept`"},
        {"friendRespond", R"({"requestId":"r","accept":null})", "invalid type: null, expected a boolean"},
        {"friendRespond", R"({"requestId":"r","accept":"yes"})", "invalid type: string \"yes\", expected a boolean"},
        {"friendChatStart", R"({"handle":"h"})", "missing field `hostId`"},
        {"friendChatStart", R"({})", "missing field `handle`"},
        {"friendChatStart", R"({"text":"t","projectId":"p","hostId":"0123456789abcdef","handle":"h"})",
         R"(={"handle":"h","hostId":"0123456789abcdef","projectId":"p","text":"t"})"},
        {"friendChatJournal", R"({"sessionId":"s"})", R"(={"sessionId":"s","beforeSeq":null})"},
        {"friendChatJournal", R"({"sessionId":"s","beforeSeq":null,"beforeSeq":40})", "duplicate field `beforeSeq`"},
        {"friendChatJournal", R"({"sessionId":"s","beforeSeq":1.5})", "invalid type: floating point `1.5`, expected i64"},
        {"friendSearch", R"({"Query":"q"})", "missing field `query`"},
        {"friendSearch", R"([])", "invalid type: sequence, expected struct variant Request::FriendSearch"},
        {"friendInviteAccept", R"({"token":""})", R"(={"token":"")"
                                                  "}"},
        {"friendAccessSet", R"(null)", "invalid type: null, expected struct variant Request::FriendAccessSet"},
        {"friendAccessSet", R"({"access":{"projects":[],"runPolicy":"auto"}})", "missing field `handle`"},
        {"friendAccessSet", R"({"access":["h",[],"auto"]})", R"(={"access":{"handle":"h","projects":[],"runPolicy":"auto"}})"},
        {"peerAsk", R"({"projectId":"p","text":"t"})", R"(={"projectId":"p","sessionId":null,"text":"t"})"},
        {"peerAsk", R"({"projectId":"p"})", "missing field `text`"},
        {"peerAsk", R"({})", "missing field `projectId`"},
        {"peerJournal", R"({"sessionId":"s","beforeSeq":-5})", R"(={"sessionId":"s","beforeSeq":-5})"},
        {"peerJournal", R"({"sessionId":"s","beforeSeq":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {"peerCancel", R"(["s"])", "invalid type: sequence, expected struct variant Request::PeerCancel"},
        {"peerCancel", R"({"sessionId":"s","extra":{}})", R"(={"sessionId":"s"})"},
    });
}

} } // namespace
