/*
 * Loads a video's file and first frame through a process-wide cache weighed by bytes. `load`
 * answers from the cache if it can; otherwise it saves the file, asks the installed reader for a
 * frame and keeps the result.
 */
#include "MGKit/Transcript/VideoPosters.hpp"

#include "MGKit/Media/LRUCache.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Transcript/MediaFile.hpp"

namespace mgkit::VideoPosters {

namespace {

constexpr std::int64_t costLimit = 64 * 1024 * 1024;

LRUCache<std::string, VideoPoster>& posters() {
    static LRUCache<std::string, VideoPoster> cache(costLimit);
    return cache;
}

FrameReader& reader() {
    static FrameReader r;
    return r;
}

// The fixed 1024 gives an entry without a picture a weight too, so such entries also count towards
// the limit.
std::int64_t costOf(const VideoPoster& p) { return 1024 + (p.poster ? p.poster->bytes : 0); }

} // namespace

void setFrameReader(FrameReader r) { reader() = std::move(r); }

bool holds(const std::string& attachmentId) { return posters().contains(attachmentId); }

std::optional<VideoPoster> cached(const std::string& attachmentId) { return posters().value(attachmentId); }

void keep(const std::string& attachmentId, VideoPoster poster) {
    // Weighed before the move, which may leave `poster` without its picture.
    const auto cost = costOf(poster);
    posters().set(std::move(poster), attachmentId, cost);
}

void clear() { posters().clear(); }

QCoro::Task<VideoPoster> load(std::string attachmentId, QPointer<HostModel> host) {
    if (auto held = cached(attachmentId)) co_return *held;
    VideoPoster made;
    // Named, not temporaries of the awaited calls: GCC 12 mishandles those across the suspension.
    QString id = QString::fromStdString(attachmentId);
    auto saving = MediaFile::save(id, host.data());
    made.file = co_await std::move(saving);
    // A copy of the reader, so replacing it during the suspension does not destroy the callable in
    // use.
    if (const auto read = reader()) {
        try {
            auto reading = read(made.file);
            made.poster = co_await std::move(reading);
        } catch (const std::exception&) {
            // A frame that cannot be read leaves the video without a poster.
        }
    }
    // A result without a poster is kept as well, so while it stays cached later loads return it
    // without reading the frame again.
    keep(attachmentId, made);
    co_return made;
}

} // namespace mgkit::VideoPosters
