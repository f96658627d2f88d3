// The orchestrator role form over a host's workspace and its chats.
#include <gtest/gtest.h>

#include "MGUI/Settings/OrchestratorRoleViews.hpp"
#include "mg_crypto/keys.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

using mgui::OrchestratorRoleFormModel;

struct RoleHost {
    RoleHost() {
        mgkit::HostSnapshot s;
        mgkit::Workspace w;
        w.id = "w1";
        w.projectId = "p1";
        s.workspaces.push_back(w);
        for (auto [id, title] : {std::pair{"s2", "Deploys 10"}, std::pair{"s1", "Deploys 9"}, std::pair{"s3", "Deploys 9"}}) {
            mgkit::AgentSession chat;
            chat.id = id;
            chat.title = title;
            chat.workspaceId = "w1";
            s.sessions.push_back(chat);
        }
        owned->restore(s, mgkit::ConnectionState::disconnected("Gone."));
    }
    std::unique_ptr<mgkit::HostModel> owned = offlineHost();
    mgkit::HostModel& host = *owned;
};

TEST(OrchestratorRoleForm, ANewRoleStartsOnTheInboxAndEditsOnlyTheModel) {
    RoleHost h;
    OrchestratorRoleFormModel m;
    m.setHost(&h.host);
    EXPECT_FALSE(m.ready());
    m.setWorkspaceId("w1");
    ASSERT_TRUE(m.ready());
    EXPECT_EQ(m.title(), "Make Orchestrator");
    EXPECT_EQ(m.intake(), "inbox");
    EXPECT_EQ(m.thresholdText(), "At 150k tokens");
    EXPECT_EQ(m.modes(), (QStringList{"Start a fresh chat", "Continue in a new chat", "Compact the chat"}));
    EXPECT_EQ(m.modeIndex(), 0);
    EXPECT_TRUE(m.archivesPreviousChat());
    EXPECT_TRUE(m.showsArchive());

    // The chats by title, numbers by value; two chats of one title each keep their own intake.
    QStringList titles, intakes;
    for (const auto& c : m.chats()) {
        titles << c.toMap()["title"].toString();
        intakes << c.toMap()["intake"].toString();
    }
    EXPECT_EQ(titles, (QStringList{"Deploys 9", "Deploys 9", "Deploys 10"}));
    m.choose(intakes[1]);
    EXPECT_EQ(m.intake(), intakes[1]);
    EXPECT_NE(m.intake(), intakes[0]);

    // Compacting hides the archive toggle and keeps its value.
    m.setArchivesPreviousChat(false);
    m.setModeIndex(2);
    EXPECT_FALSE(m.showsArchive());
    m.setModeIndex(1);
    EXPECT_TRUE(m.showsArchive());
    EXPECT_FALSE(m.archivesPreviousChat());

    // The threshold moves by 10k and stops at 20k and 800k.
    for (int i = 0; i < 20; ++i) m.step(-1);
    EXPECT_EQ(m.thresholdText(), "At 20k tokens");
    EXPECT_FALSE(m.canLower());
    for (int i = 0; i < 100; ++i) m.step(1);
    EXPECT_EQ(m.thresholdText(), "At 800k tokens");
    EXPECT_FALSE(m.canRaise());

    // A failed save names the reason; the role the model would send has blank texts left out.
    m.setResponsibility("  ");
    m.save();
    ASSERT_TRUE(spinUntil([&] { return m.canSave(); }));
    EXPECT_EQ(m.error(), "The connection closed.");
    EXPECT_FALSE(m.editor()->role().responsibility);
    EXPECT_EQ(mgui::OrchestratorRoleText::rolloverThreshold(150'999), "At 150k tokens");
}

} // namespace
} // namespace mgdesktop::testing
