/*
 * Opens sealed frames and turns them into messages or raw bodies, delivering them in the order
 * taken. Small frames are read inside `take`; a large one goes to a worker thread, started on
 * first need, and so do the frames after it until the worker's results have come back. Results
 * return to the context object's thread as queued calls, and after `stop` none is delivered.
 */
#include "MGKit/Client/FrameReader.hpp"

#include <string_view>

#include "MGKit/Protocol/Frames.hpp"

namespace mgkit {

FrameReader::FrameReader(SecureChannel& channel, QObject* context, Deliver deliver, ReaderFor readerFor,
                         qsizetype inPlaceLimit)
    : channel_(channel), context_(context), deliver_(std::move(deliver)), readerFor_(std::move(readerFor)),
      inPlaceLimit_(inPlaceLimit) {}

FrameReader::~FrameReader() {
    stop();
    if (thread_.joinable()) thread_.join();
}

void FrameReader::stop() {
    stopped_ = true;
    std::lock_guard lock(shared_->mutex);
    // Set under the lock, so the worker cannot miss it between testing its condition and going to
    // sleep.
    shared_->stopping = true;
    shared_->waiting.clear();
    shared_->waitingBytes = 0;
    shared_->wake.notify_all();
}

std::size_t FrameReader::waitingBytes() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->waitingBytes;
}

void FrameReader::take(QByteArray sealed) {
    if (stopped_) return;
    // `onThread_` counts frames whose delivery is still due. A small frame behind a large one must
    // queue too, or it would overtake it and have two threads use the channel at once.
    if (onThread_ == 0 && sealed.size() <= inPlaceLimit_) {
        deliver_(read(std::move(sealed)));
        return;
    }
    ++onThread_;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->waitingBytes += std::size_t(sealed.size());
        shared_->waiting.push_back(std::move(sealed));
    }
    shared_->wake.notify_one();
    if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
}

FrameReader::Read FrameReader::read(QByteArray sealed) const {
    Read out;
    out.sealedBytes = std::size_t(sealed.size());
    try {
        auto plain = channel_.openBytes(bytesOf(sealed));
        sealed = QByteArray(); // the sealed copy goes before the message is read
        if (plain.empty()) return out;
        out.kind = plain[0];
        if (out.kind == static_cast<std::uint8_t>(FrameKind::Message)) {
            std::string_view text(reinterpret_cast<const char*>(plain.data()) + 1, plain.size() - 1);
            if (out.sealedBytes <= std::size_t(inPlaceLimit_)) {
                out.message = readHostMessage(text, readerFor_);
            } else {
                // A large one: a reply's list goes to its reader element by element as it is
                // parsed, and the text goes before the rest is read.
                namespace json = mg_proto::json;
                // `before` gives a member parsed ahead of `result`; unless `type` is "response"
                // and an unsigned `id` came first, no element reader is used.
                const json::ElementSink sink{
                    "result", [this](const std::function<const json::Value*(std::string_view)>& before) {
                        const auto* type = before("type");
                        const auto* id = before("id");
                        if (!type || !type->is_string() || type->as_string() != "response" || !id || id->kind() != json::Kind::UInt)
                            return std::function<void(json::Value&&)>();
                        return readerFor_ ? readerFor_(id->as_uint()).element : nullptr;
                    }};
                auto parsed = json::parse(text, sink);
                // `text` points into `plain`, so it must not be used from here on.
                decltype(plain)().swap(plain);
                out.message = readParsedHostMessage(std::move(parsed), readerFor_);
            }
        } else {
            out.body = QByteArray(reinterpret_cast<const char*>(plain.data()) + 1, qsizetype(plain.size() - 1));
        }
    } catch (...) {
        // Kept in the result, because an exception leaving the worker thread would end the
        // program.
        out.failure = std::current_exception();
    }
    return out;
}

void FrameReader::loop() {
    auto shared = shared_;
    for (;;) {
        QByteArray sealed;
        {
            std::unique_lock lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->stopping || !shared->waiting.empty(); });
            if (shared->stopping) return;
            sealed = std::move(shared->waiting.front());
            shared->waiting.pop_front();
            shared->waitingBytes -= std::size_t(sealed.size());
        }
        auto done = std::make_shared<Read>(read(std::move(sealed)));
        // Queued calls from one thread to one object arrive in the order they were made.
        QMetaObject::invokeMethod(
            context_,
            [this, done] {
                // Counted down here, not in the worker, so `take` returns to reading in place only
                // after the last result has arrived.
                --onThread_;
                if (!stopped_) deliver_(std::move(*done));
            },
            Qt::QueuedConnection);
    }
}

} // namespace mgkit
