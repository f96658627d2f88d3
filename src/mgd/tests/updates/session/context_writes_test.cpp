#include <gtest/gtest.h>

#include "mgd/tests/updates/session/fixture.hpp"

namespace {

using mgd::testing::ChatUpdates;
namespace dom = mg_proto::domain;
using A = dom::AgentActivity;

dom::AgentAlarm alarm(std::string id, bool cancelling) {
    dom::AgentAlarm a;
    a.id = std::move(id);
    a.kind = dom::AlarmKind::Cron;
    a.cancelling = cancelling;
    return a;
}

TEST_F(ChatUpdates, ARefusedSettingIsJournaledAsAnError) {
    cx->setting_failed("Model", "Invalid params: unknown model");
    EXPECT_EQ(journal(), std::vector<std::string>{R"({"kind":"error","message":"Changing Model failed: Invalid params: unknown model"})"});
    EXPECT_EQ(event_names(), std::vector<std::string>{"journalAppended"});
}

TEST_F(ChatUpdates, KeepingAnAlarmClearsItsCancellingMarkAndSaysSo) {
    edit([](dom::AgentSession& s) { s.alarms = {alarm("c1", true), alarm("c2", true), alarm("c1", true)}; });
    cx->keep_alarm("c1");
    auto s = chat();
    EXPECT_FALSE(s.alarms[0].cancelling);
    EXPECT_TRUE(s.alarms[1].cancelling);
    EXPECT_FALSE(s.alarms[2].cancelling);
    EXPECT_EQ(journal(), std::vector<std::string>{mgd::testing::update_body(
                             R"({"sessionUpdate":"notice","message":"Cron job c1 was not deleted; it stays scheduled."})")});
    // Nothing left to keep: no notice.
    cx->keep_alarm("c1");
    cx->keep_alarm("unknown");
    EXPECT_EQ(journal().size(), 1u);
    // An edit that fails is only logged.
    app->store.remove(mgd::store::Table::Sessions, chat_id);
    cx->keep_alarm("c2");
    EXPECT_EQ(journal().size(), 1u);
}

TEST_F(ChatUpdates, ActivityChangesGoThroughTheChatsUpdate) {
    cx->set_activity(A::Working);
    auto s = chat();
    EXPECT_EQ(s.activity, A::Working);
    // The update's bookkeeping ran: a turn starts.
    EXPECT_TRUE(s.turnStartedAt);
    EXPECT_EQ(event_names(), std::vector<std::string>{"sessionChanged"});
    app->store.remove(mgd::store::Table::Sessions, chat_id);
    EXPECT_NO_THROW(cx->set_activity(A::Idle));
    EXPECT_TRUE(events().empty());
}

} // namespace
