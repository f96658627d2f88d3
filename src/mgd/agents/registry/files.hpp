#pragma once
// The small file-system functions the registry, its installer and its settings writer share.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mgd::agents::registry {

// The key of this host in a catalogue agent's `binary` map: the system word ("darwin",
// "linux"), a hyphen and the processor word ("aarch64", "x86_64").
std::string_view platform();

// The file `command` names, following links: a regular file with an execute bit. A command with
// a folder part (or absolute) is looked at as given; a bare name is looked for in each entry of
// `path_value` (split at ":", an empty entry meaning the working folder). None when not found.
std::optional<std::filesystem::path> executable_on(const std::filesystem::path& command, std::string_view path_value);
// executable_on with the daemon's own PATH.
std::optional<std::filesystem::path> executable(const std::filesystem::path& command);
// The daemon's PATH ("" when unset).
std::string daemon_path();

// Safe as one path component: not empty, ".", ".." and without "/", "\" or NUL.
bool valid_component(std::string_view text);
// A relative path of ordinary names (and "."), never climbing out: what an archive may name.
bool safe_relative(std::string_view path);

// Writes `bytes` to `file` through its sibling with the extension "tmp" (mode 0600), then renames
// it over `file`. Throws std::filesystem::filesystem_error.
void write_atomically(const std::filesystem::path& file, std::string_view bytes);

// Removes every sibling of `version_dir` (the other installed versions of one agent); the first
// failure ends it. Throws std::filesystem::filesystem_error.
void remove_other_versions(const std::filesystem::path& version_dir);

// The whole file; none when it does not exist. Throws std::filesystem::filesystem_error.
std::optional<std::string> read_file_if_present(const std::filesystem::path& file);

} // namespace mgd::agents::registry
