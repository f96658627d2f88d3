/*
 * Checks the planner that decides which chats to archive or restore, and the step that applies its
 * decisions. The planner is handed the chats, the saved layouts, a delay in seconds and the
 * current time in milliseconds, so its tests need neither a clock nor a store. They build sessions
 * with chat(), adjust them with small lambdas and compare the planned changes or the deadline. The
 * last test opens an app on a temporary directory and applies changes to its store.
 */
#include <gtest/gtest.h>

#include "mgd/agents/archiving.hpp"
#include "mgd/app/app.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace {

namespace dom = mg_proto::domain;
using mgd::agents::archive::Change;
using mgd::agents::archive::plan;

// The clock for every case, in milliseconds. The oldest chat here is five days old, 432,000,000
// ms, so no timestamp goes below zero.
constexpr std::int64_t archive_now = 10'000'000'000;
// In milliseconds, while the delay given to plan is in seconds: 86400 there equals one day here.
constexpr std::int64_t day = 86'400'000;

// Chats share workspace "w" by default, so within a case they count as each other's company;
// std::nullopt makes a chat that belongs to no workspace.
dom::AgentSession chat(std::string id, std::int64_t last, std::optional<std::string> ws = "w") {
    auto s = dom::new_session(std::move(id), "claude", std::move(ws), std::nullopt, last);
    s.lastActivityAt = last;
    return s;
}

TEST(ArchivePlan, Cases) {
    struct Case {
        const char* name;
        std::vector<dom::AgentSession> chats;
        std::vector<dom::Layout> layouts;
        // std::nullopt means archiving is off, which still lets plan restore chats.
        std::optional<std::uint64_t> delay;
        // Compared as a vector, so the order counts too: the chats listed as c, a, b must come out
        // oldest first, a then b.
        std::vector<Change> expected;
    };
    auto busy = [](dom::AgentSession s, dom::AgentActivity a) {
        s.activity = a;
        return s;
    };
    // An archived chat with retired false counts as archived automatically and may come back; with
    // retired true it stays archived.
    auto archived = [](dom::AgentSession s, bool retired) {
        s.archived = true;
        s.retired = retired;
        return s;
    };
    auto retired = [](dom::AgentSession s) {
        s.retired = true;
        return s;
    };
    auto scheduled = [](dom::AgentSession s) {
        s.scheduleId = "sch";
        return s;
    };
    auto queued = [](dom::AgentSession s) {
        s.queuedPrompts.emplace_back();
        return s;
    };
    // The limit is inclusive: an age of 86,400,000 ms is due, 86,399,999 is not. One visible chat
    // must remain, so of three old ones the newest, c, is kept. A working chat fills that role as
    // well: b is older than a but busy, so b stays and a can go.
    const Case cases[] = {
        {"exactly one day is old", {chat("a", archive_now - day), chat("b", archive_now)}, {}, 86400, {{"a", true}}},
        {"a millisecond short is recent", {chat("a", archive_now - day + 1), chat("b", archive_now)}, {}, 86400, {}},
        {"the last visible chat stays", {chat("a", archive_now - 5 * day)}, {}, 86400, {}},
        {"three old: two oldest go",
         {chat("c", archive_now - 2 * day), chat("a", archive_now - 4 * day), chat("b", archive_now - 3 * day)},
         {},
         86400,
         {{"a", true}, {"b", true}}},
        {"old idle beside a working one",
         {chat("a", archive_now - 2 * day), busy(chat("b", archive_now - 3 * day), dom::AgentActivity::Working)},
         {},
         86400,
         {{"a", true}}},
        {"selected tab stays, next oldest goes",
         {chat("a", archive_now - 4 * day), chat("b", archive_now - 3 * day), chat("c", archive_now)},
         {dom::Layout{"workspace:w", mg_proto::json::Value(), "session:a"}},
         86400,
         {{"b", true}}},
        {"busy chats stay",
         {busy(chat("a", archive_now - 4 * day), dom::AgentActivity::NeedsInput),
          busy(chat("b", archive_now - 4 * day), dom::AgentActivity::Monitoring), queued(chat("c", archive_now - 4 * day)),
          chat("d", archive_now)},
         {},
         86400,
         {}},
        {"archiving off restores automatic archives only",
         {archived(chat("a", archive_now - 4 * day), false), archived(chat("b", archive_now - 4 * day), true), chat("c", archive_now)},
         {},
         std::nullopt,
         {{"a", false}}},
        {"recent again comes back", {archived(chat("a", archive_now), false), chat("b", archive_now)}, {}, 86400, {{"a", false}}},
        {"retired but visible goes even when recent", {retired(chat("a", archive_now)), chat("b", archive_now)}, {}, 86400,
         {{"a", true}}},
        {"free and scheduled chats are never touched",
         {chat("a", archive_now - 4 * day, std::nullopt), chat("b", archive_now - 4 * day, std::nullopt), scheduled(chat("c", archive_now - 4 * day)),
          scheduled(chat("d", archive_now - 4 * day))},
         {},
         86400,
         {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plan(c.chats, c.layouts, c.delay, archive_now).changes, c.expected) << c.name;
}

TEST(ArchivePlan, Deadline) {
    // c is already due and gets archived, so it sets no deadline. Of the other two, b has been
    // quiet longer and falls due first, at 10,000,000,000 - 5,000 + 86,400,000 = 10,086,395,000.
    auto p = plan({chat("a", archive_now - 1000), chat("b", archive_now - 5000), chat("c", archive_now - 2 * day)}, {}, 86400, archive_now);
    EXPECT_EQ(p.deadline, std::optional<std::int64_t>(archive_now - 5000 + day));
    EXPECT_EQ(plan({chat("a", archive_now)}, {}, std::nullopt, archive_now).deadline, std::nullopt);
    // A chat kept although due sets no deadline.
    EXPECT_EQ(plan({chat("a", archive_now - 2 * day)}, {}, 86400, archive_now).deadline, std::nullopt);
}

// A chat deleted between the pass's read and its update is done with; the rest of the pass goes
// on, and so does the task.
TEST(ArchivePass, AChatDeletedMeanwhileIsSkipped) {
    mgd::testing::TempDir dir;
    ::setenv("MG_HOST_NAME", "test", 1);
    auto app = mgd::app::App::open_at(mgd::core::paths::Paths{dir.path()}, mgd::core::RunArgs{});
    auto kept = chat("kept", archive_now);
    // Only "kept" is stored. "gone" has no record, which is how a chat deleted after planning
    // looks to the update. It comes first in the list, so "kept" ends up archived only if the loop
    // carries on past it.
    app->store.put(mgd::store::Table::Sessions, kept.id, kept);
    EXPECT_NO_THROW(mgd::agents::archive::apply_changes(*app, {{"gone", true}, {"kept", true}}));
    EXPECT_TRUE(app->store.require<dom::AgentSession>(mgd::store::Table::Sessions, "kept").archived);
}

} // namespace
