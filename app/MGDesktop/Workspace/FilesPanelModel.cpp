/*
 * Keeps a lazily listed folder tree and the preview of one selected file. Listings arrive
 * asynchronously into a map from folder path to entries, and the visible rows are rebuilt from
 * that map and the set of open folders after a change. Selecting a file starts an asynchronous
 * read that ends in a single preview state. Because the object, the workspace or the selection can
 * change while a request is out, each coroutine checks again after waiting before it writes
 * anything, with generation counters telling the newest reveal and preview from older ones.
 */
#include "MGDesktop/Workspace/FilesPanelModel.hpp"

#include "MGKit/Records/Coding.hpp"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QStringDecoder>

namespace mgdesktop {

namespace {
// The values pushed in addRows follow this order, so a role added here needs its value at the same
// position there.
const QStringList rowRoles{"path", "name", "isDirectory", "depth", "expanded"};

using mgkit::qs;
} // namespace

FilesPanelModel::FilesPanelModel(QObject* parent) : QObject(parent), rows_(new mgkit::RowList(rowRoles, this)) {}

void FilesPanelModel::setHost(mgkit::HostModel* host) {
    if (host == host_) return;
    host_ = host;
    emit inputsChanged();
    load("");
    if (revealed_) reveal(*revealed_, ++revealGeneration_);
}

void FilesPanelModel::setWorkspaceId(const QString& id) {
    if (id.toStdString() == workspaceId_) return;
    workspaceId_ = id.toStdString();
    emit inputsChanged();
    load("");
    if (revealed_) reveal(*revealed_, ++revealGeneration_);
}

void FilesPanelModel::setRevealedPath(const QString& path) {
    std::optional<std::string> p;
    if (!path.isEmpty()) p = path.toStdString();
    if (p == revealed_) return;
    revealed_ = p;
    emit inputsChanged();
    if (p) reveal(*p, ++revealGeneration_);
}

// Replaces one folder's entries and rebuilds the rows. The root folder has the empty path. The id
// is copied before the wait, so a listing that comes back after the workspace changed is dropped.
QCoro::Task<void> FilesPanelModel::load(std::string path) {
    QPointer<FilesPanelModel> self(this);
    QPointer<mgkit::HostModel> host = host_;
    const auto id = workspaceId_;
    if (!host || id.empty()) co_return;
    std::optional<std::vector<mgkit::FileEntry>> listing;
    try {
        listing = co_await host->listFiles(id, path);
    } catch (...) {
        // A failed listing leaves the tree as it was; opening the folder again retries.
    }
    if (!self || !listing || self->workspaceId_ != id) co_return;
    self->children_[path] = std::move(*listing);
    self->rebuild();
}

// Lists the folders from the root down, one after the other, then opens them and selects the file.
// For "src/ui/Main.qml" the folders listed are "", "src" and "src/ui", and the last two are
// opened. A newer reveal raises the counter and ends this one at its next check.
QCoro::Task<void> FilesPanelModel::reveal(std::string path, unsigned generation) {
    QPointer<FilesPanelModel> self(this);
    std::vector<std::string> parts;
    for (const auto& piece : QString::fromStdString(path).split('/', Qt::SkipEmptyParts)) parts.push_back(piece.toStdString());
    std::vector<std::string> ancestors;
    std::string prefix;
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
        prefix += (k ? "/" : "") + parts[k];
        ancestors.push_back(prefix);
    }
    std::vector<std::string> folders{""};
    folders.insert(folders.end(), ancestors.begin(), ancestors.end());
    for (const auto& folder : folders) {
        co_await load(folder);
        // The check must come before the next round, which calls load on this object again.
        if (!self || generation != self->revealGeneration_) co_return;
    }
    for (const auto& a : ancestors) self->expanded_.insert(a);
    self->rebuild();
    // The entry is found only if its folder's listing is in the map; otherwise the selection is
    // cleared and the preview becomes "none".
    self->setSelected(self->entry(path));
}

std::optional<mgkit::FileEntry> FilesPanelModel::entry(const std::string& path) const {
    for (const auto& [folder, list] : children_)
        for (const auto& e : list)
            if (e.path == path) return e;
    return std::nullopt;
}

// The rebuild at once shows the entries of an earlier listing, if there is one, and load rebuilds
// again when the new listing arrives.
void FilesPanelModel::toggle(const QString& text) {
    const auto path = text.toStdString();
    if (expanded_.erase(path) == 0) {
        expanded_.insert(path);
        load(path);
    }
    rebuild();
}

// A folder leaves the present selection as it is, while a path in no listed folder clears it.
void FilesPanelModel::select(const QString& path) {
    auto e = entry(path.toStdString());
    if (e && e->isDirectory) return;
    setSelected(std::move(e));
}

void FilesPanelModel::setSelected(std::optional<mgkit::FileEntry> e) {
    selected_ = std::move(e);
    emit previewChanged();
    loadPreview(++previewGeneration_);
}

void FilesPanelModel::setPreview(QString kind, QString text, QString image, QString size) {
    preview_ = std::move(kind);
    previewText_ = std::move(text);
    imageUrl_ = std::move(image);
    sizeText_ = std::move(size);
    emit previewChanged();
}

QCoro::Task<void> FilesPanelModel::loadPreview(unsigned generation) {
    QPointer<FilesPanelModel> self(this);
    QPointer<mgkit::HostModel> host = host_;
    if (!selected_ || selected_->isDirectory || !host) {
        setPreview(QStringLiteral("none"));
        co_return;
    }
    // A copy, since the selection can be replaced while the file is being read.
    const auto file = *selected_;
    const bool image = isImageName(file.name);
    if ((file.size > textLimit && !image) || (image && file.size > imageLimit)) {
        setPreview(QStringLiteral("binary"), {}, {}, byteCount(file.size));
        co_return;
    }
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await host->readFile(workspaceId_, file.path);
    } catch (...) {
    }
    if (!self || generation != self->previewGeneration_) co_return;
    if (!bytes) {
        self->setPreview(QStringLiteral("none"));
        co_return;
    }
    QImage decoded;
    // The size is checked again on the bytes read, as the listing's size may be out of date.
    // Decoding is tried whatever the name says, so an image with another extension still shows as
    // one.
    if (static_cast<std::uint64_t>(bytes->size()) <= imageLimit) decoded.loadFromData(*bytes);
    if (!decoded.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        decoded.save(&buffer, "PNG");
        self->setPreview(QStringLiteral("image"), {}, QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
        co_return;
    }
    auto decode = QStringDecoder(QStringDecoder::Utf8);
    // The conversion to QString is what runs the decoder, so hasError means something only after
    // this line.
    QString text = decode(*bytes);
    if (decode.hasError()) {
        self->setPreview(QStringLiteral("binary"), {}, {}, byteCount(static_cast<std::uint64_t>(bytes->size())));
        co_return;
    }
    self->setPreview(QStringLiteral("text"), text);
}

// Takes what follows the last dot, in lower case: "Photo.PNG" gives "png", and "README" has no dot
// and is no image.
bool FilesPanelModel::isImageName(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const auto ext = QByteArray::fromStdString(name.substr(dot + 1)).toLower();
    return QImageReader::supportedImageFormats().contains(ext);
}

// Units are decimal: 999 stays "999 bytes", 12345 gives "12 KB", 2100000 gives "2.1 MB" and
// 1250000000 gives "1.25 GB".
QString FilesPanelModel::byteCount(std::uint64_t bytes) {
    if (bytes == 1) return QStringLiteral("1 byte");
    if (bytes < 1000) return QStringLiteral("%1 bytes").arg(bytes);
    const double kb = static_cast<double>(bytes) / 1000.0;
    if (kb < 1000) return QStringLiteral("%1 KB").arg(qRound(kb));
    const double mb = kb / 1000.0;
    if (mb < 1000) return QStringLiteral("%1 MB").arg(mb, 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(mb / 1000.0, 0, 'f', 2);
}

void FilesPanelModel::rebuild() {
    std::vector<mgkit::RowList::Row> out;
    addRows("", 0, out);
    rows_->sync(std::move(out));
    emit rowsChanged();
}

// Walks the tree depth first, so a folder's entries follow it directly, one level deeper. An open
// folder whose listing has not arrived adds no rows of its own.
void FilesPanelModel::addRows(const std::string& folder, int depth, std::vector<mgkit::RowList::Row>& out) const {
    auto it = children_.find(folder);
    if (it == children_.end()) return;
    for (const auto& e : it->second) {
        const bool open = e.isDirectory && expanded_.contains(e.path);
        out.push_back({qs(e.path), {qs(e.path), qs(e.name), e.isDirectory, depth, open}});
        if (open) addRows(e.path, depth + 1, out);
    }
}

} // namespace mgdesktop
