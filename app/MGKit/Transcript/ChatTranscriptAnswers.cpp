// The answers of the transcript's cards, sent to the chat's host.
#include "MGKit/Chat/ChatTranscript.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Transcript/ChatTranscriptModel.hpp"
#include "MGKit/Transcript/PromptCards.hpp"

namespace mgkit {

void ChatTranscriptModel::choosePermission(const QString& promptId, const QString& optionId) {
    // Only an option the request offers is sent.
    for (const auto& row : rows_)
        if (const auto* p = row.entry.as<PermissionEntry>(); p && p->id == promptId.toStdString())
            for (const auto& o : p->options)
                if (o.id == optionId.toStdString()) {
                    answer(p->id, PromptCards::choose(o));
                    // Leaves both loops at the first match, so one choice sends one answer. An
                    // unknown prompt or option falls through and sends nothing.
                    return;
                }
}

void ChatTranscriptModel::answerTerminal(const QString& promptId, bool done) {
    answer(promptId.toStdString(), done ? PromptCards::terminalDone() : PromptCards::terminalCancel());
}

void ChatTranscriptModel::answerQuestion(const QString& promptId, QuestionCardModel* card, bool submits) {
    if (!card) return;
    answer(promptId.toStdString(), submits ? card->submit() : card->skip());
}

// A coroutine: `promptId` and `a` are taken by value so that they live in its frame across the
// await, even if the row or card they came from goes away.
QCoro::Task<void> ChatTranscriptModel::answer(std::string promptId, PromptAnswer a) {
    QPointer<ChatTranscriptModel> self(this);
    QPointer<HostModel> host(host_);
    if (!host) co_return;
    // Copied before the await, since `sessionId_` changes when the model is given another chat.
    const auto session = sessionId_;
    try {
        co_await host->answer(session, std::move(promptId), std::move(a));
        // Success is announced only when it clears an earlier error; otherwise nothing the view
        // shows from here has changed.
        if (self && !lastError_.isEmpty()) {
            lastError_.clear();
            emit stateChanged();
        }
    } catch (const std::exception& e) {
        if (!self) co_return;
        lastError_ = QString::fromUtf8(e.what());
        emit stateChanged();
    }
}

} // namespace mgkit
