#pragma once
// How this host is updated, and the self-update state clients see: one per App, every change
// under its own lock and announced as "hostUpdateChanged".

#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "mg_proto/domain/update.hpp"
#include "mgd/core/events.hpp"

namespace mgd::updates {

// The marker file of a self-updating host folder, beside its "bin" folder.
inline constexpr const char* host_marker = "mossygecko-host";

struct Install {
    mg_proto::domain::InstallKind kind = mg_proto::domain::InstallKind::External;
    std::optional<std::filesystem::path> root; // the host folder; present exactly for Tarball
};

// From the folder of the running executable: ".../Contents/MacOS" is the Mac app; a "bin" folder
// (links resolved) whose parent holds the marker, with that parent and its parent writable, is
// a self-updating host folder; anything else is updated by someone else.
Install detect(const std::filesystem::path& executable_dir);
// The same for this process.
Install detect();

// The operating system's write-access test.
bool writable(const std::filesystem::path& folder);

// An error's message followed by those of the errors nested in it, joined by ": ".
std::string error_text(const std::exception& error);
std::string error_text(const std::exception_ptr& error);

class Updates {
public:
    explicit Updates(Install install);
    Updates(const Updates&) = delete;
    Updates& operator=(const Updates&) = delete;

    mg_proto::domain::InstallKind kind() const { return install_.kind; }

    // A copy of the current state.
    mg_proto::domain::HostUpdate state() const;
    // The host folder, or UpdateError naming who updates this host.
    std::filesystem::path tarball_root() const;

    // From a resting phase (idle, failed) to `phase` with the error cleared; a busy phase is
    // refused with "The host update is busy (Phase)" and nothing changes.
    mg_proto::domain::HostUpdate begin(core::events::Broadcast& events, mg_proto::domain::HostUpdatePhase phase);
    // Logs the failure, then phase failed with its text.
    void fail(core::events::Broadcast& events, const std::string& error);
    void fail(core::events::Broadcast& events, const std::exception_ptr& error);
    mg_proto::domain::HostUpdate edit(core::events::Broadcast& events,
                                      const std::function<void(mg_proto::domain::HostUpdate&)>& change);

private:
    mg_proto::domain::HostUpdate announce(core::events::Broadcast& events, mg_proto::domain::HostUpdate copy);

    const Install install_;
    mutable std::mutex mutex_;
    mg_proto::domain::HostUpdate state_;
};

} // namespace mgd::updates
