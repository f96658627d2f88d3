#pragma once
// Unpacking a downloaded agent into its staging folder: a tar (gzip or bzip2), a zip, or, for any
// other download, the file itself as the command.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace mgd::agents::install {

// Bytes an archive may write in all, counted as they are written.
inline constexpr std::uint64_t max_unpacked = 2147483648ULL;

inline constexpr std::string_view tar_unsafe = "Unsafe or oversized archive";
inline constexpr std::string_view tar_escapes = "Archive entry escapes installation directory";
inline constexpr std::string_view zip_unsafe_path = "Unsafe archive path";
inline constexpr std::string_view zip_symlink = "Zip symlinks are not supported";
inline constexpr std::string_view zip_too_large = "Archive expands beyond 2 GB";

enum class Kind { plain, zip, tar_gzip, tar_bzip2 };

// The kind of download named by `url`, by the end of its path in lower case.
Kind kind_of(std::string_view url);

// Unpacks `archive` into the existing folder `dest`. Entries are refused when their path is
// absolute or has "..", when a link would point outside `dest`, and when they are devices, FIFOs
// or sockets; set-id and sticky bits are dropped. A plain download becomes `dest`/`cmd`.
void extract(const std::filesystem::path& archive, std::string_view url, const std::filesystem::path& dest,
             std::string_view cmd);

} // namespace mgd::agents::install
