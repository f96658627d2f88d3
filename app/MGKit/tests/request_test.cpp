// The request constructors against the exact parameters the host reads, one or more per family.
#include <gtest/gtest.h>

#include "MGKit/Protocol/HostRequest.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

using K = RequestKind;
namespace dom = mg_proto::domain;

// A request without parameters has no "params" key in its envelope at all, not a null one. Such
// requests are ready-made values, while those with arguments are built by a named function or by
// make with the request kind.
TEST(HostRequest, Envelopes) {
    auto e = JSONValue::parse(HostRequest::hostInfo.envelope(1));
    EXPECT_EQ(e, (JSONValue{{"id", 1}, {"method", "hostInfo"}}));
    // Compares raw text where the check above compares parsed values, so it also fixes the key
    // order, id before method, and the absence of spaces.
    EXPECT_EQ(HostRequest::hostInfo.envelope(42), R"({"id":42,"method":"hostInfo"})");
    // This id is 2^53 + 1, the first whole number a double can't hold; passing through one would
    // turn it into 9007199254740992. The digits are searched for in the text so that the parser's
    // own number handling can't affect the result.
    EXPECT_NE(HostRequest::hostInfo.envelope(9007199254740993ull).find("9007199254740993"), std::string::npos);
    EXPECT_FALSE(HostRequest::pairingCreate.params());
    auto c = JSONValue::parse(HostRequest::make<K::SessionCancel>({"c1"}).envelope(5));
    EXPECT_EQ(c["params"], (JSONValue{{"sessionId", "c1"}}));
}

// Each request is checked against a literal method name and parameter object. A change to a key, a
// null or an enum spelling in the encoding therefore needs a matching change in the table.
TEST(HostRequest, ParametersByFamily) {
    dom::OrchestratorRole role;
    // The intake is a choice between kinds, written as an object with a "kind" tag. InboxIntake
    // gives only {"kind":"inbox"}, while ChatIntake adds its session id beside the tag.
    role.intake = dom::InboxIntake{};
    role.rollover = dom::Rollover{200000, dom::RolloverMode::Fresh, true};
    // Copied after the rollover is set, so both roles expect the same rollover object and differ
    // only in responsibility and intake. The first role leaves responsibility unset and expects it
    // as null, so this record keeps its empty members as keys.
    dom::OrchestratorRole chatRole = role;
    chatRole.responsibility = "ship";
    chatRole.intake = dom::ChatIntake{"c9"};
    // The upload info is not nested in the request: its members stand beside sessionId in the
    // expected parameters. This one has no size in pixels and expects "videoSize" as null; the
    // video expects an object with width and height.
    AttachmentUploadInfo upload{"a.png", "image/png", 1234, std::nullopt};
    AttachmentUploadInfo video{"v.mov", "video/quicktime", 99, dom::MediaSize{640, 480}};
    // A default JSONValue is JSON null. In the table it marks keys that must be present with a
    // null value, which differs from a missing key when the objects are compared.
    const JSONValue null;
    dom::WorkspacePatch patch;
    // The one member set here is the only one expected in the encoded patch.
    patch.keepInReview = true;

    // Each row holds a request, its method name and its full parameters. Since whole objects are
    // compared, an extra or missing key fails the row. Several rows come in pairs to keep near
    // values apart: an empty cloneFolders list gives [] but an absent one gives null, and a
    // default ChatAccount gives {"accountId":null} but no account gives null. Arguments the caller
    // leaves off still appear, as with orchestratorSessionId in workspaceCreate and bySessionId in
    // workspaceSetOrchestratorRole, both null.
    const std::tuple<HostRequest, std::string, JSONValue> cases[] = {
        {HostRequest::deviceRevoke("k="), "deviceRevoke", {{"publicKey", "k="}}},
        {HostRequest::make<K::DeviceRegisterPush>({std::nullopt}), "deviceRegisterPush", {{"registration", null}}},
        {HostRequest::hostLinkAdd(dom::HostLink{"h", "Studio", "k", {}, std::nullopt}), "hostLinkAdd",
         {{"link", {{"hostId", "h"}, {"hostName", "Studio"}, {"hostKey", "k"}, {"endpoints", JSONValue::Array{}}}}}},
        {HostRequest::make<K::ProjectRename>({"p1", std::nullopt}), "projectRename", {{"projectId", "p1"}, {"displayName", null}}},
        {HostRequest::projectRename("p1", std::string("Site")), "projectRename", {{"projectId", "p1"}, {"displayName", "Site"}}},
        {HostRequest::projectMove("p1", std::nullopt), "projectMove", {{"projectId", "p1"}, {"folderId", null}}},
        // A record inside the parameters leaves out its absent members; the arguments never do.
        {HostRequest::workspaceUpdate("w1", patch), "workspaceUpdate", {{"workspaceId", "w1"}, {"patch", {{"keepInReview", true}}}}},
        {HostRequest::sessionSetDraft("c1", std::nullopt), "sessionSetDraft", {{"sessionId", "c1"}, {"draft", null}}},
        {HostRequest::sessionJournal("c1", std::nullopt), "sessionJournal", {{"sessionId", "c1"}, {"beforeSeq", null}}},
        {HostRequest::sessionsViewing(std::vector<std::string>{"a"}), "sessionsViewing", {{"sessionIds", JSONValue::Array{"a"}}}},
        {HostRequest::make<K::ProjectsImport>({dom::ImportSource::Paseo, true}), "projectsImport", {{"source", "paseo"}, {"dryRun", true}}},
        {HostRequest::make<K::ProjectSetCloneFolders>({"p1", std::vector<std::string>{}}), "projectSetCloneFolders",
         {{"projectId", "p1"}, {"cloneFolders", JSONValue::Array{}}}},
        {HostRequest::make<K::ProjectSetCloneFolders>({"p1", std::nullopt}), "projectSetCloneFolders",
         {{"projectId", "p1"}, {"cloneFolders", null}}},
        {HostRequest::make<K::FolderCreate>({"F", std::nullopt, std::string("p1")}), "folderCreate",
         {{"name", "F"}, {"parentId", null}, {"projectId", "p1"}}},
        {HostRequest::workspaceCreate("p1", "b", std::nullopt), "workspaceCreate",
         {{"projectId", "p1"}, {"branch", "b"}, {"baseRef", null}, {"orchestratorSessionId", null}}},
        {HostRequest::workspaceSetOrchestratorRole("w1", std::nullopt), "workspaceSetOrchestratorRole",
         {{"workspaceId", "w1"}, {"role", null}, {"bySessionId", null}}},
        {HostRequest::workspaceSetOrchestratorRole("w1", role), "workspaceSetOrchestratorRole",
         {{"workspaceId", "w1"},
          {"role", {{"responsibility", null}, {"instructions", null}, {"intake", {{"kind", "inbox"}}},
                    {"rollover", {{"atTokens", 200000}, {"mode", "fresh"}, {"archivePrevious", true}}}}},
          {"bySessionId", null}}},
        {HostRequest::workspaceSetOrchestratorRole("w1", chatRole), "workspaceSetOrchestratorRole",
         {{"workspaceId", "w1"},
          {"role", {{"responsibility", "ship"}, {"instructions", null}, {"intake", {{"kind", "chat"}, {"sessionId", "c9"}}},
                    {"rollover", {{"atTokens", 200000}, {"mode", "fresh"}, {"archivePrevious", true}}}}},
          {"bySessionId", null}}},
        {HostRequest::make<K::WorkspacesReclaim>({std::nullopt, std::string("p1"), false}), "workspacesReclaim",
         {{"workspaceId", null}, {"projectId", "p1"}, {"dryRun", false}}},
        {HostRequest::sessionCreate(std::nullopt, "claude", std::nullopt), "sessionCreate",
         {{"workspaceId", null}, {"agentId", "claude"}, {"account", null}}},
        {HostRequest::sessionCreate(std::string("w1"), "claude", mg_proto::claude_accounts::ChatAccount{}), "sessionCreate",
         {{"workspaceId", "w1"}, {"agentId", "claude"}, {"account", {{"accountId", null}}}}},
        {HostRequest::make<K::SessionFork>({"c1", 12}), "sessionFork", {{"sessionId", "c1"}, {"upToSeq", 12}}},
        {HostRequest::make<K::SessionsViewing>({{"a", "b"}}), "sessionsViewing", {{"sessionIds", JSONValue::Array{"a", "b"}}}},
        {HostRequest::make<K::ChatSearch>({"q", 0, 20}), "chatSearch", {{"query", "q"}, {"offset", 0}, {"limit", 20}}},
        {HostRequest::make<K::ProviderReset>({"codex"}), "providerReset", {{"id", "codex"}}},
        {HostRequest::make<K::ClaudeAccountMove>({std::nullopt, 2}), "claudeAccountMove", {{"accountId", null}, {"position", 2}}},
        {HostRequest::make<K::PanelAct>({"p", "n", mg_proto::json::Value::array({1, "x"})}), "panelAct",
         {{"panelId", "p"}, {"nodeId", "n"}, {"value", JSONValue::Array{1, "x"}}}},
        {HostRequest::scheduleArchive("s1"), "scheduleArchive", {{"scheduleId", "s1"}}},
        {HostRequest::make<K::ScheduleMarkRunsRead>({std::nullopt}), "scheduleMarkRunsRead", {{"scheduleId", null}}},
        {HostRequest::make<K::InboxMarkRead>({"m1"}), "inboxMarkRead", {{"messageId", "m1"}}},
        {HostRequest::make<K::TerminalCreate>({std::nullopt, std::nullopt, std::nullopt, std::nullopt, 80, 24}), "terminalCreate",
         {{"workspaceId", null}, {"drivenBy", null}, {"title", null}, {"cwd", null}, {"cols", 80}, {"rows", 24}}},
        {HostRequest::make<K::TerminalRead>({7, std::nullopt, std::uint64_t(9), true}), "terminalRead",
         {{"terminalId", 7}, {"lines", null}, {"after", 9}, {"screen", true}}},
        {HostRequest::attachmentCreate(std::nullopt, upload), "attachmentCreate",
         {{"sessionId", null}, {"name", "a.png"}, {"mimeType", "image/png"}, {"size", 1234}, {"videoSize", null}}},
        {HostRequest::attachmentCreate(std::string("c1"), video), "attachmentCreate",
         {{"sessionId", "c1"}, {"name", "v.mov"}, {"mimeType", "video/quicktime"}, {"size", 99},
          {"videoSize", {{"width", 640}, {"height", 480}}}}},
        {HostRequest::make<K::DirectoryList>({std::nullopt, false}), "directoryList", {{"path", null}, {"includeHidden", false}}},
        {HostRequest::make<K::LayoutSelect>({"s", "t"}), "layoutSelect", {{"scopeId", "s"}, {"tab", "t"}}},
        {HostRequest::make<K::HostUpdateInstall>({true}), "hostUpdateInstall", {{"now", true}}},
        {HostRequest::make<K::UnitySetPlayMode>({"w1", dom::UnityPlayMode::Paused}), "unitySetPlayMode",
         {{"workspaceId", "w1"}, {"playMode", "paused"}}},
        {HostRequest::make<K::AccountCreate>({"me", std::nullopt}), "accountCreate", {{"handle", "me"}, {"email", null}}},
        {HostRequest::make<K::FriendChatJournal>({"c1", std::nullopt}), "friendChatJournal", {{"sessionId", "c1"}, {"beforeSeq", null}}},
        {HostRequest::make<K::PeerAsk>({"p1", std::nullopt, "hi"}), "peerAsk", {{"projectId", "p1"}, {"sessionId", null}, {"text", "hi"}}},
    };
    // Method and params are streamed into the failure messages because the rows share these lines,
    // and a line number alone would not tell which request failed.
    for (const auto& [request, method, params] : cases) {
        EXPECT_EQ(request.method(), method);
        // Has to be an ASSERT, since the next line dereferences the parameters. A row without them
        // ends the whole test here, so later rows are not checked, whereas a failed EXPECT lets
        // the loop go on.
        ASSERT_TRUE(request.params()) << method;
        EXPECT_EQ(*request.params(), params) << method << ": " << request.params()->text();
        // Checks the same parameters again after they have been written to text and parsed back,
        // which covers the path through the envelope as well as the in-memory value. The id 3
        // plays no part in the comparison.
        EXPECT_EQ(JSONValue::parse(request.envelope(3))["params"], params) << method;
    }
}

} } // namespace
} // namespace mgkit
