#pragma once
// Copy-on-write copies: files are cloned with reflinks (ioctl FICLONE) where the volume allows,
// else copied; trees are walked entry by entry either way.

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace mgd::clones {

// One reflink clone of a regular file; the destination must not exist. Throws std::system_error
// (EXDEV across volumes, EOPNOTSUPP without reflinks).
void clone_file(const std::filesystem::path& source, const std::filesystem::path& destination);

// Shares the extents of `source` with `destination` when their bytes are equal; the kernel
// compares and shares in one step (ioctl FIDEDUPERANGE). False when the bytes differ. Throws
// std::system_error on failure (EOPNOTSUPP / EINVAL without reflinks).
bool dedupe_file(const std::filesystem::path& source, const std::filesystem::path& destination,
                 std::uint64_t size);

class Cloner {
public:
    enum class Mode { Clone, Copy };

    // Clone when a probe file cloned from `sample` into `folder` (same device) worked; the probe
    // file ".mg-clone-probe-<pid>-<n>" is removed again. Never fails.
    static Cloner probe(const std::filesystem::path& sample, const std::filesystem::path& folder);
    static Cloner with(Mode mode) { return Cloner(mode); }

    Mode mode() const { return mode_; }

    // A folder tree: folders created (an existing destination fails), regular files cloned or
    // copied, symbolic links re-created (never followed), other kinds (pipes, sockets, devices)
    // left out; metadata kept, folders get theirs after their contents.
    void clone_tree(const std::filesystem::path& source, const std::filesystem::path& destination) const;
    // One regular file or link; anything else fails (EINVAL) without waiting on it.
    void clone_entry(const std::filesystem::path& source, const std::filesystem::path& destination) const;

private:
    explicit Cloner(Mode m) : mode_(m) {}
    Mode mode_;
};

// Whether two files hold the same bytes (1 MiB steps).
bool same_content(const std::filesystem::path& a, const std::filesystem::path& b);
// Modification time (to the nanosecond, access time untouched) and permission bits of `meta`.
void keep_metadata(const std::filesystem::path& path, const struct stat& meta);

// Paths "lsof -n -P -w -F an" shows open for writing ("aw" or "au"), in output order.
std::vector<std::string> parse_lsof(std::string_view output);
// Runs lsof; throws when it cannot be started.
std::vector<std::string> open_for_writing();

} // namespace mgd::clones
