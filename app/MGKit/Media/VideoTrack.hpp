#pragma once
// The first video track of an MP4 or QuickTime file: its coded size and its display transform,
// read from the file's movie box without decoding anything.

#include <optional>

#include <QString>

namespace mgkit {

struct VideoTrack {
    double width = 0;
    double height = 0;
    // The affine part of the track's matrix: x' = a·x + c·y, y' = b·x + d·y.
    double a = 1, b = 0, c = 0, d = 1;
};

// None when the file cannot be read, is not an ISO media file, or has no video track.
std::optional<VideoTrack> readFirstVideoTrack(const QString& path);

} // namespace mgkit
