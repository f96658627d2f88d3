// The transcript fold of a chat: a 100,000-item journal folded whole, and 10,000 message chunks
// streamed onto a 10,000-item transcript through the incremental folder.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "MGKit/Chat/ChatTranscript.hpp"
#include "MGKit/Chat/ChatTranscriptFolding.hpp"

namespace {

using namespace mgkit;
namespace journal = mg_proto::domain::journal;
using Clock = std::chrono::steady_clock;

// `body` is parsed here, so callers that time the fold build their items beforehand. `at` grows
// with `seq`, which keeps both in the same order.
JournalItem itemOf(std::int64_t seq, const std::string& json) {
    JournalItem item;
    item.sessionId = "chat";
    item.seq = seq;
    item.at = seq * 10;
    item.body = journal::Update{mg_proto::json::parse(json)};
    return item;
}

// A journal of turns as an agent writes them: a prompt, streamed text, tool calls with updates.
std::vector<JournalItem> journalOf(std::size_t size) {
    std::vector<JournalItem> j;
    j.reserve(size + 16);
    std::int64_t seq = 1;
    // Size is checked only between turns, so the journal ends on a whole one. A turn is 28 items
    // (1 prompt, 20 chunks, 3 calls with an update each, 1 end): 100,000 asked for gives 3,572
    // turns, 100,016 items.
    for (int turn = 0; j.size() < size; ++turn) {
        JournalItem p;
        p.sessionId = "chat";
        p.seq = seq++;
        p.body = journal::UserPrompt{{mg_proto::domain::prompt::Text{"question " + std::to_string(turn)}}};
        j.push_back(p);
        for (int k = 0; k < 20; ++k)
            j.push_back(itemOf(seq++, R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"a line of the answer "}})"));
        for (int t = 0; t < 3; ++t) {
            // Unique across the journal, as in "12-0", and shared by the call and its update,
            // which is what ties the two together.
            auto id = std::to_string(turn) + "-" + std::to_string(t);
            j.push_back(itemOf(seq++, R"({"sessionUpdate":"tool_call","toolCallId":")" + id + R"(","title":"Read","status":"pending"})"));
            j.push_back(itemOf(seq++, R"({"sessionUpdate":"tool_call_update","toolCallId":")" + id +
                                          R"(","status":"completed","content":[{"type":"content","content":{"type":"text","text":"out"}}]})"));
        }
        JournalItem end;
        end.sessionId = "chat";
        end.seq = seq++;
        end.body = journal::TurnEnded{"end_turn"};
        j.push_back(end);
    }
    return j;
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

} // namespace

int main() {
    const auto big = journalOf(100000);
    auto start = Clock::now();
    auto entries = ChatTranscript::entries(big);
    double whole = secondsSince(start);
    std::printf("# %zu items -> %zu entries\n", big.size(), entries.size());

    auto journal = journalOf(10000);
    ChatTranscriptFolding folding;
    folding.entries(journal);
    // The journal ends with a finished turn, so this chunk begins the message the timed ones go on
    // with. Folding it here keeps that start out of the figure.
    journal.push_back(itemOf(journal.back().seq + 1, R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"start"}})"));
    folding.entries(journal);
    constexpr int chunks = 10000;
    // Room for all the chunks up front, so the timed loop never pays for moving the journal to a
    // larger block.
    journal.reserve(journal.size() + chunks);
    std::vector<JournalItem> more;
    // Built before the clock starts, so parsing is not timed. The journal does not grow here, so
    // adding `i` gives consecutive numbers: 10,026 to 20,025.
    for (int i = 0; i < chunks; ++i)
        more.push_back(itemOf(journal.back().seq + 1 + i, R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":" more"}})"));
    // Taken after the two folds above, so the difference later counts the timed loop's alone.
    const auto full = folding.fullFolds();
    start = Clock::now();
    for (auto& item : more) {
        journal.push_back(std::move(item));
        folding.entries(journal);
    }
    double streamed = secondsSince(start);
    if (folding.fullFolds() != full)
        std::printf("# warning: %zu chunks took the full fold\n", folding.fullFolds() - full);

    std::printf("fold_whole %.0f items/s\n", static_cast<double>(big.size()) / whole);
    // Two views of one measurement: 0.05 s for the 10,000 chunks would be 200,000 items/s and 5 us
    // each.
    std::printf("append_chunk %.0f items/s\n", chunks / streamed);
    std::printf("append_chunk_time %.2f us\n", streamed / chunks * 1e6);
    return 0;
}
