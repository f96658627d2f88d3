#pragma once
// Unpacking a release tarball into a fresh folder, and swapping it in for the host folder.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace mgd::updates {

// An archive entry that would land outside the folder, or is of a kind a release never holds.
class UnsafeEntry : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Creates `destination` (its parent must exist; it must not) and extracts the gzip tar archive
// into it. Entries with an absolute path or "..", links that leave the folder, writes through a
// link and device, FIFO or socket entries are refused (UnsafeEntry); set-id and sticky bits are
// dropped. Fails with "The tarball holds no host" unless the folder then holds the regular file
// "mossygecko-host" and an executable regular file "bin/mgd".
void unpack(const std::filesystem::path& tarball, const std::filesystem::path& destination);

// host + ".previous": removed when present, then the host folder is moved there and `unpacked`
// moved to the host folder's path; when that last move fails the previous folder goes back.
void swap_in(const std::filesystem::path& host, const std::filesystem::path& unpacked);

// The folder an update keeps the replaced host folder in.
std::filesystem::path previous_folder(const std::filesystem::path& host);

} // namespace mgd::updates
