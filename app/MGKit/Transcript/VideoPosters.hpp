#pragma once
// Posters of the chat's videos: the local file of a video attachment and the picture of its first
// frame, made once and kept process-wide (least recently used first out). The frame is read by
// whatever the view layer installs; without a reader, or when the frame cannot be read, a video
// is kept with its file and no poster.

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QPointer>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

namespace mgkit {

class HostModel;

// A picture of the view layer's own type (a QImage there), its size and what it weighs.
struct VideoFrame {
    std::any image;
    QSize size;
    std::int64_t bytes = 0;
};

struct VideoPoster {
    QString file;
    std::optional<VideoFrame> poster;
};

namespace VideoPosters {

using FrameReader = std::function<QCoro::Task<std::optional<VideoFrame>>(QString file)>;
// Set once by the view layer, on the GUI thread.
void setFrameReader(FrameReader reader);

bool holds(const std::string& attachmentId);
std::optional<VideoPoster> cached(const std::string& attachmentId);
// From the cache, or made now: the file saved from the host, then its first frame. Fails only
// when the file cannot be saved; nothing is kept then.
QCoro::Task<VideoPoster> load(std::string attachmentId, QPointer<HostModel> host);
// Keeps a poster as `load` would; for the loaders and for tests.
void keep(const std::string& attachmentId, VideoPoster poster);
void clear();

} // namespace VideoPosters
} // namespace mgkit
