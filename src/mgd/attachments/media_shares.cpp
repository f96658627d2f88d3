#include "mgd/attachments/media_shares.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "mgd/app/app.hpp"
#include "mgd/attachments/prompt_blocks.hpp"
#include "mgd/attachments/stored.hpp"
#include "mgd/os/unique_fd.hpp"
#include "mgd/text/client_text.hpp"
#include "mgd/text/mime_types.hpp"
#include "mgd/text/text.hpp"

namespace mgd::attachments::media_shares {

namespace dom = mg_proto::domain;
namespace fs = std::filesystem;
using mg_proto::json::Value;

namespace {

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

[[noreturn]] void cannot_read(const std::string& path, int code) {
    throw std::runtime_error("cannot read " + path + ": " + std::generic_category().message(code));
}

[[noreturn]] void not_regular(const std::string& path) { throw std::runtime_error(path + " is not a regular file"); }

// Writes every byte or throws.
void write_all(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category());
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}

// Copies at most `limit` bytes from the start of `in` into `out`; the number copied.
std::uint64_t copy_from(int in, int out, std::uint64_t limit) {
    std::vector<char> buffer(1 << 20);
    std::uint64_t done = 0;
    while (done < limit) {
        auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), limit - done));
        ssize_t n = ::pread(in, buffer.data(), want, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category());
        }
        if (n == 0)
            break; // the file shrank since the check
        write_all(out, buffer.data(), static_cast<std::size_t>(n));
        done += static_cast<std::uint64_t>(n);
    }
    return done;
}

// The open file at `path`, if it passes the checks on the open file, with its metadata.
std::pair<os::UniqueFd, struct stat> open_checked(const std::string& path) {
    // Looked at first without following a link, so that no FIFO or device is ever opened; then
    // opened without following a link either, and the open file is the one judged and copied.
    struct stat before {};
    if (::lstat(path.c_str(), &before) != 0)
        cannot_read(path, errno);
    if (!S_ISREG(before.st_mode))
        not_regular(path);
    os::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd)
        cannot_read(path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        cannot_read(path, errno);
    if (!S_ISREG(st.st_mode))
        not_regular(path);
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes)
        throw std::runtime_error(path + " is larger than the " + std::to_string(max_megabytes) +
                                 " MB limit for shared media");
    return {std::move(fd), st};
}

dom::Attachment store_one(app::App& app, const Checked& source) {
    auto [in, st] = open_checked(source.path);
    if (static_cast<std::uint64_t>(st.st_dev) != source.device || static_cast<std::uint64_t>(st.st_ino) != source.inode)
        throw std::runtime_error(source.path + " changed since it was checked");
    const auto size = std::min(source.size, static_cast<std::uint64_t>(st.st_size));
    auto file = attachments::new_file(app);
    os::UniqueFd out(::open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!out)
        throw std::runtime_error("cannot store " + source.path + ": " + std::generic_category().message(errno));
    std::uint64_t copied = 0;
    try {
        copied = copy_from(in.get(), out.get(), size);
    } catch (const std::system_error& e) {
        // A partial copy that no record names would only take space.
        std::error_code ignored;
        fs::remove(file.path, ignored);
        throw std::runtime_error("cannot store " + source.path + ": " + e.code().message());
    }
    out.close();
    return attachments::put_attachment(app, file, fs::path(source.path).filename().string(), source.mime_type,
                                       copied);
}

} // namespace

Checked checked(const std::string& path) {
    // The system would read the path only up to a NUL, another file than the one named; and a
    // message naming it would be cut there too.
    text::require_no_nul(path, "a path to share");
    if (!fs::path(path).is_absolute())
        throw std::runtime_error(path + " is not an absolute path");
    // The type goes by the name alone, so it is judged before anything is opened.
    std::string_view type = text::mime_types::of(path);
    if (!starts_with(type, "image/") && !starts_with(type, "video/"))
        throw std::runtime_error(path + " is not an image or video");
    const auto st = open_checked(path).second; // closed again at once
    return Checked{path, std::string(type), static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(st.st_dev),
                   static_cast<std::uint64_t>(st.st_ino)};
}

std::vector<Checked> checked_all(const std::vector<std::string>& paths) {
    if (paths.size() > max_paths)
        throw std::runtime_error("at most " + std::to_string(max_paths) + " files can be shared at once, not " +
                                 std::to_string(paths.size()));
    std::vector<Checked> files;
    files.reserve(paths.size());
    for (const auto& path : paths)
        files.push_back(checked(path));
    return files;
}

std::vector<dom::Attachment> share(app::App& app, const std::vector<Checked>& files) {
    std::vector<dom::Attachment> stored;
    stored.reserve(files.size());
    for (const auto& f : files)
        stored.push_back(store_one(app, f));
    return stored;
}

Value caption_block(const std::string& caption) {
    return Value::object({{"type", "text"}, {"text", "\n\n" + caption + "\n\n"}});
}

Value media_block(const dom::Attachment& a) {
    if (starts_with(a.mimeType, "image/"))
        return Value::object({{"type", "image"}, {"data", ""}, {"mimeType", a.mimeType}, {"attachmentId", a.id}});
    return Value::object(
        {{"type", "resource"},
         {"resource",
          Value::object({{"uri", attachments::file_uri(a.path)}, {"mimeType", a.mimeType}, {"blob", ""}, {"attachmentId", a.id}})}});
}

dom::JournalBody update(Value block) {
    return dom::journal::Update{Value::object({{"sessionUpdate", "agent_message_chunk"}, {"content", std::move(block)}})};
}

} // namespace mgd::attachments::media_shares
