// Which chat the transcript window shows: the one named, on whichever host holds it; else the
// first chat of the selected workspace; nothing on a host that is not there.
#include "MGDesktop/Chats/TranscriptChat.hpp"
#include "app_fixture.hpp"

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

} // namespace
} // namespace mgdesktop::testing
