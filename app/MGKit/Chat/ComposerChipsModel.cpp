/*
 * Turns the state of a composer, and of a chat if one is bound, into the rows a chip view shows,
 * and routes actions on a row back to the object behind it. bind() connects the composer's change
 * signals to refresh(), which rebuilds the whole list, reconnects to the current uploads and hands
 * the rows to the base model. kinds_ is filled in the same pass, one entry per row in row order,
 * and remove(), open() and gallery() read it to tell what a row number means. Composer and chat
 * are held weakly and checked before use.
 */
#include "MGKit/Chat/ComposerChipsModel.hpp"

#include <algorithm>
#include <cmath>


#include "MGKit/Chat/ChatController.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Panels/PanelRecords.hpp"
#include "MGKit/Transcript/EntryDetails.hpp"
#include "MGKit/Transcript/MediaGallery.hpp"

namespace mgkit {

QString ComposerChipText::byteCount(std::uint64_t bytes) {
    if (bytes == 0) return QStringLiteral("Zero bytes");
    if (bytes == 1) return QStringLiteral("1 byte");
    if (bytes < 1000) return QStringLiteral("%1 bytes").arg(bytes);
    static const char* units[] = {"KB", "MB", "GB", "TB", "PB"};
    double value = double(bytes) / 1000.0;
    int unit = 0;
    // Steps up a unit while the value would print as 1000.0 at one decimal: 999,960,000 bytes
    // reach 999.96 MB, so they become 0.99996 GB and read "1.0 GB". Stopping at unit 4 keeps the
    // index inside the five names, so larger sizes stay in PB.
    while (value >= 999.95 && unit < 4) {
        value /= 1000.0;
        ++unit;
    }
    const int decimals = unit == 0 ? 0 : 1;
    return QStringLiteral("%1 %2").arg(QString::number(value, 'f', decimals), QLatin1String(units[unit]));
}

QString ComposerChipText::percent(double fraction) {
    // Rounds down, so 0.999 reads "99%" and an upload does not look complete before it is; the
    // clamp brings fractions outside 0 to 1 to the nearer end.
    return QString::number(int(std::floor(std::clamp(fraction, 0.0, 1.0) * 100.0))) + QLatin1Char('%');
}

QString ComposerChipText::symbol(const QString& mimeType) {
    if (mimeType.startsWith(QLatin1String("video/"))) return QStringLiteral("film");
    if (mimeType.startsWith(QLatin1String("image/"))) return QStringLiteral("photo");
    return QStringLiteral("doc");
}

QString ComposerChipText::kind(const QString& mimeType) {
    if (mimeType.startsWith(QLatin1String("video/"))) return QStringLiteral("Video");
    if (mimeType.startsWith(QLatin1String("image/"))) return QStringLiteral("Photo");
    return QStringLiteral("File");
}

double ComposerChipText::barLength(double progress, double width) { return std::max(4.0, progress * width); }

namespace {
// The order is a contract with refresh(): its value lists are positional, with the kind put in
// front and the details last. A role added in the middle needs a value at the same place in each
// add() call.
const QStringList chipRoles{QStringLiteral("kind"),     QStringLiteral("title"),      QStringLiteral("detail"),
                            QStringLiteral("state"),    QStringLiteral("progress"),   QStringLiteral("percentText"),
                            QStringLiteral("symbol"),   QStringLiteral("canOpen"),    QStringLiteral("tooltip"),
                            QStringLiteral("identifier"), QStringLiteral("attachmentCount"), QStringLiteral("itemId"),
                            QStringLiteral("previewData"), QStringLiteral("panelId"), QStringLiteral("details")};
} // namespace

ComposerChipsModel::ComposerChipsModel(QObject* parent) : RecordListModel(chipRoles, parent) {}

void ComposerChipsModel::bind(ComposerModel* composer, ChatController* chat) {
    // Dropped first, or a former composer would still refresh this model and binding the same one
    // again would refresh it twice per change. The chat gets no connection here; its fork and
    // panel events are read on the next refresh().
    for (auto& c : watches_) disconnect(c);
    watches_.clear();
    composer_ = composer;
    chat_ = chat;
    if (composer) {
        for (auto signal : {&ComposerModel::attachmentsChanged, &ComposerModel::repliesChanged, &ComposerModel::preparingChanged,
                            &ComposerModel::uploadsChanged})
            watches_.push_back(connect(composer, signal, this, &ComposerChipsModel::refresh));
    }
    refresh();
}

void ComposerChipsModel::watchUploads() {
    // Runs within refresh(), possibly while storedChanged is still being delivered. Connections
    // made during an emission are not called by that emission, so reconnecting here does not loop.
    for (auto& c : uploadWatches_) disconnect(c);
    uploadWatches_.clear();
    if (!composer_) return;
    for (const auto& u : composer_->attachments())
        uploadWatches_.push_back(connect(u.get(), &AttachmentUpload::storedChanged, this, &ComposerChipsModel::refresh));
}

void ComposerChipsModel::refresh() {
    std::vector<Row> rows;
    kinds_.clear();
    // `details`: what a chip shows beyond its texts (a fork's copied messages).
    auto add = [&](const QString& kind, const QString& id, QVariantList values, QVariant details = {}) {
        kinds_.push_back(kind);
        // A list may end before panelId, as the fork's does with 12 values: the kind makes 13, the
        // padding 14, and the details land in the fifteenth role.
        values.prepend(kind);
        while (values.size() < chipRoles.size() - 1) values.push_back(QVariant());
        values.append(details);
        rows.push_back(Row{kind + QLatin1Char(':') + id, std::move(values)});
    };
    if (chat_) {
        if (auto s = chat_->session(); s && s->pendingFork && s->pendingFork->sourceSessionId != s->id)
            add(QStringLiteral("fork"), QStringLiteral("fork"),
                {summary(*s->pendingFork), QString(), QString(), 0.0, QString(), QStringLiteral("arrow.triangle.branch"), false,
                 summary(*s->pendingFork), QStringLiteral("fork-chip"), 0, QString(), QByteArray()},
                EntryDetails::fork(*s->pendingFork));
        int i = 0;
        for (const auto& e : chat_->pendingPanelEvents()) {
            // Keyed by position: once the first of three events is gone, the other two take the
            // keys 0 and 1. remove() relies on these rows following the chat's order.
            add(QStringLiteral("panelEvent"), QString::number(i++),
                {QString::fromStdString(summary(e)), QString::fromStdString(e.label), QString(), 0.0, QString(), QString(), false,
                 ComposerChipText::panelEventWaiting, QStringLiteral("pending-panel-event"), 0, QString::fromStdString(e.nodeId),
                 QByteArray(), QString::fromStdString(e.panelId)});
        }
    }
    if (composer_) {
        for (const auto& r : composer_->replies()) {
            const QString id = r.id.toString(QUuid::WithoutBraces).toUpper();
            add(QStringLiteral("reply"), id,
                {r.quote, r.text, QString(), 0.0, QString(), QStringLiteral("arrowshape.turn.up.left"), true, r.quote,
                 QStringLiteral("reply-chip"), int(r.attachments.size()), id, QByteArray()});
        }
        for (const auto& u : composer_->attachments()) {
            const QString id = u->id().toString(QUuid::WithoutBraces);
            QString state, detail;
            switch (u->state()) {
            case AttachmentUpload::State::uploading: state = QStringLiteral("uploading"); break;
            case AttachmentUpload::State::finished:
                state = QStringLiteral("uploaded");
                detail = ComposerChipText::byteCount(u->size());
                break;
            case AttachmentUpload::State::failed:
                state = QStringLiteral("failed");
                detail = ComposerChipText::uploadFailed;
                break;
            }
            // The same test picks the items in gallery(), so a chip marked as one that can open
            // finds itself there.
            const bool media = u->isImage() || u->isVideo();
            // An image small enough to preview: its chip decodes the bytes held in memory, never
            // its file, which goes once uploaded when it is a paste's own copy.
            const QByteArray preview = u->isImage() && u->previewData() ? *u->previewData() : QByteArray();
            add(QStringLiteral("upload"), id,
                {u->name(), detail, state, u->progress(), ComposerChipText::percent(u->progress()),
                 ComposerChipText::symbol(u->mimeType()), media,
                 u->state() == AttachmentUpload::State::failed ? u->failure() : u->name(),
                 QStringLiteral("pending-attachment-") + u->name(), 0, id, preview.isEmpty() ? QVariant() : QVariant(preview)});
        }
        for (const auto& p : composer_->preparing()) {
            const QString id = p.id.toString(QUuid::WithoutBraces);
            add(QStringLiteral("preparing"), id,
                {ComposerChipText::kind(p.type), ComposerChipText::preparing, QString(), 0.0, QString(),
                 ComposerChipText::symbol(p.type), false, ComposerChipText::kind(p.type), QStringLiteral("preparing-attachment"), 0, id,
                 QByteArray()});
        }
    }
    watchUploads();
    // The rows go in before the signal, because isEmpty reads count() when chipsChanged arrives.
    syncRows(std::move(rows));
    emit chipsChanged();
}

void ComposerChipsModel::remove(int row) {
    if (row < 0 || row >= count()) return;
    const QString kind = kinds_[std::size_t(row)];
    const QString id = value(row, QStringLiteral("itemId")).toString();
    if (kind == QLatin1String("fork") && chat_) return chat_->clearFork();
    if (kind == QLatin1String("panelEvent") && chat_) {
        // discardPanelEvent() takes a position among the events, not a row, so the event rows
        // above this one are counted: with a fork in row 0 and events in rows 1 and 2, row 2 gives
        // index 1.
        int index = 0;
        for (int i = 0; i < row; ++i) index += kinds_[std::size_t(i)] == QLatin1String("panelEvent");
        return chat_->discardPanelEvent(index);
    }
    if (!composer_) return;
    if (kind == QLatin1String("reply")) return composer_->removeReply(id);
    if (kind == QLatin1String("upload")) return composer_->removeAttachment(id);
}

void ComposerChipsModel::open(int row) {
    if (row < 0 || row >= count() || !composer_) return;
    // Image and video uploads are marked canOpen too, but they go through openMedia(); here they
    // are ignored.
    if (kinds_[std::size_t(row)] == QLatin1String("reply")) composer_->editReply(value(row, QStringLiteral("itemId")).toString());
}

HostModel* ComposerChipsModel::host() const { return composer_ ? composer_->host() : chat_ ? chat_->host() : nullptr; }

MediaGallery ComposerChipsModel::gallery(int row) const {
    MediaGallery g{QUuid::createUuid(), {}, 0};
    if (row < 0 || row >= count() || !composer_ || kinds_[std::size_t(row)] != QLatin1String("upload")) return g;
    const QString opened = value(row, QStringLiteral("itemId")).toString();
    bool found = false;
    for (const auto& u : composer_->attachments()) {
        if (!u->isImage() && !u->isVideo()) continue;
        if (u->id().toString(QUuid::WithoutBraces) == opened) {
            // The index counts images and videos only and is taken before the item is added: with
            // a PDF, a photo and a video staged, opening the video gives 1.
            g.index = int(g.items.size());
            found = true;
        }
        g.items.push_back({u->attachment() ? u->attachment()->id : std::string(), u->isVideo(), u->filePath().toStdString()});
    }
    // The row's upload is a plain file or no longer staged; without this the gallery would open on
    // the first item instead, and openMedia() takes an empty one as nothing to open.
    if (!found) g.items.clear();
    return g;
}

MediaViewerModel* ComposerChipsModel::openMedia(int row) {
    auto g = gallery(row);
    if (g.items.empty()) return nullptr;
    // Deferred deletion lets whatever still uses the old viewer finish the current event before it
    // goes.
    if (viewer_) viewer_->deleteLater();
    viewer_ = new MediaViewerModel(std::move(g), this);
    return viewer_;
}

} // namespace mgkit

// The header only declares the types its properties name; its moc output is built here.
#include "moc_ComposerChipsModel.cpp"
