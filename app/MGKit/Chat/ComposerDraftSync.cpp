// A chat composer's draft and its copy on the host: saved 0.4 s after the last change, one save
// after the other, and replaced by a draft another client wrote unless the user is writing or the
// host took it before our last save. Prompts the host gives back go in front of the typing.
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
    if (!keepsDraft() || !isDirty()) return;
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
    if (!self || !h || !keepsDraft() || !isDirty()) {
        mine->finish();
        co_return;
    }
    auto d = draft();
    const auto before = syncedDraft_;
    const auto sent = d ? std::optional(message(*d)) : std::nullopt;
    syncedDraft_ = sent;
    const auto serial = ++saves_;
    travelling_.push_back(SentSave{serial, sent});
    try {
        co_await h->setDraft(*destination_->sessionId, d);
        if (self) {
            saveFailed_ = false;
            emit draftSynced();
        }
    } catch (const std::exception&) {
        // The host does not have it: the draft counts as unsaved again and goes on reconnection.
        if (self) {
            std::erase_if(travelling_, [serial](const SentSave& s) { return s.serial == serial; });
            if (syncedDraft_ == sent) syncedDraft_ = before;
            saveFailed_ = true;
        }
    }
    mine->finish();
}

bool ComposerModel::keepsDraft() const {
    auto* h = host();
    // A friend's chat lives on the friend's host: this host has no draft to keep for it.
    return h && destination_->sessionId && destination_->keepsDraft && !h->friendChat(*destination_->sessionId);
}

void ComposerModel::watchHost() {
    auto* h = host();
    if (!h || !destination_->sessionId || !destination_->keepsDraft) return;
    // The chat's record shows every draft the host took, in the order it took them. They are
    // heard here, not by a view: what the chat's typing and its saves meet while no view shows it
    // (a prompt given back, a save of ours shown back) is merged when it comes.
    connect(h, &HostModel::sessionsChanged, this, &ComposerModel::hearChat);
    wasConnected_ = h->isConnected();
    connect(h, &HostModel::stateChanged, this, [this] {
        const bool now = host() && host()->isConnected();
        // What travelled on a lost connection is not shown back on it; the next snapshot tells.
        if (!now) travelling_.clear();
        else if (!wasConnected_) hostReconnected();
        wasConnected_ = now;
    });
    hearChat();
}

void ComposerModel::hearChat() {
    if (!keepsDraft()) return;
    const auto& chats = host()->sessions();
    const auto at = chats.find(*destination_->sessionId);
    if (at == chats.end()) return;
    const auto& shown = at->second.draft;
    if (heard_ && *heard_ == shown) {
        // Unchanged, yet a save of ours that wrote what the host already held is shown back by it.
        if (travelling_.empty()) return;
        if (!shown) confirmSave(std::nullopt);
        else if (shown->author == localAuthor()) confirmSave(message(*shown));
        return;
    }
    heard_ = shown;
    receive(shown);
}

bool ComposerModel::confirmSave(const std::optional<ChatDraft>& shown) {
    auto match = std::find_if(travelling_.begin(), travelling_.end(), [&](const SentSave& s) { return s.draft == shown; });
    if (match == travelling_.end() || (!shown && match != travelling_.begin())) return false;
    travelling_.erase(travelling_.begin(), match + 1);
    hostHeld_ = shown;
    return true;
}

QCoro::Task<void> ComposerModel::flushDraft() {
    pendingSave_.reset();
    co_await saveDraft();
}

QCoro::Task<void> ComposerModel::draftSaved() { co_await waitFor(save_); }

void ComposerModel::hostReconnected() {
    setError(std::nullopt);
    if (saveFailed_ && keepsDraft() && isDirty()) {
        saveFailed_ = false;
        flushDraft();
    }
}

void ComposerModel::receive(const std::optional<ChatDraft>& received) {
    const auto incoming = received ? std::optional(message(*received)) : std::nullopt;
    if (received && received->author == localAuthor()) { // our own save coming back
        confirmSave(incoming);
        hostHeld_ = incoming;
        return;
    }
    // No draft: maybe our own save of none coming back.
    if (!received && confirmSave(std::nullopt)) return;
    auto local = draft();
    if (local) local = message(*local);
    if (incoming == local) {
        syncedDraft_ = incoming;
        hostHeld_ = incoming;
        return;
    }
    // Prompts the host could not send come back as its own draft: they join what is being
    // written, saved or not, and even over a save of ours that overwrote them on the host.
    if (received && received->author == mg_proto::domain::daemon_draft_author) {
        if (incoming != syncedDraft_) mergeRestored(*incoming);
        return;
    }
    // The host holds it now, whoever wrote it: a prompt given back later ends with it. (A sent
    // prompt clears the draft the host held, so a draft heard before the send is no longer there.)
    hostHeld_ = incoming;
    if (incoming == syncedDraft_) return;
    // Written before our last save reached the host: the host holds ours now.
    if (!travelling_.empty()) return;
    // Typing the host does not have yet wins, shown or not, whatever state its save is in:
    // written, waiting for its save, or failed and waiting for the host (a reconnection's
    // snapshot comes before the connection is said to be back); the save follows.
    if ((isFocused_ || pendingSave_ || saveFailed_) && isDirty()) return;
    pendingSave_.reset();
    syncedDraft_ = incoming;
    hostHeld_ = incoming;
    takeIn(incoming.value_or(ChatDraft{}));
}

void ComposerModel::takeIn(const ChatDraft& incoming) {
    Uploads staged;
    for (const auto& u : attachments())
        if (u->state() != AttachmentUpload::State::finished) staged.push_back(u);
    for (auto& u : uploadsFor(incoming.attachments)) staged.push_back(std::move(u));
    auto replies = repliesFor(incoming.replies);
    const QString before = text();
    const QString after = QString::fromStdString(incoming.text);
    // Read before the text changes: a field showing it reports its cursor reset to the start.
    const auto had = selection_;
    applying_ = true;
    setText(after);
    placeSelection(had ? std::optional(followEdit(before, after, *had)) : std::nullopt);
    setAttachments(std::move(staged));
    setReplies(std::move(replies));
    applying_ = false;
    seenDraft_ = draft();
    if (seenDraft_) seenDraft_ = message(*seenDraft_);
    emit stateChanged();
}

void ComposerModel::mergeRestored(const ChatDraft& incoming) {
    // The host's draft is the unsent prompts' text before the draft it held then; that was one
    // this composer saved or took in, so only the part in front of it is new here.
    QString restored = QString::fromStdString(incoming.text);
    std::vector<QString> held;
    auto hold = [&](const std::optional<ChatDraft>& d) {
        if (d && !d->text.empty()) held.push_back(QString::fromStdString(d->text));
    };
    hold(syncedDraft_);
    hold(hostHeld_);
    for (const auto& s : travelling_) hold(s.draft);
    std::sort(held.begin(), held.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const auto& h : held)
        if (restored == h || restored.endsWith(QStringLiteral("\n\n") + h)) {
            restored.chop(h.size());
            while (restored.endsWith(QLatin1Char('\n'))) restored.chop(1);
            break;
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
    hostHeld_ = incoming;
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
