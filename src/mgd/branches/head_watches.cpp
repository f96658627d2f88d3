/*
 * Turns inotify events on git folders into notices on a channel. start() spawns read_loop(), which
 * passes raw event bytes to deliver(); that maps a kernel descriptor back to its folder through
 * watched_ and sends one notice per changed folder. watch() and unwatch() edit the same map, keyed
 * by workspace id, so one descriptor may stand under several ids. Nothing here locks: the map
 * relies on callers and reader sharing the strand.
 */
#include "mgd/branches/head_watches.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <set>
#include <system_error>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mgd/os/inotify_reader.hpp"

namespace mgd::branches {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// Every way git replaces or rewrites an entry; the kernel adds IN_IGNORED and IN_Q_OVERFLOW.
constexpr std::uint32_t watch_mask =
    IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_ONLYDIR;

// Splits a path for comparison: "/x/./repo/" gives "/", "x" and "repo". It works on the text
// alone, so ".." and symbolic links are not resolved.
std::vector<fs::path> components(const fs::path& p) {
    std::vector<fs::path> out;
    for (const auto& c : p)
        if (!c.empty() && c != ".")
            out.push_back(c);
    return out;
}

} // namespace

bool is_head_entry(std::string_view name) { return name == "HEAD" || name == "HEAD.lock"; }

bool same_folder(const fs::path& a, const fs::path& b) { return components(a) == components(b); }

std::shared_ptr<HeadWatches> HeadWatches::create(asio::any_io_executor strand,
                                                 mg_client::channels::Sender<HeadNotice> out) {
    int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "inotify_init1");
    // The constructor is private, which std::make_shared cannot reach, hence the plain new.
    return std::shared_ptr<HeadWatches>(new HeadWatches(std::move(strand), fd, std::move(out)));
}

HeadWatches::HeadWatches(asio::any_io_executor strand, int fd, mg_client::channels::Sender<HeadNotice> out)
    : fd_(std::move(strand), fd), out_(std::move(out)) {}

HeadWatches::~HeadWatches() {
    boost::system::error_code ec;
    fd_.close(ec);
}

void HeadWatches::start() {
    // The captured pointer keeps the object alive while the reader runs, so dropping the last
    // outside reference does not end it; close() does. shared_from_this() needs the object to be
    // owned by a shared_ptr, as create() arranges.
    asio::co_spawn(fd_.get_executor(), [self = shared_from_this()] { return self->read_loop(); }, asio::detached);
}

void HeadWatches::close() {
    // Closing the inotify descriptor drops its kernel watches with it. With the map empty, a later
    // unwatch() returns before it touches the closed descriptor.
    watched_.clear();
    boost::system::error_code ec;
    fd_.close(ec);
}

void HeadWatches::watch(const std::string& workspace_id, const fs::path& folder) {
    // The new watch is added before the old one goes, so a failure here throws with the
    // workspace's earlier watch still in place.
    int wd = ::inotify_add_watch(fd_.native_handle(), folder.c_str(), watch_mask);
    if (wd < 0)
        throw std::system_error(errno, std::generic_category(), folder.string());
    // The kernel gives a folder watched already the same descriptor: keep that watch.
    if (auto old = watched_.find(workspace_id); old != watched_.end() && old->second.descriptor != wd)
        unwatch(workspace_id);
    watched_[workspace_id] = Watch{folder, wd};
}

void HeadWatches::unwatch(const std::string& workspace_id) {
    auto it = watched_.find(workspace_id);
    if (it == watched_.end())
        return;
    int wd = it->second.descriptor;
    watched_.erase(it);
    // Two workspaces on one git folder share the kernel's watch.
    for (const auto& [id, w] : watched_)
        if (w.descriptor == wd)
            return;
    // The kernel answers a removal with IN_IGNORED; by then the entry is erased, so deliver()
    // finds nothing left to forget.
    if (fd_.is_open())
        ::inotify_rm_watch(fd_.native_handle(), wd);
}

bool HeadWatches::watching(std::string_view workspace_id) const { return watched_.find(workspace_id) != watched_.end(); }

std::vector<std::string> HeadWatches::watched_ids() const {
    std::vector<std::string> out;
    for (const auto& [id, w] : watched_)
        out.push_back(id);
    return out;
}

std::vector<std::string> HeadWatches::lookup(const fs::path& folder) const {
    std::vector<std::string> out;
    for (const auto& [id, w] : watched_)
        if (same_folder(w.folder, folder))
            out.push_back(id);
    return out;
}

// Workspaces on one descriptor share one kernel watch, so the first match stands for them all.
std::optional<fs::path> HeadWatches::folder_of(int descriptor) const {
    for (const auto& [id, w] : watched_)
        if (w.descriptor == descriptor)
            return w.folder;
    return std::nullopt;
}

void HeadWatches::forget_descriptor(int descriptor) {
    std::erase_if(watched_, [&](const auto& entry) { return entry.second.descriptor == descriptor; });
}

bool HeadWatches::deliver(const char* data, std::size_t size) {
    // A set, because one switch raises several events for the same folder in a single read and one
    // notice is enough.
    std::set<fs::path> folders;
    bool overflow = false;
    std::size_t at = 0;
    while (at + sizeof(inotify_event) <= size) {
        // Events lie back to back, a header followed by ev.len name bytes. With a 16-byte header
        // and "HEAD" padded to 16, the next event starts 32 bytes on. Copying the header out
        // avoids relying on the buffer's alignment.
        inotify_event ev{};
        std::memcpy(&ev, data + at, sizeof ev);
        const char* name = data + at + sizeof ev;
        at += sizeof ev + ev.len;
        if (at > size)
            break;
        if (ev.mask & IN_Q_OVERFLOW) {
            overflow = true;
            continue;
        }
        if (ev.mask & IN_IGNORED) {
            // The folder is gone (a pruned worktree): the next reconcile may watch it again.
            forget_descriptor(ev.wd);
            continue;
        }
        // Without a name the event concerns the folder itself. Names are padded with NULs, so the
        // length comes from strnlen, not from ev.len.
        if (ev.len == 0 || !is_head_entry(std::string_view(name, ::strnlen(name, ev.len))))
            continue;
        if (auto folder = folder_of(ev.wd))
            folders.insert(std::move(*folder));
    }
    if (overflow && !out_.send(HeadNotice{std::nullopt}))
        return false;
    for (const auto& f : folders)
        if (!out_.send(HeadNotice{f}))
            return false;
    return true;
}

asio::awaitable<void> HeadWatches::read_loop() {
    auto deliver_events = [this](const char* data, std::size_t size) { return deliver(data, size); };
    co_await os::inotify::read_events(fd_, std::move(deliver_events));
}

} // namespace mgd::branches
