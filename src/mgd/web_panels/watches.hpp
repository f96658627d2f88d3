#pragma once
// Watches on the folders of local web pages: one inotify instance, one non-recursive watch per
// folder however many pages it holds, and a reader that sends every path created, written,
// renamed or removed in a watched folder. Opening, reading and metadata changes are not sent.
//
// Every member is used from one strand, the one given at creation; the reader runs there too.

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

#include "mg_client/channels.hpp"

namespace mgd::web_panels {

// (panel id, web node id)
using NodeRef = std::pair<std::string, std::string>;
// Canonical folder -> the web nodes whose page lies directly in it.
using WatchTable = std::map<std::filesystem::path, std::vector<NodeRef>>;

class PageWatches : public std::enable_shared_from_this<PageWatches> {
public:
    // Throws std::system_error when no inotify instance can be made.
    static std::shared_ptr<PageWatches> create(boost::asio::any_io_executor strand,
                                               mg_client::channels::Sender<std::filesystem::path> out);
    ~PageWatches();
    PageWatches(const PageWatches&) = delete;
    PageWatches& operator=(const PageWatches&) = delete;

    void start();
    void close();

    // Stops the watches of folders no longer in `table` and starts those of new ones; a folder
    // that cannot be watched stays in the table unwatched. Returns the folders that failed.
    std::vector<std::pair<std::filesystem::path, std::string>> reconcile(WatchTable table);

    // The nodes whose folder is the parent of one of `paths`.
    std::set<NodeRef> nodes_for(const std::set<std::filesystem::path>& paths) const;
    bool watching(const std::filesystem::path& folder) const;

private:
    PageWatches(boost::asio::any_io_executor strand, int fd, mg_client::channels::Sender<std::filesystem::path> out);
    boost::asio::awaitable<void> read_loop();
    bool deliver(const char* data, std::size_t size);

    boost::asio::posix::stream_descriptor fd_;
    mg_client::channels::Sender<std::filesystem::path> out_;
    WatchTable table_;
    std::map<std::filesystem::path, int> descriptors_; // -1: the watch failed
};

} // namespace mgd::web_panels
