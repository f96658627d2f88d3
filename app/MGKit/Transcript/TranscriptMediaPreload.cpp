#include "MGKit/Transcript/TranscriptMediaPreload.hpp"

#include <QFileInfo>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Transcript/MediaFile.hpp"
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

// The local file the image view will show is there already.
bool imageFileIsThere(HostModel* host, const MediaEntry& media) {
    if (!host) return false;
    const auto record = host->cachedAttachment(media.attachmentId);
    const auto folder = MediaFile::directory();
    if (!record || !folder) return false;
    const auto file = MediaFile::path(*folder, QString::fromStdString(media.attachmentId), QString::fromStdString(record->name),
                                      QString::fromStdString(record->mimeType));
    return file && QFileInfo(*file).isFile();
}

QCoro::Task<void> prepareMedia(QPointer<HostModel> host, MediaEntry media) {
    // Named, not temporaries of the awaited calls: GCC 12 mishandles those across the suspension.
    if (media.isVideo()) {
        auto loading = VideoPosters::load(media.attachmentId, host);
        co_await std::move(loading);
    } else {
        QString id = QString::fromStdString(media.attachmentId);
        auto saving = MediaFile::save(id, host.data());
        co_await std::move(saving);
    }
}

} // namespace

TranscriptMediaPreload::Source TranscriptMediaPreload::of(QPointer<HostModel> host) {
    Source s;
    s.isReady = [host](const MediaEntry& media) {
        return media.isVideo() ? VideoPosters::holds(media.attachmentId) : imageFileIsThere(host.data(), media);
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
