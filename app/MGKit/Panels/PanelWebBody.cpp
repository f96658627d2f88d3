#include "MGKit/Panels/PanelWebBody.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include <QMetaObject>
#include <QThread>

namespace mgkit {

PanelWebBody::PanelWebBody(QObject* parent, Seams seams) : QIODevice(parent), seams_(std::move(seams)) {
    // Unbuffered: no bytes of the body wait inside QIODevice, outside the lock and the end test.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 PanelWebBody::bytesAvailable() const {
    std::lock_guard lock(mutex_);
    return qint64(unread_) + QIODevice::bytesAvailable();
}

bool PanelWebBody::atEnd() const {
    if (QIODevice::bytesAvailable() > 0) return false;
    std::lock_guard lock(mutex_);
    return finished_ && !failed_ && unread_ == 0;
}

std::uint64_t PanelWebBody::unread() const {
    std::lock_guard lock(mutex_);
    return unread_;
}

void PanelWebBody::append(QByteArray bytes) {
    if (bytes.isEmpty()) return;
    {
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock()) {
            if (seams_.appendWaits) seams_.appendWaits();
            lock.lock();
        }
        unread_ += std::uint64_t(bytes.size());
        pieces_.push_back(std::move(bytes));
    }
    announce(&QIODevice::readyRead);
}

void PanelWebBody::finish() {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    // The web engine's loader hears only readyRead: one that read the last bytes just before
    // the end was marked waits for another, and would wait for good without this one.
    announce(&QIODevice::readyRead);
    announce(&QIODevice::readChannelFinished);
}

void PanelWebBody::fail() {
    {
        std::lock_guard lock(mutex_);
        failed_ = true;
        pieces_.clear();
        frontRead_ = 0;
        unread_ = 0;
    }
    // A reader that waits for bytes hears of it as of any news of the body.
    announce(&QIODevice::readyRead);
    announce(&QIODevice::readChannelFinished);
}

qint64 PanelWebBody::readData(char* data, qint64 max) {
    std::lock_guard lock(mutex_);
    if (failed_) return -1;
    if (unread_ == 0) return finished_ ? -1 : 0;
    qint64 copied = 0;
    while (copied < max && !pieces_.empty()) {
        const QByteArray& piece = pieces_.front();
        const qint64 n = std::min(max - copied, piece.size() - frontRead_);
        std::memcpy(data + copied, piece.constData() + frontRead_, std::size_t(n));
        copied += n;
        frontRead_ += n;
        if (frontRead_ < piece.size()) break;
        if (seams_.pieceRead) seams_.pieceRead();
        pieces_.pop_front();
        frontRead_ = 0;
    }
    unread_ -= std::uint64_t(copied);
    return copied;
}

// QIODevice's signals belong to the device's thread (the engine connects to them there).
void PanelWebBody::announce(void (QIODevice::*signal)()) {
    if (QThread::currentThread() == thread()) {
        (this->*signal)();
        return;
    }
    QMetaObject::invokeMethod(this, [this, signal] { (this->*signal)(); }, Qt::QueuedConnection);
}

} // namespace mgkit
