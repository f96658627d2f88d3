#pragma once
// The self-update of a daemon that runs from a host folder: the periodic release check, the
// check behind "hostUpdateCheck", and the install behind "hostUpdateInstall" that downloads,
// verifies, unpacks and swaps in a newer release, waits for busy chats and exits with 75 so that
// the supervisor starts the new files.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/session.hpp"
#include "mg_proto/domain/update.hpp"
#include "mgd/core/events.hpp"
#include "mgd/updates/state.hpp"

namespace mgd::app {
class App;
}

namespace mgd::updates {

// The exit status that asks the supervisor to start the daemon again.
inline constexpr int restart_exit_status = 75;

// A release newer than this daemon, with its archive for this platform.
struct Release {
    std::string version;
    std::string published;
    mg_proto::domain::HostReleaseFile file;
};

// $MG_UPDATE_URL, else the product's release manifest (HTTPS, path "/download/host.json").
std::string manifest_url();

// Fetches the manifest (30 s): none for a 404 or when its version is not newer than
// `own_version`. Blocking.
std::optional<Release> newer_release(const std::string& url, std::string_view own_version);

// Whether any chat is working, waiting for input or monitoring.
bool any_busy(const std::vector<mg_proto::domain::AgentSession>& chats);

// Checks now and returns the state after the check; refuses on a host without a host folder or
// while a check or install runs.
boost::asio::awaitable<mg_proto::domain::HostUpdate> check(std::shared_ptr<app::App> app);

// Starts the install task on `executor` and returns the state with phase "downloading".
mg_proto::domain::HostUpdate install(const std::shared_ptr<app::App>& app, bool now,
                                     boost::asio::any_io_executor executor);

// The blocking middle of the install: newest release, download into a temporary folder beside
// `root`, verification, unpacking and the swap. The temporary folder is gone afterwards, whatever
// happened. Returns the version now in place.
std::string install_files(Updates& updates, core::events::Broadcast& events, const std::filesystem::path& root,
                          const std::string& url, std::string_view own_version);

// The periodic check: at start and every 6 hours while "checkForUpdates" is on; ends at once on
// a host without a host folder.
boost::asio::awaitable<void> run(std::shared_ptr<app::App> app);

} // namespace mgd::updates
