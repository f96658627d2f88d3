#pragma once
// Gives what a closed chat or a settled long reply freed back to the system. glibc keeps freed
// arenas and the scene graph keeps the vertex buffers of the largest batches it drew, so a window
// that showed a reply of megabytes held its memory long after the reply went out of view: once
// things settle (a second after the last request), the views' release hook lets the renderers drop
// what they cache, and a moment later the allocator returns its free pages, off the GUI thread.
// A closed chat also has the script heap collected first: its views' script objects held most of
// the pages a trim could not return until the next collection, which an idle window never ran.

#include <functional>
#include <utility>

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace mgkit::FreedMemory {

inline constexpr int settleMs = 1000;
inline constexpr int releasedMs = 500;

// Set once by the views: asks every window to drop its renderer's cached resources; when
// `collect` is set (a closed chat), the script heaps are collected first and each window makes its
// renderer anew, which alone lets go of the buffers of the batches it pooled.
inline std::function<void(bool collect)>& releaseHook() {
    static std::function<void(bool)> hook;
    return hook;
}

// How many times memory was returned; for tests.
inline int& returns() {
    static int n = 0;
    return n;
}

inline void returnNow() {
    ++returns();
#if defined(__GLIBC__)
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}

// At start, before any thread: blocks of 256 KiB and more are mapped apart and go back to the
// system when freed. glibc raises that bound each time a mapped block is freed, up to 32 MiB, so
// after the first big reply a reply's buffers of megabytes came out of the heap, between what
// stays, and their pages stayed taken after the chat closed.
inline void mapLargeBlocks() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

enum class Freed { Settled, Closed };

// On the GUI thread: returns the memory once nothing asked for a second. Requests meanwhile
// restart the wait, so a streaming reply returns nothing until it pauses. A collection asked for
// by a closed chat is kept until the wait ends.
inline void returnSoon(Freed what = Freed::Settled) {
    auto* app = QCoreApplication::instance();
    if (!app) return;
    static QPointer<QTimer> timer;
    static bool collect = false;
    collect = collect || what == Freed::Closed;
    if (!timer) {
        timer = new QTimer(app);
        timer->setSingleShot(true);
        timer->setInterval(settleMs);
        QObject::connect(timer, &QTimer::timeout, app, [app] {
            const bool collectNow = std::exchange(collect, false);
            if (auto& hook = releaseHook()) hook(collectNow);
            // After the renderers had a frame to let their buffers go.
            QTimer::singleShot(releasedMs, app, &returnNow);
        });
    }
    timer->start();
}

} // namespace mgkit::FreedMemory
