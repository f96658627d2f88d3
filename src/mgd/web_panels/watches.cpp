/*
 * Keeps two maps by folder: the nodes to reload and the inotify watch descriptor. reconcile
 * replaces the first and adjusts the second to it; the reader uses the descriptors to turn raw
 * inotify records back into full paths, which it sends out; nodes_for later maps such paths to
 * nodes by their parent folder.
 */
#include "mgd/web_panels/watches.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mgd/os/inotify_reader.hpp"

namespace mgd::web_panels {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// Changes of contents, creations, renames and removals; IN_ATTRIB and IN_ACCESS/IN_OPEN/IN_CLOSE
// are left out, so touching or reading a page reloads nothing.
constexpr std::uint32_t watch_mask = IN_CREATE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_ONLYDIR;

} // namespace

std::shared_ptr<PageWatches> PageWatches::create(asio::any_io_executor strand,
                                                 mg_client::channels::Sender<fs::path> out) {
    int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "inotify_init1");
    return std::shared_ptr<PageWatches>(new PageWatches(std::move(strand), fd, std::move(out)));
}

PageWatches::PageWatches(asio::any_io_executor strand, int fd, mg_client::channels::Sender<fs::path> out)
    : fd_(std::move(strand), fd), out_(std::move(out)) {}

PageWatches::~PageWatches() {
    boost::system::error_code ec;
    fd_.close(ec);
}

// The captured self lives as long as the reader, so the destructor cannot run while it reads;
// close() is what aborts its pending wait. shared_from_this needs a shared_ptr owner, so this
// cannot move into the constructor.
void PageWatches::start() {
    asio::co_spawn(fd_.get_executor(), [self = shared_from_this()] { return self->read_loop(); }, asio::detached);
}

void PageWatches::close() {
    table_.clear();
    descriptors_.clear();
    boost::system::error_code ec;
    fd_.close(ec);
}

std::vector<std::pair<fs::path, std::string>> PageWatches::reconcile(WatchTable table) {
    for (auto it = descriptors_.begin(); it != descriptors_.end();) {
        if (table.contains(it->first)) {
            ++it;
            continue;
        }
        // The kernel answers a removal with IN_IGNORED; with the entry erased below, that record
        // matches no folder.
        if (it->second >= 0 && fd_.is_open())
            ::inotify_rm_watch(fd_.native_handle(), it->second);
        it = descriptors_.erase(it);
    }
    std::vector<std::pair<fs::path, std::string>> failed;
    for (const auto& [folder, nodes] : table) {
        // Watched already, or marked -1 by an earlier failure or by IN_IGNORED. A folder marked so
        // is tried again only after a table without it has dropped its entry.
        if (descriptors_.contains(folder))
            continue;
        int wd = fd_.is_open() ? ::inotify_add_watch(fd_.native_handle(), folder.c_str(), watch_mask) : -1;
        if (wd < 0)
            failed.emplace_back(folder, std::strerror(errno));
        descriptors_[folder] = wd;
    }
    table_ = std::move(table);
    return failed;
}

// Both /w/site/index.html and /w/site/a.css lead to the entry of /w/site, and the set holds each
// of its nodes once.
std::set<NodeRef> PageWatches::nodes_for(const std::set<fs::path>& paths) const {
    std::set<NodeRef> out;
    for (const auto& p : paths) {
        if (!p.has_parent_path())
            continue;
        if (auto it = table_.find(p.parent_path()); it != table_.end())
            out.insert(it->second.begin(), it->second.end());
    }
    return out;
}

bool PageWatches::watching(const fs::path& folder) const {
    auto it = descriptors_.find(folder);
    return it != descriptors_.end() && it->second >= 0;
}

// Walks records made of a fixed header and ev.len name bytes: with a 16-byte header, "a.css"
// padded with nulls to 16 bytes makes a record of 32. Returns false as soon as the queue refuses a
// path.
bool PageWatches::deliver(const char* data, std::size_t size) {
    std::size_t at = 0;
    while (at + sizeof(inotify_event) <= size) {
        // Copied out, as the buffer need not be aligned for the struct.
        inotify_event ev{};
        std::memcpy(&ev, data + at, sizeof ev);
        const char* name = data + at + sizeof ev;
        at += sizeof ev + ev.len;
        if (at > size)
            break;
        // The kernel dropped events and names no folder. The "." serves nodes_for, which looks up
        // parents: the parent of /w/site/. is /w/site.
        if (ev.mask & IN_Q_OVERFLOW) {
            // Any watched folder may have changed: a path in each of them.
            for (const auto& [folder, wd] : descriptors_)
                if (wd >= 0 && !out_.send(folder / "."))
                    return false;
            continue;
        }
        if (ev.mask & IN_IGNORED) {
            // The folder is gone; it stays in the table until a reconcile drops it.
            for (auto& [folder, wd] : descriptors_)
                if (wd == ev.wd)
                    wd = -1;
            continue;
        }
        if (ev.len == 0)
            continue;
        for (const auto& [folder, wd] : descriptors_)
            if (wd == ev.wd && !out_.send(folder / std::string(name, ::strnlen(name, ev.len))))
                return false;
    }
    return true;
}

asio::awaitable<void> PageWatches::read_loop() {
    auto deliver_events = [this](const char* data, std::size_t size) { return deliver(data, size); };
    co_await os::inotify::read_events(fd_, std::move(deliver_events));
}

} // namespace mgd::web_panels
