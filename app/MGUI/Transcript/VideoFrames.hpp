#pragma once
// The first frame of a video file, read with Qt Multimedia, for the poster cache; and the image
// provider that hands the cached posters to QML.

#include <optional>

#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include "MGKit/Transcript/VideoPosters.hpp"

class QQmlEngine;

namespace mgui {

// None when the file holds no frame this machine can decode, or none arrives in time.
QCoro::Task<std::optional<QImage>> readFirstFrame(QString file);
// A picture as the poster cache keeps it, and back; a null image for none.
mgkit::VideoFrame frameOf(QImage image);
QImage imageOf(const mgkit::VideoPoster& poster);
// Makes readFirstFrame the poster cache's reader; once per process.
void installFrameReader();
// Serves "image://videoposter/<attachment id>" from the poster cache; once per engine.
void installPosterProvider(QQmlEngine& engine);

} // namespace mgui
