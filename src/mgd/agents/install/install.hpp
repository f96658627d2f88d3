#pragma once
// Installing one registry agent's binary: download (https only, size-capped, SHA-256 checked),
// unpack into a staging folder, check the command, then move it into place.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "mgd/agents/registry/catalog.hpp"

namespace mgd::agents::install {

inline constexpr std::uint64_t max_download = 536870912ULL;

inline constexpr std::string_view no_binary = "No binary for this host; configure a custom command instead";
inline constexpr std::string_view invalid_command = "Invalid registry command path";
inline constexpr std::string_view no_digest = "The registry gives no sha256 for this download, so it cannot be verified";
inline constexpr std::string_view download_too_large = "Download exceeds 512 MB";
inline constexpr std::string_view checksum_mismatch = "Archive checksum does not match registry";
inline constexpr std::string_view command_escapes = "Command escapes installation directory";
inline constexpr std::string_view no_executable = "Archive does not contain an executable command";

// Installs `agent` into `install_dir` unless its command is there already. A download without a
// checksum is refused unless `allow_unverified` (the person confirmed it). Blocking: run it off
// the runtime's threads. The temporary folder inside the agent folder is gone afterwards, whatever
// the outcome; an earlier installation is replaced only once the new one has passed every check.
void install(const registry::CatalogAgent& agent, const std::filesystem::path& install_dir,
             bool allow_unverified = false);

} // namespace mgd::agents::install
