/*
 * Reports and switches browser control. The extension's state is not stored but derived from the
 * file system on each request: a socket named after a live process wins over an installed
 * extension, and whatever cannot be read counts as absent. Switching stores the flag first and
 * then computes the state, so the result and the event both carry the new value.
 */
#include "mgd/agents/browser.hpp"

#include <signal.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>

#include "mgd/app/app.hpp"
#include "mgd/core/paths.hpp"

namespace mgd::agents::browser {

namespace fs = std::filesystem;
namespace dom = mg_proto::domain;

namespace {

// "<pid>.sock" of a process that exists. Ids below 1 would probe process groups, not a process.
bool live_bridge_socket(const fs::path& file) {
    if (file.extension() != ".sock")
        return false;
    // The whole stem has to be a number that fits 32 bits: "4711.sock" gives 4711, while
    // "47x.sock" stops early and is rejected. from_chars does not accept a leading plus sign, so
    // one is removed first.
    std::string stem = file.stem().string();
    std::string_view digits = stem;
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    std::int32_t pid = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (ec != std::errc{} || end != digits.data() + digits.size() || digits.empty())
        return false;
    // Signal 0 delivers nothing; it only tests whether the process can be signalled.
    return pid > 0 && ::kill(pid, 0) == 0;
}

bool any_live_socket(const fs::path& bridge) {
    std::error_code ec;
    fs::directory_iterator it(bridge, ec);
    // The error code overloads do not throw for a missing or unreadable folder; the scan just ends
    // without a match.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        if (live_bridge_socket(it->path()))
            return true;
    return false;
}

bool installed_in_a_profile(const fs::path& profiles) {
    std::error_code ec;
    fs::directory_iterator it(profiles, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // Has its own error code, so that a failed look into one entry does not end the loop over
        // the others.
        std::error_code sec;
        if (fs::is_directory(it->path() / "Extensions" / extension_id, sec))
            return true;
    }
    return false;
}

} // namespace

fs::path bridge_folder() {
    const char* user = std::getenv("USER");
    return fs::path("/tmp/claude-mcp-browser-bridge-" + std::string(user ? user : "default"));
}

fs::path chrome_profiles_folder() {
#ifdef __APPLE__
    return core::paths::home() / "Library/Application Support/Google/Chrome";
#else
    return core::paths::home() / ".config/google-chrome";
#endif
}

dom::BrowserExtension extension_state(const fs::path& bridge, const fs::path& profiles) {
    if (any_live_socket(bridge))
        return dom::BrowserExtension::Connected;
    if (installed_in_a_profile(profiles))
        return dom::BrowserExtension::Installed;
    return dom::BrowserExtension::Missing;
}

dom::BrowserControl state(app::App& app) {
    auto enabled = app.store.get<bool>(store::Table::Preferences, dom::browser_control_document);
    // Stays empty without a home folder. Scanning an empty path fails at once, so the state is
    // then decided by the sockets alone.
    fs::path profiles;
    try {
        profiles = chrome_profiles_folder();
    } catch (const std::exception&) {
        // No home folder: no profiles to look at.
    }
    return dom::BrowserControl{enabled.value_or(false), extension_state(bridge_folder(), profiles)};
}

dom::BrowserControl set(app::App& app, bool enabled) {
    app.store.put(store::Table::Preferences, dom::browser_control_document, enabled);
    auto now = state(app);
    app.emit(core::events::make("browserControlChanged", now));
    return now;
}

mg_proto::json::Value claude_arguments() {
    mg_proto::json::Object o;
    o.push_back({"chrome", mg_proto::json::Value{}});
    return mg_proto::json::Value(std::move(o));
}

} // namespace mgd::agents::browser
