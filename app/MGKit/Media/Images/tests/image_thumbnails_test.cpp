/*
 * Tests the size rules, the cost-bounded cache and the decoder on their own, then the asynchronous
 * path that joins them. Decoded images come back as queued calls to the application object, so the
 * asynchronous tests pump the event loop instead of blocking. Each wait gives up after 30 seconds,
 * which turns a lost result into a failed check rather than a hang.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "image_support.hpp"
#include "MGKit/Media/Images/ImageThumbnails.hpp"

namespace mgkit::testing {
namespace {

// Drives a task to its end and returns its value, or none on timeout. With an optional T the outer
// level says that the task ended and the inner one what it gave.
template <class T>
std::optional<T> run(QCoro::Task<T> task) {
    std::optional<T> out;
    bool done = false;
    // Captures nothing: the references travel as parameters, which the coroutine keeps across its
    // suspension.
    auto wrap = [](QCoro::Task<T> t, std::optional<T>& o, bool& d) -> QCoro::Task<void> {
        o.emplace(co_await t);
        d = true;
    };
    auto w = wrap(std::move(task), out, done);
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return out;
}

TEST(ImageThumbnail, SizeRules) {
    using namespace ImageThumbnail;
    EXPECT_EQ(fitted({4000, 1000}, {400, 400}, 60), QSizeF(400, 100));
    EXPECT_EQ(fitted({4000, 100}, {400, 400}, 60), QSizeF(400, 60));
    EXPECT_EQ(fitted({100, 50}, {400, 400}, 60), QSizeF(100, 60));
    EXPECT_EQ(maxPixelSize({320, 180}, 2), 640);
    EXPECT_EQ(maxPixelSize({301, 10}, 1.5), 452);
}

// a and b cost 8 together. Reading a leaves b the oldest, so adding c reaches 12, above the limit
// of 10, and evicts b. Later a and c cost 6; the value of 11 makes 17, and c, a and the new value
// itself all go.
TEST(LRUCache, EvictsTheLeastRecentlyUsed) {
    LRUCache<std::string, int> c(10);
    c.set(1, "a", 4);
    c.set(2, "b", 4);
    EXPECT_EQ(c.value("a"), 1);
    c.set(3, "c", 4);
    EXPECT_EQ(c.value("b"), std::nullopt);
    EXPECT_EQ(c.value("a"), 1);
    EXPECT_EQ(c.value("c"), 3);
    EXPECT_EQ(c.totalCost(), 8);
    c.set(9, "a", 2); // replaced: the new cost only, and most recent
    EXPECT_EQ(c.totalCost(), 6);
    EXPECT_EQ(c.value("a"), 9);
    c.remove("zzz");
    EXPECT_EQ(c.count(), 2u);
    c.set(0, "huge", 11);
    EXPECT_EQ(c.count(), 0u);
    EXPECT_EQ(c.totalCost(), 0);
}

TEST(ImageThumbnail, DecodesTurnedAndShrunk) {
    // The stored 400 by 200 shrinks to 100 by 50 first; orientation 6 then turns it to 50 by 100.
    auto image = ImageThumbnail::decode(withOrientation(encoded(400, 200, "jpeg"), 6), 100);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(50, 100));
    auto small = ImageThumbnail::decode(encoded(40, 20, "png"), 100);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(40, 20)); // never enlarged
    EXPECT_FALSE(ImageThumbnail::decode("not an image", 100));
}

TEST(ImageThumbnails, ConcurrentRequestsShareOneDecodeAndTheCacheCountsBytes) {
    ImageThumbnails thumbs(1 << 20);
    const auto png = encoded(300, 300, "png");
    const ThumbnailKey key{"a1", 64};
    std::optional<QImage> first, second;
    int done = 0;
    // This lambda captures by reference, so it must stay alive until both coroutines it starts
    // have finished.
    auto ask = [&](std::optional<QImage>& out) -> QCoro::Task<void> {
        out = co_await thumbs.thumbnail(key, png);
        ++done;
    };
    auto t1 = ask(first);
    auto t2 = ask(second);
    // No events have been processed yet, so the result cannot have been delivered, however fast
    // the worker was.
    EXPECT_TRUE(thumbs.isDecoding(key));
    QElapsedTimer clock;
    clock.start();
    while (done < 2 && clock.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(done, 2);
    EXPECT_EQ(thumbs.decodesStarted(), 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), QSize(64, 64));
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(thumbs.totalCost(), std::int64_t(first->bytesPerLine()) * first->height());
    EXPECT_TRUE(thumbs.cached(key));
    // Empty bytes could not be decoded, so an image here proves the cache answered.
    EXPECT_EQ(run(thumbs.thumbnail(key, QByteArray()))->value().size(), QSize(64, 64)); // from the cache
    EXPECT_EQ(thumbs.decodesStarted(), 1);

    // Bytes that are no image: nothing cached, and the next request decodes again.
    const ThumbnailKey bad{"bad", 64};
    auto none = run(thumbs.thumbnail(bad, "text"));
    ASSERT_TRUE(none); // the request ended
    EXPECT_FALSE(*none);
    EXPECT_FALSE(thumbs.cached(bad));
    run(thumbs.thumbnail(bad, "text"));
    // One decode for the good key and two for the bad one.
    EXPECT_EQ(thumbs.decodesStarted(), 3);
    EXPECT_EQ(thumbs.count(), 1u);
}

} // namespace
} // namespace mgkit::testing
