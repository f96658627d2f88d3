#include "mgd/core/identity.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "mg_proto/utf8.hpp"
#include "mgd/os/descriptors.hpp"
#include "mgd/os/process.hpp"
#include "mgd/text/text.hpp"

namespace mgd::core::identity {

namespace {

std::system_error sys_error(const std::string& what) { return std::system_error(errno, std::generic_category(), what); }
std::error_code last_error() { return {errno, std::generic_category()}; }

// Writes the new key beside the target and links it into place; an existing file wins.
void create_key_file(const std::filesystem::path& path, const mg_crypto::KeyPair& keys) {
    std::string tmp = path.string() + ".tmp-" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw sys_error(tmp);
    auto secret = keys.secret_bytes();
    std::error_code failed =
        ::fchmod(fd, 0600) != 0 ? last_error() : os::descriptors::write_all(fd, secret.data(), secret.size());
    if (!failed && ::fsync(fd) != 0)
        failed = last_error();
    ::close(fd);
    if (failed) {
        ::unlink(tmp.c_str());
        throw std::system_error(failed, tmp);
    }
    int rc = ::link(tmp.c_str(), path.c_str());
    int saved = errno;
    ::unlink(tmp.c_str());
    if (rc != 0) {
        errno = saved;
        throw sys_error(path.string());
    }
    // The folder entry too, so the key survives a crash right after start.
    int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// The whole file, or nothing when it does not exist.
std::optional<std::string> read_file(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw sys_error(path.string());
    }
    std::string out;
    auto failed = os::descriptors::read_all(fd, out, 4096); // far past any valid key
    ::close(fd);
    if (failed)
        throw std::system_error(failed, path.string());
    return out;
}

mg_crypto::KeyPair key_from(const std::string& content, const std::filesystem::path& path) {
    if (content.size() != 32)
        throw std::runtime_error("host key " + path.string() + " is not 32 bytes");
    std::array<std::uint8_t, 32> secret{};
    std::memcpy(secret.data(), content.data(), 32);
    auto keys = mg_crypto::KeyPair::from_secret_bytes(secret);
    ::explicit_bzero(secret.data(), secret.size());
    return keys;
}

std::string trim(std::string s) {
    const char* ws = " \t\r\n\v\f";
    auto b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return {};
    auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

} // namespace

std::string host_name() {
    if (const char* v = std::getenv("MG_HOST_NAME"); v && mg_proto::is_valid_utf8(std::string_view(v)))
        return v;
    auto out = os::process::capture({"hostname", "-s"});
    if (out) {
        std::string name = trim(text::utf8_lossy(*out));
        if (!name.empty())
            return name;
    }
    return "mg-host";
}

Identity Identity::load_or_create(const std::filesystem::path& key_file) {
    auto content = read_file(key_file);
    std::optional<mg_crypto::KeyPair> keys;
    if (content) {
        keys.emplace(key_from(*content, key_file));
        ::explicit_bzero(content->data(), content->size());
    } else {
        keys.emplace(mg_crypto::KeyPair::generate());
        try {
            create_key_file(key_file, *keys);
        } catch (const std::system_error& e) {
            if (e.code() != std::errc::file_exists)
                throw;
            // Another process created it meanwhile: use that key.
            auto again = read_file(key_file);
            if (!again)
                throw;
            keys.emplace(key_from(*again, key_file));
            ::explicit_bzero(again->data(), again->size());
        }
    }
    std::string id = mg_crypto::host_id_for(keys->public_key());
    return Identity{std::move(*keys), std::move(id), core::identity::host_name()};
}

} // namespace mgd::core::identity
