// JSON-RPC framing, ACP errors and records, process environments: pure functions, tables of cases.
#include <gtest/gtest.h>

#include "mgd/agents/acp/calls.hpp"
#include "mgd/agents/acp/client_requests.hpp"
#include "mgd/agents/acp/jsonrpc.hpp"
#include "mgd/agents/acp/protocol.hpp"
#include "mgd/agents/process.hpp"
#include "mgd/os/env.hpp"
#include "mgd/tests/support/temp_dir.hpp"

#include <fstream>
#include <sys/stat.h>

namespace {

namespace json = mg_proto::json;
namespace acp = mgd::agents::acp;
namespace rpc = mgd::agents::acp::jsonrpc;

using mg_proto::json::parse;

// Runs each line through the parser and checks which kind of message comes out, and the one detail
// that matters for that kind.
TEST(JsonRpc, ClassifiesEveryLine) {
    // The order must match the order of alternatives in the message variant, because the test
    // compares these values with the variant's index.
    enum Kind { Request, Notification, Response, Invalid };
    struct Case {
        std::string line;
        Kind kind;
        std::string detail; // method, id text, or the reason
    };
    // Some cases lie close together. A "result" of null is still a result, so the line is a
    // response. A null id is accepted on an error and reads as "null". With both "result" and
    // "error", or with neither, the line is invalid. The order of keys does not matter, as the
    // notification with "jsonrpc" at the end shows.
    const Case cases[] = {
        {R"({"jsonrpc":"2.0","id":3,"method":"session/request_permission","params":{}})", Request,
         "session/request_permission"},
        {R"({"jsonrpc":"2.0","id":"a-1","method":"fs/read_text_file"})", Request, "fs/read_text_file"},
        {R"({"method":"session/update","params":{"x":1},"jsonrpc":"2.0"})", Notification, "session/update"},
        {R"({"jsonrpc":"2.0","id":7,"result":{"stopReason":"end_turn"}})", Response, "7"},
        {R"({"jsonrpc":"2.0","id":7,"result":null})", Response, "7"},
        {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})", Response, "null"},
        {"hello", Invalid, "not JSON"},
        {"{\"jsonrpc\":\"2.0\"", Invalid, "not JSON"},
        {"[1,2]", Invalid, "a batch, which ACP does not use"},
        {"42", Invalid, "not a JSON object"},
        {R"({"id":1,"result":{}})", Invalid, R"(no "jsonrpc": "2.0")"},
        {R"({"jsonrpc":"1.0","id":1,"result":{}})", Invalid, R"(no "jsonrpc": "2.0")"},
        {R"({"jsonrpc":"2.0"})", Invalid, "neither a method nor an id"},
        {R"({"jsonrpc":"2.0","id":1})", Invalid, "a response needs exactly one of result and error"},
        {R"({"jsonrpc":"2.0","id":1,"result":1,"error":{"code":1,"message":"m"}})", Invalid,
         "a response needs exactly one of result and error"},
        {R"({"jsonrpc":"2.0","id":{"x":1},"method":"m"})", Invalid, "a request id that is neither a number nor a string"},
        {R"({"jsonrpc":"2.0","id":5,"method":7})", Invalid, "a method that is not a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto m = rpc::parse_message(c.line);
        // Compared first and fatal on a mismatch: the checks below run only for the kind that was
        // found, so a wrong kind would otherwise skip the right ones unnoticed.
        ASSERT_EQ(static_cast<int>(m.index()), c.kind);
        if (auto* r = std::get_if<rpc::Request>(&m)) {
            EXPECT_EQ(r->method, c.detail);
        }
        if (auto* n = std::get_if<rpc::Notification>(&m)) {
            EXPECT_EQ(n->method, c.detail);
        }
        if (auto* a = std::get_if<rpc::Response>(&m)) {
            EXPECT_EQ(json::to_text(a->id), c.detail);
            // Two booleans that differ mean exactly one of them is true. For the case with a null
            // result, the result must count as present.
            EXPECT_NE(a->result.has_value(), a->error.has_value());
        }
        if (auto* i = std::get_if<rpc::Invalid>(&m)) {
            // Only the start is compared, so a reason may go on with more detail after the
            // expected words.
            EXPECT_EQ(i->reason.substr(0, c.detail.size()), c.detail);
        }
    }
    // An unreadable error object is no answer.
    auto bad = rpc::parse_message(R"({"jsonrpc":"2.0","id":2,"error":{"message":"no code"}})");
    // The error object has a message but no code, so the whole line counts as invalid and not as a
    // response with half an error.
    ASSERT_TRUE(std::holds_alternative<rpc::Invalid>(bad));
    // A request with an unusable method can still be answered.
    EXPECT_EQ(*std::get<rpc::Invalid>(rpc::parse_message(R"({"jsonrpc":"2.0","id":5,"method":7})")).id, json::Value(5));
}

// Compares whole texts, which fixes the order of the keys and the absence of spaces and line ends.
TEST(JsonRpc, WritesTheEnvelopes) {
    EXPECT_EQ(rpc::request_text(4, "session/new", parse(R"({"cwd":"/w"})")),
              R"({"jsonrpc":"2.0","id":4,"method":"session/new","params":{"cwd":"/w"}})");
    EXPECT_EQ(rpc::notification_text("session/cancel", parse(R"({"sessionId":"s"})")),
              R"({"jsonrpc":"2.0","method":"session/cancel","params":{"sessionId":"s"}})");
    // The id goes back in the type it came with: the string "x" keeps its quotes here, the number
    // 9 below has none.
    EXPECT_EQ(rpc::result_text(json::Value("x"), parse("{}")), R"({"jsonrpc":"2.0","id":"x","result":{}})");
    EXPECT_EQ(rpc::error_text(json::Value(9), acp::ErrorObject{-32601, "Method not found", json::Value("fs/x")}),
              R"({"jsonrpc":"2.0","id":9,"error":{"code":-32601,"message":"Method not found","data":"fs/x"}})");
}

// The text is the message, followed by a colon and the data if there is any.
TEST(AcpErrors, DisplayText) {
    struct Case {
        acp::ErrorObject error;
        std::string text;
    };
    // String data is shown without quotes, other data as JSON text. Data that is null adds
    // nothing, just like absent data. With an empty message the code stands in, so -32000 gives
    // the text "-32000" and not an empty one.
    const Case cases[] = {
        {{-32603, "Internal error", json::Value("disk full")}, "Internal error: disk full"},
        {{-32002, "Resource not found", std::nullopt}, "Resource not found"},
        {{-32602, "Invalid params", parse(R"({"path":"missing"})")}, R"(Invalid params: {"path":"missing"})"},
        {{-32000, "", std::nullopt}, "-32000"},
        {{1, "m", json::Value()}, "m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(acp::Error(c.error).what()), c.text);
    EXPECT_EQ(acp::internal_error("boom").code(), acp::codes::internal_error);
}

// Fixes the JSON form of the requests and answers sent to the agent, key order included.
TEST(AcpRecords, WhatTheClientSends) {
    struct Case {
        json::Value written;
        std::string text;
    };
    // An absent "_meta" is left out, as the load request shows, while an empty server list is
    // written as []. A permission answer nests "outcome" in "outcome": the outer one is the field,
    // the inner one names the choice, and "optionId" is there only when an option was selected.
    const Case cases[] = {
        {json::to_value(acp::InitializeRequest{1, acp::client_capabilities(), std::nullopt}),
         R"({"protocolVersion":1,"clientCapabilities":{"fs":{"readTextFile":false,"writeTextFile":false},)"
         R"("terminal":false,"elicitation":{"form":{}},"subagents":{},"_meta":{"mg":{"asyncTasks":true}}}})"},
        {json::to_value(acp::NewSessionRequest{"/w", {}, parse(R"({"a":1})")}),
         R"({"cwd":"/w","mcpServers":[],"_meta":{"a":1}})"},
        {json::to_value(acp::LoadSessionRequest{"s", "/w", {}, std::nullopt}),
         R"({"sessionId":"s","cwd":"/w","mcpServers":[]})"},
        {json::to_value(acp::SetSessionModelRequest{"s", "opus"}), R"({"sessionId":"s","modelId":"opus"})"},
        {json::to_value(acp::SetSessionConfigOptionRequest{"s", "effort", json::Value("high")}),
         R"({"sessionId":"s","configId":"effort","value":"high"})"},
        {json::to_value(acp::AsyncTaskStopRequest{"s", "t"}), R"({"sessionId":"s","asyncTaskId":"t"})"},
        {json::to_value(acp::RequestPermissionResponse{acp::PermissionSelected{"o"}}),
         R"({"outcome":{"outcome":"selected","optionId":"o"}})"},
        {json::to_value(acp::RequestPermissionResponse{acp::PermissionCancelled{}}), R"({"outcome":{"outcome":"cancelled"}})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::to_text(c.written), c.text);
}

// Each answer goes through all three readers, which must cope with missing fields, wrong types and
// an answer that is not an object at all.
TEST(AcpRecords, ReadingsOfAnswers) {
    struct Case {
        std::string answer;
        bool load;
        std::optional<std::string> id;
        std::string stop;
    };
    // A value of the wrong type reads as if it were missing: "yes" is not true, 5 is no session
    // id, and a stop reason of 3 falls back to "end_turn".
    const Case cases[] = {
        {R"({"agentCapabilities":{"loadSession":true},"sessionId":"a","stopReason":"refusal"})", true, "a", "refusal"},
        {R"({"agentCapabilities":{"loadSession":"yes"},"sessionId":5,"stopReason":3})", false, std::nullopt, "end_turn"},
        {R"({"agentCapabilities":{}})", false, std::nullopt, "end_turn"},
        {"null", false, std::nullopt, "end_turn"},
    };
    for (const auto& c : cases) {
        auto v = parse(c.answer);
        EXPECT_EQ(acp::announces_load_session(v), c.load) << c.answer;
        EXPECT_EQ(acp::session_id_of(v), c.id) << c.answer;
        EXPECT_EQ(acp::stop_reason(v), c.stop) << c.answer;
    }
}

// The merged block has one entry for each name: its place is that of the first entry with the
// name, its value that of the last.
TEST(ProcessEnvironment, LaterEntriesWinInFirstPlace) {
    using V = mgd::agents::Variables;
    struct Case {
        V inherited;
        V added;
        std::vector<std::string> block;
    };
    // In the second case PATH stays first but takes the value "/helpers:/bin", and the new MG_DATA
    // goes to the end. In the third, A appears twice within the added list and ends as 2, while B
    // is kept with an empty value and not dropped.
    const Case cases[] = {
        {{{"PATH", "/bin"}, {"HOME", "/h"}}, {}, {"PATH=/bin", "HOME=/h"}},
        {{{"PATH", "/bin"}, {"HOME", "/h"}}, {{"PATH", "/helpers:/bin"}, {"MG_DATA", "/d"}},
         {"PATH=/helpers:/bin", "HOME=/h", "MG_DATA=/d"}},
        {{}, {{"A", "1"}, {"A", "2"}, {"B", ""}}, {"A=2", "B="}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mgd::agents::environment_block(c.inherited, c.added), c.block);
}

// Tests the rule for names first, then the two environments built from this process's real
// variables.
TEST(ProcessEnvironment, SecretsNeverReachAChild) {
    struct Case {
        std::string name;
        bool secret;
    };
    // The four secret names start with MG_ and end in _TOKEN, _KEY or _SECRET. GITHUB_TOKEN lacks
    // the prefix, and MG_KEYBOARD has KEY only as the start of a longer word, so both pass
    // through.
    const Case cases[] = {
        {"MG_OPEN_PAIRING_TOKEN", true}, {"MG_DEVICE_KEY", true}, {"MG_RELAY_TOKEN", true},
        {"MG_SIGNING_SECRET", true},     {"MG_DATA", false},      {"MG_SESSION_ID", false},
        {"PATH", false},                 {"GITHUB_TOKEN", false}, {"MG_KEYBOARD", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mgd::os::environment::is_secret_variable(c.name), c.secret) << c.name;

    mgd::testing::ScopedEnv token("MG_OPEN_PAIRING_TOKEN", "open-sesame");
    mgd::testing::ScopedEnv key("MG_DEVICE_KEY", "device");
    // A control: it shares the prefix with the secrets but must reach the child, which shows that
    // the filter does not drop all names of that kind.
    mgd::testing::ScopedEnv other("MG_TEST_VISIBLE", "yes");
    // Set here so that the last check does not depend on whether the machine running the test
    // defines it.
    mgd::testing::ScopedEnv user("USER", "someone");
    // Keeps repeated names, so a count of 1 below also shows that a variable is not listed twice.
    auto names = [](const mgd::agents::Variables& vars) {
        std::vector<std::string> out;
        for (auto& [n, v] : vars)
            out.push_back(n);
        return out;
    };
    auto child = names(mgd::os::environment::child_environment());
    EXPECT_EQ(std::count(child.begin(), child.end(), "MG_OPEN_PAIRING_TOKEN"), 0);
    EXPECT_EQ(std::count(child.begin(), child.end(), "MG_DEVICE_KEY"), 0);
    EXPECT_EQ(std::count(child.begin(), child.end(), "MG_TEST_VISIBLE"), 1);
    // Only rules out other names; an empty environment would pass as well. The count of USER below
    // closes that gap.
    for (auto& n : names(mgd::os::environment::restricted_environment()))
        EXPECT_TRUE(n == "PATH" || n == "HOME" || n == "USER" || n == "LANG" || n == "TERM" || n == "TMPDIR") << n;
    auto restricted = names(mgd::os::environment::restricted_environment());
    EXPECT_EQ(std::count(restricted.begin(), restricted.end(), "USER"), 1);
}

// Looks commands up in a path given as text, not in the PATH of the test's own process.
TEST(ProcessEnvironment, CommandsAreFoundOnTheChildsPath) {
    mgd::testing::TempDir dir;
    std::filesystem::create_directories(dir / "a");
    std::filesystem::create_directories(dir / "b");
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before its mode is changed.
    std::ofstream(dir / "b/tool") << "#!/bin/sh\n";
    ::chmod((dir / "b/tool").c_str(), 0755);
    // Has the same name as the real tool and lies in the folder searched first, so the search must
    // pass over files that cannot be executed and go on.
    std::ofstream(dir / "a/tool") << "not executable";
    // Folders normally carry execute bits too, so a check of permissions alone would wrongly
    // accept this one as a command.
    std::filesystem::create_directories(dir / "a/dir-tool");
    const std::string path = (dir / "a").string() + ":" + (dir / "b").string();
    struct Case {
        std::string command;
        std::optional<std::filesystem::path> found;
    };
    // A bare name is searched for along the path. A name with a slash comes back as it is, without
    // a check that it exists: neither "./relative/x" nor "/abs/x" is created here. An empty
    // command finds nothing.
    const Case cases[] = {
        {"tool", dir / "b/tool"},
        {"dir-tool", std::nullopt},
        {"missing", std::nullopt},
        {"./relative/x", "./relative/x"},
        {"/abs/x", "/abs/x"},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mgd::agents::resolve_command(c.command, path), c.found) << c.command;
}

} // namespace
