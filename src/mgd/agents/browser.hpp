#pragma once
// Browser control: the stored switch that lets new Claude Code chats drive the user's Chrome, and
// the state of the Chrome extension it needs, computed whenever it is asked for.

#include <filesystem>

#include "mg_proto/domain/host_settings.hpp"
#include "mg_proto/json.hpp"

namespace mgd::app {
class App;
}

namespace mgd::agents::browser {

// "/tmp/claude-mcp-browser-bridge-" and $USER ("default" without one).
std::filesystem::path bridge_folder();
// Where Chrome keeps its profiles for this user.
std::filesystem::path chrome_profiles_folder();
// The Chrome Web Store id of the extension.
inline constexpr const char* extension_id = "fcoeoabgfenejglbffodgkkbkcdhcgfn";

// "connected" when `bridge` holds "<pid>.sock" of a live process, else "installed" when a profile
// in `profiles` has the extension, else "missing". Unreadable folders only lower the state.
mg_proto::domain::BrowserExtension extension_state(const std::filesystem::path& bridge,
                                                   const std::filesystem::path& profiles);

// The stored switch (off when never set) and the extension's state now.
mg_proto::domain::BrowserControl state(app::App& app);
// Stores the switch, then "browserControlChanged" with the state.
mg_proto::domain::BrowserControl set(app::App& app, bool enabled);

// Extra Claude Code arguments while browser control is on: {"chrome": null}.
mg_proto::json::Value claude_arguments();

} // namespace mgd::agents::browser
