// Files, bytes and dropped items become staged uploads that start uploading at once; an item whose
// data still has to be written shows a placeholder until its file is there.
#include <QFileInfo>
#include <QMimeDatabase>
#include <QThreadPool>

#include "MGKit/Chat/ComposerModel.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

// Uploads join the list through here. Without a destination make() is not called; if it throws,
// its message becomes the error and the list stays as it was.
void ComposerModel::stageUpload(const std::function<std::shared_ptr<AttachmentUpload>()>& make) {
    if (!destination_) return;
    std::shared_ptr<AttachmentUpload> upload;
    try {
        upload = make();
    } catch (const std::exception& e) {
        setError(QString::fromUtf8(e.what()));
        return;
    }
    auto next = attachments();
    next.push_back(upload);
    setAttachments(std::move(next));
    startUpload(upload);
}

// Reads destination_ without a check, so it must be set when there is a host; stageUpload() has
// made sure of that. Without a host the upload stays in the list unstarted.
void ComposerModel::startUpload(const std::shared_ptr<AttachmentUpload>& upload) {
    if (auto* h = host()) h->startUpload(upload, destination_->sessionId);
}

void ComposerModel::stage(const QStringList& filePaths) {
    // Each path is staged separately, so an exception for one file does not keep the following
    // ones out.
    for (const auto& path : filePaths) stageUpload([&] { return AttachmentUpload::fromFile(path); });
}

void ComposerModel::stageUrls(const QList<QUrl>& urls) {
    QStringList paths;
    // URLs that are not local files are passed over without an error.
    for (const auto& u : urls)
        if (u.isLocalFile()) paths << u.toLocalFile();
    stage(paths);
}

void ComposerModel::stageData(const QByteArray& data, const QString& name) {
    stageUpload([&] { return AttachmentUpload::fromData(data, name); });
}

std::optional<std::pair<QString, QByteArray>> ComposerModel::stagingRepresentation(const ItemProvider& provider) {
    // The first image wins wherever it stands: of text/html and image/png, in that order,
    // image/png is taken. Without an image the provider's first representation is used.
    for (const auto& r : provider.representations)
        if (r.first.startsWith(QLatin1String("image/"))) return r;
    if (!provider.representations.empty()) return provider.representations.front();
    return std::nullopt;
}

QString ComposerModel::stagingName(const QString& suggestedName, const QString& mimeType) {
    QString name = suggestedName.isEmpty() ? QStringLiteral("pasted") : suggestedName;
    const QString extension = QMimeDatabase().mimeTypeForName(mimeType).preferredSuffix();
    // "shot" with image/png becomes "shot.png", and "shot.png" stays. The comparison minds case,
    // so "shot.PNG" becomes "shot.PNG.png". A type without a known suffix leaves the name alone.
    if (!extension.isEmpty() && !name.endsWith(QLatin1Char('.') + extension, Qt::CaseSensitive))
        name += QLatin1Char('.') + extension;
    return name;
}

// True means that at least one item had a path or data to take, not that its upload succeeded:
// writing ends after this returns, and its failure arrives through setError().
bool ComposerModel::stage(std::vector<ItemProvider> providers) {
    bool taken = false;
    for (auto& provider : providers) {
        if (provider.filePath) {
            taken = true;
            stage(QStringList{*provider.filePath});
            continue;
        }
        auto chosen = stagingRepresentation(provider);
        if (!chosen) continue;
        taken = true;
        const PreparingAttachment placeholder{QUuid::createUuid(), chosen->first};
        preparing_.push_back(placeholder);
        emit preparingChanged();
        emit stagedChanged();
        const QString name = stagingName(provider.suggestedName, chosen->first);
        // Read here because the worker must not touch the model. Without a destination nothing is
        // written, and the placeholder simply goes away again.
        const bool keep = destination_.has_value();
        // The model may be destroyed while the worker runs. The worker just carries this pointer;
        // it is tested back on the GUI thread, where the model lives.
        QPointer<ComposerModel> self(this);
        // The file is written off the GUI thread; the model is touched only back on it.
        QThreadPool::globalInstance()->start([self, placeholder, name, keep, data = std::move(chosen->second)] {
            QString path, failure;
            if (keep) {
                try {
                    path = AttachmentUpload::temporaryFile(data, name);
                } catch (const std::exception& e) {
                    failure = QString::fromUtf8(e.what());
                }
            }
            // Posted to the application object rather than the model, so the callback still runs
            // when the model is gone and can deal with the written file.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, placeholder, path, failure] {
                    if (!self) {
                        // Nobody is left to stage the file, so it is wrapped in an upload that is
                        // ended at once.
                        if (!path.isEmpty()) AttachmentUpload::fromTemporaryFile(path)->end();
                        return;
                    }
                    if (!failure.isEmpty())
                        self->setError(failure);
                    else if (!path.isEmpty())
                        self->stageUpload([&] { return AttachmentUpload::fromTemporaryFile(path); });
                    // The placeholder goes after the upload has been staged, so stagedIds() has no
                    // moment between the two in which the item is missing.
                    std::erase(self->preparing_, placeholder);
                    emit self->preparingChanged();
                    emit self->stagedChanged();
                },
                Qt::QueuedConnection);
        });
    }
    return taken;
}

void ComposerModel::removeAttachment(const std::shared_ptr<AttachmentUpload>& upload) {
    auto next = attachments();
    // Compared by id, so another pointer to the same upload serves as well. The list is updated
    // before the host is told to cancel.
    std::erase_if(next, [&](const auto& u) { return u->id() == upload->id(); });
    setAttachments(std::move(next));
    if (auto* h = host()) h->cancelUpload(upload);
}

void ComposerModel::removeAttachment(const QString& uploadId) {
    const auto id = QUuid::fromString(uploadId);
    // The argument is a copy of the pointer, so the upload stays alive through the call even
    // though the list holding it is replaced. Returning at once also ends the walk over that list.
    for (const auto& u : attachments())
        if (u->id() == id) return removeAttachment(std::shared_ptr<AttachmentUpload>(u));
}

// Finished uploads come first, then the placeholders, so an item whose file is still being written
// counts as staged.
std::vector<QUuid> ComposerModel::stagedIds() const {
    std::vector<QUuid> out;
    for (const auto& u : attachments()) out.push_back(u->id());
    for (const auto& p : preparing_) out.push_back(p.id);
    return out;
}

} // namespace mgkit
