// The report queue in a real store: groups held in arrival order under the later reset, moved to a
// successor after what it already holds, and never lost between two tasks queueing at once.
#include <gtest/gtest.h>

#include <thread>

#include "mgd/agents/report_queue.hpp"
#include "mgd/app/app.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace {

namespace dom = mg_proto::domain;
namespace rq = mgd::agents::report_queue;
using mgd::store::Table;
using Groups = std::vector<std::vector<std::string>>;

// Checks the report queue through a real App on a temporary data directory, by reading back the
// stored record instead of trusting what the calls return. The tests queue groups of texts for a
// chat id, move them to another id, ask until when a chat is held, and queue from two threads. No
// agent or daemon runs: a chat here is just a session row written straight into the store.
class ReportQueue : public ::testing::Test {
protected:
    ReportQueue() {
        std::filesystem::create_directories(dir / "data");
        app = mgd::app::App::open_at(mgd::core::paths::Paths{dir / "data"}, mgd::core::RunArgs{});
    }
    std::optional<rq::QueuedReports> record(const std::string& id) {
        return app->store.get<rq::QueuedReports>(Table::QueuedReports, id);
    }
    dom::AgentSession chat(const std::string& id, std::optional<dom::LimitRetry> retry = std::nullopt) {
        auto c = dom::new_session(id, "scripted", std::nullopt, std::nullopt, 1);
        c.limitRetry = retry;
        app->store.put(Table::Sessions, c.id, c);
        return c;
    }

    // Declared before the app, so it is destroyed after the fixture has let go of its app pointer.
    mgd::testing::TempDir dir;
    std::shared_ptr<mgd::app::App> app;
};

// The reset times arrive as 1000, 3000, 2000 and the record ends at 3000: a later call can raise
// the moment but not lower it. Each call appends its groups whole, so the two texts of the first
// stay together.
TEST_F(ReportQueue, HeldGroupsKeepTheirOrderAndTheLaterReset) {
    rq::queue(*app, "o", {{"intro", "first"}}, 1000);
    rq::queue(*app, "o", {{"second"}}, 3000);
    // Past the reset but not yet delivered: still appended, the later moment stays.
    rq::queue(*app, "o", {{"third"}}, 2000);
    auto r = record("o");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sessionId, "o");
    EXPECT_EQ(r->resetsAt, 3000);
    EXPECT_EQ(r->reports, (Groups{{"intro", "first"}, {"second"}, {"third"}}));
    // Three calls for one chat still make one held entry.
    ASSERT_EQ(rq::held(*app).size(), 1u);
    EXPECT_EQ(rq::held(*app)[0].resets_at, 3000);
}

// The successor's own group c comes first, then a and b in their old order. The reset is the later
// of 5000 and 3000, and the old record is gone.
TEST_F(ReportQueue, AHandOverMergesAfterWhatTheSuccessorHolds) {
    rq::queue(*app, "old", {{"a"}, {"b"}}, 5000);
    rq::queue(*app, "new", {{"c"}}, 3000);
    rq::hand_over(*app, "old", "new");
    EXPECT_FALSE(record("old"));
    EXPECT_EQ(record("new")->reports, (Groups{{"c"}, {"a"}, {"b"}}));
    EXPECT_EQ(record("new")->resetsAt, 5000);
    // Nothing held: nothing moves, nothing is made.
    rq::hand_over(*app, "nobody", "other");
    EXPECT_FALSE(record("other"));
    EXPECT_NO_THROW(rq::deliver(*app, "nobody"));
}

TEST_F(ReportQueue, HeldUntil) {
    // Far enough ahead that the limit is still running when it is checked below.
    std::int64_t future = mgd::store::now() + 3'600'000;
    EXPECT_FALSE(rq::held_until(*app, chat("free")));
    EXPECT_EQ(rq::held_until(*app, chat("limited", dom::LimitRetry{future, true})), future);
    // A reset at 1000 is long past, so a limit alone no longer holds the chat. The same session
    // gives 1000 further down, once a record exists for it.
    EXPECT_FALSE(rq::held_until(*app, chat("reset", dom::LimitRetry{1000, true})));
    // Reports already held keep collecting, whatever the limit says now.
    rq::queue(*app, "reset", {{"x"}}, 1000);
    EXPECT_EQ(rq::held_until(*app, chat("reset", dom::LimitRetry{1000, true})), 1000);
}

// Both threads append to the one record of "o", 40 groups each. An update that read the record
// before the other thread's write and stored over it would leave fewer than 80. Only the count is
// checked, as the threads may interleave in any order.
TEST_F(ReportQueue, TwoTasksQueueingAtOnceLoseNothing) {
    auto many = [this](const std::string& tag) {
        for (int i = 0; i < 40; ++i)
            rq::queue(*app, "o", {{tag + std::to_string(i)}}, i);
    };
    std::thread a(many, "a"), b(many, "b");
    a.join();
    b.join();
    EXPECT_EQ(record("o")->reports.size(), 80u);
}

TEST_F(ReportQueue, DocumentsAndTexts) {
    try {
        mg_proto::json::from_text<rq::QueuedReports>(R"({"sessionId": "o", "resetsAt": 1})");
        // Reached only if parsing did not throw, which would mean a record without its reports was
        // accepted.
        ADD_FAILURE() << "read without reports";
    } catch (const std::exception& e) {
        EXPECT_TRUE(std::string_view(e.what()).starts_with("missing field `reports`")) << e.what();
    }
    // The same record also reads from an array, with the fields by position: session id, reset,
    // reports.
    auto array = mg_proto::json::from_text<rq::QueuedReports>(R"(["o", 7, [["t"]]])");
    EXPECT_EQ(array.resetsAt, 7);
    EXPECT_EQ(rq::delivery_summary(1), "Delivered 1 report held at the session limit");
    EXPECT_EQ(rq::delivery_summary(3), "Delivered 3 reports held at the session limit");
    // Pins the length of the heading without repeating its text, so any edit that changes its size
    // shows up here.
    EXPECT_EQ(rq::delivery_heading.size(), 123u);
}

} // namespace
