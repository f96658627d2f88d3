#pragma once
// The providers file `providers.json`: the list of provider settings, pretty-printed.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/domain/provider.hpp"

namespace mg_proto::domain {

// The file's bytes: two-space indentation, ": " after keys, no line feed at the end; "[]" when empty.
std::string write_providers_file(const std::vector<ProviderConfig>& providers);

// Exactly one JSON array of settings, white space around it allowed; refusals carry line and column.
std::vector<ProviderConfig> read_providers_file(std::string_view bytes);

// The saved settings at `path`; a missing file is an empty list, any other failure is an error
// (a `json::Error` for bytes that do not read, `std::filesystem::filesystem_error` for I/O).
std::vector<ProviderConfig> load_providers_file(const std::filesystem::path& path);

// Replaces the file at `path` whole: written to a temporary file beside it with mode 0600 (the
// settings may hold API keys), synced, then renamed over it, so a crash leaves the old or the new
// file and never a torn one.
void save_providers_file(const std::filesystem::path& path, const std::vector<ProviderConfig>& providers);

} // namespace mg_proto::domain
