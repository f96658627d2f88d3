/*
 * Checks the functions that decide which part of a chat's entries matters to a view: the latest
 * id, the tool calls at work, the subagents in the tray, and how many trailing entries fill a
 * screen or make up the recent turns. Small makers build entries with chosen ids, and the tests
 * pass short lists straight to ChatTranscript and compare ids or counts. The tests share no state;
 * the order of entries within a list carries the meaning.
 */
#include <gtest/gtest.h>

#include "MGKit/Chat/ChatTranscript.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {
// Its own names: the pacing tests of the same unity batch have helpers of the same names.
namespace windows {

namespace T = ChatTranscript;
using Entries = std::vector<ChatEntry>;

ChatEntry user(std::string id, std::vector<PromptContent> content = {}) { return entry::User{std::move(id), std::move(content)}; }
ChatEntry said(std::string id, std::string text = "x") { return entry::Assistant{std::move(id), std::move(text), {1, 1}}; }
ChatEntry media(std::string id) { return MediaEntry{std::move(id), "a", "image/png", {}}; }
ToolCallEntry call(std::string id, std::string title, std::string status) {
    auto c = ToolCallEntry::running(std::move(id), std::move(title), "other");
    c.status = std::move(status);
    return c;
}
ChatEntry sub(std::string id, std::string state, std::optional<std::string> description = {}) {
    SubagentEntry s;
    s.id = std::move(id);
    s.state = std::move(state);
    s.description = std::move(description);
    return s;
}
// Reads the id field, so it fits lists of a concrete type such as the subagents; a ChatEntry gives
// its id through id() instead.
std::vector<std::string> ids(const auto& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.id);
    return out;
}

TEST(TranscriptWindows, LatestIdSkipsMedia) {
    EXPECT_EQ(T::latestId(Entries{user("u"), said("a"), media("m")}), "a");
    EXPECT_EQ(T::latestId(Entries{media("m")}), std::nullopt);
    EXPECT_EQ(T::latestId(Entries{}), std::nullopt);
}

TEST(TranscriptWindows, WorkingActivitiesLeaveOutSubagentLaunches) {
    // Call "a" bears the running subagent's description as its title, so it is taken for the
    // launch and left out. "c" has completed. "b" remains, found inside its group.
    Entries e = {sub("s", "running", "Explore the code"),
                 entry::ToolGroup{"group-a", {call("a", "Explore the code", "in_progress"), call("b", "Read", "pending")}},
                 call("c", "Done", "completed")};
    auto activities = T::workingActivities(e);
    ASSERT_EQ(activities.size(), 1u);
    EXPECT_EQ(activities[0].id, "b");
}

TEST(TranscriptWindows, TraySubagents) {
    // An idle subagent stays until the next user prompt: A precedes "u" and goes, B follows it and
    // stays. A running one stays wherever it is, and a declined prompt does not count as a new
    // turn.
    EXPECT_EQ(ids(T::traySubagents(Entries{sub("A", "idle"), user("u"), sub("B", "idle"), sub("C", "running")})),
              (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(ids(T::traySubagents(Entries{sub("A", "running"), user("u"), sub("B", "idle"), sub("C", "running")})),
              (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(ids(T::traySubagents(Entries{sub("A", "idle"), entry::DeclinedPrompt{"d", {}}, sub("B", "idle")})),
              (std::vector<std::string>{"A", "B"}));
}

TEST(TranscriptWindows, Screenful) {
    EXPECT_EQ(T::screenful(Entries{}, 2500, 150), 0u);
    EXPECT_EQ(T::screenful(Entries{said("a", "x"), said("b", std::string(3000, 'y'))}, 2500, 150), 1u);
    Entries tools;
    for (int i = 0; i < 10; ++i) tools.push_back(call("t" + std::to_string(i), "t", "completed"));
    EXPECT_EQ(T::screenful(tools, 2500, 150), 10u);
    // Entries are counted from the end until the budget is met. At 150 per tool call, two calls
    // reach 300 and the count stops.
    EXPECT_EQ(T::screenful(tools, 300, 150), 2u);
    // Characters are what a reader sees: "é" written as e + combining accent counts once.
    std::string accents;
    for (int i = 0; i < 100; ++i) accents += "e\xCC\x81";
    EXPECT_EQ(T::screenful(Entries{said("a"), said("b", accents)}, 101, 150), 2u);
    // The hundred accented letters meet a budget of 100 alone; with 101 one character is missing,
    // so "a" is taken too.
    EXPECT_EQ(T::screenful(Entries{said("a"), said("b", accents)}, 100, 150), 1u);
    Entries image = {said("a", std::string(10, 'z')), user("u", {mg_proto::domain::prompt::Image{"i"}})};
    EXPECT_EQ(T::screenful(image, 10, 150), 2u); // the image-only prompt counts 0
}

TEST(TranscriptWindows, Recent) {
    auto turns = [](int n, int perTurn) {
        Entries e;
        for (int t = 0; t < n; ++t) {
            e.push_back(user("u" + std::to_string(t)));
            for (int k = 0; k < perTurn; ++k) e.push_back(said("a" + std::to_string(t) + "-" + std::to_string(k)));
        }
        return e;
    };
    auto twenty = turns(20, 2);
    // The last 15 of 20 turns begin at turn 5, and the window opens on that turn's prompt.
    EXPECT_EQ(T::recent(twenty, 15, 1000).front().id(), "u5");
    EXPECT_EQ(T::recent(twenty, 1, 1000).size(), 3u);
    auto ten = turns(10, 2);
    EXPECT_EQ(T::recent(ten, 15, 1000).size(), ten.size());
    auto hundred = turns(10, 9);
    // Ten turns of ten entries are within the 15 turns, so the limit of 60 entries does the
    // cutting. One turn alone is 10 entries and stays whole.
    EXPECT_EQ(T::recent(hundred, 15, 60).size(), 60u);
    EXPECT_EQ(T::recent(hundred, 1, 60).size(), 10u);
    EXPECT_EQ(T::recent(Entries{said("a"), said("b")}, 15, 60).size(), 2u);
    EXPECT_TRUE(T::recent(Entries{said("a")}, 15, 0).empty());
}

} // namespace windows
} } // namespace
} // namespace mgkit
