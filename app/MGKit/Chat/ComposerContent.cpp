/*
 * Holds one composer's text and uploads, reports their changes, and turns them into the parts of a
 * prompt. watch() ties the object to its uploads, whose state and record changes come out as
 * uploadsChanged. For sending, selection replies become Markdown texts followed by their uploads,
 * the composer's own parts come after them, and neighbouring texts are merged last.
 */
#include "MGKit/Chat/ComposerContent.hpp"

#include <algorithm>

namespace mgkit {

ComposerContent::ComposerContent(QString text, Uploads attachments, QObject* parent)
    : QObject(parent), text_(std::move(text)), attachments_(std::move(attachments)) {
    watch();
}

std::unique_ptr<ComposerContent> ComposerContent::fromPrompt(const std::vector<PromptContent>& prompt,
                                                             const std::vector<Attachment>& attachments) {
    QStringList texts;
    for (const auto& part : prompt)
        if (const auto* t = std::get_if<mg_proto::domain::prompt::Text>(&part)) texts << QString::fromStdString(t->text);
    Uploads uploads;
    for (const auto& a : attachments) uploads.push_back(AttachmentUpload::uploaded(a));
    return std::make_unique<ComposerContent>(texts.join(QStringLiteral("\n\n")), std::move(uploads));
}

void ComposerContent::setText(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    emit textChanged();
}

void ComposerContent::setAttachments(Uploads attachments) {
    // Uploads are compared by id and position, so a reordering counts as a change. This must come
    // before the move, which replaces one list and empties the other.
    const bool same = std::equal(attachments.begin(), attachments.end(), attachments_.begin(), attachments_.end(),
                                 [](const auto& a, const auto& b) { return a->id() == b->id(); });
    attachments_ = std::move(attachments);
    if (same) return;
    watch();
    emit attachmentsChanged();
    emit textChanged(); // isEmpty reads both
}

void ComposerContent::watch() {
    // Uploads are shared, so one taken off the list can live on elsewhere; its old connections
    // must go or it would still report here.
    for (auto& c : watches_) disconnect(c);
    watches_.clear();
    for (const auto& u : attachments_) {
        watches_.push_back(connect(u.get(), &AttachmentUpload::stateChanged, this, &ComposerContent::uploadsChanged));
        watches_.push_back(connect(u.get(), &AttachmentUpload::attachmentChanged, this, &ComposerContent::uploadsChanged));
    }
}

bool ComposerContent::isUploaded() const {
    // True for an empty list; one upload that is still running or has failed makes it false.
    return std::all_of(attachments_.begin(), attachments_.end(),
                       [](const auto& u) { return u->state() == AttachmentUpload::State::finished; });
}

std::vector<PromptContent> ComposerContent::promptContent() const {
    std::vector<PromptContent> out;
    for (const auto& u : attachments_)
        if (auto part = u->promptContent()) out.push_back(std::move(*part));
    // Blank text adds no part, so an empty composer yields an empty prompt.
    if (auto t = trimmedText(); !t.isEmpty()) out.push_back(mg_proto::domain::prompt::Text{t.toStdString()});
    return out;
}

QString SelectionReply::markdown() const {
    QStringList lines;
    // Carriage returns, alone or before a line feed, break lines as line feeds do.
    QString normal = quote;
    // Pairs go first: replacing lone carriage returns first would turn each pair into two line
    // feeds and add an empty quoted line. The quote "a\r\nb" with the text "ok" gives "> a\n>
    // b\n\nok".
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const auto& line : normal.split(QLatin1Char('\n'))) lines << QStringLiteral("> ") + line;
    QString out = lines.join(QLatin1Char('\n'));
    if (!text.trimmed().isEmpty()) out += QStringLiteral("\n\n") + text.trimmed();
    return out;
}

std::vector<PromptContent> joiningAdjacentTexts(std::vector<PromptContent> parts) {
    std::vector<PromptContent> out;
    for (auto& part : parts) {
        auto* text = std::get_if<mg_proto::domain::prompt::Text>(&part);
        auto* last = out.empty() ? nullptr : std::get_if<mg_proto::domain::prompt::Text>(&out.back());
        // A run of texts gathers in its first part: text, text, file, text comes out as joined
        // text, file, text.
        if (text && last)
            last->text += "\n\n" + text->text;
        else
            out.push_back(std::move(part));
    }
    return out;
}

std::vector<PromptContent> ComposerContent::promptContent(const std::vector<SelectionReply>& replies) const {
    std::vector<PromptContent> parts;
    for (const auto& r : replies) {
        parts.push_back(mg_proto::domain::prompt::Text{r.markdown().toStdString()});
        for (const auto& u : r.attachments)
            if (auto part = u->promptContent()) parts.push_back(std::move(*part));
    }
    for (auto& part : promptContent()) parts.push_back(std::move(part));
    return joiningAdjacentTexts(std::move(parts));
}

} // namespace mgkit
