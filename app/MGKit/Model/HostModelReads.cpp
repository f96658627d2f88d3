// Attachments, workspace files and web-panel files, read from the host in chunks of base64 text.
// A chunk loop refuses text that is not base64, a chunk that is not the last and carries no bytes
// (a host that would be asked for the same offset forever), a chunk larger than asked for, a
// total past the size the chunk names, and a total that differs from the size named at the end.
// Each chunk names the file's size when it was read, so a file that grows while it is read is
// followed to its newest size; what a read holds in memory stops at the app's own bound, whatever
// the host names. Saved attachments go only under the media folder the caller names, stream to
// their file, and a save that fails leaves no part behind.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include "MGKit/Model/HostModelDetail.hpp"
#include "mg_proto/messages/attachment_chunk.hpp"

namespace mgkit {

namespace {

constexpr std::uint64_t chunkLength = 1024 * 1024;

QByteArray decodeChunk(const std::string& text) {
    auto r = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text), QByteArray::AbortOnBase64DecodingErrors);
    if (!r) throw Error(QStringLiteral("The host sent data that does not read."));
    return std::move(*r);
}

class OverlongRead : public Error {
public:
    OverlongRead() : Error(QStringLiteral("The host sent more bytes than it named.")) {}
};

class TooLargeRead : public Error {
public:
    explicit TooLargeRead(std::uint64_t limit) : Error(text(limit)) {}

private:
    static QString text(std::uint64_t limit) {
        constexpr std::uint64_t mib = 1024 * 1024;
        const QString bound = limit >= mib && limit % mib == 0 ? QStringLiteral("%1 MiB").arg(limit / mib)
                                                               : QStringLiteral("%1 bytes").arg(limit);
        return QStringLiteral("The file is larger than the app reads at once (%1).").arg(bound);
    }
};

// One plain file name: no folders, no "." or "..".
QString plainName(const QString& name) {
    auto base = QFileInfo(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName().trimmed();
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..")) return QStringLiteral("attachment");
    return base;
}

} // namespace

template <class Chunk, class Build, class Receive>
QCoro::Task<Chunk> HostModel::readChunks(Build build, Receive receive, std::optional<std::uint64_t> heldLimit) {
    auto c = requireConnection();
    std::uint64_t offset = 0;
    for (;;) {
        auto r = build(offset, chunkLength);
        auto v = co_await c->send(std::move(r));
        auto chunk = decodeRecord<Chunk>(v.toProto());
        auto bytes = decodeChunk(chunk.data);
        if (bytes.isEmpty() && !chunk.eof) throw Error(QStringLiteral("The host sent a part with no data."));
        const auto count = static_cast<std::uint64_t>(bytes.size());
        if (count > chunkLength || offset + count > chunk.size) throw OverlongRead();
        if (heldLimit && chunk.size > *heldLimit) throw TooLargeRead(*heldLimit);
        receive(bytes);
        offset += count;
        if (chunk.eof) {
            if (offset != chunk.size) throw Error(QStringLiteral("The host sent fewer or more bytes than it named."));
            co_return chunk;
        }
    }
}

std::optional<QByteArray> HostModel::cachedAttachmentData(const std::string& id) const {
    const auto* held = attachmentCache_.peek(id);
    return held ? std::optional(*held) : std::nullopt;
}

QCoro::Task<QByteArray> HostModel::downloadAttachment(std::string id) {
    QByteArray all;
    auto build = [this, id](std::uint64_t offset, std::uint64_t length) {
        ++attachmentReads_[id];
        return HostRequest::attachmentRead(id, offset, length);
    };
    auto receive = [&all](const QByteArray& bytes) { all.append(bytes); };
    co_await readChunks<AttachmentChunk>(build, receive, heldReadLimit_);
    co_return all;
}

QCoro::Task<QByteArray> HostModel::attachmentData(std::string id) {
    // Copies: co_return of a held value would move it out of the cache.
    if (const auto* held = attachmentCache_.use(id)) {
        QByteArray copy = *held;
        co_return copy;
    }
    QPointer<HostModel> self(this);
    auto bytes = co_await downloadAttachment(id);
    if (self) attachmentCache_.put(id, bytes);
    co_return bytes;
}

QCoro::Task<QByteArray> HostModel::attachmentHead(std::string id, std::uint64_t length) {
    if (const auto* held = attachmentCache_.peek(id)) {
        QByteArray head = held->left(qsizetype(std::min<std::uint64_t>(length, std::uint64_t(held->size()))));
        co_return head;
    }
    auto c = requireConnection();
    ++attachmentReads_[id];
    auto r = HostRequest::attachmentRead(id, 0, length);
    auto v = co_await c->send(std::move(r));
    auto chunk = decodeRecord<AttachmentChunk>(v.toProto());
    auto bytes = decodeChunk(chunk.data);
    if (std::uint64_t(bytes.size()) > length) throw Error(QStringLiteral("The host sent fewer or more bytes than it named."));
    co_return bytes;
}

std::optional<Attachment> HostModel::cachedAttachment(const std::string& id) const {
    auto it = attachmentInfoCache_.find(id);
    return it != attachmentInfoCache_.end() ? std::optional(it->second) : std::nullopt;
}

QCoro::Task<Attachment> HostModel::attachment(std::string id) {
    if (auto hit = attachmentInfoCache_.find(id); hit != attachmentInfoCache_.end()) {
        Attachment copy = hit->second;
        co_return copy;
    }
    QPointer<HostModel> self(this);
    auto record = co_await request<Attachment>(HostRequest::attachmentGet(id));
    if (self) attachmentInfoCache_.insert_or_assign(id, record);
    co_return record;
}

void HostModel::remember(const Attachment& a) { attachmentInfoCache_.insert_or_assign(a.id, a); }

QCoro::Task<QString> HostModel::saveAttachment(std::string id, QString name, QString mediaFolder) {
    const auto uuid = QUuid::fromString(QString::fromStdString(id));
    if (uuid.isNull()) throw Error(QStringLiteral("The attachment's id is not valid."));
    const QString folder = QDir(mediaFolder).filePath(uuid.toString(QUuid::WithoutBraces));
    const QString path = QDir(folder).filePath(plainName(name));
    if (QFileInfo::exists(path)) co_return path;

    QPointer<HostModel> self(this);
    if (auto running = attachmentSaves_.find(path); running != attachmentSaves_.end()) {
        OneShot<bool> done;
        running->second.push_back(done);
        co_await done; // rethrows the first save's failure
        co_return path;
    }
    attachmentSaves_[path]; // later callers wait for this save
    std::exception_ptr failure;
    const QString part = path + QStringLiteral(".part");
    try {
        if (!QDir().mkpath(folder)) throw Error(QStringLiteral("The folder %1 could not be made.").arg(folder));
        QFile file(part);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw Error(file.errorString());
        auto build = [this, id](std::uint64_t offset, std::uint64_t length) {
            ++attachmentReads_[id];
            return HostRequest::attachmentRead(id, offset, length);
        };
        auto receive = [&file](const QByteArray& bytes) {
            if (file.write(bytes) != bytes.size()) throw Error(file.errorString());
        };
        // Bytes fetched before (a preload, an upload's preview) are not fetched again.
        if (const auto* held = attachmentCache_.peek(id))
            receive(*held);
        else
            co_await readChunks<AttachmentChunk>(build, receive, std::nullopt);
        file.close();
        if (file.error() != QFileDevice::NoError) throw Error(file.errorString());
        if (!QFile::rename(part, path)) throw Error(QStringLiteral("The file %1 could not be written.").arg(path));
    } catch (...) {
        failure = std::current_exception();
        QFile::remove(part); // a part of a file is no file; the next save starts again
    }
    if (self) {
        auto waiters = std::move(attachmentSaves_[path]);
        attachmentSaves_.erase(path);
        for (auto& w : waiters) {
            if (failure)
                w.fail(failure);
            else
                w.offer(true);
        }
    }
    if (failure) std::rethrow_exception(failure);
    co_return path;
}

QCoro::Task<QByteArray> HostModel::readFile(std::string workspaceId, std::string path) {
    QByteArray all;
    auto build = [workspaceId, path](std::uint64_t offset, std::uint64_t length) {
        return HostRequest::fileRead(workspaceId, path, offset, length);
    };
    auto receive = [&all](const QByteArray& bytes) { all.append(bytes); };
    co_await readChunks<AttachmentChunk>(build, receive, heldReadLimit_);
    co_return all;
}

QCoro::Task<PanelWebPart> HostModel::webPanelPart(PanelWebAddress address, std::uint64_t offset, std::uint64_t length) {
    auto r = HostRequest::panelWebRead(std::move(address.panelId), std::move(address.nodeId), std::move(address.path),
                                       offset, length);
    auto chunk = co_await request<mg_proto::panel::PanelWebChunk>(std::move(r));
    auto bytes = decodeChunk(chunk.data);
    co_return PanelWebPart{std::move(bytes), std::move(chunk)};
}

QCoro::Task<std::vector<FileEntry>> HostModel::listFiles(std::string workspaceId, std::string path) {
    auto r = HostRequest::fileList(std::move(workspaceId), std::move(path));
    co_return co_await request<std::vector<FileEntry>>(std::move(r));
}

QCoro::Task<WorkspaceChanges> HostModel::changes(std::string workspaceId) {
    auto r = HostRequest::workspaceChanges(std::move(workspaceId));
    co_return co_await request<WorkspaceChanges>(std::move(r));
}

} // namespace mgkit
