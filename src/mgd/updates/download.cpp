/*
 * Streams a release file to disk while hashing it, and accepts it only if size and digest match
 * the manifest entry. download() gives http::get() two callbacks: one judges the announced length,
 * the other counts, hashes and writes each chunk. What they throw stops the transfer and comes out
 * of download(). The destination is not removed on failure, so its content counts only after a
 * normal return.
 */
#include "mgd/updates/download.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <system_error>

#include <openssl/evp.h>

#include "mgd/os/descriptors.hpp"
#include "mgd/updates/http.hpp"

namespace mgd::updates {

namespace dom = mg_proto::domain;

namespace {

constexpr std::chrono::seconds download_limit{1800};

EVP_MD_CTX* md(void* p) { return static_cast<EVP_MD_CTX*>(p); }

class File {
public:
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link, and
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    explicit File(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666)), path_(path) {
        if (fd_ < 0)
            throw std::system_error(errno, std::generic_category(), "creating " + path.string());
    }
    ~File() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    void write(std::string_view data) {
        if (auto ec = os::descriptors::write_all(fd_, data))
            throw std::system_error(ec, "writing " + path_.string());
    }
    void close() {
        int fd = fd_;
        // Cleared before closing, so the destructor does not close the same number again when this
        // throws. Unlike the destructor, this reports an error that shows up only at close.
        fd_ = -1;
        if (::close(fd) != 0)
            throw std::system_error(errno, std::generic_category(), "writing " + path_.string());
    }

private:
    int fd_;
    std::filesystem::path path_;
};

std::string too_large(const dom::HostReleaseFile& file) {
    return file.file + " is larger than " + std::to_string(file.size) + " bytes";
}

} // namespace

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(md(ctx_), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256() { EVP_MD_CTX_free(md(ctx_)); }

void Sha256::update(std::string_view data) {
    if (EVP_DigestUpdate(md(ctx_), data.data(), data.size()) != 1)
        throw std::runtime_error("SHA-256 update failed");
}

std::string Sha256::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(md(ctx_), digest, &length) != 1)
        throw std::runtime_error("SHA-256 failed");
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        // High half first: the byte 0xa7 becomes "a7", and the 32 bytes of a SHA-256 become 64
        // characters.
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 0xf];
    }
    return out;
}

void download(const dom::HostReleaseFile& file, const std::filesystem::path& destination, const Progress& progress) {
    Sha256 digest;
    std::uint64_t count = 0;
    std::uint64_t reported = 0;
    std::optional<File> out;
    http::Body body;
    body.declared = [&](std::optional<std::uint64_t> length) {
        // Nothing is written for a body announced as too large.
        if (length && *length > file.size)
            throw std::runtime_error(too_large(file));
    };
    body.chunk = [&](std::string_view chunk) {
        count += chunk.size();
        // The length may be undeclared, so the real count is checked too, before the write: the
        // chunk that crosses the limit never reaches the file.
        if (count > file.size)
            throw std::runtime_error(too_large(file));
        digest.update(chunk);
        out->write(chunk);
        // The strict comparison with 4194303 makes a report due once 4194304 new bytes have come
        // in.
        if (count - reported > progress_step) {
            reported = count;
            progress(count);
        }
    };
    // Created before the request, so a failure to create it costs no download.
    out.emplace(destination);
    auto response = http::get(file.url, download_limit, body);
    if (!response.success())
        throw std::runtime_error(http::status_error(response));
    out->close();
    // This last report comes before the size and digest checks, so hearing the full count does not
    // mean success.
    progress(count);
    if (count != file.size)
        throw std::runtime_error(file.file + " is " + std::to_string(count) + " bytes, not " +
                                 std::to_string(file.size));
    if (!dom::sha256_matches(file.sha256, digest.hex()))
        throw std::runtime_error(file.file + " does not match its sha256");
}

} // namespace mgd::updates
