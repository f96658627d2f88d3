// Which chat the transcript window shows: the one named, on whichever host holds it; else the
// first chat of the selected workspace; nothing on a host that is not there.
#include "MGDesktop/Chats/TranscriptChat.hpp"
#include "app_fixture.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

class TranscriptChatTest : public AppFixture {};

TEST_F(TranscriptChatTest, TheNamedChatWinsThenTheSelectedWorkspacesFirstChat) {
    mgkit::AgentSession later;
    later.id = "S2";
    later.workspaceId = "A";
    later.createdAt = 50;
    snapshot_.sessions.push_back(later);
    snapshot_.sessions[0].createdAt = 10; // S
    apply();

    auto named = chooseTranscriptChat(*app_, "F");
    EXPECT_EQ(named.host, host_);
    EXPECT_EQ(named.sessionId, "F");

    app_->setSelection(sel("A"));
    auto selected = chooseTranscriptChat(*app_, "");
    EXPECT_EQ(selected.host, host_);
    EXPECT_EQ(selected.sessionId, "S"); // the older of A's two chats

    // A workspace without chats, and no local host: nothing to show.
    app_->setSelection(sel("B"));
    EXPECT_EQ(chooseTranscriptChat(*app_, "").host, nullptr);

    // The QML object follows the selection.
    TranscriptChat shown;
    shown.setAppModel(app_.get());
    app_->setSelection(sel("A"));
    EXPECT_EQ(shown.sessionId(), "S");
    EXPECT_EQ(shown.title(), "Fix the build");
    shown.setChatId("S2");
    EXPECT_EQ(shown.sessionId(), "S2");
}

// Workspaces and chats made at the same moment are taken in the order of their ids, whatever
// order the host lists them in.
TEST_F(TranscriptChatTest, TiesBetweenEqualTimesGoByIdOnEveryRun) {
    mgkit::HostRecord r;
    r.id = "local";
    r.name = "This Mac";
    r.endpoints = {QUrl("ws://127.0.0.1:1")};
    auto* local = app_->hosts()->add(r, true, false);
    for (const bool reversed : {false, true}) {
        mgkit::HostSnapshot s;
        std::vector<std::pair<std::string, std::string>> chats{{"w-b", "c-b2"}, {"w-b", "c-b1"}, {"w-a", "c-a2"}, {"w-a", "c-a1"}};
        if (reversed) std::reverse(chats.begin(), chats.end());
        for (const auto& [w, c] : chats) {
            if (std::none_of(s.workspaces.begin(), s.workspaces.end(), [&](const auto& x) { return x.id == w; })) {
                mgkit::Workspace ws;
                ws.id = w;
                ws.projectId = "p";
                ws.createdAt = 100;
                s.workspaces.push_back(ws);
            }
            mgkit::AgentSession chat;
            chat.id = c;
            chat.workspaceId = w;
            chat.createdAt = 7;
            s.sessions.push_back(chat);
        }
        local->restore(s, mgkit::ConnectionState::connected());
        const auto chosen = chooseTranscriptChat(*app_, "");
        EXPECT_EQ(chosen.host, local);
        EXPECT_EQ(chosen.sessionId, "c-a1") << "reversed " << reversed;
    }
}

// The built-in sample without a chat named: a chat the sample has a journal for.
TEST(TranscriptChatSample, TheSampleShowsAChatWithContent) {
    QTemporaryDir dir;
    AppModel app(unstartedEnvironment(dir));
    app.startWithSamples();
    const auto chosen = chooseTranscriptChat(app, "");
    ASSERT_NE(chosen.host, nullptr);
    ASSERT_FALSE(chosen.sessionId.empty());
    const auto& journals = chosen.host->journals();
    auto it = journals.find(chosen.sessionId);
    ASSERT_NE(it, journals.end()) << chosen.sessionId;
    EXPECT_FALSE(it->second.empty()) << chosen.sessionId;
}

} // namespace
} // namespace mgdesktop::testing
