/*
 * Gives pending projects an emoji, one at a time, from a single long-running coroutine. Requests
 * come in through the function install sets, which counts them in the shared Queue and rings its
 * bell; host events ring the same bell. run empties the backlog through next_pending, pick and
 * store_pick, then sleeps in wake_up until something relevant happens. The queue's fields are read
 * and written under its mutex, which is never held across a co_await.
 */
#include "mgd/project_emojis/picker.hpp"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mgd/app/app.hpp"
#include "mgd/app/host_settings.hpp"
#include "mgd/git/runner.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/project_emojis/keywords.hpp"
#include "mgd/projects/emoji.hpp"
#include "mgd/pull_requests/cli.hpp"
#include "mgd/server/request_pool.hpp"

namespace mgd::project_emojis {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
using store::Table;

namespace {

constexpr auto program_time_limit = std::chrono::milliseconds(60'000);
// At most one program run at a time, and a pause between projects.
constexpr auto pause_between = std::chrono::seconds(3);

std::shared_ptr<spdlog::logger> log() { return logging::get("mgd::project_emojis"); }

// Compares without regard to ASCII case, so "None" matches; "none." has five characters and does
// not.
bool is_none(std::string_view answer) {
    if (answer.size() != 4)
        return false;
    for (std::size_t i = 0; i < 4; ++i) {
        char c = answer[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != "none"[i])
            return false;
    }
    return true;
}

// The picked emoji goes in only while the project still waits for one.
void store_pick(app::App& app, const std::string& project_id, const std::optional<std::string>& emoji) {
    // Held from the read to the save, so that an edit made under the same lock cannot fall between
    // them and be overwritten by this copy.
    std::lock_guard lock(app.projects.records);
    auto project = app.store.get<dom::Project>(Table::Projects, project_id);
    if (!project || project->emojiSource != dom::EmojiSource::Pending)
        return;
    // An absent emoji is stored too. The source still leaves Pending, or next_pending would return
    // the same project again and again.
    project->emoji = emoji;
    project->emojiSource = dom::EmojiSource::Host;
    app.save_project(*project);
}

} // namespace

std::shared_ptr<Queue> install(app::App& app, asio::any_io_executor ex) {
    auto queue = std::make_shared<Queue>(std::move(ex));
    // The function holds its own reference to the queue, so the queue lives as long as the
    // function does.
    app.projects.request_emoji = [queue](const std::string& project_id) {
        {
            std::lock_guard lock(queue->mutex);
            // Count and flag are set before the bell rings, so the woken picker finds them.
            ++queue->queued[project_id];
            queue->requested = true;
        }
        queue->bell->ring();
    };
    return queue;
}

std::optional<dom::Project> next_pending(app::App& app, Queue& queue) {
    const bool allowed = app::host_settings::get(app).pickProjectEmojis;
    std::map<std::string, std::uint64_t> queued;
    {
        std::lock_guard lock(queue.mutex);
        // Working on a copy keeps the mutex free while the store is read.
        queued = queue.queued;
    }
    std::optional<dom::Project> oldest;
    for (auto& p : app.store.all<dom::Project>(Table::Projects)) {
        if (p.emojiSource != dom::EmojiSource::Pending || !(allowed || queued.contains(p.id)))
            continue;
        // The comparison is strict, so of two projects created at the same time the one the store
        // lists first wins.
        if (!oldest || p.createdAt < oldest->createdAt)
            oldest = std::move(p);
    }
    return oldest;
}

// The prompt goes last, as one argument, whatever spaces the folder name holds.
std::vector<std::string> arguments(std::string_view project_name) {
    std::string prompt = "A software project's folder is named \"";
    prompt += project_name;
    prompt += "\". Reply with exactly one emoji that clearly fits this name, or with the word none if nothing "
              "clearly fits. Reply with nothing else.";
    return {"-p",         "--model", "haiku", "--tools", "", "--no-session-persistence", "--strict-mcp-config",
            "--setting-sources", "user", std::move(prompt)};
}

// Failures of the program, and answers that are not an emoji, end in the keyword table with the
// reason in error, not in an exception. The parameters are taken by value because the coroutine
// still needs them after it was suspended.
asio::awaitable<Pick> pick(std::string program, std::string project_name) {
    std::string error;
    try {
        auto folder = std::filesystem::temp_directory_path();
        auto args = arguments(project_name);
        std::string output =
            co_await pull_requests::run_cli(program, std::move(folder), std::move(args), program_time_limit);
        std::string answer = git::trim(output);
        // "none" counts as a real answer: the Pick has neither emoji nor error, and the keyword
        // table is not asked.
        if (is_none(answer))
            co_return Pick{};
        if (projects::is_single_emoji(answer))
            co_return Pick{answer, {}};
        error = "not a single emoji: " + answer;
    } catch (const std::exception& e) {
        error = e.what();
    }
    co_return Pick{keyword_emoji(project_name), error};
}

namespace {

// Gives 0 for a project that is not queued; a queued one has at least 1, so a first request that
// arrives during a run also shows as a change.
std::uint64_t requests_of(Queue& queue, const std::string& project_id) {
    std::lock_guard lock(queue.mutex);
    auto it = queue.queued.find(project_id);
    return it == queue.queued.end() ? 0 : it->second;
}

// Waits until a request came, a project was stored or the host settings changed; false once
// nothing can wake the picker.
asio::awaitable<bool> wake_up(Queue& queue, core::events::Subscription& events) {
    for (;;) {
        if (!co_await queue.bell->wait())
            co_return false;
        bool wake = false;
        {
            std::lock_guard lock(queue.mutex);
            // Reading and clearing in one step under the lock means a request that comes later
            // sets the flag anew.
            wake = std::exchange(queue.requested, false);
        }
        // One ring may stand for several events, so they are read until none is left; unrelated
        // ones alone send the loop back to waiting.
        for (bool more = true; more;) {
            auto r = events.try_next();
            if (auto* ev = std::get_if<core::events::EventPtr>(&r))
                // A changed setting may have turned picking on for projects already waiting.
                wake = wake || (*ev)->name == "projectChanged" || (*ev)->name == "hostSettingsChanged";
            else
                more = false;
            // Lagged means events were missed, and a relevant one may have been among them.
            wake = wake || std::holds_alternative<core::events::Lagged>(r);
        }
        if (wake)
            co_return true;
    }
}

} // namespace

asio::awaitable<void> run(std::shared_ptr<app::App> app, std::shared_ptr<Queue> queue) {
    asio::steady_timer pause(co_await asio::this_coro::executor);
    // Subscribed before the first look at the store, so a project stored between that look and the
    // wait still rings the bell.
    auto events = app->events.subscribe(queue->bell);
    for (;;) {
        // An exception ends this round, and the picker waits for the next wake-up instead of
        // retrying at once.
        try {
            while (auto project = next_pending(*app, *queue)) {
                const auto requests_before = requests_of(*queue, project->id);
                auto picked = co_await pick(app->args.emoji_cli, project->name);
                // A pick the stop cut short says nothing of the project: it stays pending, for
                // the next start to pick.
                if (server::request_pool(*app).refusing())
                    co_return;
                if (!picked.error.empty())
                    log()->info("Claude picked no emoji; using name keywords project={} error={}", project->name,
                                picked.error);
                // A request that came while the program ran asked about the project as it is
                // now: the answer about it as it was is dropped, and the project picked again.
                bool asked_again = false;
                {
                    std::lock_guard lock(queue->mutex);
                    auto it = queue->queued.find(project->id);
                    // With a count of 1 before the run, a request during it makes 2: the entry
                    // stays, nothing is stored, and the next round picks again. If the count is
                    // still 1, the entry is erased and the pick stored.
                    asked_again = it != queue->queued.end() && it->second != requests_before;
                    if (!asked_again && it != queue->queued.end())
                        queue->queued.erase(it);
                }
                if (!asked_again)
                    store_pick(*app, project->id, picked.emoji);
                pause.expires_after(pause_between);
                // as_tuple returns a timer error as a value, so it does not throw into the handler
                // below.
                co_await pause.async_wait(asio::as_tuple(asio::use_awaitable));
            }
        } catch (const std::exception& e) {
            log()->warn("picking project emojis failed error={}", e.what());
        }
        if (!co_await wake_up(*queue, events))
            co_return;
    }
}

} // namespace mgd::project_emojis
