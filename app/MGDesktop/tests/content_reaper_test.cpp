// Content let go with deleteLater by a parked row's loader: deleted in slices between passes of
// the event loop rather than all in one, and never twice or not at all.
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QPointer>

#include "MGUI/Transcript/ContentReaper.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

using mgkit::testing::spinUntil;
using mgui::ContentReaper;

// Takes a millisecond to delete, as a row's text documents and delegate models do.
struct SlowContent : QObject {
    explicit SlowContent(int& deleted, QObject* parent = nullptr) : QObject(parent), deleted(deleted) {}
    ~SlowContent() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++deleted;
    }
    int& deleted;
};

TEST(ContentReaper, LetGoContentIsDeletedInSlicesAfterTheEventLoopsOwnPass) {
    ContentReaper reaper;
    int deleted = 0;
    std::vector<QPointer<QObject>> items;
    for (int i = 0; i < 40; ++i) {
        auto* item = new SlowContent(deleted);
        reaper.adopt(item);
        items.emplace_back(item);
        item->deleteLater();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(reaper.waiting(), 40u);

    // One slice: at least one item, and about as many as fit in its milliseconds.
    for (int pass = 0; pass < 100 && deleted == 0; ++pass) QCoreApplication::processEvents();
    EXPECT_GE(deleted, 1);
    EXPECT_LE(deleted, ContentReaper::sliceMs + 2);
    ASSERT_TRUE(spinUntil([&] { return reaper.waiting() == 0; }));
    EXPECT_EQ(deleted, 40);
    for (const auto& item : items) EXPECT_TRUE(item.isNull());
}

TEST(ContentReaper, ContentGoneMeanwhileWithItsParentOrWithAnotherIsDeletedOnce) {
    ContentReaper reaper;
    int deleted = 0;
    auto parent = std::make_unique<QObject>();
    auto* withParent = new SlowContent(deleted, parent.get());
    // Deleting the first takes its child along, which waits behind it.
    auto* first = new SlowContent(deleted);
    auto* child = new SlowContent(deleted, first);
    for (QObject* item : {static_cast<QObject*>(withParent), static_cast<QObject*>(first), static_cast<QObject*>(child)}) {
        reaper.adopt(item);
        item->deleteLater();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(reaper.waiting(), 3u);
    parent.reset();
    EXPECT_EQ(deleted, 1);
    ASSERT_TRUE(spinUntil([&] { return reaper.waiting() == 0; }));
    EXPECT_EQ(deleted, 3);
}

TEST(ContentReaper, WhatIsStillHeldIsDeletedWithTheReaper) {
    int deleted = 0;
    QPointer<QObject> item;
    {
        ContentReaper reaper;
        item = new SlowContent(deleted);
        reaper.adopt(item);
        item->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(item.isNull());
    }
    EXPECT_TRUE(item.isNull());
    EXPECT_EQ(deleted, 1);
}

} // namespace
} // namespace mgdesktop::testing
