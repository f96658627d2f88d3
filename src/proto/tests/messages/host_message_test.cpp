/*
 * Checks the messages a host sends, response, error and event, as JSON text, and the reading of
 * attachment files in base64 chunks. The message tests write and read fixed texts, move the type
 * key around and compare whole error messages. The chunk tests run on a real file that the fixture
 * creates before each test and removes afterwards, and they check the data, the end flag and the
 * reported size at the limits of file, chunk length and 64-bit arithmetic.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "mg_crypto/base64.hpp"
#include "mg_proto/json.hpp"
#include "mg_proto/messages/attachment_chunk.hpp"
#include "mg_proto/messages/host_message.hpp"

namespace json = mg_proto::json;
namespace messages = mg_proto::messages;
using messages::HostMessage;

namespace { namespace MG_UNITY_ID {

// Drops the message that was read and keeps only the error text. It hands over the raw text, so
// errors about empty input and trailing characters show up here too.
std::string host_message_error(std::string_view text) {
    try {
        messages::read_host_message(text);
    } catch (const json::Error& e) {
        return e.message();
    }
    return "ok";
}

TEST(HostMessage, WrittenTypeFirst) {
    // The result with b before a shows that object keys keep their order and aren't sorted. The id
    // 18446744073709551615 is the largest u64 and must come back exactly, which a detour through a
    // double would not allow.
    struct {
        HostMessage message;
        std::string text;
    } cases[] = {
        {messages::HostResponse{7, json::Value(json::Array{})}, R"({"type":"response","id":7,"result":[]})"},
        {messages::HostResponse{1, json::Value()}, R"({"type":"response","id":1,"result":null})"},
        {messages::HostResponse{2, json::parse(R"({"b":1,"a":[2.5,-1]})")}, R"({"type":"response","id":2,"result":{"b":1,"a":[2.5,-1]}})"},
        {messages::HostError{8, "opening project: no projects with id p"}, R"({"type":"error","id":8,"message":"opening project: no projects with id p"})"},
        {messages::HostEvent{messages::events::ProjectRemoved{"p1"}},
         R"({"type":"event","event":{"name":"projectRemoved","data":{"projectId":"p1"}}})"},
        {messages::HostResponse{18446744073709551615u, json::Value(true)}, R"({"type":"response","id":18446744073709551615,"result":true})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(messages::write_host_message(c.message), c.text);
        EXPECT_EQ(json::to_text(json::to_value(c.message)), c.text);
        EXPECT_EQ(messages::read_host_message(c.text), c.message) << c.text;
    }
}

// The type may come last, after the fields whose meaning depends on it, so a reader can't decode
// those fields as it meets them without knowing the type. The nested event has its data before its
// name in the same way.
TEST(HostMessage, ReadsTypeAnywhere) {
    auto error = messages::read_host_message(R"({"id":4,"message":"x","type":"error"})");
    EXPECT_EQ(std::get<messages::HostError>(error), (messages::HostError{4, "x"}));
    auto event = messages::read_host_message(
        R"( {"event":{"data":{"folderId":"f"},"name":"folderRemoved"},"type":"event","extra":1} )");
    EXPECT_EQ(std::get<messages::HostEvent>(event).event, messages::Event{messages::events::FolderRemoved{"f"}});
    auto null_result = messages::read_host_message(R"({"type":"response","id":1,"result":null})");
    // A null result is a real value and is kept. Leaving the key out is an error instead, as the
    // first row of Refusals shows.
    EXPECT_TRUE(std::get<messages::HostResponse>(null_result).result.is_null());
}

TEST(HostMessage, Refusals) {
    // When several fields are missing, the first one is named: a bare response reports id, not
    // result. An empty array is reported as lacking its type, while a plain number is refused as
    // the wrong kind of value. The list of event names is written out here, so a new kind needs an
    // edit in this row.
    struct {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({"type":"response","id":1})", "missing field `result`"},
        {R"({"type":"response"})", "missing field `id`"},
        {R"({"type":"error","id":1})", "missing field `message`"},
        {R"({"type":"event"})", "missing field `event`"},
        {R"({"type":"notice","id":1})", "unknown variant `notice`, expected one of `response`, `error`, `event`"},
        {R"({"id":1,"result":2})", "missing field `type`"},
        {R"({"type":"error","type":"error","id":1,"message":""})", "duplicate field `type`"},
        {R"({"type":"error","id":1,"id":2,"message":""})", "duplicate field `id`"},
        {R"({"type":"response","id":-1,"result":0})", "invalid value: integer `-1`, expected u64"},
        {R"({"type":"event","event":{"name":"nothing","data":{}}})",
         "unknown variant `nothing`, expected one of `agentsChanged`, `projectChanged`, `projectRemoved`, `workspaceChanged`, "
         "`workspaceRemoved`, `folderChanged`, `folderRemoved`, `sessionChanged`, `sessionRemoved`, `sessionCommandsChanged`, "
         "`journalAppended`, `terminalChanged`, `terminalRemoved`, `layoutChanged`, `panelChanged`, `panelRemoved`, "
         "`scheduleChanged`, `scheduleRemoved`, `inboxMessageChanged`, `inboxMessageRemoved`, `viewsChanged`, "
         "`preferencesChanged`, `browserControlChanged`, `hostSettingsChanged`, `hostUpdateChanged`, `unityChanged`, "
         "`rateLimitsChanged`, `claudeAccountsChanged`, `liveActivityChanged`, `friendsChanged`, `friendChatChanged`, "
         "`friendChatRemoved`, `friendJournalAppended`"},
        {R"({"type":"response","id":1,"result":null} {"type":"response","id":2,"result":null})", "trailing characters"},
        {R"({"type":"response","id":1,"result":null}x)", "trailing characters"},
        {R"([])", "missing field `type`"},
        {R"(7)", "invalid type: integer `7`, expected internally tagged enum HostMessage"},
        {"", "EOF while parsing a value"},
    };
    for (const auto& c : cases) EXPECT_EQ(host_message_error(c.text), c.error) << c.text;
}

// A file of real bytes in the test's own temporary folder.
class ChunkFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folder.
        dir_ = std::filesystem::temp_directory_path() / ("mg_chunk_" + std::to_string(::getpid()) + "_" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        path_ = dir_ / "ten.bin";
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the test sees all ten bytes.
        std::ofstream(path_, std::ios::binary) << "0123456789";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_, path_;
};

TEST_F(ChunkFile, ReadsChunksAtTheirOffsets) {
    // The end flag is set once offset plus bytes read reaches the size: 4 + 4 = 8 is short of 10,
    // 8 + 2 = 10 is not. A zero length at offset 0 has not reached the end, and an offset past the
    // end gives empty data with the flag set. In the last row offset plus length would wrap to 5,
    // yet the four remaining bytes must come back.
    struct {
        std::uint64_t offset, length;
        const char* bytes;
        bool eof;
    } cases[] = {
        {0, 4, "0123", false}, {4, 4, "4567", false}, {8, 4, "89", true}, {10, 4, "", true},
        {0, 10, "0123456789", true}, {0, 0, "", false}, {25, 4, "", true}, {6, 18446744073709551615u, "6789", true},
    };
    for (const auto& c : cases) {
        auto chunk = messages::read_chunk(path_, c.offset, c.length, 10);
        std::string b(c.bytes);
        EXPECT_EQ(chunk.data, mg_crypto::base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(b.data()), b.size())))
            << c.offset << "+" << c.length;
        EXPECT_EQ(chunk.eof, c.eof) << c.offset << "+" << c.length;
        EXPECT_EQ(chunk.size, 10u);
    }
    EXPECT_EQ(json::to_text(messages::read_chunk(path_, 8, 4, 10)), R"({"data":"ODk=","eof":true,"size":10})");
    // A file still uploading reports the stored size, not its own.
    auto partial = messages::read_chunk(path_, 0, 100, 20);
    // Ten bytes are read although 100 were asked for, and 10 is below the given size of 20. The
    // end is judged by that size, so a reader doesn't stop early while the file is still growing.
    EXPECT_FALSE(partial.eof);
    EXPECT_EQ(partial.size, 20u);
    // A missing file must throw; an empty chunk would look like the end of the data.
    EXPECT_THROW(messages::read_chunk(dir_ / "missing", 0, 4, 10), std::filesystem::filesystem_error);
}

TEST_F(ChunkFile, NeverLoadsMoreThanOneChunk) {
    std::string big(messages::max_chunk_length + 10, 'x');
    // Replaces the ten bytes from SetUp with a file ten bytes longer than one chunk may be.
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << big;
    // Asks for the whole file at once. The length is cut to max_chunk_length, and the end flag
    // stays off because ten bytes are left.
    auto chunk = messages::read_chunk(path_, 0, big.size(), big.size());
    EXPECT_EQ(mg_crypto::base64_decode(chunk.data).size(), messages::max_chunk_length);
    EXPECT_FALSE(chunk.eof);
    // Continues where the first chunk stopped, as a caller must: advance by the bytes received,
    // not by the length asked for.
    auto rest = messages::read_chunk(path_, messages::max_chunk_length, big.size(), big.size());
    EXPECT_EQ(mg_crypto::base64_decode(rest.data).size(), 10u);
    EXPECT_TRUE(rest.eof);
}

TEST(AttachmentChunk, EndOfDataNeverWraps) {
    std::uint8_t byte = 1;
    // One byte added to UINT64_MAX wraps to 0, which is below the size, so a plain sum would leave
    // the end flag off.
    auto chunk = messages::make_chunk(std::span(&byte, 1), UINT64_MAX, UINT64_MAX);
    EXPECT_TRUE(chunk.eof);
    // Empty data of size 0 has ended at once, unlike the empty read at offset 0 of the ten-byte
    // file.
    EXPECT_EQ(json::to_text(messages::make_chunk({}, 0, 0)), R"({"data":"","eof":true,"size":0})");
}

} } // namespace
