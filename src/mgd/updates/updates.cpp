/*
 * Drives a self-update in two kinds of run, each opened by begin on the shared Updates state so
 * that they exclude each other. A check fetches the manifest and stores the offer; an install
 * fetches it again, downloads, unpacks and swaps on the blocking side, then waits for idle chats
 * and exits the process. Blocking steps go through os::offload, and the coroutines around them
 * turn exceptions into the Failed state.
 */
#include "mgd/updates/updates.hpp"

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mgd/app/app.hpp"
#include "mgd/app/host_settings.hpp"
#include "mgd/core/options.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/os/fs_error.hpp"
#include "mgd/os/offload.hpp"
#include "mgd/os/temp_folder.hpp"
#include "mgd/store/store.hpp"
#include "mgd/updates/download.hpp"
#include "mgd/updates/http.hpp"
#include "mgd/updates/unpack.hpp"

// The release server is a setting of the build; the default names no real host, so a build
// that was not given one never trusts a stranger's manifest.
#ifndef MG_UPDATE_MANIFEST_URL
#define MG_UPDATE_MANIFEST_URL "https://releases.mossygecko.invalid/download/host.json"
#endif

namespace mgd::updates {

namespace asio = boost::asio;
namespace fs = std::filesystem;
namespace dom = mg_proto::domain;
using dom::HostUpdatePhase;

namespace {

constexpr std::chrono::seconds manifest_limit{30};
constexpr std::size_t manifest_max_bytes = 1 << 20;
constexpr std::chrono::seconds check_interval{21600};
constexpr std::chrono::seconds agent_poll{5};
// The exit comes this long after Restarting is announced, which gives clients a chance to receive
// it.
constexpr std::chrono::milliseconds restart_delay{300};

std::shared_ptr<spdlog::logger> log() { return logging::get("mgd::updates"); }

asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration d) {
    asio::steady_timer timer(co_await asio::this_coro::executor, d);
    co_await timer.async_wait(asio::use_awaitable);
}

// Runs detached, so no caller sees its exceptions; the catch turns them into the Failed state. The
// app pointer held in the coroutine frame keeps updates and events alive for the job, which holds
// references to them.
asio::awaitable<void> install_and_restart(std::shared_ptr<app::App> app, fs::path root, bool now) {
    auto& updates = app->updates;
    try {
        auto job = [&updates, &events = app->events, root, url = manifest_url()] {
            return install_files(updates, events, root, url, mgd::core::version);
        };
        co_await os::offload::run(std::move(job));
        updates.edit(app->events, [](dom::HostUpdate& s) { s.phase = HostUpdatePhase::WaitingForAgents; });
        // The new files are already in place, so this wait only holds back the restart. With now
        // set, the chats aren't looked at.
        while (!now && any_busy(app->store.all<dom::AgentSession>(store::Table::Sessions)))
            co_await sleep_for(agent_poll);
    } catch (...) {
        updates.fail(app->events, std::current_exception());
        co_return;
    }
    updates.edit(app->events, [](dom::HostUpdate& s) { s.phase = HostUpdatePhase::Restarting; });
    co_await sleep_for(restart_delay);
    log()->info("restarting into the new host");
    app->exit(restart_exit_status);
}

} // namespace

std::string manifest_url() {
    if (const char* url = std::getenv("MG_UPDATE_URL"))
        return url;
    return MG_UPDATE_MANIFEST_URL;
}

std::optional<Release> newer_release(const std::string& url, std::string_view own_version) {
    std::string text;
    http::Body body;
    body.declared = [](std::optional<std::uint64_t> length) {
        if (length && *length > manifest_max_bytes)
            throw std::runtime_error("the release manifest is larger than " + std::to_string(manifest_max_bytes) +
                                     " bytes");
    };
    // Counts what really arrives, since the declared length may be missing; exactly 1048576 bytes
    // still pass.
    body.chunk = [&text](std::string_view chunk) {
        if (text.size() + chunk.size() > manifest_max_bytes)
            throw std::runtime_error("the release manifest is larger than " + std::to_string(manifest_max_bytes) +
                                     " bytes");
        text.append(chunk);
    };
    auto response = http::get(url, manifest_limit, body);
    // Comes before the success test, which would turn an unpublished manifest into an error.
    if (response.status == 404)
        return std::nullopt;
    if (!response.success())
        throw std::runtime_error(http::status_error(response));
    dom::HostReleaseManifest manifest;
    try {
        manifest = dom::read_release_manifest(text);
    } catch (const std::exception&) {
        // The reader's own message stays nested, so error_text gives "error decoding response
        // body: " followed by the reason.
        std::throw_with_nested(std::runtime_error("error decoding response body"));
    }
    if (!dom::offers_newer(manifest, own_version))
        return std::nullopt;
    auto file = dom::release_file(manifest, dom::release_platform_key());
    return Release{manifest.version, manifest.published, std::move(file)};
}

bool any_busy(const std::vector<dom::AgentSession>& chats) {
    using A = dom::AgentActivity;
    for (const auto& c : chats)
        if (c.activity == A::Working || c.activity == A::NeedsInput || c.activity == A::Monitoring)
            return true;
    return false;
}

asio::awaitable<dom::HostUpdate> check(std::shared_ptr<app::App> app) {
    auto& updates = app->updates;
    // Called for its exception only. This and begin stand outside the try: a check refused because
    // an install is running must not mark that install as Failed.
    updates.tarball_root();
    updates.begin(app->events, HostUpdatePhase::Checking);
    std::optional<Release> found;
    try {
        auto job = [url = manifest_url()] { return newer_release(url, mgd::core::version); };
        found = co_await os::offload::run(std::move(job));
    } catch (...) {
        updates.fail(app->events, std::current_exception());
        // Rethrown so that the caller learns of it too, besides the clients watching the state.
        throw;
    }
    std::optional<dom::AvailableHostUpdate> available;
    if (found)
        available = dom::AvailableHostUpdate{found->version, found->published};
    auto checked_at = store::now();
    // One edit ends the check, so clients get phase and result together. With nothing found,
    // available is empty and clears an earlier offer.
    co_return updates.edit(app->events, [&](dom::HostUpdate& s) {
        s.phase = HostUpdatePhase::Idle;
        s.available = available;
        s.checkedAt = checked_at;
    });
}

dom::HostUpdate install(const std::shared_ptr<app::App>& app, bool now, asio::any_io_executor executor) {
    auto root = app->updates.tarball_root();
    // Comes before the task is spawned, so a busy host refuses here, to the caller, and a second
    // install can't slip in before the first one runs.
    auto state = app->updates.begin(app->events, HostUpdatePhase::Downloading);
    asio::co_spawn(executor, install_and_restart(app, std::move(root), now), asio::detached);
    return state;
}

std::string install_files(Updates& updates, core::events::Broadcast& events, const fs::path& root, const std::string& url,
                          std::string_view own_version) {
    // The manifest is read afresh, so what gets installed can be newer than the offer shown by the
    // last check.
    auto release = newer_release(url, own_version);
    if (!release)
        throw std::runtime_error("No host newer than " + std::string(own_version) + " is published");
    // Beside the host folder: "." + its name + ".update-" + six random characters.
    os::TempFolder folder(root.parent_path(), "." + root.filename().string() + ".update-");
    const auto& file = release->file;
    // The manifest's reader already refused names that are not plain file names.
    auto tarball = folder.path() / file.file;
    updates.edit(events, [&](dom::HostUpdate& s) {
        s.downloaded = 0;
        s.downloadSize = file.size;
    });
    download(file, tarball, [&](std::uint64_t count) {
        updates.edit(events, [count](dom::HostUpdate& s) { s.downloaded = count; });
    });
    updates.edit(events, [](dom::HostUpdate& s) { s.phase = HostUpdatePhase::Installing; });
    // For root "/opt/host" this is "/opt/.host.update-XXXXXX/host", under the same parent as root,
    // so swap_in can rename it into place before the temporary folder is removed.
    auto unpacked = folder.path() / root.filename();
    unpack(tarball, unpacked);
    swap_in(root, unpacked);
    log()->info("installed host update version={}", release->version);
    return release->version;
}

asio::awaitable<void> run(std::shared_ptr<app::App> app) {
    if (app->updates.kind() != dom::InstallKind::Tarball)
        co_return;
    for (;;) {
        // Read anew each round: a change of the setting takes effect at the next one, up to six
        // hours later.
        bool wanted = true;
        try {
            wanted = app::host_settings::get(*app).checkForUpdates;
        } catch (const std::exception& e) {
            log()->error("reading host settings failed error={}", e.what());
            // Unreadable settings skip this round's check, and the loop goes on.
            wanted = false;
        }
        if (wanted) {
            try {
                co_await check(app);
            } catch (const std::exception& e) {
                // Also reached when a check or install is already running: the refusal by begin is
                // logged here and leaves the state untouched.
                log()->warn("host update check failed error={}", error_text(e));
            }
        }
        co_await sleep_for(check_interval);
    }
}

} // namespace mgd::updates
