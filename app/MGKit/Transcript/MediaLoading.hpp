#pragma once
// How the transcript's media views load: a failed load is logged and shows a retry (the person
// never sees the error), a retry loads again under a new key, and an inline video plays only on
// screen, keeps a paused player near it and holds none further away.

#include <functional>
#include <optional>

#include <QRectF>
#include <QString>

#include <qcoro/qcorotask.h>

namespace mgkit {

struct MediaLoading {
    static constexpr const char* failedText = "Couldn't load · Retry";
    static constexpr const char* failedSymbol = "exclamationmark.triangle";
    static constexpr const char* failedIdentifier = "media-load-failed";

    bool failed = false;
    int attempt = 0;

    // The key of the load task: a retry changes it, so the load runs again.
    QString key(const QString& itemId) const { return itemId + QLatin1Char('-') + QString::number(attempt); }
    void retry() {
        failed = false;
        ++attempt;
    }
    // Runs the load; true when it failed, after logging the failure under "media".
    static QCoro::Task<bool> fails(QString itemId, std::function<QCoro::Task<void>()> load);
};

enum class InlineVideoVisibility { visible, nearby, far };
enum class InlineVideoState { unloaded, paused, playing };

namespace InlineVideo {
// From the view's own rectangle and the scrolling area's bounds in the view's coordinates: on
// screen, within a screen's height of it, or further.
InlineVideoVisibility visibility(QRectF view, std::optional<QRectF> scrollBounds);
// Nothing plays by itself with reduced motion or in low-power mode, unless the person asked.
inline bool playsInPlace(bool reduceMotion, bool lowPower, bool playsOnRequest) {
    return playsOnRequest || (!reduceMotion && !lowPower);
}
InlineVideoState wanted(bool hasFile, bool hasPoster, bool playsInPlace, InlineVideoVisibility visibility, bool viewerOpen);
} // namespace InlineVideo

} // namespace mgkit
