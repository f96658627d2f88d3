/*
 * Works out how this host is installed, and guards the phase, error and progress of its
 * self-update. Changes run under the mutex and take a copy; the copy is announced after the lock
 * is released and handed back. A job enters through begin, moves on through edit, and ends in an
 * edit to a resting phase or in fail, which makes room for the next begin.
 */
#include "mgd/updates/state.hpp"

#include <unistd.h>

#include "mgd/logging/logging.hpp"
#include "mgd/os/env.hpp"

namespace mgd::updates {

namespace fs = std::filesystem;
namespace dom = mg_proto::domain;
using dom::HostUpdatePhase;

namespace {

// Failed counts as resting, so a new attempt can follow a failure without a reset.
bool is_busy(HostUpdatePhase phase) { return phase != HostUpdatePhase::Idle && phase != HostUpdatePhase::Failed; }

// Recurses through nested exceptions, outermost first; rethrow_if_nested returns quietly for one
// that nests nothing, which ends the chain.
void append_causes(std::string& out, const std::exception& e) {
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception& cause) {
        out += ": ";
        out += cause.what();
        append_causes(out, cause);
    } catch (...) {
        out += ": unknown error";
    }
}

} // namespace

bool writable(const fs::path& folder) { return ::access(folder.c_str(), W_OK) == 0; }

Install detect(const fs::path& executable_dir) {
    auto last = executable_dir.filename();
    // Tested on the path as given; links are resolved only for the tarball layout below.
    if (last == "MacOS" && executable_dir.parent_path().filename() == "Contents")
        return Install{dom::InstallKind::MacApp, std::nullopt};
    std::error_code ec;
    auto dir = fs::canonical(executable_dir, ec);
    if (ec || dir.filename() != "bin")
        return Install{};
    auto root = dir.parent_path();
    bool marked = fs::is_regular_file(root / host_marker, ec);
    // For "/bin", root is "/" and so is its parent; the root != above test rejects that folder,
    // which can't be renamed.
    auto above = root.parent_path();
    // The swap renames the host folder inside its parent, so both must take writes.
    if (marked && root != above && writable(root) && fs::is_directory(above, ec) && writable(above))
        return Install{dom::InstallKind::Tarball, root};
    return Install{};
}

Install detect() {
    try {
        return detect(os::environment::executable_dir());
    } catch (const std::exception& e) {
        logging::get("mgd::updates")->warn("finding the daemon's own folder failed error={}", e.what());
        return Install{};
    }
}

std::string error_text(const std::exception& error) {
    std::string out = error.what();
    append_causes(out, error);
    return out;
}

// Needs a non-null pointer: rethrowing an empty one is undefined.
std::string error_text(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return error_text(e);
    } catch (...) {
        return "unknown error";
    }
}

Updates::Updates(Install install) : install_(std::move(install)), state_(dom::HostUpdate::at_start(install_.kind)) {}

dom::HostUpdate Updates::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

fs::path Updates::tarball_root() const {
    if (install_.root)
        return *install_.root;
    // A Tarball install always has its root, so the refusal is there.
    throw dom::UpdateError(std::string(dom::install_refusal(install_.kind).value_or("")));
}

dom::HostUpdate Updates::begin(core::events::Broadcast& events, HostUpdatePhase phase) {
    dom::HostUpdate copy;
    {
        // Test and change share one lock, so of two callers starting at once the second sees the
        // busy phase and gets the exception.
        std::lock_guard lock(mutex_);
        if (is_busy(state_.phase))
            throw dom::UpdateError(dom::update_busy_message(state_.phase));
        state_.phase = phase;
        state_.error.reset();
        copy = state_;
    }
    return announce(events, std::move(copy));
}

void Updates::fail(core::events::Broadcast& events, const std::string& error) {
    logging::get("mgd::updates")->warn("host update failed error={}", error);
    dom::HostUpdate copy;
    {
        std::lock_guard lock(mutex_);
        // Only phase and error change; an offer found by an earlier check stays.
        state_.phase = HostUpdatePhase::Failed;
        state_.error = error;
        copy = state_;
    }
    announce(events, std::move(copy));
}

void Updates::fail(core::events::Broadcast& events, const std::exception_ptr& error) { fail(events, error_text(error)); }

dom::HostUpdate Updates::edit(core::events::Broadcast& events, const std::function<void(dom::HostUpdate&)>& change) {
    dom::HostUpdate copy;
    {
        std::lock_guard lock(mutex_);
        // Runs with the mutex held, so the callback must not call back into this object: the mutex
        // isn't recursive.
        change(state_);
        copy = state_;
    }
    return announce(events, std::move(copy));
}

dom::HostUpdate Updates::announce(core::events::Broadcast& events, dom::HostUpdate copy) {
    events.send(core::events::make("hostUpdateChanged", copy));
    return copy;
}

} // namespace mgd::updates
