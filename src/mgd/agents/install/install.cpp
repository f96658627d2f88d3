/*
 * Fetches the build of an agent for this platform and swaps it into its folder with one rename.
 * install() first settles what needs no network: the binary, its command, the URL and the digest.
 * Then download() streams and hashes the file into a temporary folder, and finish() unpacks it
 * there, checks the command and replaces `install_dir`. Failures throw, and up to the replacement
 * they leave an existing `install_dir` untouched.
 */
#include "mgd/agents/install/install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "mg_proto/domain/update.hpp"
#include "mgd/agents/install/extract.hpp"
#include "mgd/agents/install/redirects.hpp"
#include "mgd/agents/registry/files.hpp"
#include "mgd/os/descriptors.hpp"
#include "mgd/os/fs_error.hpp"
#include "mgd/os/temp_folder.hpp"
#include "mgd/updates/download.hpp"

namespace mgd::agents::install {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds download_limit{300};

[[noreturn]] void fail(std::string_view message) { throw std::runtime_error(std::string(message)); }

// Owns the descriptor of a file it must create itself: O_EXCL refuses a path that already exists,
// a symlink included. Call close() on success to learn of late write errors; the destructor covers
// the failure path and reports nothing.
class OutFile {
public:
    explicit OutFile(const fs::path& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600)), path_(path) {
        if (fd_ < 0)
            throw os::FsError(path, std::error_code(errno, std::generic_category()));
    }
    ~OutFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
    void write(std::string_view data) {
        if (auto ec = os::descriptors::write_all(fd_, data))
            throw os::FsError(path_, ec);
    }
    void close() {
        int fd = fd_;
        // Cleared before closing, so that the destructor does not close the same number again
        // after a failed close.
        fd_ = -1;
        if (::close(fd) != 0)
            throw os::FsError(path_, std::error_code(errno, std::generic_category()));
    }

private:
    int fd_;
    fs::path path_;
};

// Streams `url` into `file`, refusing it past max_download or when its digest is not `sha256`
// (none: no comparison).
void download(const std::string& url, const fs::path& file, const std::optional<std::string>& sha256) {
    OutFile out(file);
    updates::Sha256 digest;
    std::uint64_t total = 0;
    updates::http::Body body;
    // An absent length passes; the count in `chunk` then sets the limit.
    body.declared = [](std::optional<std::uint64_t> length) {
        if (length && *length > max_download)
            fail(download_too_large);
    };
    body.chunk = [&](std::string_view chunk) {
        // Counted before writing, so the file does not grow past max_download.
        total += chunk.size();
        if (total > max_download)
            fail(download_too_large);
        digest.update(chunk);
        out.write(chunk);
    };
    auto response = https_get(url, download_limit, body);
    if (!response.success())
        throw std::runtime_error(updates::http::status_error(response));
    // Closed before the digest is compared, so a late write error is reported as such. The digest
    // covers the bytes as received; the file is not read back.
    out.close();
    if (sha256 && !mg_proto::domain::sha256_matches(*sha256, digest.hex()))
        fail(checksum_mismatch);
}

// Compares whole components, so "/a/extracted2" is not inside "/a/extracted" as a text prefix
// would have it. Both paths must be canonical; a folder counts as inside itself.
bool inside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
        if (p == path.end() || *p != *f)
            return false;
    return true;
}

void finish(const fs::path& download_file, const std::string& url, const std::string& cmd, const fs::path& install_dir,
            const fs::path& temp) {
    fs::path staging = temp / "extracted";
    // Fails when the folder exists, so unpacking starts in an empty one.
    if (::mkdir(staging.c_str(), 0777) != 0)
        throw os::FsError(staging, std::error_code(errno, std::generic_category()));
    extract(download_file, url, staging, cmd);
    fs::path root = os::canonical_or_throw(staging);
    // Resolving links shows where the command really lies. The test must come before the
    // permissions are set, or a link could lead that change to a file outside the staging folder.
    fs::path command = os::canonical_or_throw(staging / cmd);
    if (!inside(command, root))
        fail(command_escapes);
    std::error_code ec;
    fs::permissions(command, fs::perms(0755), fs::perm_options::replace, ec);
    if (ec)
        throw os::FsError(command, ec);
    if (!registry::executable(staging / cmd))
        fail(no_executable);
    // symlink_status does not follow links, so a dangling one is found too, and remove_all takes
    // away the link and not its target. The old folder must go first because a rename cannot
    // replace a folder that has contents.
    if (fs::symlink_status(install_dir, ec).type() != fs::file_type::not_found) {
        fs::remove_all(install_dir, ec);
        if (ec)
            throw os::FsError(install_dir, ec);
    }
    fs::rename(staging, install_dir, ec);
    if (ec)
        throw os::FsError(install_dir, ec);
}

} // namespace

void install(const registry::CatalogAgent& agent, const fs::path& install_dir, bool allow_unverified) {
    const registry::Binary* binary = nullptr;
    if (agent.distribution.binary) {
        auto it = agent.distribution.binary->find(std::string(registry::platform()));
        if (it != agent.distribution.binary->end())
            binary = &it->second;
    }
    if (!binary)
        fail(no_binary);
    // Tested before the command is joined to a folder, as an absolute path would replace that
    // folder.
    if (!registry::safe_relative(binary->cmd))
        fail(invalid_command);
    // An executable command already in place ends the call without a download, so a fresh copy
    // needs a folder without one.
    if (registry::executable(install_dir / binary->cmd))
        return;
    require_https(binary->archive);
    // Downloaded code is run only once it is known to be what the registry published, or once the
    // person has said to install it anyway.
    std::optional<std::string> sha256;
    // An empty digest counts as none. When there is one, a mismatch fails the download even with
    // `allow_unverified`.
    if (binary->sha256 && !binary->sha256->empty())
        sha256 = *binary->sha256;
    else if (!allow_unverified)
        fail(no_digest);

    fs::path agent_dir = install_dir.parent_path();
    std::error_code ec;
    fs::create_directories(agent_dir, ec);
    if (ec)
        throw os::FsError(agent_dir, ec);
    // Made beside `install_dir` because the closing rename works only within one file system.
    os::TempFolder temp(agent_dir, ".install-");
    fs::path file = temp.path() / "download";
    download(binary->archive, file, sha256);
    finish(file, binary->archive, binary->cmd, install_dir, temp.path());
}

} // namespace mgd::agents::install
