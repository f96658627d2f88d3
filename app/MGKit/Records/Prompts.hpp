#pragma once
// The app's side of prompt contents, answers, intakes and attachments: the intake as the JSON
// object a request carries, and the shown size of a local video.

#include <optional>

#include <QString>

#include <QCoroTask>

#include "mg_proto/domain/answer.hpp"
#include "mg_proto/domain/attachment.hpp"
#include "mg_proto/domain/journal.hpp"
#include "mg_proto/domain/orchestrator.hpp"
#include "mg_proto/domain/prompt.hpp"
#include "mg_proto/messages/attachment_chunk.hpp"

namespace mgkit {

using mg_proto::domain::Attachment;
using mg_proto::domain::Intake;
using mg_proto::domain::JournalBody;
using mg_proto::domain::JournalItem;
using mg_proto::domain::JournalPage;
using mg_proto::domain::MediaSize;
using mg_proto::domain::PromptAnswer;
using mg_proto::domain::PromptContent;
using mg_proto::domain::QuestionAction;
using mg_proto::domain::TerminalAskOutcome;
using mg_proto::messages::AttachmentChunk;

// {"kind": ...} and, for a chat, its "sessionId".
mg_proto::json::Value toJson(const Intake& intake);

// The size a local video is shown at: its first video track's size turned by the track's
// transform. None for an unreadable file, a file without video, or a degenerate size. Reads the
// file: call it off the GUI thread.
std::optional<MediaSize> videoSize(const QString& path);
// The same, read on the thread pool; never fails.
QCoro::Task<std::optional<MediaSize>> videoSizeOf(QString path);

} // namespace mgkit
