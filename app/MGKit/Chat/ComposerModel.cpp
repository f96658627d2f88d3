/*
 * Keeps the editable state of one composer: selection, focus, sending flag, error and replies sit
 * in the model, while text and uploads live in a ComposerContent whose signals it passes on. A
 * change to the text, uploads, replies or sending flag ends in contentChanged(), which announces
 * the state and calls draftChanged() once the draft differs from the one last reported. A reply
 * being written has a ComposerModel of its own inside a ReplyDraft, and saveReplyDraft() moves its
 * content into the chat composer's replies. A prompt whose send failed returns through restore(),
 * ahead of anything typed since.
 */
#include "MGKit/Chat/ComposerModel.hpp"

#include <algorithm>

#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

double ComposerMetrics::maxTextHeight(double lineHeight, double available) {
    return std::min(available * maxHeightShare, lineHeight * maxLines);
}

ComposerModel::ComposerModel(std::optional<UploadDestination> destination, Clock& clock, QObject* parent)
    : QObject(parent), destination_(std::move(destination)), clock_(clock), content_(new ComposerContent({}, {}, this)) {
    connect(content_, &ComposerContent::textChanged, this, [this] {
        emit textChanged();
        contentChanged();
    });
    // stagedCount adds these uploads to the placeholders, so both signals are due.
    connect(content_, &ComposerContent::attachmentsChanged, this, [this] {
        emit attachmentsChanged();
        emit stagedChanged();
        contentChanged();
    });
    connect(content_, &ComposerContent::uploadsChanged, this, [this] {
        emit uploadsChanged();
        contentChanged();
    });
    watchHost();
}

ComposerModel::~ComposerModel() = default;

// ---- text and selection ----

void ComposerModel::setText(const QString& text) {
    // Tested before the content takes the text, since afterwards the two would be equal and the
    // highlight would stay where it was.
    if (text != content_->text() && suggestionHighlight_ != 0) setHighlight(0);
    content_->setText(text);
}

void ComposerModel::setSelection(std::optional<TextRange> selection) {
    if (selection_ == selection) return;
    selection_ = selection;
    emit selectionChanged();
    emit suggestionsChanged();
}

std::optional<qsizetype> ComposerModel::cursor() const {
    if (!selection_) return std::nullopt;
    // A selection dragged backwards has its start after its end, so the larger position counts.
    return std::max(selection_->start, selection_->end);
}

void ComposerModel::insertNewline() {
    const QString& t = text();
    TextRange range = selection_.value_or(TextRange{t.size(), t.size()});
    // The stored selection may run backwards or reach past a text that has since become shorter,
    // so it is ordered and clamped first. In "hello" a selection from 4 to 1 gives from 1 and to
    // 4: the text becomes "h", a line break and "o", with the cursor at 2.
    const qsizetype from = std::clamp<qsizetype>(std::min(range.start, range.end), 0, t.size());
    const qsizetype to = std::clamp<qsizetype>(std::max(range.start, range.end), from, t.size());
    setText(t.left(from) + QLatin1Char('\n') + t.mid(to));
    setSelection(TextRange{from + 1, from + 1});
}

void ComposerModel::setAttachments(Uploads uploads) { content_->setAttachments(std::move(uploads)); }

// ---- sending state ----

bool ComposerModel::hasDraft() const {
    // Blank text alone is no draft. An unfinished upload does count here; it is isReady() that
    // holds the send back until it is done.
    return !text().trimmed().isEmpty() || !attachments().empty() || !replies_.empty();
}

bool ComposerModel::isReady() const { return !isSending_ && content_->isUploaded(); }

void ComposerModel::clear() {
    setText(QString());
    setSelection(std::nullopt);
    setAttachments({});
    setReplies({});
    // Must come after the setters above: each of them can reach draftChanged() and schedule a
    // save, which is dropped here.
    pendingSave_.reset();
    syncedDraft_.reset();
    seenDraft_.reset();
}

void ComposerModel::setError(std::optional<QString> error) {
    if (error_ == error) return;
    error_ = std::move(error);
    emit errorChanged();
}

void ComposerModel::setSending(bool sending) {
    if (isSending_ == sending) return;
    isSending_ = sending;
    emit isSendingChanged();
    contentChanged();
}

void ComposerModel::setFocused(bool focused) {
    if (isFocused_ == focused) return;
    isFocused_ = focused;
    emit isFocusedChanged();
}

void ComposerModel::fieldFocusChanged(const QObject* field, bool focused) {
    // Taking the field out first keeps it from being listed twice when it reports focus again.
    // Entries of destroyed fields read as null and go too. With two fields listed, losing one
    // leaves the composer focused.
    std::erase_if(focusedFields_, [field](const auto& f) { return f.isNull() || f == field; });
    if (focused && field) focusedFields_.emplace_back(const_cast<QObject*>(field));
    setFocused(!focusedFields_.empty());
}

void ComposerModel::contentChanged() {
    emit stateChanged();
    if (applying_) return;
    auto now = draft();
    if (now) now = message(*now);
    // Stops changes that leave the draft alone, such as the sending flag or the progress of an
    // upload, which draft() leaves out until it is finished.
    if (now == seenDraft_) return;
    seenDraft_ = std::move(now);
    draftChanged();
}

// The blank line is part of the test so that a longer word does not match: "Hi" is held by "Hi"
// followed by a blank line and more, but not by "High".
bool holdsGivenBack(const QString& text, const QString& given) {
    return !given.isEmpty() && (text == given || text.startsWith(given + QStringLiteral("\n\n")));
}

// Finds the common start (head) and common end (tail); what lies between is the changed middle.
// From "one two three" to "one 2 three" head is 4 and tail 6, so position 5, inside "two", goes to
// 11 - 6 = 5, just after the "2", and position 13 goes to 11.
TextRange followEdit(const QString& before, const QString& after, TextRange range) {
    const qsizetype shortest = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shortest && before[head] == after[head]) ++head;
    // Never between the two halves of one character.
    if (head > 0 && head < shortest && before[head - 1].isHighSurrogate()) --head;
    // Limited to what head left over, so that repeated letters are not counted in both parts: from
    // "aa" to "aaa" head is 2 and tail 0.
    qsizetype tail = 0;
    while (tail < shortest - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) ++tail;
    // Different characters can share their low surrogate; that half then belongs to the changed
    // middle.
    if (tail > 0 && before[before.size() - tail].isLowSurrogate()) --tail;
    auto follow = [&](qsizetype at) {
        at = std::clamp<qsizetype>(at, 0, before.size());
        // Text put in right at it goes before it: a cursor at the end stays at the end.
        if (at >= before.size() - tail) return at + after.size() - before.size();
        if (at <= head) return at;
        return after.size() - tail;
    };
    return {follow(range.start), follow(range.end)};
}

void ComposerModel::placeSelection(std::optional<TextRange> selection) {
    if (selection_ != selection) return setSelection(selection);
    // Without a selection there is no cursor for a field to put back.
    if (!selection) return;
    emit selectionChanged();
    emit suggestionsChanged();
}

void ComposerModel::putInFront(const QString& given) {
    // A copy, because its length is still needed after setText() has replaced the text.
    const QString now = text();
    // Read before the text changes: a field showing it reports its cursor reset to the start.
    const auto typing = selection_;
    const TextRange after{given.size(), given.size()};
    // Typing of nothing but spaces or line breaks is replaced, not kept behind the prompt.
    if (now.trimmed().isEmpty()) {
        setText(given);
        placeSelection(after);
        return;
    }
    if (given.isEmpty() || holdsGivenBack(now, given)) {
        // Given back already (the host's draft came first) with nothing typed: the cursor after it.
        if (now == given && !typing) placeSelection(after);
        return;
    }
    const QString front = given + QStringLiteral("\n\n");
    setText(front + now);
    // Without a cursor of its own the typing was at its end.
    const auto at = typing.value_or(TextRange{now.size(), now.size()});
    // Positions refer to the old text and shift by the length of the front. With "Hi" given back
    // the front is 4 long, so a cursor at 3 in the typing lands at 7.
    auto moved = [&](qsizetype p) { return std::clamp<qsizetype>(p, 0, now.size()) + front.size(); };
    placeSelection(TextRange{moved(at.start), moved(at.end)});
}

void ComposerModel::restore(const QString& text, const Uploads& attachments, const std::vector<SelectionReply>& replies) {
    // What was typed while the prompt travelled stays, behind the prompt's own text. The host
    // may have given the prompt back as its draft before its refusal came: then it is here.
    putInFront(text);
    // The prompt's uploads come first, then those staged since. Matching by id keeps an upload
    // present in both lists from appearing twice; the replies below are joined the same way.
    Uploads joined = attachments;
    for (const auto& u : this->attachments())
        if (std::none_of(joined.begin(), joined.end(), [&](const auto& j) { return j->id() == u->id(); })) joined.push_back(u);
    setAttachments(std::move(joined));
    std::vector<SelectionReply> all = replies;
    for (const auto& r : replies_)
        if (std::none_of(all.begin(), all.end(), [&](const auto& j) { return j.id == r.id; })) all.push_back(r);
    setReplies(std::move(all));
}

// ---- selection replies ----

namespace {
// Uploads are compared by id, so a mere change of an upload's state does not make two replies
// differ. Order matters, and lists of different length are unequal.
bool sameReplies(const std::vector<SelectionReply>& a, const std::vector<SelectionReply>& b) {
    auto same = [](const SelectionReply& x, const SelectionReply& y) {
        return x.id == y.id && x.quote == y.quote && x.text == y.text &&
               std::equal(x.attachments.begin(), x.attachments.end(), y.attachments.begin(), y.attachments.end(),
                          [](const auto& u, const auto& v) { return u->id() == v->id(); });
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
}

// Finished uploads are left alone: a draft that edits a reply holds the same uploads as that
// reply, which must survive when the editing is cancelled.
void cancelUnfinished(ComposerModel& composer) {
    auto* host = composer.host();
    if (!host) return;
    for (const auto& u : composer.attachments())
        if (u->state() != AttachmentUpload::State::finished) host->cancelUpload(u);
}
} // namespace

void ComposerModel::setReplies(std::vector<SelectionReply> replies) {
    if (sameReplies(replies_, replies)) return;
    replies_ = std::move(replies);
    emit repliesChanged();
    contentChanged();
}

void ComposerModel::setReplyDraft(std::shared_ptr<ReplyDraft> draft) {
    // A draft that is dropped takes its unfinished uploads with it.
    if (replyDraft_ && replyDraft_ != draft) cancelUnfinished(*replyDraft_->composer());
    replyDraft_ = std::move(draft);
    emit replyDraftChanged();
}

namespace {
// A draft that goes is deleted from the event loop: the sheet that showed it may still be
// handling the click that closed it.
std::shared_ptr<ReplyDraft> deletedLater(ReplyDraft* draft) {
    return std::shared_ptr<ReplyDraft>(draft, [](ReplyDraft* d) { d->deleteLater(); });
}
} // namespace

void ComposerModel::startReply(const QString& quote) {
    // A fresh id matches no existing reply, so saving appends; a draft made by editReply() keeps
    // the reply's id and replaces it.
    setReplyDraft(deletedLater(new ReplyDraft(QUuid::createUuid(), quote.trimmed(), destination_, clock_)));
}

void ComposerModel::editReply(const SelectionReply& reply) { setReplyDraft(ReplyDraft::editing(reply, destination_, clock_)); }

void ComposerModel::editReply(const QString& replyId) {
    const auto id = QUuid::fromString(replyId);
    for (const auto& r : replies_)
        if (r.id == id) return editReply(r);
}

void ComposerModel::removeReply(const QUuid& id) {
    // Changed on a copy, because setReplies() compares with the current list and would notify
    // nobody if replies_ had been altered in place.
    auto next = replies_;
    std::erase_if(next, [&](const SelectionReply& r) { return r.id == id; });
    setReplies(std::move(next));
}

void ComposerModel::saveReplyDraft() {
    if (!replyDraft_) return;
    auto* reply = replyDraft_->composer();
    if (reply->isSending() || !reply->content().isUploaded() || !reply->hasDraft()) return;
    SelectionReply made{replyDraft_->id(), replyDraft_->quote(), reply->text().trimmed(), reply->attachments()};
    auto next = replies_;
    // Replacing in place keeps the order: editing B in A, B, C leaves it second.
    auto at = std::find_if(next.begin(), next.end(), [&](const SelectionReply& r) { return r.id == made.id; });
    if (at != next.end())
        *at = std::move(made);
    else
        next.push_back(std::move(made));
    setReplies(std::move(next));
    // The saved reply owns its uploads now: closing the draft must not cancel them.
    replyDraft_.reset();
    emit replyDraftChanged();
}

void ComposerModel::cancelReplyDraft() { setReplyDraft(nullptr); }

namespace {
// A reply's composer uploads to its chat; the chat's draft is its chat composer's alone.
std::optional<UploadDestination> replyDestination(std::optional<UploadDestination> destination) {
    if (destination) destination->keepsDraft = false;
    return destination;
}
} // namespace

ReplyDraft::ReplyDraft(QUuid id, QString quote, std::optional<UploadDestination> destination, Clock& clock)
    : id_(id), quote_(std::move(quote)),
      composer_(std::make_unique<ComposerModel>(replyDestination(std::move(destination)), clock)) {}

std::shared_ptr<ReplyDraft> ReplyDraft::editing(const SelectionReply& reply, std::optional<UploadDestination> destination,
                                                Clock& clock) {
    auto d = deletedLater(new ReplyDraft(reply.id, reply.quote, std::move(destination), clock));
    d->composer_->setText(reply.text);
    d->composer_->setAttachments(reply.attachments);
    return d;
}

DraftReply draftReply(const SelectionReply& reply) {
    DraftReply out{reply.id.toString(QUuid::WithoutBraces).toUpper().toStdString(), reply.quote.toStdString(),
                   reply.text.toStdString(), {}};
    // An upload without a record yet has nothing to store and is left out.
    for (const auto& u : reply.attachments)
        if (u->attachment()) out.attachments.push_back(*u->attachment());
    return out;
}

} // namespace mgkit
