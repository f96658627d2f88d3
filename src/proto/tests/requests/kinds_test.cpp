// The kind list and what holds for every kind: names, order, unit kinds, and the forms every kind
// is written in and read back from.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <vector>

#include "test_support.hpp"

namespace { namespace MG_UNITY_ID {

using namespace request_tests;

// The position of a name is the numeric value of its kind, so hostInfo is 0 and providersList is
// 1. Those numbers are accepted in the array form of a request, so inserting or moving a name
// changes what a number means to a reader. The same order is expected in the unknown variant
// message.
const std::vector<std::string> wire_order = {
    "hostInfo", "providersList", "providersRefresh", "providerSet", "providerReset", "providerInstall",
    "daemonShutdown", "pairingCreate", "devicesList", "deviceRegisterPush", "deviceRegisterLiveActivity",
    "liveActivityGet", "deviceRevoke", "hostLinkAdd", "hostLinksList", "hostLinkForward", "projectsList",
    "projectAdd", "projectRemove", "projectMove", "projectPin", "projectRename", "projectSetEmoji",
    "projectAutoEmoji", "projectsImport", "projectSetCloneFolders", "projectBranches", "workspacesList",
    "workspaceCreate", "workspaceAdopt", "workspaceUpdate", "workspaceOrchestrate", "workspaceSetOrchestratorRole",
    "projectDelegate", "workspaceRemove", "workspaceMarkRead", "sessionMarkRead", "sessionMarkUnread",
    "workspaceMove", "workspaceLeave", "workspacePullRequest", "workspacesReclaim", "foldersList", "folderCreate",
    "folderRename", "folderMove", "folderRemove", "panelsList", "panelCreate", "panelUpdate", "panelPatch",
    "panelAdopt", "panelEventsTake", "panelEventsSend", "panelEventDiscard", "panelPin", "panelGlance",
    "panelSetScope", "panelRemove", "panelAct", "panelWebReload", "panelWebRead", "schedulesList",
    "scheduleCreate", "scheduleUpdate", "scheduleArchive", "scheduleDelete", "scheduleRunNow", "scheduleCheckTest",
    "scheduleCheckSeen", "scheduleMarkRunsRead", "sessionPromote", "inboxList", "inboxSend", "inboxMarkRead",
    "inboxMarkUnread", "inboxMarkAllRead", "inboxRemove", "sessionsList", "sessionCreate", "sessionMove",
    "sessionFork", "sessionClearFork", "sessionSetDraft", "sessionPrompt", "sessionCancel", "sessionSetMode",
    "sessionSetAccount", "sessionSetLimitRetry", "sessionSetOrchestrator", "claudeAccountsList",
    "claudeAccountAdd", "claudeAccountLogin", "claudeAccountMove", "claudeAccountRemove", "sessionSetConfig",
    "sessionCancelSubagent", "sessionStopBackgroundTask", "sessionArchive", "sessionRemove", "sessionCommands",
    "agentCommands", "sessionShareMedia", "sessionJournal", "chatSearch", "sessionsViewing", "sessionAlarmCancel",
    "sessionAnswer", "terminalsList", "terminalCreate", "terminalInput", "terminalKeys", "terminalRead",
    "terminalWait", "terminalAsk", "terminalAttach", "terminalDetach", "terminalResize", "terminalClose",
    "attachmentCreate", "attachmentReceived", "attachmentDelete", "attachmentGet", "workspaceChanges", "fileList",
    "fileRead", "directoryList", "directoryCreate", "attachmentRead", "layoutGet", "layoutSet", "layoutSelect",
    "viewsList", "viewSave", "viewRemove", "preferencesGet", "preferencesSet", "browserControlGet",
    "browserControlSet", "hostSettingsGet", "hostSettingsSet", "hostUpdateCheck", "hostUpdateInstall",
    "accountCreate", "accountExport", "accountImport", "accountRemove", "accountDelete", "friendsGet",
    "friendSearch", "friendAdd", "friendInvite", "friendRespond", "friendInviteAccept", "friendRemove",
    "friendAccessSet", "friendProjects", "friendChatStart", "friendChatSend", "friendChatCancel",
    "friendChatJournal", "friendChatRemove", "friendPromptApprove", "friendPromptDecline", "peerProjects",
    "peerSessions", "peerAsk", "peerCancel", "peerJournal", "unityStatesList", "unityOpen", "unityQuit",
    "unitySetPlayMode",
};

// Kinds that take no parameters. NamesAndOrder checks has_params against this set in both
// directions: a kind listed here must have none, and a kind not listed must have some.
const std::set<std::string> unit_kinds = {
    "hostInfo", "providersList", "providersRefresh", "daemonShutdown", "pairingCreate", "devicesList",
    "liveActivityGet", "hostLinksList", "projectsList", "workspacesList", "foldersList", "panelsList",
    "schedulesList", "inboxList", "inboxMarkAllRead", "sessionsList", "claudeAccountsList", "terminalsList",
    "viewsList", "preferencesGet", "browserControlGet", "hostSettingsGet", "hostUpdateCheck", "accountExport",
    "accountRemove", "accountDelete", "friendsGet", "peerProjects", "peerSessions", "unityStatesList",
};

// Relies on the kinds being numbered from 0 without gaps, so that each index below
// request_kind_count casts to a real kind.
std::vector<RequestKind> all_kinds() {
    std::vector<RequestKind> out;
    for (std::size_t i = 0; i < messages::request_kind_count; ++i) out.push_back(static_cast<RequestKind>(i));
    return out;
}

// A request of each kind with default parameters.
template <RequestKind K>
Request sample_of() {
    // The choice has to be made at compile time: the discarded branch is not instantiated, so make
    // with an empty record is never asked for on a kind that has no record.
    if constexpr (messages::has_params(K))
        return Request::make<K>({});
    else
        return Request::make<K>();
}

// Turns a kind known only at run time into the template argument that sample_of needs.
Request sample(RequestKind kind) {
    switch (kind) {
// Expands to one case per entry of the kind list, so a new kind gets its sample without an edit
// here. Only Member is used; the other two arguments are there to match the shape of the list.
#define MG_SAMPLE(Member, wire, Record)                                                                                \
    case RequestKind::Member: return sample_of<RequestKind::Member>();
        MG_REQUEST_KINDS(MG_SAMPLE)
#undef MG_SAMPLE
    }
    // Reached only for a value that matches no listed kind.
    return Request();
}

// Gives the expected member name from a wire name, as in projectAdd to ProjectAdd. It shifts the
// first character by the distance between 'a' and 'A', so the string must be non-empty and start
// with a lowercase ASCII letter.
std::string capitalized(std::string s) {
    s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

TEST(RequestKinds, NamesAndOrder) {
    // Fatal on purpose: with differing counts, the loop would cast indexes that are no kind or
    // leave some kinds unchecked.
    ASSERT_EQ(messages::request_kind_count, wire_order.size());
    for (std::size_t i = 0; i < wire_order.size(); ++i) {
        auto kind = static_cast<RequestKind>(i);
        EXPECT_EQ(messages::wire_name(kind), wire_order[i]) << i;
        EXPECT_EQ(messages::member_name(kind), capitalized(wire_order[i])) << i;
        EXPECT_EQ(messages::has_params(kind), !unit_kinds.contains(wire_order[i])) << wire_order[i];
        EXPECT_EQ(messages::kind_from_wire(wire_order[i]), kind);
    }
    // The member spelling must not be found, since the lookup is case sensitive and knows wire
    // names only.
    EXPECT_EQ(messages::kind_from_wire("ProjectAdd"), std::nullopt);
}

// Runs each kind through every accepted form and expects the same request back. The trace names
// the kind, as the checks inside the loop do not all show it.
TEST(RequestKinds, EveryKindWritesAndReadsBack) {
    for (RequestKind kind : all_kinds()) {
        SCOPED_TRACE(std::string(messages::wire_name(kind)));
        Request r = sample(kind);
        std::string text = messages::request_to_text(r);
        // Ends with the closing quote of the name, so a kind whose name merely begins with this
        // one cannot match.
        std::string method = "{\"method\":\"" + std::string(messages::wire_name(kind)) + "\"";
        // Must stop the test on failure, because the substr calls below take offsets from the
        // length of this prefix.
        ASSERT_TRUE(text.starts_with(method)) << text;
        if (messages::has_params(kind)) {
            // The literal is 10 characters long: a comma, the quoted word of 8 and a colon.
            EXPECT_EQ(text.substr(method.size(), 10), ",\"params\":");
        } else {
            EXPECT_EQ(text, method + "}"); // neither null nor {} for a unit kind
        }
        EXPECT_EQ(json::to_text(messages::request_to_value(r)), text);
        EXPECT_EQ(read(text), r);

        // "params" before "method", with other members around them, reads the same.
        json::Value v = json::parse(text);
        // A reference into v, so the edits below change the value that is read afterwards.
        // Reversing puts params first; trace then goes in front and id at the end, both of which
        // the reader must ignore.
        auto& o = v.as_object();
        std::reverse(o.begin(), o.end());
        o.insert(o.begin(), json::Member("trace", json::Value::array({1, 2})));
        o.emplace_back("id", json::Value(3));
        EXPECT_EQ(json::from_content<Request>(v), r);

        // The envelope carries the same members after "id".
        messages::RequestEnvelope env{18446744073709551615ull, r};
        std::string env_text = messages::envelope_to_text(env);
        // The id is 2^64 - 1, the largest unsigned 64-bit value, so a detour through a signed or
        // floating type would show. Cutting the first character of text drops its opening brace
        // and leaves the members to follow the id.
        EXPECT_EQ(env_text, "{\"id\":18446744073709551615," + text.substr(1));
        EXPECT_EQ(json::to_text(messages::envelope_to_value(env)), env_text);
        EXPECT_EQ(messages::read_envelope(env_text), env);

        // The array form of a nested request: wire name or index, then the parameters.
        std::string params = messages::has_params(kind) ? json::to_text(messages::params_to_value(r)) : "null";
        // A unit kind takes null in the second place, so providersList can be read from [1,null]
        // as well as from its name with null.
        EXPECT_EQ(read("[" + std::to_string(static_cast<int>(kind)) + "," + params + "]"), r);
        EXPECT_EQ(read("[\"" + std::string(messages::wire_name(kind)) + "\"," + params + "]"), r);
    }
}

// Covers params of the wrong shape. An object is not tried for kinds with parameters, because its
// outcome depends on the fields of each record.
TEST(RequestKinds, ParamsShapeRefusals) {
    for (RequestKind kind : all_kinds()) {
        const std::string wire(messages::wire_name(kind));
        const std::string member(messages::member_name(kind));
        SCOPED_TRACE(wire);
        // The argument is raw JSON text, so a string value has to bring its own quotes.
        auto with = [&](std::string params) { return read_outcome("{\"method\":\"" + wire + "\",\"params\":" + params + "}"); };
        // A unit kind accepts params that are absent or null and nothing else; even an empty
        // object or array is refused.
        if (!messages::has_params(kind)) {
            const std::string unit = ", expected unit variant Request::" + member;
            EXPECT_EQ(read_outcome("{\"method\":\"" + wire + "\"}"), "ok");
            EXPECT_EQ(with("null"), "ok");
            EXPECT_EQ(with("{}"), "invalid type: map" + unit);
            EXPECT_EQ(with("[]"), "invalid type: sequence" + unit);
            EXPECT_EQ(with("false"), "invalid type: boolean `false`" + unit);
            EXPECT_EQ(with("0"), "invalid type: integer `0`" + unit);
        } else {
            const std::string shape = ", expected struct variant Request::" + member;
            // Absent and null are different errors here: the first is a missing field, the second
            // a wrong type.
            EXPECT_EQ(read_outcome("{\"method\":\"" + wire + "\"}"), "missing field `params`");
            EXPECT_EQ(with("null"), "invalid type: null" + shape);
            // Parameters are not read by position, so an array is refused whether it is empty or
            // not. Only the request as a whole has an array form.
            EXPECT_EQ(with("[]"), "invalid type: sequence" + shape);
            EXPECT_EQ(with("[\"x\"]"), "invalid type: sequence" + shape);
            EXPECT_EQ(with("\"x\""), "invalid type: string \"x\"" + shape);
            EXPECT_EQ(with("true"), "invalid type: boolean `true`" + shape);
            EXPECT_EQ(with("-1"), "invalid type: integer `-1`" + shape);
        }
    }
}

// The expected message is built from wire_order, so it follows that list when a kind is added.
TEST(RequestKinds, UnknownMethodListsEveryNameInOrder) {
    std::ostringstream expected;
    expected << "one of ";
    // The separator goes before each name except the first, giving `hostInfo`, `providersList` and
    // so on, with no trailing comma.
    for (std::size_t i = 0; i < wire_order.size(); ++i) expected << (i ? ", `" : "`") << wire_order[i] << "`";
    const std::string names = expected.str();
    // Near misses in number, case and style, and the empty name, which is reported like any other
    // unknown one.
    for (const char* method : {"projectList", "ProjectAdd", "project_add", ""}) {
        EXPECT_EQ(read_outcome(std::string("{\"method\":\"") + method + "\"}"),
                  std::string("unknown variant `") + method + "`, expected " + names);
    }
    // With "method" first, an unknown kind is reported whatever "params" holds.
    EXPECT_EQ(read_outcome(R"({"method":"nope","params":[1,2]})"), "unknown variant `nope`, expected " + names);
    // The method may also be an object with one key, in which case the key is taken as the name
    // and gives the same message.
    EXPECT_EQ(read_outcome(R"({"method":{"nope":null}})"), "unknown variant `nope`, expected " + names);
}

// Kinds that share a parameter shape must write identical parameters; only the method name tells
// such requests apart.
TEST(RequestKinds, SharedRecordsWriteTheSameBytes) {
    using K = RequestKind;
    // Writes the parameters alone, without the method, so that texts of different kinds can be
    // compared.
    auto text_of = [](const Request& r) {
        std::string out;
        messages::write_params(out, r);
        return out;
    };
    messages::requests::SessionRef s{"c1"};
    std::set<std::string> seen;
    for (Request r : {Request::make<K::SessionMarkRead>(s), Request::make<K::SessionArchive>(s),
                      Request::make<K::SessionCommands>(s), Request::make<K::PeerCancel>(s),
                      Request::make<K::FriendChatRemove>(s), Request::make<K::SessionPromote>(s)})
        seen.insert(text_of(r));
    // A set keeps equal strings once, so a single entry proves that all six kinds wrote the same
    // bytes. One differing kind would appear as a second entry.
    EXPECT_EQ(seen, std::set<std::string>{R"({"sessionId":"c1"})"});
    EXPECT_EQ(text_of(Request::make<K::SessionSetLimitRetry>({"c", true})),
              text_of(Request::make<K::SessionSetOrchestrator>({"c", true})));
    EXPECT_EQ(text_of(Request::make<K::ProjectRemove>({"p"})), text_of(Request::make<K::ProjectBranches>({"p"})));
    EXPECT_EQ(text_of(Request::make<K::ProviderReset>({"x"})), R"({"id":"x"})");
    // An empty beforeSeq is written as null and not left out, and a negative one keeps its sign.
    EXPECT_EQ(text_of(Request::make<K::SessionJournal>({"c", std::nullopt})), R"({"sessionId":"c","beforeSeq":null})");
    EXPECT_EQ(text_of(Request::make<K::PeerJournal>({"c", -4})), R"({"sessionId":"c","beforeSeq":-4})");
}

TEST(RequestKinds, ValueSemantics) {
    using K = RequestKind;
    Request a = Request::make<K::ProjectAdd>({"/src"});
    Request b = a;
    EXPECT_EQ(a, b);
    // Changes the copy through a mutable reference. The original must keep "/src", so copies may
    // not share their parameters.
    b.params<K::ProjectAdd>().path = "/other";
    EXPECT_NE(a, b);
    EXPECT_EQ(a.params<K::ProjectAdd>().path, "/src");
    // Asking for the wrong kind has two outcomes: params_if returns null for callers that want to
    // test, while params throws.
    EXPECT_EQ(a.params_if<K::ProjectRemove>(), nullptr);
    EXPECT_THROW((void)a.params<K::ProjectRemove>(), std::logic_error);
    // A kind that needs parameters cannot be built through unit, which would leave it without a
    // record.
    EXPECT_THROW(Request::unit(K::ProjectAdd), std::invalid_argument);
    Request c = std::move(b);
    // Reading b after the move is intended: a moved-from request becomes HostInfo, a kind without
    // parameters, and so still agrees with what it holds.
    EXPECT_EQ(b.kind(), K::HostInfo);
    EXPECT_EQ(c.params<K::ProjectAdd>().path, "/other");
    // The kind is part of equality, so two requests with the same parameter "p" differ when their
    // kinds do.
    EXPECT_NE(Request::make<K::ProjectRemove>({"p"}), Request::make<K::ProjectAutoEmoji>({"p"}));
    std::string visited;
    // The visitor gets the kind as a type with a constant value, and it is compiled for each kind.
    // The test must therefore be if constexpr, since a plain if would need a path member in every
    // record. If no branch matches, visited stays empty and the check below fails.
    c.visit([&](auto kind, const auto& params) {
        if constexpr (decltype(kind)::value == K::ProjectAdd) visited = params.path;
    });
    EXPECT_EQ(visited, "/other");
}

} } // namespace
