#pragma once
// Watches on the git folders of checkouts: one inotify instance, one non-recursive watch per git
// folder, and a reader that reports a folder whenever its "HEAD" or "HEAD.lock" changes. Writing
// "HEAD.lock" and moving it over "HEAD" (what git does on every switch) both report the folder.
//
// Every member is used from one strand, the one given at creation; the reader runs there too.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

#include "mg_client/channels.hpp"

namespace mgd::branches {

// True for the entries of a git folder whose change may mean another branch: "HEAD" and
// "HEAD.lock" exactly (ORIG_HEAD, FETCH_HEAD and the like are not).
bool is_head_entry(std::string_view name);

// Whether two paths name the same folder, compared component by component (a trailing or doubled
// separator does not matter).
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

// What the reader reports: a git folder whose HEAD changed, or none when the kernel's queue
// overflowed and any watched folder may have changed.
struct HeadNotice {
    std::optional<std::filesystem::path> folder;
};

class HeadWatches : public std::enable_shared_from_this<HeadWatches> {
public:
    // Throws std::system_error when no inotify instance can be made. Notices go to `out`.
    static std::shared_ptr<HeadWatches> create(boost::asio::any_io_executor strand,
                                               mg_client::channels::Sender<HeadNotice> out);
    ~HeadWatches();
    HeadWatches(const HeadWatches&) = delete;
    HeadWatches& operator=(const HeadWatches&) = delete;

    // Starts the reader on the strand; it runs until close().
    void start();
    // Ends the reader and every watch.
    void close();

    // Watches `folder` (an existing folder, canonical) for the workspace; a workspace watched
    // elsewhere before moves to this folder. Throws std::system_error.
    void watch(const std::string& workspace_id, const std::filesystem::path& folder);
    // Unknown ids are no error; a failure to stop the kernel's watch is ignored.
    void unwatch(const std::string& workspace_id);

    bool watching(std::string_view workspace_id) const;
    std::vector<std::string> watched_ids() const;
    // The workspaces watching this git folder, in id order.
    std::vector<std::string> lookup(const std::filesystem::path& folder) const;

private:
    struct Watch {
        std::filesystem::path folder;
        int descriptor = -1;
    };

    HeadWatches(boost::asio::any_io_executor strand, int fd, mg_client::channels::Sender<HeadNotice> out);
    boost::asio::awaitable<void> read_loop();
    // Parses one read's worth of events; false once nobody takes notices any more.
    bool deliver(const char* data, std::size_t size);
    std::optional<std::filesystem::path> folder_of(int descriptor) const;
    void forget_descriptor(int descriptor);

    boost::asio::posix::stream_descriptor fd_;
    mg_client::channels::Sender<HeadNotice> out_;
    std::map<std::string, Watch, std::less<>> watched_;
};

} // namespace mgd::branches
