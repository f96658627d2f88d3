/*
 * Builds the list a media viewer pages through, and keeps its current page and the local files
 * reported for the pages. The index is clamped on construction and changed later through setIndex,
 * so it stays within the gallery, or at 0 when the gallery is empty. Files arrive separately
 * through prepared, keyed by page index, and file and title follow from the entry of the current
 * page.
 */
#include "MGKit/Transcript/MediaGallery.hpp"

#include <algorithm>
#include <cmath>

#include <QFileInfo>

namespace mgkit {

MediaGallery MediaGallery::opening(const std::string& attachmentId, bool isVideo,
                                   const std::optional<std::vector<ChatMediaItem>>& chatMedia) {
    MediaGallery g{QUuid::createUuid(), {}, 0};
    if (chatMedia) {
        auto it = std::find_if(chatMedia->begin(), chatMedia->end(),
                               [&](const ChatMediaItem& m) { return m.attachmentId == attachmentId; });
        if (it != chatMedia->end()) {
            g.items = *chatMedia;
            g.index = static_cast<int>(it - chatMedia->begin());
            return g;
        }
    }
    g.items = {{attachmentId, isVideo, {}}};
    return g;
}

QSizeF MediaSizes::pointSize(QSizeF pixels, std::optional<QSizeF> dpi) {
    auto usable = [](double d) { return std::isfinite(d) && d > 0; };
    // One unusable axis discards both. At 144 × 144 dpi, 300 × 200 pixels become 150 × 100 points.
    if (!dpi || !usable(dpi->width()) || !usable(dpi->height())) return pixels;
    return {pixels.width() * 72.0 / dpi->width(), pixels.height() * 72.0 / dpi->height()};
}

QSizeF MediaSizes::fittedVideo(QSizeF size) {
    // Negated comparisons also catch NaN, and the divisions below never see a zero.
    if (!(size.width() > 0) || !(size.height() > 0)) return {0, 0};
    // The tighter limit wins: 1920 × 1080 gives min(0.259, 0.1875, 1), so 360 × 202.5.
    const double s = std::min({280.0 / size.height(), 360.0 / size.width(), 1.0});
    return {size.width() * s, size.height() * s};
}

MediaViewerModel::MediaViewerModel(MediaGallery gallery, QObject* parent) : QObject(parent), gallery_(std::move(gallery)) {
    // The inner max keeps the upper bound at 0 for an empty gallery, as std::clamp is undefined
    // when it lies below the lower one.
    index_ = std::clamp(gallery_.index, 0, std::max(0, count() - 1));
}

void MediaViewerModel::setIndex(int index) {
    if (index < 0 || index >= count() || index == index_) return;
    index_ = index;
    emit changed();
}

void MediaViewerModel::previous() {
    if (hasPrevious()) setIndex(index_ - 1);
}

void MediaViewerModel::next() {
    if (hasNext()) setIndex(index_ + 1);
}

void MediaViewerModel::prepared(int index, const QString& file) {
    const auto it = files_.find(index);
    // Nothing to forget, or the same path again: no signal. Past this line an empty path has a
    // valid iterator to erase.
    if (file.isEmpty() ? it == files_.end() : it != files_.end() && it->second == file) return;
    if (file.isEmpty())
        files_.erase(it);
    else
        files_[index] = file;
    // Another page's file needs no signal now, since moving to that page emits one.
    if (index == index_) emit changed();
}

bool MediaViewerModel::isVideo() const { return count() > 0 && gallery_.items[std::size_t(index_)].isVideo; }

QString MediaViewerModel::currentId() const {
    return count() > 0 ? QString::fromStdString(gallery_.items[std::size_t(index_)].attachmentId) : QString();
}

QString MediaViewerModel::idAt(int i) const {
    return i >= 0 && i < count() ? QString::fromStdString(gallery_.items[std::size_t(i)].attachmentId) : QString();
}

QString MediaViewerModel::localFileAt(int i) const {
    return i >= 0 && i < count() ? QString::fromStdString(gallery_.items[std::size_t(i)].localFile) : QString();
}

QString MediaViewerModel::file() const {
    auto it = files_.find(index_);
    return it == files_.end() ? QString() : it->second;
}

QString MediaViewerModel::title() const {
    const QString f = file();
    if (!f.isEmpty()) return QFileInfo(f).fileName();
    return isVideo() ? QStringLiteral("Video") : QStringLiteral("Image");
}

QString MediaViewerModel::position() const {
    if (count() < 2) return {};
    return QStringLiteral("%1 of %2").arg(index_ + 1).arg(count());
}

QString MediaViewerModel::closeIdentifier() const {
    return isVideo() ? QStringLiteral("video-preview-close") : QStringLiteral("image-preview-close");
}

} // namespace mgkit
