#include "MGUI/Transcript/MediaSource.hpp"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTimer>

#include "MGKit/Media/Images/ImageHeader.hpp"

#include "MGKit/Transcript/MediaFile.hpp"

namespace mgui {

namespace {

// The sizes read so far, by attachment id, for the process: a row built again (after parking,
// in another view of the chat) has its height at once and reads nothing.
QHash<QString, QSizeF>& knownSizes() {
    static QHash<QString, QSizeF> sizes;
    return sizes;
}

} // namespace

void MediaSource::setHost(mgkit::HostModel* host) {
    if (host_ == host) return;
    host_ = host;
    emit inputsChanged();
    load();
}

void MediaSource::setAttachmentId(const QString& id) {
    if (attachmentId_ == id) return;
    attachmentId_ = id;
    // Another item starts afresh: the last one's failure is not this one's.
    loading_state_ = {};
    recordName_.clear();
    mimeType_.clear();
    showsWhenLoaded_ = false;
    emit inputsChanged();
    load();
}

void MediaSource::setLocalFile(const QString& path) {
    if (localFile_ == path) return;
    localFile_ = path;
    loading_state_ = {};
    showsWhenLoaded_ = false;
    emit inputsChanged();
    load();
}

void MediaSource::setFetchesFile(bool on) {
    if (fetchesFile_ == on) return;
    fetchesFile_ = on;
    emit inputsChanged();
    advance();
}

void MediaSource::setReach(int reach) {
    if (reach_ == reach) return;
    reach_ = reach;
    emit inputsChanged();
    advance();
}

void MediaSource::setReadsHeader(bool on) {
    if (readsHeader_ == on) return;
    readsHeader_ = on;
    emit inputsChanged();
    advance();
}

QString MediaSource::name() const { return file_.isEmpty() ? recordName_ : QFileInfo(file_).fileName(); }

void MediaSource::fetch() { setFetchesFile(true); }

void MediaSource::retry() {
    loading_state_.retry();
    ++generation_;
    loading_ = false;
    if (imageSize_.isEmpty()) headerAsked_ = headerDone_ = false;
    settling_ = false;
    emit stateChanged();
    advance();
}

bool MediaSource::showInFolder() {
    if (file_.isEmpty()) {
        showsWhenLoaded_ = true;
        if (!fetchesFile_) fetch();
        else if (failed()) retry();
        else if (reach_ < 2) setReach(2); // the person asked for it
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file_).path()));
}

namespace {

// A coroutine of its own, its arguments copied into its frame, rather than a coroutine lambda
// whose captures live outside it.
QCoro::Task<void> saveInto(QString id, QPointer<mgkit::HostModel> host, std::shared_ptr<QString> saved) {
    *saved = co_await mgkit::MediaFile::save(id, host.data());
}

// The header of an image sits at its start; a JPEG's size can follow a large EXIF block, so the
// first 256 KiB are read.
QSizeF headerSize(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const auto header = mgkit::ImageHeader::read(f.read(256 * 1024));
    return header ? header->pointSize(true) : QSizeF();
}

} // namespace

void MediaSource::load() {
    ++generation_;
    file_.clear();
    headerAsked_ = headerDone_ = settling_ = false;
    if (!localFile_.isEmpty() && QFileInfo(localFile_).isFile()) {
        loading_ = false;
        loading_state_.failed = false;
        file_ = localFile_;
        imageSize_ = headerSize(file_);
        emit stateChanged();
        return;
    }
    if (!localFile_.isEmpty() && attachmentId_.isEmpty()) {
        // The file went away before the host had it: nothing else to load from.
        loading_ = false;
        loading_state_.failed = true;
        emit stateChanged();
        return;
    }
    imageSize_ = knownSizes().value(attachmentId_);
    loading_ = false;
    emit stateChanged();
    advance();
}

void MediaSource::componentComplete() {
    complete_ = true;
    load();
}

void MediaSource::advance() {
    if (!complete_ || !host_ || attachmentId_.isEmpty() || !file_.isEmpty() || loading_) return;
    // An image's size first, the file after it.
    if (readsHeader_ && imageSize_.isEmpty() && !headerDone_) {
        if (reach_ >= 1 && !headerAsked_) {
            headerAsked_ = true;
            readHeader(generation_);
        }
        return;
    }
    if (settling_) return;
    if (fetchesFile_ && reach_ >= 2) {
        if (failed()) return; // waits for the retry
        loading_ = true;
        emit stateChanged();
        run(generation_);
    } else if (!fetchesFile_ && recordName_.isEmpty()) {
        readRecord(generation_);
    }
}

// The size alone, from the first bytes; a failure is left to the file's own load to show.
QCoro::Task<void> MediaSource::readHeader(int generation) {
    QPointer<MediaSource> self(this);
    QPointer<mgkit::HostModel> host(host_);
    const std::string id = attachmentId_.toStdString();
    std::optional<mgkit::ImageHeader> header;
    try {
        for (const auto length : {shortHead, longHead}) {
            if (!host) co_return;
            // Named, not a temporary of the awaited call (GCC 12).
            auto reading = host->attachmentHead(id, length);
            auto head = co_await std::move(reading);
            header = mgkit::ImageHeader::read(head);
            if (header || std::uint64_t(head.size()) < length) break; // found, or the whole file read
        }
    } catch (const std::exception&) {
        header.reset(); // the file's own load shows the failure
    }
    if (!self || generation != generation_) co_return;
    headerDone_ = true;
    if (header && file_.isEmpty()) {
        imageSize_ = header->pointSize(true);
        knownSizes().insert(attachmentId_, imageSize_);
        settling_ = true;
        QTimer::singleShot(settleMs, this, [this, generation] {
            if (generation != generation_) return;
            settling_ = false;
            emit stateChanged();
            advance();
        });
        emit stateChanged();
    } else {
        emit stateChanged();
        advance();
    }
}

// The record alone (its name and type), without the bytes; a failure leaves the generic label.
QCoro::Task<void> MediaSource::readRecord(int generation) {
    QPointer<MediaSource> self(this);
    QPointer<mgkit::HostModel> host(host_);
    const std::string id = attachmentId_.toStdString();
    mgkit::Attachment record;
    if (!host) co_return;
    try {
        record = co_await host->attachment(id);
    } catch (const std::exception&) {
        co_return;
    }
    if (!self || generation != generation_) co_return;
    recordName_ = QString::fromStdString(record.name);
    mimeType_ = QString::fromStdString(record.mimeType);
    emit stateChanged();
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
    if (!failed) {
        file_ = *saved;
        if (imageSize_.isEmpty()) imageSize_ = headerSize(file_);
        if (!imageSize_.isEmpty()) knownSizes().insert(attachmentId_, imageSize_);
    }
    emit stateChanged();
    if (!failed && showsWhenLoaded_) {
        showsWhenLoaded_ = false;
        showInFolder();
    }
}

} // namespace mgui
