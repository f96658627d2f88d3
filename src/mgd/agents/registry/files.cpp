/*
 * Holds the registry's file helpers: the platform key, the search for programs, checks on names
 * and paths that come from outside, and reading, replacing and clearing files. Look-ups and checks
 * answer with none or false, while failing file operations throw filesystem_error with the path
 * and the system's error.
 */
#include "mgd/agents/registry/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "mgd/os/descriptors.hpp"

namespace mgd::agents::registry {

namespace fs = std::filesystem;

namespace {

// Takes the error as an argument because a ::close() on the way here may change errno.
[[noreturn]] void fail_io(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::system_category()));
}

// Follows symbolic links, and any one of the three execute bits is enough: mode 0744 passes, 0644
// does not.
bool is_executable_file(const fs::path& candidate) {
    struct stat st{};
    if (::stat(candidate.c_str(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

} // namespace

// The parts are macros so that the compiler can join the literals into one, such as
// "linux-x86_64", the form of the keys in Distribution::binary.
std::string_view platform() {
#if defined(__APPLE__)
#define MG_PLATFORM_OS "darwin"
#elif defined(__linux__)
#define MG_PLATFORM_OS "linux"
#else
#define MG_PLATFORM_OS "unknown"
#endif
#if defined(__aarch64__)
#define MG_PLATFORM_ARCH "aarch64"
#elif defined(__x86_64__)
#define MG_PLATFORM_ARCH "x86_64"
#else
#define MG_PLATFORM_ARCH "unknown"
#endif
    return MG_PLATFORM_OS "-" MG_PLATFORM_ARCH;
#undef MG_PLATFORM_OS
#undef MG_PLATFORM_ARCH
}

std::optional<fs::path> executable_on(const fs::path& command, std::string_view path_value) {
    const std::string& text = command.native();
    if (text.empty())
        return std::nullopt;
    if (text.find('/') != std::string::npos)
        return is_executable_file(command) ? std::optional(command) : std::nullopt;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = path_value.find(':', start);
        std::string_view entry = path_value.substr(start, end == std::string_view::npos ? end : end - start);
        // An empty entry stands for the current folder: "/usr/bin::/bin" tries /usr/bin, the
        // current folder, then /bin. An empty path_value is one such entry.
        fs::path candidate = entry.empty() ? command : fs::path(entry) / command;
        if (is_executable_file(candidate))
            return candidate;
        if (end == std::string_view::npos)
            return std::nullopt;
        start = end + 1;
    }
}

std::string daemon_path() {
    const char* p = std::getenv("PATH");
    return p ? p : "";
}

std::optional<fs::path> executable(const fs::path& command) { return executable_on(command, daemon_path()); }

bool valid_component(std::string_view text) {
    if (text.empty() || text == "." || text == "..")
        return false;
    // The length is given because the view would otherwise end at the NUL and not search for it.
    return text.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// Refuses ".." only as a whole segment: "a/../b" fails, "a..b" passes. Empty and "." segments pass
// too.
bool safe_relative(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (path.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// The bytes are written and synced to a temporary file in the same folder before the rename, so a
// reader finds either the old file or the complete new one. For "acp-catalog.json" that file is
// "acp-catalog.tmp".
void write_atomically(const fs::path& file, std::string_view bytes) {
    fs::path temp = file;
    temp.replace_extension("tmp");
    // A target that itself ends in ".tmp" must not be its own temporary file.
    if (temp == file)
        temp += ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        fail_io("cannot create the temporary file", temp, errno);
    auto abandon = [&](const char* what, int error) {
        ::close(fd);
        fail_io(what, temp, error);
    };
    // A leftover temporary file may have a wider mode; the content may hold API keys.
    if (::fchmod(fd, 0600) != 0)
        abandon("cannot set the mode of the temporary file", errno);
    if (auto ec = os::descriptors::write_all(fd, bytes))
        abandon("cannot write the temporary file", ec.value());
    if (::fsync(fd) != 0)
        abandon("cannot sync the temporary file", errno);
    // Does not go through abandon(), which would close the descriptor a second time.
    if (::close(fd) != 0)
        fail_io("cannot write the temporary file", temp, errno);
    if (::rename(temp.c_str(), file.c_str()) != 0)
        fail_io("cannot replace the file", file, errno);
}

// Paths are compared as written, so version_dir must be spelt as its parent plus one name, without
// a trailing slash.
void remove_other_versions(const fs::path& version_dir) {
    const fs::path parent = version_dir.parent_path();
    for (const auto& entry : fs::directory_iterator(parent)) {
        if (entry.path() != version_dir)
            fs::remove_all(entry.path());
    }
}

std::optional<std::string> read_file_if_present(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file gives none; an empty one gives an empty string, and any other error
        // throws.
        if (errno == ENOENT)
            return std::nullopt;
        fail_io("cannot open", file, errno);
    }
    std::string bytes;
    auto ec = os::descriptors::read_all(fd, bytes);
    ::close(fd);
    if (ec)
        fail_io("cannot read", file, ec.value());
    return bytes;
}

} // namespace mgd::agents::registry
