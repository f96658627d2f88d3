/*
 * Follows one video attachment from its id to a local file, poster and size, and reports the
 * playback its inputs call for. Host, id and reach lead to `load`, which starts `run` for the
 * file, while `readRecord` gets the size separately and from a smaller reach. Both coroutines can
 * resume after the object has gone or moved to another attachment, so they check for that before
 * writing. Placement, viewer and motion inputs load nothing; they only change what `wanted`
 * answers.
 */
#include "MGUI/Transcript/InlineVideo.hpp"

#include <QQmlEngine>

#include "MGKit/Transcript/MediaGallery.hpp"
#include "MGKit/Transcript/VideoPosters.hpp"
#include "MGUI/Transcript/VideoFrames.hpp"

namespace mgui {

namespace {

QSizeF sizeIn(const mgkit::Attachment& record) {
    // A record stating 0 × 1080 counts as stating no size, so `fittedSize` turns to the poster.
    if (!record.videoSize || record.videoSize->width <= 0 || record.videoSize->height <= 0) return {};
    return QSizeF(double(record.videoSize->width), double(record.videoSize->height));
}

// The parameters are taken by value because the coroutine outlives the call: a reference could
// dangle once it is suspended.
QCoro::Task<void> posterInto(std::string id, QPointer<mgkit::HostModel> host, std::shared_ptr<mgkit::VideoPoster> out) {
    // Named, not a temporary of the awaited call: GCC 12 mishandles those across the suspension.
    auto loading = mgkit::VideoPosters::load(std::move(id), host);
    *out = co_await std::move(loading);
}

} // namespace

void InlineVideo::setHost(mgkit::HostModel* host) {
    if (host_ == host) return;
    host_ = host;
    // What the previous host was asked says nothing about this one, so the record may be asked for
    // again.
    recordAsked_ = false;
    emit inputsChanged();
    load();
}

void InlineVideo::setAttachmentId(const QString& id) {
    if (attachmentId_ == id) return;
    attachmentId_ = id;
    emit inputsChanged();
    // Must come before `load`, which starts nothing while `file_` is set: the previous
    // attachment's file would keep this one from loading.
    takeCached();
    load();
}

void InlineVideo::setReduceMotion(bool on) {
    if (reduceMotion_ == on) return;
    reduceMotion_ = on;
    emit inputsChanged();
    emit stateChanged();
}

void InlineVideo::setViewerOpen(bool open) {
    if (viewerOpen_ == open) return;
    viewerOpen_ = open;
    emit inputsChanged();
    emit stateChanged();
}

void InlineVideo::setReach(int reach) {
    if (reach_ == reach) return;
    reach_ = reach;
    emit inputsChanged();
    readRecord();
    // A change of reach does not repeat a failed load; that takes `retry`, or a new host or id.
    if (reach_ >= 2 && file_.isEmpty() && !loading_ && !loadingState_.failed) load();
}

QUrl InlineVideo::poster() const {
    if (!hasPoster_) return {};
    return QUrl(QStringLiteral("image://%1/%2").arg(QString::fromLatin1(providerName), attachmentId_));
}

QSizeF InlineVideo::fittedSize() const {
    const QSizeF size = !videoSize_.isEmpty() ? videoSize_ : posterSize_;
    return size.isEmpty() ? QSizeF() : mgkit::MediaSizes::fittedVideo(size);
}

bool InlineVideo::playsInPlace() const {
    // Linux offers no low-power state the app could follow.
    return mgkit::InlineVideo::playsInPlace(reduceMotion_, false, playsOnRequest_);
}

mgkit::InlineVideoState InlineVideo::wanted() const {
    return mgkit::InlineVideo::wanted(!file_.isEmpty(), hasPoster_, playsInPlace(), visibility_, viewerOpen_);
}

QString InlineVideo::wantedName() const {
    switch (wanted()) {
    case mgkit::InlineVideoState::unloaded: return QStringLiteral("unloaded");
    case mgkit::InlineVideoState::paused: return QStringLiteral("paused");
    case mgkit::InlineVideoState::playing: return QStringLiteral("playing");
    }
    return QStringLiteral("unloaded");
}

void InlineVideo::placed(QRectF view, QRectF scrollBounds) {
    const auto v = mgkit::InlineVideo::visibility(view, scrollBounds);
    // Signals only when the visibility class changes, not for each movement within it.
    if (v == visibility_) return;
    visibility_ = v;
    emit stateChanged();
}

bool InlineVideo::click() {
    if (playsInPlace()) return true;
    playsOnRequest_ = true;
    emit stateChanged();
    return false;
}

void InlineVideo::retry() {
    // Comes before `load` because `run` takes its key from this state as it starts.
    loadingState_.retry();
    load();
}

void InlineVideo::componentComplete() {
    if (auto* engine = qmlEngine(this)) installPosterProvider(*engine);
    installFrameReader();
    // Set before `load`, which starts nothing while this is false; setters called during creation
    // have stopped at the same check.
    complete_ = true;
    load();
}

// Replaces all that was known of the previous attachment with what is already in memory, without
// waiting. A miss clears the file, poster and sizes, so nothing of the old video shows under the
// new id.
void InlineVideo::takeCached() {
    const auto held = mgkit::VideoPosters::cached(attachmentId_.toStdString());
    file_ = held ? held->file : QString();
    hasPoster_ = held && held->poster;
    posterSize_ = hasPoster_ ? QSizeF(held->poster->size) : QSizeF();
    const auto record = host_ && !attachmentId_.isEmpty() ? host_->cachedAttachment(attachmentId_.toStdString()) : std::nullopt;
    videoSize_ = record ? sizeIn(*record) : QSizeF();
    // A miss leaves this off, so `readRecord` can still fetch the record once the row is near
    // enough.
    recordAsked_ = record.has_value();
    emit stateChanged();
}

void InlineVideo::readRecord() {
    if (!complete_ || !host_ || attachmentId_.isEmpty() || recordAsked_ || reach_ < 1) return;
    // Set before the answer is known, so later calls from `load` and `setReach` do not ask again,
    // even if the fetch fails.
    recordAsked_ = true;
    if (auto held = host_->cachedAttachment(attachmentId_.toStdString())) {
        videoSize_ = sizeIn(*held);
        emit stateChanged();
        return;
    }
    fetchRecord();
}

// Silent: without a record the size comes from the poster, and the file's own load shows failures.
QCoro::Task<void> InlineVideo::fetchRecord() {
    QPointer<InlineVideo> self(this);
    QPointer<mgkit::HostModel> host(host_);
    // Kept to compare after the wait, when the member may hold another id.
    const QString asked = attachmentId_;
    std::string id = asked.toStdString();
    QSizeF size;
    try {
        auto reading = host->attachment(std::move(id));
        size = sizeIn(co_await std::move(reading));
    } catch (const std::exception&) {
        co_return;
    }
    if (!self || self->attachmentId_ != asked || self->host_ != host || size.isEmpty()) co_return;
    self->videoSize_ = size;
    emit self->stateChanged();
}

void InlineVideo::load() {
    // Counted up even when nothing starts, which outdates any `run` still waiting. If run 4 is
    // waiting when the id changes, this becomes 5; run 4 then resumes, sees the difference and
    // leaves the state to its successor.
    const int generation = ++generation_;
    readRecord();
    loading_ = complete_ && host_ && !attachmentId_.isEmpty() && file_.isEmpty() && reach_ >= 2;
    emit stateChanged();
    if (loading_) run(generation);
}

QCoro::Task<void> InlineVideo::run(int generation) {
    QPointer<InlineVideo> self(this);
    QPointer<mgkit::HostModel> host(host_);
    const std::string id = attachmentId_.toStdString();
    // Shared with the step, which writes its result here, since `fails` hands back only whether it
    // failed.
    auto made = std::make_shared<mgkit::VideoPoster>();
    QString key = loadingState_.key(attachmentId_);
    std::function<QCoro::Task<void>()> step = [id, host, made] { return posterInto(id, host, made); };
    const bool failed = co_await mgkit::MediaLoading::fails(std::move(key), std::move(step));
    // `self` is tested first: `generation_` is a member and must not be read once the object is
    // gone.
    if (!self || generation != generation_) co_return;
    loading_ = false;
    loadingState_.failed = failed;
    if (!failed) {
        file_ = made->file;
        hasPoster_ = made->poster.has_value();
        posterSize_ = hasPoster_ ? QSizeF(made->poster->size) : QSizeF();
    }
    emit stateChanged();
}

} // namespace mgui
