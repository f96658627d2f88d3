/*
 * Checks the provider settings file and the provider and rate limit records. The file is tested in
 * layers: first the exact pretty-printed bytes and the strict reader in memory, then saving and
 * loading in a temporary directory, where file mode, leftovers and error types matter. The record
 * tests compare compact JSON and refusal messages, with read_back and file_error turning
 * exceptions into strings that fit into tables.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mg_proto/domain/provider.hpp"
#include "mg_proto/domain/providers_file.hpp"
#include "mg_proto/domain/rate_limits.hpp"
#include "read_helpers.hpp"

namespace { namespace MG_UNITY_ID {

namespace json = mg_proto::json;
namespace domain = mg_proto::domain;
namespace fs = std::filesystem;
using domain::ProviderConfig;
using namespace read_helpers;

// Reads from text and gives the compact form or the message without position, so a row needs one
// expected string for either outcome.
template <class T>
std::string read_back(std::string_view text) {
    try {
        return json::to_text(json::from_text<T>(text));
    } catch (const json::Error& e) {
        return e.message();
    }
}

// Unlike read_back this keeps the position, since what() includes line and column. The parsed list
// is discarded; the rows care about acceptance alone.
std::string file_error(std::string_view bytes) {
    try {
        domain::read_providers_file(bytes);
    } catch (const json::Error& e) {
        return e.what();
    }
    // Reached when nothing was thrown, and distinct from the error texts expected in the table.
    return "ok";
}

// A minimal entry with neither command nor args and an empty env, shared by the formatting and
// disk tests.
const ProviderConfig claude{"claude", "Claude Code", true, std::nullopt, std::nullopt, {}};

TEST(Providers, PrettyFile) {
    // An empty list stays on one line, without the line breaks used around elements.
    EXPECT_EQ(domain::write_providers_file({}), "[]");
    // The layout is compared byte for byte: two spaces per level, null for unset fields, {} for an
    // empty map and no newline after the last bracket.
    EXPECT_EQ(domain::write_providers_file({claude}), "[\n"
                                                      "  {\n"
                                                      "    \"id\": \"claude\",\n"
                                                      "    \"name\": \"Claude Code\",\n"
                                                      "    \"enabled\": true,\n"
                                                      "    \"command\": null,\n"
                                                      "    \"args\": null,\n"
                                                      "    \"env\": {}\n"
                                                      "  }\n"
                                                      "]");
    // Covers what the first entry cannot: quotes that need escaping, a filled args list, and env
    // names given as ZED, API_KEY that must be written in sorted order.
    ProviderConfig custom{"my-agent", "Mine \"quoted\"", false, "~/bin/agent", std::vector<std::string>{"--acp", "-v"},
                          {{"ZED", "1"}, {"API_KEY", "sk-1"}}};
    // An empty args list is different from no args. It is written as [] and not null, and the
    // comparison after reading back depends on that.
    ProviderConfig no_args{"x", "X", true, std::nullopt, std::vector<std::string>{}, {}};
    const std::string two = domain::write_providers_file({claude, custom, no_args});
    EXPECT_EQ(two, "[\n"
                   "  {\n"
                   "    \"id\": \"claude\",\n"
                   "    \"name\": \"Claude Code\",\n"
                   "    \"enabled\": true,\n"
                   "    \"command\": null,\n"
                   "    \"args\": null,\n"
                   "    \"env\": {}\n"
                   "  },\n"
                   "  {\n"
                   "    \"id\": \"my-agent\",\n"
                   "    \"name\": \"Mine \\\"quoted\\\"\",\n"
                   "    \"enabled\": false,\n"
                   "    \"command\": \"~/bin/agent\",\n"
                   "    \"args\": [\n"
                   "      \"--acp\",\n"
                   "      \"-v\"\n"
                   "    ],\n"
                   "    \"env\": {\n"
                   "      \"API_KEY\": \"sk-1\",\n"
                   "      \"ZED\": \"1\"\n"
                   "    }\n"
                   "  },\n"
                   "  {\n"
                   "    \"id\": \"x\",\n"
                   "    \"name\": \"X\",\n"
                   "    \"enabled\": true,\n"
                   "    \"command\": null,\n"
                   "    \"args\": [],\n"
                   "    \"env\": {}\n"
                   "  }\n"
                   "]");
    // Full circle: the pretty text reads back to equal configs in the same order, with null and []
    // still told apart.
    EXPECT_EQ(domain::read_providers_file(two), (std::vector<ProviderConfig>{claude, custom, no_args}));
}

// The columns are part of the expectation, as they are what points a user to the bad spot in a
// hand-edited file.
TEST(Providers, StrictFileReader) {
    struct Case {
        std::string bytes;
        std::string error;
    } cases[] = {
        {"[]", "ok"},
        {" \n\t[ ]\r\n", "ok"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"\xEF\xBB\xBF[]", "invalid unicode code point at line 1 column 1"},
        {R"([{"id":"a","name":"A","enabled":true,"env":{}},])", "expected value at line 1 column 48"},
        {"[] []", "trailing characters at line 1 column 4"},
        {"{}", "invalid type: map, expected a sequence at line 1 column 0"},
        {R"([{"id":"a","name":"A","enabled":true}])", "missing field `env` at line 1 column 37"},
        {R"([{"id":"a","name":"A","env":{}}])", "missing field `enabled` at line 1 column 31"},
        {R"([{"id":"a","name":"A","enabled":"yes","env":{}}])", "invalid type: string \"yes\", expected a boolean at line 1 column 37"},
        {R"([{"id":"a","name":"A","enabled":true,"env":{"K":1}}])", "invalid type: integer `1`, expected a string at line 1 column 49"},
        {R"([{"id":"a","name":"A","enabled":true,"env":null}])", "invalid type: null, expected a map at line 1 column 47"},
        {R"([{"id":"a","name":"A","enabled":true,"args":[1],"env":{}}])", "invalid type: integer `1`, expected a string at line 1 column 46"},
        {R"([{"id":"a","id":"b","name":"A","enabled":true,"env":{}}])", "duplicate field `id` at line 1 column 15"},
        {R"(["a"])", "invalid type: string \"a\", expected struct ProviderConfig at line 1 column 4"},
        {R"([["a","A",true,null,null]])", "invalid length 5, expected struct ProviderConfig with 6 elements at line 1 column 25"},
        {R"([["a","A",true,null,null,{},1]])", "trailing characters at line 1 column 29"},
    };
    for (const auto& c : cases) EXPECT_EQ(file_error(c.bytes), c.error) << c.bytes;

    // Unknown keys vanish, env names come back sorted, the later of a repeated name wins, ids may repeat.
    auto read = domain::read_providers_file(
        R"([{"id":"a","name":"A","enabled":true,"env":{"Z":"1","B":"2","Z":"3"},"color":[{}]},)"
        R"({"id":"a","name":"Again","enabled":false,"command":null,"args":null,"env":{}}])");
    // Fatal, because both entries are indexed below.
    ASSERT_EQ(read.size(), 2u);
    // The first entry omits both keys, and that reads the same as null.
    EXPECT_FALSE(read[0].command || read[0].args);
    EXPECT_EQ(json::to_text(read[0]), R"({"id":"a","name":"A","enabled":true,"command":null,"args":null,"env":{"B":"2","Z":"3"}})");
    // The second entry has the same id as the first but survives under its own name, so reading
    // does not merge by id.
    EXPECT_EQ(read[1].name, "Again");
}

// Google Test builds a new fixture object for each test, so each one gets its own empty directory
// and cannot see files of another.
class ProvidersOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp needs the six X at the end and overwrites them in place, hence a modifiable
        // string and not a path.
        std::string tmpl = (fs::temp_directory_path() / "mg-providers-XXXXXX").string();
        // A fatal failure here skips the test body, and dir is then still empty because it is
        // assigned afterwards.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    // Also runs when an assertion ended the test early, so the directory does not pile up between
    // runs.
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(ProvidersOnDisk, SavesAtomicallyWithOwnerOnlyMode) {
    const fs::path file = dir / "providers.json";
    EXPECT_TRUE(domain::load_providers_file(file).empty()); // no file: no saved settings

    ProviderConfig keyed{"codex", "Codex", true, std::nullopt, std::nullopt, {{"OPENAI_API_KEY", "sk-secret"}}};
    { std::ofstream(file) << "stale contents"; }
    // Mode 0644 is set explicitly so that the later check shows saving narrows the permissions of
    // an existing file; the mode of a newly created file would depend on the umask.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    // Overwrites a file whose old content is not valid JSON, so saving must not depend on being
    // able to read it.
    domain::save_providers_file(file, {claude, keyed});

    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode, leaving the permissions: read and write for
    // the owner and nothing for others, as env may hold keys.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Equality with the writer's output also shows that nothing of the stale text remains.
    EXPECT_EQ(bytes, domain::write_providers_file({claude, keyed}));
    EXPECT_EQ(domain::load_providers_file(file), (std::vector<ProviderConfig>{claude, keyed}));
    // Nothing but the file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // Saving an empty list has to clear the two earlier entries, not leave the file as it was.
    domain::save_providers_file(file, {});
    EXPECT_TRUE(domain::load_providers_file(file).empty());
}

// A missing file means no settings, but one that exists and cannot be understood must throw.
// Treating it as empty would let the next save wipe what the user had.
TEST_F(ProvidersOnDisk, BadFilesAreErrorsNotEmptyLists) {
    const fs::path file = dir / "providers.json";
    { std::ofstream(file) << ""; }
    // A file of zero bytes is not an empty list; that would be written as [].
    EXPECT_THROW(domain::load_providers_file(file), json::Error);
    { std::ofstream(file) << "[{\"id\":\"a\"}]"; }
    // Well-formed JSON is not enough: this entry has an id but lacks the other required fields.
    EXPECT_THROW(domain::load_providers_file(file), json::Error);
    // A folder in the file's place cannot be read.
    fs::remove(file);
    // The regular file had to be removed first, because a directory cannot be created over it.
    fs::create_directory(file);
    // The exception type separates a failure to read from bad content, which gives json::Error
    // above.
    EXPECT_THROW(domain::load_providers_file(file), fs::filesystem_error);
    // Saving into a missing folder fails and leaves nothing behind.
    EXPECT_THROW(domain::save_providers_file(dir / "missing" / "providers.json", {claude}), fs::filesystem_error);
}

// The same config in compact form, as opposed to the indented layout of the file.
TEST(Providers, RecordsForClients) {
    EXPECT_EQ(read_back<ProviderConfig>(R"({"id":"a","name":"A","enabled":true,"env":{}})"),
              R"({"id":"a","name":"A","enabled":true,"command":null,"args":null,"env":{}})");
    // Omitted args come out as null in the record above, while an empty list given here stays a
    // list.
    EXPECT_EQ(read_back<ProviderConfig>(R"({"id":"a","name":"A","enabled":true,"args":[],"env":{}})"),
              R"({"id":"a","name":"A","enabled":true,"command":null,"args":[],"env":{}})");
    // Buffered content reports the total length of 7, where reading from text stops at the extra
    // element with "trailing characters".
    EXPECT_EQ(content_error<ProviderConfig>(R"(["a","A",true,null,null,{},1])"),
              "invalid length 7, expected 6 elements in sequence");
    EXPECT_EQ(content_error<ProviderConfig>("true"), "invalid type: boolean `true`, expected struct ProviderConfig");

    using Defs = std::vector<domain::AgentDefinition>;
    EXPECT_TRUE(json::from_content<Defs>(json::parse("[]")).empty());
    EXPECT_EQ(content_error<Defs>(R"([{"id":"claude"}])"), "missing field `name`");
    // The array form needs both elements; one alone is refused with the count it had.
    EXPECT_EQ(content_error<Defs>(R"([["claude"]])"), "invalid length 1, expected struct AgentDefinition with 2 elements");
    EXPECT_EQ(json::to_text(json::to_value(Defs{{"claude", "Claude Code"}})), R"([{"id":"claude","name":"Claude Code"}])");

    // Members not assigned below show their defaults in the output: no command, an empty args list
    // and five false flags. The outer command and args are separate from those in config, where
    // unset args are null and not [].
    domain::ProviderInfo info;
    info.config = {"gemini", "Gemini", false, std::nullopt, std::nullopt, {}};
    info.description = "Custom ACP agent";
    info.source = "No distribution for this host";
    EXPECT_EQ(json::to_text(json::to_value(info)),
              R"({"config":{"id":"gemini","name":"Gemini","enabled":false,"command":null,"args":null,"env":{}},)"
              R"("description":"Custom ACP agent","source":"No distribution for this host","command":null,"args":[],)"
              R"("available":false,"installable":false,"overridden":false,"unverified":false,"hostDefault":false})");
}

TEST(RateLimits, Records) {
    struct Case {
        std::string text;
        std::string result;
    } cases[] = {
        {R"({"status":"","windows":[]})", R"({"status":"","windows":[]})"},
        {R"({"status":"ok"})", "missing field `windows`"},
        {R"({"windows":[]})", "missing field `status`"},
        {R"({"status":"ok","windows":[{"kind":"five_hour","utilization":1,"resetsAt":-1}]})",
         R"({"status":"ok","windows":[{"kind":"five_hour","utilization":1.0,"resetsAt":-1}]})"},
        {R"({"status":"ok","windows":[{"kind":"k","utilization":0.42,"resetsAt":1.75e12}]})",
         "invalid type: floating point `1750000000000.0`, expected i64"},
        {R"({"status":"ok","windows":[{"kind":"k","utilization":"1","resetsAt":1}]})",
         "invalid type: string \"1\", expected f64"},
        {R"({"status":"ok","windows":[{"kind":"k","utilization":null,"resetsAt":1}]})",
         "invalid type: null, expected f64"},
        {R"({"status":"ok","windows":[{"kind":"k","utilization":1e-7}]})", "missing field `resetsAt`"},
        {R"({"status":"rejected","windows":[{"kind":"seven_day","utilization":1e-7,"resetsAt":2},)"
         R"({"kind":"five_hour","utilization":0.5,"resetsAt":1},{"kind":"five_hour","utilization":0.5,"resetsAt":1}],"x":[1]})",
         R"({"status":"rejected","windows":[{"kind":"seven_day","utilization":1e-7,"resetsAt":2},)"
         R"({"kind":"five_hour","utilization":0.5,"resetsAt":1},{"kind":"five_hour","utilization":0.5,"resetsAt":1}]})"},
        {R"(["ok",[]])", R"({"status":"ok","windows":[]})"},
        {R"(["ok"])", "invalid length 1, expected struct RateLimits with 2 elements"},
        {R"(["ok",[],1])", "trailing characters"},
        {R"({"status":"a","status":"b","windows":[]})", "duplicate field `status`"},
        {"null", "invalid type: null, expected struct RateLimits"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_back<domain::RateLimits>(c.text), c.result) << c.text;
    // The text row with the same input expects "trailing characters"; from content the length is
    // known, so it is named.
    EXPECT_EQ(content_error<domain::RateLimits>(R"(["ok",[],1])"), "invalid length 3, expected 2 elements in sequence");
    // Wrapped in an optional, null is a valid absent value and is written back as null, while the
    // plain record refuses it in the last row above.
    EXPECT_EQ(read_back<std::optional<domain::RateLimits>>("null"), "null");
}

} } // namespace
