// Attachments over the real daemon: announced by request, filled by upload frames with acks, read
// back, removed, and handed to the scripted agent when a prompt names them.
#include "../acp/agent.hpp"
#include "../rpc/client.hpp"

#include <fstream>

#include "mg_crypto/base64.hpp"
#include "mg_proto/domain/attachment.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/frames.hpp"
#include "mg_proto/messages/attachment_chunk.hpp"
#include "mg_proto/upload.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace mgd::attachments_testing {
namespace {

namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
namespace json = mg_proto::json;
namespace fs = std::filesystem;
using rpc_testing::Client;
using rpc_testing::Host;
using rpc_testing::Request;
using K = mg_proto::messages::RequestKind;

// The view carries its own length, so NUL bytes inside the data are copied too.
std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

using mgd::testing::slurp;

// googletest builds a new fixture for each test, so daemon, client and script folder are not
// shared. Members are destroyed in reverse order: the agent and the subscription go before the
// client, and the client before the host.
class Attachments : public ::testing::Test {
protected:
    // Subscribing here, before a test can send anything, means the answer to the first frame
    // already has a receiver.
    Attachments() { uploads_ = client.connection()->upload_frames(client.executor()); }

    // Announces an upload and returns its record. Without a chat the file goes to the schedule
    // uploads folder, with one to that chat's folder. `size` is the limit later frames are held
    // to, and 0 means no frames are needed.
    dom::Attachment create(std::optional<std::string> chat, const std::string& name, std::uint64_t size,
                           const std::string& mime = "application/octet-stream") {
        return json::from_value<dom::Attachment>(client.call(Request::make<K::AttachmentCreate>(
            req::AttachmentCreate{std::move(chat), name, mime, size, std::nullopt})));
    }
    std::string create_failure(const std::string& name) {
        return client.failure(Request::make<K::AttachmentCreate>(
            req::AttachmentCreate{std::nullopt, name, "text/plain", 1, std::nullopt}));
    }
    // Sends one data frame and waits for the host's answer to it.
    mg_client::UploadFrame send(const std::string& id, std::uint64_t offset, std::string_view data) {
        // On the wire the frame is one kind byte followed by the encoded upload body.
        std::vector<std::uint8_t> frame{static_cast<std::uint8_t>(mg_proto::FrameKind::Upload)};
        auto body = mg_proto::upload::encode(mg_proto::UploadOp::Data, id, offset, bytes(data));
        frame.insert(frame.end(), body.begin(), body.end());
        // EXPECT rather than ASSERT, because googletest's fatal assertions only compile in
        // functions returning void.
        EXPECT_TRUE(client.connection()->send_frame(std::move(frame)));
        // Takes whatever upload frame arrives next without matching its id or offset, so a test
        // must send one frame at a time.
        auto r = rpc_testing::wait(boost::asio::co_spawn(client.executor(), uploads_.receive(), boost::asio::use_future));
        // An empty item means the subscription ended; throwing fails the test before the
        // dereference below.
        if (!r.item)
            throw std::runtime_error("upload frames ended");
        return *r.item;
    }
    // Asks the daemon for its own byte count, as a check independent of the acks.
    std::uint64_t received(const std::string& id) {
        return client.call(Request::make<K::AttachmentReceived>(req::AttachmentRef{id})).as_uint();
    }
    // Registers a scripted agent, whose single turn ends at once, as a provider and then opens a
    // session that names it. The provider has to be set first. The agent stays in the fixture so a
    // test can read the events it recorded; a second call would replace it.
    dom::AgentSession chat() {
        agent_ = std::make_unique<testing::ScriptedAgent>(scripts, json::parse(R"({"turns":[[{"stop":"end_turn"}]]})"),
                                                          "scripted");
        dom::ProviderConfig config{"scripted", "Scripted", true, testing::node_binary(), agent_->args(), {}};
        client.call(Request::make<K::ProviderSet>(req::ProviderSet{config}));
        return json::from_value<dom::AgentSession>(
            client.call(Request::make<K::SessionCreate>(req::SessionCreate{std::nullopt, "scripted", std::nullopt})));
    }

    testing::TempDir scripts;
    Host host;
    Client client{host, host.token()};
    mg_client::channels::Subscription<mg_client::UploadFrame> uploads_;
    std::unique_ptr<testing::ScriptedAgent> agent_;
};

TEST_F(Attachments, NamesWithoutAFileNameAreRefused) {
    // The NUL case passes an explicit length of 3, since a plain literal would stop at "x". The
    // expected messages show the name quoted, with quotes, newlines and NULs escaped.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "invalid file name \"\""},
        {".", "invalid file name \".\""},
        {"..", "invalid file name \"..\""},
        {"a/..", "invalid file name \"a/..\""},
        {"dir/", "invalid file name \"dir/\""},
        {"/", "invalid file name \"/\""},
        {std::string("x\0y", 3), "invalid file name \"x\\0y\""},
        {"say \"hi\"\n/..", "invalid file name \"say \\\"hi\\\"\\n/..\""},
    };
    for (const auto& [name, message] : cases)
        EXPECT_EQ(create_failure(name), message) << name;
    // The file name is valid here, so the refusal can only come from the unknown chat.
    EXPECT_EQ(client.failure(Request::make<K::AttachmentCreate>(
                  req::AttachmentCreate{std::string("gone"), "a.txt", "text/plain", 1, std::nullopt})),
              "no sessions with id gone");
    // Only the last component counts: a climbing name lands inside the uploads folder.
    auto a = create(std::nullopt, "../../x.png", 3);
    EXPECT_EQ(a.name, "x.png");
    EXPECT_EQ(fs::path(a.path), host.data() / "schedule-uploads" / (a.id + "-x.png"));
    // The file exists as soon as the upload is announced, before any data frame.
    EXPECT_TRUE(fs::is_regular_file(a.path));
}

TEST_F(Attachments, FramesFillTheFileWithAcksAndRefuseWrongOffsetsAndOverflow) {
    auto c = chat();
    auto a = create(c.id, "notes.txt", 10, "text/plain");
    EXPECT_EQ(fs::path(a.path), host.data() / "uploads" / c.id / (a.id + "-notes.txt"));

    // An ack carries the offset the next frame must use: 0 + 4 bytes gives 4.
    auto ack = send(a.id, 0, "abcd");
    EXPECT_EQ(ack.op, mg_proto::UploadOp::Ack);
    EXPECT_EQ(ack.attachment_id, a.id);
    EXPECT_EQ(ack.offset, 4u);
    EXPECT_TRUE(ack.payload.empty());

    struct Bad {
        std::uint64_t offset;
        std::string data, message;
    };
    // With 4 bytes stored, offset 0 is a repeat, 5 leaves a gap, and 7 more bytes at 4 would make
    // 11, one over the announced 10. The failure frame echoes the offset that was sent, not the
    // file's length.
    for (const auto& bad : std::vector<Bad>{{0, "abcd", "notes.txt has 4 bytes, not 0"},
                                            {5, "e", "notes.txt has 4 bytes, not 5"},
                                            {4, "efghijk", "notes.txt is larger than 10 bytes"}}) {
        auto failed = send(a.id, bad.offset, bad.data);
        EXPECT_EQ(failed.op, mg_proto::UploadOp::Failed);
        EXPECT_EQ(failed.offset, bad.offset);
        EXPECT_EQ(std::string(failed.payload.begin(), failed.payload.end()), bad.message);
    }
    EXPECT_EQ(slurp(a.path), "abcd"); // refused frames changed nothing
    EXPECT_EQ(received(a.id), 4u);

    // 4 + 6 reaches exactly the announced 10, which is allowed, and shows that the upload goes on
    // after refusals.
    EXPECT_EQ(send(a.id, 4, "efghij").offset, 10u);
    auto failed = send("nope", 0, "x");
    EXPECT_EQ(std::string(failed.payload.begin(), failed.payload.end()), "no attachments with id nope");

    // Five bytes from offset 2 of "abcdefghij" are "cdefg"; they end at 7 of 10, so this is not
    // the end of the file.
    auto chunk = json::from_value<mg_proto::messages::AttachmentChunk>(
        client.call(Request::make<K::AttachmentRead>(req::AttachmentRead{a.id, 2, 5})));
    EXPECT_EQ(mg_crypto::base64_decode(chunk.data), bytes("cdefg"));
    EXPECT_FALSE(chunk.eof);
    EXPECT_EQ(chunk.size, 10u);
    // Reading past the end, at 12 of 10, is an empty chunk with eof set, not an error.
    chunk = json::from_value<mg_proto::messages::AttachmentChunk>(
        client.call(Request::make<K::AttachmentRead>(req::AttachmentRead{a.id, 12, 5})));
    EXPECT_TRUE(chunk.data.empty());
    EXPECT_TRUE(chunk.eof);

    client.call(Request::make<K::AttachmentDelete>(req::AttachmentRef{a.id}));
    EXPECT_FALSE(fs::exists(a.path));
    EXPECT_EQ(client.failure(Request::make<K::AttachmentGet>(req::AttachmentRef{a.id})),
              "no attachments with id " + a.id);
}

TEST_F(Attachments, ADeletedFileStillLetsItsRecordGo) {
    auto a = create(std::nullopt, "gone.bin", 0);
    // Removes the file directly, so the delete request finds a record without one.
    fs::remove(a.path);
    client.call(Request::make<K::AttachmentDelete>(req::AttachmentRef{a.id}));
    EXPECT_EQ(client.failure(Request::make<K::AttachmentGet>(req::AttachmentRef{a.id})),
              "no attachments with id " + a.id);
}

TEST_F(Attachments, APromptHandsUploadsToTheAgentAsImageAndResourceLink) {
    auto c = chat();
    // A 1x1 png's bytes do not matter to the agent; the type and size decide the inline block.
    const std::string png = "\x89PNG\r\n\x1a\nfake";
    // Created without a chat so that the prompt has to move it; the name holds characters that
    // must be escaped in a URI.
    auto image = create(std::nullopt, "shot 1#?%.png", png.size(), "image/png");
    EXPECT_EQ(send(image.id, 0, png).offset, png.size());
    auto doc = create(c.id, "readme.txt", 0, "text/plain");

    // Two bytes are announced and none sent, so the prompt must be refused.
    auto incomplete = create(c.id, "half.txt", 2, "text/plain");
    EXPECT_EQ(client.failure(Request::make<K::SessionPrompt>(
                  req::SessionPrompt{c.id, {dom::prompt::File{incomplete.id}}})),
              "half.txt is still uploading");

    // Three parts become four blocks: the image yields both an inline block and a resource link.
    client.call(Request::make<K::SessionPrompt>(req::SessionPrompt{
        c.id, {dom::prompt::Text{"look"}, dom::prompt::Image{image.id}, dom::prompt::File{doc.id}}}));

    // The schedule upload moved into the chat's folder before the prompt went out.
    auto moved = json::from_value<dom::Attachment>(client.call(Request::make<K::AttachmentGet>(req::AttachmentRef{image.id})));
    const fs::path chat_copy = host.data() / "uploads" / c.id / (image.id + "-shot 1#?%.png");
    EXPECT_EQ(fs::path(moved.path), chat_copy);
    EXPECT_EQ(moved.createdAt, image.createdAt);
    EXPECT_EQ(slurp(chat_copy), png);

    // Polls because the agent may record the prompt after the call returns. ASSERT stops the test
    // before front() is used on an empty list.
    ASSERT_TRUE(testing::eventually([&] { return !agent_->events("session/prompt").empty(); }));
    auto params = *agent_->events("session/prompt").front().find("params");
    // The host's own context block may come first; the prompt's parts are the last four.
    const auto& all = params.find("prompt")->as_array();
    // With fewer than four blocks, end() - 4 below would point before the array.
    ASSERT_GE(all.size(), 4u) << json::to_text(params);
    std::vector<json::Value> blocks(all.end() - 4, all.end());
    EXPECT_EQ(blocks[0].find("type")->as_string(), "text");
    EXPECT_EQ(blocks[1].find("type")->as_string(), "image");
    EXPECT_EQ(blocks[1].find("mimeType")->as_string(), "image/png");
    EXPECT_EQ(mg_crypto::base64_decode(blocks[1].find("data")->as_string()), bytes(png));
    EXPECT_EQ(blocks[2].find("type")->as_string(), "resource_link");
    // Builds the expected URI in one pass, so the percent signs it adds are not escaped again:
    // "shot 1#?%.png" ends as "shot%201%23%3F%25.png". Slashes stay as they are.
    std::string encoded;
    for (char ch : chat_copy.string())
        encoded += ch == ' ' ? "%20" : ch == '#' ? "%23" : ch == '?' ? "%3F" : ch == '%' ? "%25" : std::string(1, ch);
    EXPECT_EQ(blocks[2].find("uri")->as_string(), "file://" + encoded);
    // The link shows the name as uploaded, without the id prefix or the escapes.
    EXPECT_EQ(blocks[2].find("name")->as_string(), "shot 1#?%.png");
    EXPECT_EQ(blocks[3].find("type")->as_string(), "resource_link");
    EXPECT_EQ(blocks[3].find("name")->as_string(), "readme.txt");
}

// A file that went away is not uploading: the prompt fails with what the file system says.
TEST_F(Attachments, APromptNamingAFileThatIsGoneGivesTheFileSystemsError) {
    auto c = chat();
    // Size 0 makes the upload complete at once, so only the missing file can fail the prompt.
    auto doc = create(c.id, "notes.txt", 0, "text/plain");
    fs::remove(doc.path);
    EXPECT_EQ(client.failure(Request::make<K::SessionPrompt>(req::SessionPrompt{c.id, {dom::prompt::File{doc.id}}})),
              doc.path + ": No such file or directory");
}

} // namespace
} // namespace mgd::attachments_testing
