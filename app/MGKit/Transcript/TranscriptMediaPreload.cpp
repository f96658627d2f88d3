#include "MGKit/Transcript/TranscriptMediaPreload.hpp"

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Transcript/TranscriptPacer.hpp"
#include "MGKit/Transcript/VideoPosters.hpp"

namespace mgkit {

namespace {

// Its own coroutine holds the arguments, so the row is released whatever the preparing did.
QCoro::Task<void> prepareThenRelease(QPointer<TranscriptPacer> pacer, std::string rowId, QCoro::Task<void> work) {
    try {
        co_await std::move(work);
    } catch (...) {
        // Silent: the row's own view loads its media again when it shows.
    }
    if (pacer) pacer->setLoading(rowId, false);
}

QCoro::Task<void> prepareMedia(QPointer<HostModel> host, MediaEntry media) {
    // Named, not temporaries of the awaited calls: GCC 12 mishandles those across the suspension.
    if (media.isVideo()) {
        auto loading = VideoPosters::load(media.attachmentId, host);
        co_await std::move(loading);
    } else if (host) {
        // The bytes, held by the host model, which the image view decodes its thumbnail from;
        // no file is written for a picture in the transcript.
        auto fetching = host->attachmentData(media.attachmentId);
        co_await std::move(fetching);
    }
}

} // namespace

TranscriptMediaPreload::Source TranscriptMediaPreload::of(QPointer<HostModel> host) {
    Source s;
    s.isReady = [host](const MediaEntry& media) {
        if (media.isVideo()) return VideoPosters::holds(media.attachmentId);
        return host && host->cachedAttachmentData(media.attachmentId).has_value();
    };
    s.prepare = [host](MediaEntry media) { return prepareMedia(host, std::move(media)); };
    return s;
}

void TranscriptMediaPreload::preload(std::span<const ChatEntry> entries, const Source& source, TranscriptPacer* pacer,
                                     const std::function<bool(const ChatEntry&)>& near) {
    QPointer<TranscriptPacer> held(pacer);
    for (const auto& entry : entries) {
        const auto* media = entry.as<MediaEntry>();
        if (!media || started_.contains(media->id)) continue;
        if (near && !near(entry)) continue;
        if (source.isReady && source.isReady(*media)) continue;
        started_.insert(media->id);
        if (pacer) pacer->setLoading(entry.rowId(), true);
        prepareThenRelease(held, entry.rowId(), source.prepare(*media));
    }
}

} // namespace mgkit
