/*
 * Takes an upload from an empty file to a complete one and moves, copies, reads or deletes it
 * afterwards. The store's record holds the path and the announced size, while the file's own
 * length is the only measure of progress. `create_upload` has to come first; `write_upload` then
 * appends frames in order, and `received` tells a client where to go on. `write_upload` and
 * `adopt` share a lock per id, since one writes to the path that the other changes.
 */
#include "mgd/attachments/upload_files.hpp"

#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mg_proto/domain/session.hpp"
#include "mgd/app/app.hpp"
#include "mgd/attachments/uploads.hpp"
#include "mgd/os/fs_error.hpp"
#include "mg_proto/json/error.hpp"
#include "mg_proto/json/quote.hpp"
#include "mgd/os/unique_fd.hpp"
#include "mgd/text/text.hpp"

namespace mgd::attachments {

namespace fs = std::filesystem;
namespace dom = mg_proto::domain;
using store::Table;

namespace {

// Call it straight after the failing call, before another one can change errno.
std::error_code last_error() { return {errno, std::generic_category()}; }

// Frames of one upload may come from two connections at once; the offset check and the write
// must not interleave. A fixed set of locks keyed by the id keeps memory bounded.
std::mutex& upload_lock(std::string_view id) {
    static std::array<std::mutex, 64> locks;
    // Two ids may fall on the same lock, which only makes them wait for each other. A thread must
    // not hold the locks of two ids at once, or it could block on itself.
    return locks[std::hash<std::string_view>{}(id) % locks.size()];
}

void make_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw os::FsError(folder, ec);
}

void create_empty(const fs::path& path) {
    // O_TRUNC empties a file that is already there, and O_NOFOLLOW makes the open fail when the
    // last component is a symbolic link.
    os::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd)
        throw os::FsError(path, last_error());
}

std::uint64_t length_of(const std::string& path) {
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link is refused below as not being a regular
    // file.
    if (::lstat(path.c_str(), &st) != 0)
        throw os::FsError(path, last_error());
    if (!S_ISREG(st.st_mode))
        throw os::FsError(path, std::make_error_code(std::errc::invalid_argument));
    return static_cast<std::uint64_t>(st.st_size);
}

void remove_file(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw os::FsError(path, last_error());
}

} // namespace

std::string upload_name(std::string_view name) {
    auto invalid = [&] { return std::invalid_argument("invalid file name " + mg_proto::json::quote_debug(name)); };
    // Checked on the whole name, because system calls take C strings and would end the path at the
    // NUL.
    if (name.find('\0') != std::string_view::npos)
        throw invalid();
    auto slash = name.find_last_of('/');
    // "a/b/c.txt" gives "c.txt"; "a/b/" gives an empty rest and is refused.
    std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (last.empty() || last == "." || last == "..")
        throw invalid();
    return text::utf8_lossy(last);
}

dom::Attachment create_upload(app::App& app, const std::optional<std::string>& session_id, std::string_view name,
                              std::string mime_type, std::uint64_t size, std::optional<dom::MediaSize> video_size) {
    // The name and the chat are checked before anything is created, so a bad name or an unknown
    // chat leaves no folder or file behind.
    std::string file_name = upload_name(name);
    std::string id = store::new_id();
    fs::path path;
    if (session_id) {
        app.store.require<dom::AgentSession>(Table::Sessions, *session_id);
        path = app.paths.upload(*session_id, id, file_name);
    } else {
        path = app.paths.schedule_upload(id, file_name);
    }
    make_folder(path.parent_path());
    create_empty(path);

    dom::Attachment a;
    a.id = std::move(id);
    a.name = std::move(file_name);
    a.mimeType = std::move(mime_type);
    a.size = size;
    a.path = path.string();
    a.createdAt = store::now();
    a.videoSize = video_size;
    // Stored last, when the file exists, so a frame that finds the record also finds a file to
    // open.
    app.store.put(Table::Attachments, a.id, a);
    return a;
}

std::uint64_t write_upload(app::App& app, std::string_view attachment_id, std::uint64_t offset,
                           std::span<const std::uint8_t> payload) {
    std::lock_guard hold(upload_lock(attachment_id));
    // Read under the lock: an adopt that moved the file has stored its new path.
    auto a = app.store.require<dom::Attachment>(Table::Attachments, attachment_id);
    // O_APPEND puts the bytes at the end of the file; the check of `offset` against the length
    // makes that the place the client meant.
    os::UniqueFd fd(::open(a.path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        throw os::FsError(a.path, last_error());
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw os::FsError(a.path, last_error());
    auto current = static_cast<std::uint64_t>(st.st_size);
    if (offset != current)
        throw std::runtime_error(a.name + " has " + std::to_string(current) + " bytes, not " + std::to_string(offset));
    // Testing the payload first keeps the subtraction from wrapping below zero. With a size of 10
    // and 8 bytes present, a frame of 3 fails (8 > 7), while a frame of 2 passes (8 > 8 is false)
    // and completes the file.
    if (payload.size() > a.size || current > a.size - payload.size())
        throw std::runtime_error(a.name + " is larger than " + std::to_string(a.size) + " bytes");
    std::size_t done = 0;
    while (done < payload.size()) {
        // write may take fewer bytes than asked, so the loop goes on from `done`; EINTR means that
        // nothing was written and the call is repeated.
        ssize_t n = ::write(fd.get(), payload.data() + done, payload.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Saved before ftruncate, which may set errno itself.
            auto ec = last_error();
            // Leave the file at the acknowledged length so the client can resume from it.
            if (::ftruncate(fd.get(), static_cast<off_t>(current)) != 0) {
            }
            throw os::FsError(a.path, ec);
        }
        done += static_cast<std::size_t>(n);
    }
    return current + payload.size();
}

std::uint64_t received(app::App& app, std::string_view attachment_id) {
    auto a = app.store.require<dom::Attachment>(Table::Attachments, attachment_id);
    // Measured on the file, since `a.size` is the announced final size and says nothing about
    // progress.
    return length_of(a.path);
}

mg_proto::messages::AttachmentChunk read_chunk(app::App& app, std::string_view attachment_id, std::uint64_t offset,
                                               std::uint64_t length) {
    auto a = app.store.require<dom::Attachment>(Table::Attachments, attachment_id);
    return mg_proto::messages::read_chunk(a.path, offset, length, a.size);
}

void remove(app::App& app, std::string_view attachment_id) {
    auto a = app.store.require<dom::Attachment>(Table::Attachments, attachment_id);
    // File first: if this throws, the record stays and the removal can be repeated. If the store
    // fails afterwards, a repeat gets past the missing file, as ENOENT is accepted.
    remove_file(a.path);
    app.store.remove(Table::Attachments, a.id);
}

// Whole components are compared, so "/d/in2/x" is not inside "/d/in", though the text begins
// alike. Only the text of the paths counts; the file system is not asked.
bool lies_inside(const std::string& path, const fs::path& folder) {
    fs::path p(path);
    auto it = p.begin();
    for (const auto& part : folder) {
        // A folder written with a trailing slash ends in an empty component, which must not count
        // as a name to match.
        if (part.empty())
            continue;
        while (it != p.end() && it->empty())
            ++it;
        if (it == p.end() || *it != part)
            return false;
        ++it;
    }
    // Something must be left after the folder's own parts: the folder is not inside itself.
    return it != p.end();
}

void adopt(app::App& app, const std::vector<dom::PromptContent>& content, std::string_view session_id) {
    for (const auto& part : content) {
        const std::string* id = attachment_id(part);
        if (!id)
            continue;
        // Released at the end of each pass, so an id named twice, or two ids with the same lock,
        // cannot block the loop.
        std::lock_guard hold(upload_lock(*id));
        auto a = app.store.require<dom::Attachment>(Table::Attachments, *id);
        // Uploads already in a chat are skipped. This also lets a call that failed halfway be
        // repeated: parts moved earlier have their new path stored and are passed over.
        if (!lies_inside(a.path, app.paths.schedule_uploads()))
            continue;
        fs::path target = app.paths.upload(session_id, a.id, a.name);
        make_folder(target.parent_path());
        std::error_code ec;
        // A rename does not copy data, so it fails when the two folders are on different file
        // systems.
        fs::rename(a.path, target, ec);
        if (ec)
            throw os::FsError(a.path, ec);
        a.path = target.string();
        app.store.put(Table::Attachments, a.id, a);
    }
}

dom::Attachment copy_to_session(app::App& app, std::string_view attachment_id, std::string_view session_id) {
    auto source = app.store.require<dom::Attachment>(Table::Attachments, attachment_id);
    dom::Attachment copy = source;
    copy.id = store::new_id();
    fs::path target = app.paths.upload(session_id, copy.id, copy.name);
    make_folder(target.parent_path());
    std::error_code ec;
    // With `none` an existing target is an error and is not overwritten; the new id in the file
    // name keeps copies apart. The source record and its file stay as they are.
    fs::copy_file(source.path, target, fs::copy_options::none, ec);
    if (ec)
        throw os::FsError(source.path, ec);
    copy.path = target.string();
    copy.createdAt = store::now();
    app.store.put(Table::Attachments, copy.id, copy);
    return copy;
}

} // namespace mgd::attachments
