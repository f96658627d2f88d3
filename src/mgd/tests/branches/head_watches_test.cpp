// The HEAD watches on real folders with the real inotify: which entries report their folder, and
// how watches end.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <fstream>

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

#include "mgd/branches/head_watches.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace mgd::branches {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using mg_client::channels::Doorbell;

// The stream is a temporary, so the file is created or emptied, written and closed by the time the
// call returns; its events are then already with the kernel.
void touch(const fs::path& p) { std::ofstream(p) << "x"; }

class HeadWatchesTest : public ::testing::Test {
protected:
    HeadWatchesTest() {
        // The watches get the sending end and the fixture keeps the receiving end; the doorbell
        // rings on the strand the watches use.
        auto [tx, rx] = mg_client::channels::make_queue<HeadNotice>(std::make_shared<Doorbell>(strand));
        notices = std::move(rx);
        watches = HeadWatches::create(strand, std::move(tx));
        watches->start();
        fs::create_directories(a);
        fs::create_directories(b);
    }
    // Closes first and then runs the loop, so that handlers still pending after the close can
    // finish while the members they may use exist.
    ~HeadWatchesTest() override {
        watches->close();
        io.run_for(std::chrono::milliseconds(50));
    }

    // The next notice; the kernel keeps the order of events, so what was written first comes
    // first. Waits at most 20 s.
    HeadNotice next() {
        // The loop runs only inside this call, so nothing is delivered between calls. One drain
        // may bring several notices; while some are left in `waiting`, the loop is skipped.
        for (int i = 0; i < 2000 && waiting.empty(); ++i) {
            io.run_for(std::chrono::milliseconds(10));
            notices.drain(waiting);
        }
        if (waiting.empty())
            throw std::runtime_error("no notice");
        // Copied, because popping destroys the element.
        auto n = waiting.front();
        waiting.pop_front();
        return n;
    }

    // Declared first and so destroyed last, after the strand, the queue and the watches that
    // depend on it.
    asio::io_context io;
    asio::any_io_executor strand = asio::make_strand(io);
    mg_client::channels::Receiver<HeadNotice> notices;
    std::deque<HeadNotice> waiting;
    std::shared_ptr<HeadWatches> watches;
    testing::TempDir dir;
    // Must stay below `dir`, from which both paths are built.
    fs::path a = dir / "a", b = dir / "b";
};

TEST(HeadEntries, OnlyHeadAndItsLockCount) {
    struct Case {
        const char* name;
        // The whole name has to match, in its case: neither "HEADS", "head" nor "HEAD.lock.x"
        // counts.
        bool counts;
    } cases[] = {{"HEAD", true},       {"HEAD.lock", true},  {"ORIG_HEAD", false}, {"FETCH_HEAD", false},
                 {"HEADS", false},     {"head", false},      {"index", false},     {"HEAD.lock.x", false},
                 {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(is_head_entry(c.name), c.counts) << c.name;
}

TEST(HeadEntries, FoldersCompareByComponents) {
    struct Case {
        const char* a;
        const char* b;
        // A trailing slash, a doubled slash and a "." make no difference. A prefix is not enough,
        // either of the text ("/r/.gi") or of the components ("/r/.git").
        bool same;
    } cases[] = {{"/r/.git", "/r/.git/", true},        {"/r//.git", "/r/.git", true},
                 {"/r/./.git", "/r/.git", true},       {"/r/.git/worktrees/x", "/r/.git/worktrees/x", true},
                 {"/r/.git", "/r/.gi", false},         {"/r/.git/worktrees/x", "/r/.git", false}};
    for (const auto& c : cases)
        EXPECT_EQ(same_folder(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

TEST_F(HeadWatchesTest, EntriesOtherThanHeadReportNothing) {
    watches->watch("wa", a);
    watches->watch("wb", b);
    for (const char* other : {"ORIG_HEAD", "FETCH_HEAD", "index", "HEADS"}) {
        SCOPED_TRACE(other);
        touch(a / other);
        // The marker that ends the wait: had the entry in `a` been reported, its notice would come
        // before this one.
        touch(b / "HEAD");
        auto n = next();
        ASSERT_TRUE(n.folder);
        EXPECT_EQ(*n.folder, b);
        waiting.clear();
    }
}

TEST_F(HeadWatchesTest, WritingTheLockAndMovingItOverHeadReportTheFolder) {
    watches->watch("wa", a);
    touch(a / "HEAD.lock");
    auto n = next();
    ASSERT_TRUE(n.folder);
    EXPECT_EQ(*n.folder, a);
    waiting.clear();
    fs::rename(a / "HEAD.lock", a / "HEAD");
    n = next();
    ASSERT_TRUE(n.folder);
    EXPECT_EQ(*n.folder, a);
    // Looked up with a trailing slash, though the watch was set without one.
    EXPECT_EQ(watches->lookup(dir.path() / "a/"), std::vector<std::string>{"wa"});
    EXPECT_TRUE(watches->lookup(b).empty());
}

TEST_F(HeadWatchesTest, AnUnwatchedFolderIsQuietAndASharedFolderKeepsItsWatch) {
    watches->watch("wa", a);
    watches->watch("wb", b);
    watches->watch("wb2", b);
    EXPECT_EQ(watches->lookup(b), (std::vector<std::string>{"wb", "wb2"}));

    watches->unwatch("wa");
    // "wb2" still holds `b`, whereas `a` has lost its only watcher.
    watches->unwatch("wb");
    EXPECT_FALSE(watches->watching("wa"));
    EXPECT_TRUE(watches->watching("wb2"));
    touch(a / "HEAD");
    touch(b / "HEAD");
    auto n = next();
    ASSERT_TRUE(n.folder);
    EXPECT_EQ(*n.folder, b);
    EXPECT_EQ(watches->lookup(b), std::vector<std::string>{"wb2"});
}

TEST_F(HeadWatchesTest, AFolderThatGoesAwayLeavesTheWatchedSet) {
    watches->watch("wa", a);
    watches->watch("wb", b);
    fs::remove_all(a);
    touch(b / "HEAD");
    // Runs the loop so that the removal gets handled; which folder the notice names is left open.
    next();
    EXPECT_FALSE(watches->watching("wa"));
    EXPECT_TRUE(watches->watching("wb"));
    // Watching again later works as for any folder.
    fs::create_directories(a);
    watches->watch("wa", a);
    touch(a / "HEAD");
    auto n = next();
    ASSERT_TRUE(n.folder);
    EXPECT_EQ(*n.folder, a);
}

TEST_F(HeadWatchesTest, WatchingAMissingFolderFails) {
    EXPECT_THROW(watches->watch("wx", dir / "missing"), std::system_error);
    // The failed call must leave no entry behind.
    EXPECT_FALSE(watches->watching("wx"));
    touch(dir / "plain-file");
    EXPECT_THROW(watches->watch("wf", dir / "plain-file"), std::system_error);
}

} // namespace
} // namespace mgd::branches
