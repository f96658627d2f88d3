// A chat streaming through the real daemon to a real client when the daemon is killed outright:
// whatever the client was told is in the journal after a restart on the same data folder.
#include "../acp/agent.hpp"
#include "../rpc/client.hpp"
#include "../workspaces/repo.hpp"

#include <signal.h>

#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>

#include <boost/asio/detached.hpp>

#include "mg_proto/domain/provider.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/messages/event.hpp"

namespace {

namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
namespace evs = mg_proto::messages::events;
namespace json = mg_proto::json;
namespace asio = boost::asio;
using mgd::rpc_testing::Client;
using mgd::rpc_testing::Host;
using mgd::rpc_testing::Request;
using K = mg_proto::messages::RequestKind;

// Far more than the 2000 items the test waits for, so that the kill lands while chunks are still
// coming.
constexpr std::size_t chunks = 20000;

// The chat's journalAppended items in the order they came, until the connection ends.
struct Received {
    // Guards the fields the collector writes while the test reads them. The chat id is set before
    // the collector starts and stays as it is.
    std::mutex mutex;
    std::condition_variable changed;
    std::string chat;
    std::vector<dom::JournalItem> items;
    std::uint64_t lost = 0;
    bool ended = false;

    // The predicate runs with the mutex held, so it may read the fields but must not lock again.
    // False means that two minutes passed without it holding.
    template <class Done>
    bool wait(Done done) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::minutes(2), [&] { return done(); });
    }
};

// Runs detached, so it takes both arguments by value: the coroutine's frame then owns the
// subscription and a share of the result.
asio::awaitable<void> collect(mg_client::channels::Subscription<mg_client::Event> events,
                              std::shared_ptr<Received> out) {
    using Status = mg_client::channels::Received<mg_client::Event>::Status;
    for (;;) {
        auto r = co_await events.receive();
        // Locked only after the await, and released at the end of each pass, so the mutex is never
        // held while the coroutine is suspended.
        std::lock_guard lock(out->mutex);
        if (r.status == Status::Closed) {
            out->ended = true;
            out->changed.notify_all();
            co_return;
        }
        // A lagged result counts skipped events, so the item is read only in the other branch. Any
        // loss would leave gaps in the record, which is why the test expects zero.
        if (r.status == Status::Lagged)
            out->lost += r.skipped;
        else if (auto* j = r.item->get<evs::JournalAppended>(); j && j->item.sessionId == out->chat)
            out->items.push_back(j->item);
        out->changed.notify_all();
    }
}

// Journal items of another type, or updates with no such string, count as false, so the test can
// tell streamed text from the chat's other entries.
bool is_chunk(const dom::JournalItem& item) {
    const auto* u = std::get_if<dom::journal::Update>(&item.body);
    const auto* kind = u ? u->update.find("sessionUpdate") : nullptr;
    return kind && kind->is_string() && kind->as_string() == "agent_message_chunk";
}

TEST(Streaming, KillingTheDaemonMidStreamLosesNothingAClientWasTold) {
    mgd::testing::TempDir dir;
    json::Array steps;
    // Each step has its own text, "w0 ", "w1 " and so on, so a chunk stored in another's place
    // shows when bodies are compared.
    for (std::size_t i = 0; i < chunks; ++i)
        steps.push_back(json::Value::object({{"text", "w" + std::to_string(i) + " "}}));
    const auto script = dir / "agent.json";
    std::ofstream(script) << json::to_text(json::Value::object({{"turns", json::Array{json::Value(std::move(steps))}}}));

    Host host;
    std::shared_ptr<Received> received = std::make_shared<Received>();
    {
        Client client(host, host.token());
        dom::ProviderConfig config{"scripted", "Scripted", true, mgd::testing::node_binary(),
                                   std::vector<std::string>{mgd::testing::agent_script().string(), script.string()},
                                   {}};
        client.call(Request::make<K::ProviderSet>(req::ProviderSet{config}));
        received->chat = json::from_value<dom::AgentSession>(
                             client.call(Request::make<K::SessionCreate>(
                                 req::SessionCreate{std::nullopt, "scripted", std::nullopt})))
                             .id;
        // Subscribed before the prompt is sent, so that the first events of the answer are not
        // missed.
        asio::co_spawn(client.executor(), collect(client.connection()->events(client.executor()), received),
                       asio::detached);
        client.call(Request::make<K::SessionPrompt>(
            req::SessionPrompt{received->chat, {dom::prompt::Text{"go"}}}));

        // Killed while the chunks stream in.
        ASSERT_TRUE(received->wait([&] { return received->items.size() >= 2000; }))
            << received->items.size() << " items came";
        // SIGKILL cannot be caught, so the daemon has no chance to write out anything it still
        // holds in memory.
        host.process().signal(SIGKILL);
        // Events that arrived before the connection broke may still be queued; once the collector
        // sees the close, the list is final.
        ASSERT_TRUE(received->wait([&] { return received->ended; }));
        host.process().wait();
    }

    std::vector<dom::JournalItem> told;
    {
        std::lock_guard lock(received->mutex);
        told = received->items;
        EXPECT_EQ(received->lost, 0u);
    }
    std::size_t told_chunks = 0;
    for (const auto& item : told)
        told_chunks += is_chunk(item);
    // The 2000 items may include entries that are not chunks, so this checks that the stream
    // itself was well under way.
    ASSERT_GE(told_chunks, 1000u);
    EXPECT_LT(told_chunks, chunks) << "the stream ended before the daemon was killed";
    // Events in journal order, one per entry.
    for (std::size_t i = 1; i < told.size(); ++i)
        ASSERT_EQ(told[i].seq, told[i - 1].seq + 1);

    host.restart(SIGKILL);
    auto store = mgd::workspaces_testing::host_store(host);
    auto journal = store.journal_after(received->chat, 0);
    // Points into the journal vector, which must stay unchanged while the map is in use.
    std::map<std::int64_t, const dom::JournalItem*> by_seq;
    for (const auto& item : journal)
        by_seq[item.seq] = &item;
    std::size_t missing = 0;
    // Checked one way only: the journal may hold more than the client heard. With 5 to 7 told and
    // 5 to 9 stored, nothing is missing; an entry with the same number but another body counts as
    // missing.
    for (const auto& item : told) {
        auto it = by_seq.find(item.seq);
        if (it == by_seq.end() || !(it->second->body == item.body))
            ++missing;
    }
    EXPECT_EQ(missing, 0u) << "of " << told.size() << " items the client was told";
}

} // namespace
