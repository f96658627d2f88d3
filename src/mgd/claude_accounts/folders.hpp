#pragma once
// An added account's configuration folder: its own credentials and `.claude.json`, with links to
// the shared parts of the main configuration and the main MCP servers copied in.

#include <filesystem>
#include <optional>
#include <string_view>

namespace mgd::app {
class App;
}

namespace mgd::claude_accounts {

// The daemon's own CLAUDE_CONFIG_DIR: the main login's folder when set.
std::optional<std::filesystem::path> own_config_dir();

// claude-accounts/<id> in the data folder; touches nothing. Throws for an id that is not a
// plain file name, so no id can point outside that folder.
std::filesystem::path folder(app::App& app, std::string_view account_id);

// Creates the folder (0700) when missing, links the shared entries of the main configuration
// that it lacks, and brings its "mcpServers" in line with the main one. Returns the folder.
std::filesystem::path prepare(app::App& app, std::string_view account_id);

} // namespace mgd::claude_accounts
