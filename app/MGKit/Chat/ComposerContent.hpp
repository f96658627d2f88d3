#pragma once
// What the user is writing in one composer: the text and the staged uploads, and the prompt
// parts they become (attachments first, in their order, then the trimmed text).

#include <memory>
#include <vector>

#include <QObject>
#include <QString>

#include "MGKit/Chat/AttachmentUpload.hpp"
#include "MGKit/Records/Prompts.hpp"

namespace mgkit {

// A reply to text selected in the transcript, sent ahead of the composer's own content.
struct SelectionReply {
    QUuid id = QUuid::createUuid();
    QString quote;
    QString text;
    std::vector<std::shared_ptr<AttachmentUpload>> attachments;
    // The quote as Markdown quoted lines, then the text.
    QString markdown() const;
};

// A text part that follows a text part joins it after a blank line; other parts keep their order.
std::vector<PromptContent> joiningAdjacentTexts(std::vector<PromptContent> parts);

class ComposerContent : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY textChanged)
public:
    using Uploads = std::vector<std::shared_ptr<AttachmentUpload>>;

    explicit ComposerContent(QString text = {}, Uploads attachments = {}, QObject* parent = nullptr);
    // From a stored prompt: its texts joined with a blank line, and one finished upload per record.
    static std::unique_ptr<ComposerContent> fromPrompt(const std::vector<PromptContent>& prompt,
                                                       const std::vector<Attachment>& attachments);

    const QString& text() const noexcept { return text_; }
    void setText(const QString& text);
    const Uploads& attachments() const noexcept { return attachments_; }
    void setAttachments(Uploads attachments);

    QString trimmedText() const { return text_.trimmed(); }
    bool isEmpty() const { return trimmedText().isEmpty() && attachments_.empty(); }
    bool isUploaded() const;
    std::vector<PromptContent> promptContent() const;
    // With replies first, each with its attachments; adjacent texts join with a blank line.
    std::vector<PromptContent> promptContent(const std::vector<SelectionReply>& replies) const;

signals:
    void textChanged();
    void attachmentsChanged();
    // An upload's state or record changed.
    void uploadsChanged();

private:
    void watch();

    QString text_;
    Uploads attachments_;
    std::vector<QMetaObject::Connection> watches_;
};

} // namespace mgkit
