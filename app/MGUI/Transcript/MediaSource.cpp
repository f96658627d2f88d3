#include "MGUI/Transcript/MediaSource.hpp"

#include <QDesktopServices>
#include <QFileInfo>

#include "MGKit/Transcript/MediaFile.hpp"

namespace mgui {

void MediaSource::setHost(mgkit::HostModel* host) {
    if (host_ == host) return;
    host_ = host;
    emit inputsChanged();
    load();
}

void MediaSource::setAttachmentId(const QString& id) {
    if (attachmentId_ == id) return;
    attachmentId_ = id;
    // Each item starts without the last one's failure and retry count (the viewer's next item).
    loading_state_ = {};
    emit inputsChanged();
    load();
}

QString MediaSource::name() const { return file_.isEmpty() ? QString() : QFileInfo(file_).fileName(); }

void MediaSource::retry() {
    loading_state_.retry();
    load();
}

bool MediaSource::showInFolder() const {
    if (file_.isEmpty()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file_).path()));
}

namespace {

// A coroutine of its own, its arguments copied into its frame, rather than a coroutine lambda
// whose captures live outside it.
QCoro::Task<void> saveInto(QString id, QPointer<mgkit::HostModel> host, std::shared_ptr<QString> saved) {
    *saved = co_await mgkit::MediaFile::save(id, host.data());
}

} // namespace

void MediaSource::load() {
    const int generation = ++generation_;
    file_.clear();
    loading_ = host_ && !attachmentId_.isEmpty();
    emit stateChanged();
    if (loading_) run(generation);
}

QCoro::Task<void> MediaSource::run(int generation) {
    QPointer<MediaSource> self(this);
    QPointer<mgkit::HostModel> host(host_);
    const QString id = attachmentId_;
    auto saved = std::make_shared<QString>();
    // Named, not temporaries of the awaited call: GCC 12 mishandles those across the suspension.
    QString key = loading_state_.key(id);
    std::function<QCoro::Task<void>()> load = [id, host, saved] { return saveInto(id, host, saved); };
    const bool failed = co_await mgkit::MediaLoading::fails(std::move(key), std::move(load));
    // A newer load, or the view, took over meanwhile.
    if (!self || generation != generation_) co_return;
    loading_ = false;
    loading_state_.failed = failed;
    if (!failed) file_ = *saved;
    emit stateChanged();
}

} // namespace mgui
