// Chat kinds that need no running agent, against the real daemon: shared media, the usage-limit
// retry switch and the orchestrator flag.
#include "client.hpp"

#include <sys/stat.h>

#include <fstream>

#include "mg_proto/domain/attachment.hpp"
#include "mg_proto/domain/journal.hpp"
#include "mg_proto/domain/provider.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/messages/event.hpp"

namespace mgd::rpc_testing {
namespace {

namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
namespace evs = mg_proto::messages::events;
namespace json = mg_proto::json;
using K = RequestKind;

class ChatRequests : public ::testing::Test {
protected:
    ChatRequests() {
        // An executable that the system cannot run: the chat's agent fails to start, before any
        // process exists, and these requests need none.
        fs::path agent = host.root() / "not-a-program";
        std::ofstream(agent).close();
        fs::permissions(agent, fs::perms::owner_all);
        dom::ProviderConfig config{"plain", "Plain", true, agent.string(), std::vector<std::string>{}, {}};
        client.call(Request::make<K::ProviderSet>(req::ProviderSet{config}));
        chat = json::from_value<dom::AgentSession>(
            client.call(Request::make<K::SessionCreate>(req::SessionCreate{std::nullopt, "plain", std::nullopt})));
        // A new chat starts its agent at once; here that fails, and the chat settles in error with
        // the failure journaled. Nothing more happens to it on its own after that.
        while (next_change().activity != dom::AgentActivity::Error) {
        }
        settled = journal().size();
        fs::create_directories(files);
    }

    fs::path file(const std::string& name, const std::string& bytes) {
        std::ofstream(files / name, std::ios::binary) << bytes;
        return files / name;
    }
    Request share(std::vector<std::string> paths, std::optional<std::string> caption = std::nullopt,
                  std::optional<std::string> chat_id = std::nullopt) {
        return Request::make<K::SessionShareMedia>(
            req::SessionShareMedia{chat_id.value_or(chat.id), std::move(paths), std::move(caption)});
    }
    std::vector<dom::JournalItem> journal() {
        return json::from_value<dom::JournalPage>(
                   client.call(Request::make<K::SessionJournal>(req::SessionPage{chat.id, std::nullopt})))
            .items;
    }
    std::size_t stored_files() {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(host.data() / "attachments"))
            ++n;
        return n;
    }
    // The next sessionChanged event of the test's chat.
    dom::AgentSession next_change() {
        for (;;) {
            auto e = client.next_event();
            if (auto* s = e.get<evs::SessionChanged>(); s && s->session.id == chat.id)
                return s->session;
        }
    }

    Host host;
    Client client{host, host.token()};
    dom::AgentSession chat;
    std::size_t settled = 0; // journal entries before the test's own
    fs::path files = host.root() / "files";
};

json::Value chunk_of(const dom::JournalItem& item) {
    auto* u = std::get_if<dom::journal::Update>(&item.body);
    return u ? u->update : json::Value();
}

TEST_F(ChatRequests, ShareMediaRefusalsNameThePathAndImportNothing) {
    std::string photo = file("photo.png", "\x89PNG").string();
    std::string notes = file("notes.txt", "text").string();
    std::string secret = file("secret.txt", "private").string();
    std::string big = (files / "big.mp4").string();
    std::ofstream(big).close();
    fs::resize_file(big, (1ull << 30) + 1); // sparse: costs no disk
    std::string link = (files / "link.png").string();
    fs::create_symlink(secret, link);
    std::string folder = (files / "folder.png").string();
    fs::create_directory(folder);
    std::string fifo = (files / "pipe.mp4").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string missing = (files / "missing.png").string();

    struct Case {
        std::vector<std::string> paths;
        std::string message;
    };
    // A good image goes first where it can: the bad path after it still stores nothing.
    const Case cases[] = {
        {{}, "no file to share"},
        {{"photo.png"}, "photo.png is not an absolute path"},
        {{photo, notes}, notes + " is not an image or video"},
        {{photo, missing}, "cannot read " + missing + ": No such file or directory"},
        {{photo, big}, big + " is larger than the 1024 MB limit for shared media"},
        // The name says image, the link leads elsewhere.
        {{photo, link}, link + " is not a regular file"},
        {{photo, folder}, folder + " is not a regular file"},
        // Opening a FIFO would wait for a writer.
        {{photo, fifo}, fifo + " is not a regular file"},
        {{photo, photo + std::string(1, '\0') + ".png"}, "a path to share holds a NUL byte"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(client.failure(share(c.paths)), c.message) << c.message;
    EXPECT_EQ(client.failure(share({photo}, std::nullopt, "gone")), "no sessions with id gone");

    EXPECT_EQ(stored_files(), 0u);
    EXPECT_EQ(journal().size(), settled);
}

TEST_F(ChatRequests, ShareMediaJournalsTheCaptionThenEachFileInPathOrder) {
    const std::string png("\x89PNG\r\n\x1a\n\0\x01", 10), mp4("\0\0\0\x18" "ftypmp42", 12);
    std::string a = file("a.png", png).string();
    std::string b = file("b.mp4", mp4).string();

    auto reply = json::from_value<std::vector<dom::Attachment>>(client.call(share({a, b}, "look at these")));
    ASSERT_EQ(reply.size(), 2u);
    const dom::Attachment& image = reply[0];
    const dom::Attachment& video = reply[1];
    EXPECT_EQ(image.name, "a.png");
    EXPECT_EQ(image.mimeType, "image/png");
    EXPECT_EQ(image.size, png.size());
    EXPECT_EQ(video.name, "b.mp4");
    EXPECT_EQ(video.mimeType, "video/mp4");
    EXPECT_EQ(video.size, mp4.size());
    // The copies live in the attachment store and outlast their sources.
    fs::remove(a);
    fs::remove(b);
    for (const auto& [attachment, bytes] : {std::pair{image, png}, std::pair{video, mp4}}) {
        EXPECT_TRUE(fs::equivalent(fs::path(attachment.path), host.data() / "attachments" / attachment.id)) << attachment.path;
        EXPECT_EQ(testing::slurp(attachment.path), bytes) << attachment.name;
    }

    auto all = journal();
    ASSERT_EQ(all.size(), settled + 3);
    std::vector<dom::JournalItem> items(all.begin() + static_cast<std::ptrdiff_t>(settled), all.end());
    EXPECT_EQ(chunk_of(items[0]),
              json::parse(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"\n\nlook at these\n\n"}})"));
    EXPECT_EQ(chunk_of(items[1]),
              json::parse(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"image","data":"","mimeType":"image/png","attachmentId":")" +
                          image.id + R"("}})"));
    EXPECT_EQ(chunk_of(items[2]),
              json::parse(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"resource","resource":{"uri":"file://)" +
                          video.path + R"(","mimeType":"video/mp4","blob":"","attachmentId":")" + video.id + R"("}}})"));
    EXPECT_LT(items[0].seq, items[1].seq);
    EXPECT_LT(items[1].seq, items[2].seq);

    // Without a caption only the file is journaled.
    std::string c = file("c.gif", "GIF89a").string();
    client.call(share({c}));
    all = journal();
    ASSERT_EQ(all.size(), settled + 4);
    EXPECT_EQ(chunk_of(all.back()).find("content")->find("mimeType")->as_string(), "image/gif");
}

TEST_F(ChatRequests, LimitRetryNeedsAWaitingPrompt) {
    auto set = [](std::string id) { return Request::make<K::SessionSetLimitRetry>(req::SessionFlag{std::move(id), true}); };
    EXPECT_EQ(client.failure(set(chat.id)), "New chat has no prompt waiting for the session limit to reset");
    EXPECT_EQ(client.failure(set("gone")), "no sessions with id gone");
}

TEST_F(ChatRequests, TheOrchestratorFlagIsAnnouncedOnlyWhenItChanges) {
    auto set = [&](bool enabled) {
        return json::from_value<dom::AgentSession>(
            client.call(Request::make<K::SessionSetOrchestrator>(req::SessionFlag{chat.id, enabled})));
    };
    // Marks around the calls (the settled chat is unread): an announcement of a call that changed
    // nothing would fall between them.
    client.call(Request::make<K::SessionMarkRead>(req::SessionRef{chat.id}));
    EXPECT_FALSE(set(false).orchestrator);
    EXPECT_TRUE(set(true).orchestrator);
    EXPECT_TRUE(set(true).orchestrator);
    client.call(Request::make<K::SessionMarkUnread>(req::SessionRef{chat.id}));

    while (next_change().unread) {
    }
    auto changed = next_change();
    EXPECT_TRUE(changed.orchestrator);
    EXPECT_FALSE(changed.unread);
    auto marked = next_change();
    EXPECT_TRUE(marked.unread) << "a call that changed nothing was announced";
    auto stored = json::from_value<std::vector<dom::AgentSession>>(client.call(Request::make<K::SessionsList>()));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].orchestrator);
    EXPECT_EQ(client.failure(Request::make<K::SessionSetOrchestrator>(req::SessionFlag{"gone", true})),
              "no sessions with id gone");
}

} // namespace
} // namespace mgd::rpc_testing
