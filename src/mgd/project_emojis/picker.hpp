#pragma once
// The project emoji picker: one background task that gives every "pending" project an emoji,
// asking the Claude program (`--emoji-cli`) for one that fits the folder name and falling back to
// the keyword table. The user's own choice is never overwritten.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "mg_client/channels.hpp"
#include "mg_proto/domain/project.hpp"

namespace mgd::app {
class App;
}

namespace mgd::project_emojis {

struct Queue {
    explicit Queue(boost::asio::any_io_executor ex) : bell(std::make_shared<mg_client::channels::Doorbell>(ex)) {}
    std::mutex mutex;
    // Projects queued explicitly, each with how many requests it got: picked even while the host
    // does not pick on its own. A pick consumes only the requests that came before it began.
    std::map<std::string, std::uint64_t> queued;
    bool requested = false; // under `mutex`: a request came since the picker last looked
    // Keeps one ring while the picker is busy, so a wake-up is never lost. The host's events
    // ring it too: a stored project (an added one among them) wakes the picker.
    std::shared_ptr<mg_client::channels::Doorbell> bell;
};

// Makes the queue and connects the projects' seam to it. Called once before the daemon serves.
std::shared_ptr<Queue> install(app::App& app, boost::asio::any_io_executor ex);

// The picker task; runs while the daemon runs.
boost::asio::awaitable<void> run(std::shared_ptr<app::App> app, std::shared_ptr<Queue> queue);

// The oldest pending project the picker may pick for: all pending ones while the host setting
// allows it, else only the queued ones.
std::optional<mg_proto::domain::Project> next_pending(app::App& app, Queue& queue);

// The arguments after the program name.
std::vector<std::string> arguments(std::string_view project_name);

// The emoji for a project's name: the program's answer when it is one emoji, none when it says
// "none", else the keyword table's, with why the program's answer was not taken.
struct Pick {
    std::optional<std::string> emoji;
    std::string error; // empty when the program answered
};
boost::asio::awaitable<Pick> pick(std::string program, std::string project_name);

} // namespace mgd::project_emojis
