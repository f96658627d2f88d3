#include "MGKit/Markdown/MarkdownDocument.hpp"

#include "MGKit/Markdown/MarkdownBlocks.hpp"

namespace mgkit {

void MarkdownDocument::setText(const QString& text) {
    if (text == text_ && !blocks_.isEmpty()) return;
    text_ = text;
    blocks_ = Markdown::toVariant(Markdown::blocks(text.toStdString()));
    model_->setBlocks(blocks_);
    emit changed();
}

} // namespace mgkit
