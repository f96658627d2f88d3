#pragma once
// The release tarball's download: streamed to a file, never past the manifest's size, with its
// SHA-256 taken on the way.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "mg_proto/domain/update.hpp"

namespace mgd::updates {

// SHA-256 fed chunk by chunk.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(std::string_view data);
    // Lower-case hexadecimal; the digest is finished after this.
    std::string hex();

private:
    void* ctx_;
};

// Progress reports during a download: bytes so far.
using Progress = std::function<void(std::uint64_t)>;

// Bytes between two progress reports, at most.
inline constexpr std::uint64_t progress_step = 4194303;

// GETs file.url into `destination` (created or truncated, 0666 before the umask). Refuses a body
// that declares or delivers more than file.size bytes ("{file} is larger than {size} bytes"), one
// that ends short ("{file} is {count} bytes, not {size}") and one whose digest differs ("{file}
// does not match its sha256"). `progress` hears the count after every 4 MiB and at the end.
void download(const mg_proto::domain::HostReleaseFile& file, const std::filesystem::path& destination,
              const Progress& progress);

} // namespace mgd::updates
