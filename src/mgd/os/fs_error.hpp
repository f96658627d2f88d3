#pragma once
// File-system failures as request errors: the path and the system's own text.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace mgd::os {

class FsError : public std::runtime_error {
public:
    FsError(const std::filesystem::path& path, std::error_code ec)
        : std::runtime_error(path.string() + ": " + ec.message()), code_(ec) {}
    std::error_code code() const noexcept { return code_; }

private:
    std::error_code code_;
};

// The path with every link resolved; fails for a path that does not exist.
inline std::filesystem::path canonical_or_throw(const std::filesystem::path& p) {
    std::error_code ec;
    auto c = std::filesystem::canonical(p, ec);
    if (ec) throw FsError(p, ec);
    return c;
}

} // namespace mgd::os
