#pragma once
// The engine's incubation controller: asynchronous loads (rows built before they scroll in, a
// table's body rows, a reply's blocks) are built in small slices right after a window presents a
// frame, and it asks for the next frame while work is left. Qt's own controller builds ~10 ms at a
// time on a timer of its own, not tied to frames, so a scroll step that finds building waiting
// paid its frame plus one or two such slices.
//
// A slice takes what the frame just presented left of its interval, within a few milliseconds.
// Where no window presents (none shown, none exposed), a timer builds a slice now and then, so
// nothing waits for a frame that never comes.

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QQmlIncubationController>
#include <QTimer>
#include <vector>

class QQmlEngine;
class QQuickWindow;

namespace mgui {

// How long one slice builds, after a frame of `frameCostMs` (from its update request to its
// presentation) at a display of `frameIntervalMs`: what the frame leaves, less a reserve for the
// events that come between frames, at least `minSliceMs` (building always moves on) and at most
// `maxSliceMs` less the `spentMs` other work took since the frame was presented (a scroll step
// arriving between frames waits little: the transcript's rows made ahead of the scroll and a
// full slice after them came to a frame's time together).
struct IncubationBudget {
    static constexpr int minSliceMs = 1;
    static constexpr int maxSliceMs = 4;
    static constexpr double reserveMs = 4.0;
    static int sliceMs(double frameIntervalMs, double frameCostMs, double spentMs = 0);
};

class FrameIncubator : public QObject, public QQmlIncubationController {
    Q_OBJECT

public:
    explicit FrameIncubator(QObject* parent = nullptr);

    // Sets a controller on `engine` (owned by it) unless it already has one. Before its first
    // window loads, or that window installs Qt's own.
    static void install(QQmlEngine& engine);

    // The slices built so far, and how many of them came from the timer rather than a frame.
    int slices() const noexcept { return slices_; }
    int timerSlices() const noexcept { return timerSlices_; }

protected:
    void incubatingObjectCountChanged(int count) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void watchWindows();
    void presented(QQuickWindow* window);
    void slice(int ms, QQuickWindow* window);
    void requestFrame();

    struct Watched {
        QPointer<QQuickWindow> window;
        // Since the frame being made was asked for.
        QElapsedTimer frame;
    };
    Watched* watched(const QObject* window);

    std::vector<Watched> windows_;
    // Runs a slice where no frame came for a while.
    QTimer idle_;
    bool slicePending_ = false;
    // The slice due after the last frame presented, and since when: what ran before it takes
    // from it.
    static QEvent::Type sliceEvent();
    struct Next {
        double intervalMs = 0, costMs = 0;
        QPointer<QQuickWindow> window;
    };
    Next next_;
    QElapsedTimer presentedAt_;
    int slices_ = 0;
    int timerSlices_ = 0;
};

} // namespace mgui
