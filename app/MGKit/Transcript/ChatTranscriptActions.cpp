// What the transcript's rows ask of their chat beside the cards' answers: a question card's
// values, the media viewer over the chat's images and videos, forking and replying.
#include "MGKit/Chat/ChatMedia.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Transcript/ChatTranscriptModel.hpp"
#include "MGKit/Transcript/EntryDetails.hpp"

namespace mgkit {

// Walks the rows from the top and gives the first match's place, or -1 when no row has the id, as
// for an entry that is not among the built rows.
int ChatTranscriptModel::indexOfRow(const QString& rowId) const {
    const auto id = rowId.toStdString();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].entry.rowId() == id) return static_cast<int>(i);
    return -1;
}

// The first request builds the card from the row's entry and keeps it in `questionCards_`; later
// ones get that same object, so a rebuilt row finds the card it had. Null when no card is kept and
// no question row has this id.
QuestionCardModel* ChatTranscriptModel::questionCard(const QString& promptId) {
    const auto id = promptId.toStdString();
    if (auto it = questionCards_.find(id); it != questionCards_.end()) return it->second;
    for (const auto& row : rows_)
        if (const auto* q = row.entry.as<QuestionEntry>(); q && q->id == id) {
            auto* card = new QuestionCardModel(*q, this);
            questionCards_.emplace(id, card);
            return card;
        }
    return nullptr;
}

// Reads the folded journal rather than `rows_`, so media on earlier pages not yet shown is found
// too, and adds the prompts still queued.
std::vector<ChatMediaItem> ChatTranscriptModel::chatMedia() const {
    if (!folding_) return {};
    const auto& all = folding_->entries(journal(), journalStamp());
    const auto* s = session();
    std::span<const QueuedPrompt> queued;
    if (s) queued = s->queuedPrompts;
    // Weak, so the lookup answers false once the host is gone. An attachment without a cached
    // record also counts as no video.
    QPointer<HostModel> host(host_);
    return ChatMedia::items(all, queued, [host](const std::string& id) {
        if (!host) return false;
        const auto record = host->cachedAttachment(id);
        return record && record->mimeType.starts_with("video/");
    });
}

MediaViewerModel* ChatTranscriptModel::openViewer(const QString& attachmentId, bool isVideo) {
    // Deleted from the event loop, not here, so a view still bound to the old viewer does not lose
    // it in the middle of this call.
    if (viewer_) viewer_->deleteLater();
    viewer_ = new MediaViewerModel(MediaGallery::opening(attachmentId.toStdString(), isVideo, chatMedia()), this);
    return viewer_;
}

QVariantList ChatTranscriptModel::queuedPrompts() const {
    QVariantList out;
    const auto* s = session();
    if (!s) return out;
    for (const auto& q : s->queuedPrompts)
        out.push_back(QVariantMap{{QStringLiteral("id"), QString::fromStdString(q.id)},
                                  {QStringLiteral("parts"), EntryDetails::promptParts(q.content)},
                                  {QStringLiteral("identifier"), EntryDetails::messageIdentifier(true, false)}});
    return out;
}

void ChatTranscriptModel::fork(qint64 upToSeq) { forkTask(upToSeq); }

QCoro::Task<void> ChatTranscriptModel::forkTask(std::int64_t upToSeq) {
    // The model or the host can be destroyed while the fork is awaited, so `self` is checked
    // before any member is touched afterwards.
    QPointer<ChatTranscriptModel> self(this);
    QPointer<HostModel> host(host_);
    if (!host) co_return;
    try {
        const auto chat = co_await host->fork(sessionId_, upToSeq);
        if (self) emit forked(QString::fromStdString(chat.id));
    } catch (const std::exception& e) {
        if (!self) co_return;
        lastError_ = QString::fromUtf8(e.what());
        emit stateChanged();
    }
}

void ChatTranscriptModel::reply(const QString& selection) {
    // Trimming serves the test alone: a selection of blanks is dropped, while " a " goes out with
    // its spaces.
    if (!canReply_ || selection.trimmed().isEmpty()) return;
    emit replyRequested(selection);
}

} // namespace mgkit
