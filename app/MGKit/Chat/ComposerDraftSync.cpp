// A chat composer's draft and its copy on the host: saved 0.4 s after the last change, one save
// after the other, and replaced by a draft another client wrote unless the user is writing.
#include <algorithm>

#include "MGKit/Chat/ComposerModel.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

std::optional<ChatDraft> ComposerModel::draft() const {
    std::vector<Attachment> finished;
    for (const auto& u : attachments())
        if (u->state() == AttachmentUpload::State::finished && u->attachment()) finished.push_back(*u->attachment());
    if (text().trimmed().isEmpty() && finished.empty() && replies_.empty()) return std::nullopt;
    ChatDraft d{text().toStdString(), std::move(finished), {}, localAuthor()};
    for (const auto& r : replies_) d.replies.push_back(draftReply(r));
    return d;
}

bool ComposerModel::isDirty() const {
    auto d = draft();
    if (d) d = message(*d);
    return d != syncedDraft_;
}

void ComposerModel::draftChanged() {
    auto* h = host();
    if (isFocused_ && h && h->onTyping) h->onTyping();
    pendingSave_.reset();
    // A friend's chat lives on the friend's host: this host has no draft to keep for it.
    if (!h || !destination_->sessionId || h->friendChat(*destination_->sessionId) || !isDirty()) return;
    QPointer<ComposerModel> self(this);
    pendingSave_ = clock_.after(saveDelay, [self] {
        if (self) self->saveDraft();
    });
}

void ComposerModel::SaveRun::finish() {
    done = true;
    auto w = std::move(waiters);
    waiters.clear();
    for (auto& one : w) one.offer(true);
}

QCoro::Task<void> ComposerModel::waitFor(std::shared_ptr<SaveRun> run) {
    if (!run || run->done) co_return;
    OneShot<bool> done;
    run->waiters.push_back(done);
    co_await done;
}

QCoro::Task<void> ComposerModel::saveDraft() {
    auto previous = save_;
    auto mine = std::make_shared<SaveRun>();
    save_ = mine;
    runSave(std::move(previous), mine);
    co_await waitFor(mine);
}

QCoro::Task<void> ComposerModel::runSave(std::shared_ptr<SaveRun> previous, std::shared_ptr<SaveRun> mine) {
    QPointer<ComposerModel> self(this);
    co_await waitFor(previous); // saves reach the host in the order they were started
    QPointer<HostModel> h = self ? self->host() : nullptr;
    if (!self || !h || !destination_->sessionId || h->friendChat(*destination_->sessionId) || !isDirty()) {
        mine->finish();
        co_return;
    }
    auto d = draft();
    const auto before = syncedDraft_;
    const auto sent = d ? std::optional(message(*d)) : std::nullopt;
    syncedDraft_ = sent;
    try {
        co_await h->setDraft(*destination_->sessionId, d);
        if (self) {
            saveFailed_ = false;
            emit draftSynced();
        }
    } catch (const std::exception&) {
        // The host does not have it: the draft counts as unsaved again and goes on reconnection.
        if (self) {
            if (syncedDraft_ == sent) syncedDraft_ = before;
            saveFailed_ = true;
        }
    }
    mine->finish();
}

QCoro::Task<void> ComposerModel::flushDraft() {
    pendingSave_.reset();
    co_await saveDraft();
}

QCoro::Task<void> ComposerModel::draftSaved() { co_await waitFor(save_); }

void ComposerModel::hostReconnected() {
    setError(std::nullopt);
    if (saveFailed_ && host() && destination_->sessionId && isDirty()) {
        saveFailed_ = false;
        flushDraft();
    }
}

void ComposerModel::receive(const std::optional<ChatDraft>& received) {
    if (received && received->author == localAuthor()) return; // our own save coming back
    const auto incoming = received ? std::optional(message(*received)) : std::nullopt;
    auto local = draft();
    if (local) local = message(*local);
    if (incoming == local) {
        syncedDraft_ = incoming;
        return;
    }
    if (incoming == syncedDraft_) return;
    // Prompts the host could not send come back as its own draft: they join what is being written.
    if (received && received->author == mg_proto::domain::daemon_draft_author && isDirty()) {
        mergeRestored(*incoming);
        return;
    }
    if (isFocused_ && isDirty()) return; // the user's text wins; its own save follows
    pendingSave_.reset();
    syncedDraft_ = incoming;
    takeIn(incoming.value_or(ChatDraft{}));
}

void ComposerModel::takeIn(const ChatDraft& incoming) {
    Uploads staged;
    for (const auto& u : attachments())
        if (u->state() != AttachmentUpload::State::finished) staged.push_back(u);
    for (auto& u : uploadsFor(incoming.attachments)) staged.push_back(std::move(u));
    auto replies = repliesFor(incoming.replies);
    applying_ = true;
    setText(QString::fromStdString(incoming.text));
    setSelection(std::nullopt);
    setAttachments(std::move(staged));
    setReplies(std::move(replies));
    applying_ = false;
    seenDraft_ = draft();
    if (seenDraft_) seenDraft_ = message(*seenDraft_);
    emit stateChanged();
}

void ComposerModel::mergeRestored(const ChatDraft& incoming) {
    // The host's draft is the unsent prompts' text before the draft it held; what it held is
    // what this composer last saved, so only the part in front of it is new here.
    QString restored = QString::fromStdString(incoming.text);
    if (syncedDraft_ && !syncedDraft_->text.empty()) {
        const QString held = QString::fromStdString(syncedDraft_->text);
        if (restored.endsWith(held)) {
            restored.chop(held.size());
            while (restored.endsWith(QLatin1Char('\n'))) restored.chop(1);
        }
    }
    Uploads staged = attachments();
    for (auto& u : uploadsFor(incoming.attachments))
        if (std::none_of(staged.begin(), staged.end(), [&](const auto& s) { return s->id() == u->id(); }))
            staged.push_back(std::move(u));
    auto replies = replies_;
    for (auto& r : repliesFor(incoming.replies))
        if (std::none_of(replies.begin(), replies.end(), [&](const auto& x) { return x.id == r.id; }))
            replies.push_back(std::move(r));
    syncedDraft_ = incoming;
    // The failed send may have given the prompt back already.
    putInFront(restored);
    setAttachments(std::move(staged));
    setReplies(std::move(replies));
}

ComposerModel::Uploads ComposerModel::uploadsFor(const std::vector<Attachment>& list) const {
    Uploads held;
    for (const auto& r : replies_) held.insert(held.end(), r.attachments.begin(), r.attachments.end());
    held.insert(held.end(), attachments().begin(), attachments().end());
    Uploads out;
    for (const auto& a : list) {
        auto found = std::find_if(held.begin(), held.end(), [&](const auto& u) { return u->attachment() && u->attachment()->id == a.id; });
        out.push_back(found != held.end() ? *found : AttachmentUpload::uploaded(a));
    }
    return out;
}

std::vector<SelectionReply> ComposerModel::repliesFor(const std::vector<DraftReply>& list) const {
    std::vector<SelectionReply> out;
    for (const auto& r : list) {
        // Only UUID ids are written here; another id gets a fresh one, so the reply is kept.
        auto id = QUuid::fromString(QString::fromStdString(r.id));
        if (id.isNull()) id = QUuid::createUuid();
        out.push_back(SelectionReply{id, QString::fromStdString(r.quote), QString::fromStdString(r.text), uploadsFor(r.attachments)});
    }
    return out;
}

} // namespace mgkit
