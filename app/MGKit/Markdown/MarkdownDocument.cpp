#include "MGKit/Markdown/MarkdownDocument.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace mgkit {

MarkdownDocument::Update MarkdownDocument::update(const Built& before, std::vector<MarkdownBlock> blocks) {
    std::size_t kept = 0;
    if (before)
        while (kept < before->size() && kept < blocks.size() && (*before)[kept] == blocks[kept]) ++kept;
    Update u;
    u.kept = int(kept);
    u.changed = Markdown::toVariant({blocks.begin() + std::ptrdiff_t(kept), blocks.end()});
    u.blocks = std::make_shared<const std::vector<MarkdownBlock>>(std::move(blocks));
    return u;
}

void MarkdownDocument::setText(const QString& text) {
    if (text == text_ && (!blocks_.isEmpty() || building_)) return;
    text_ = text;
    ++generation_;
    if (text.size() <= builtAtOnce && !building_) {
        show(update(built_, Markdown::blocks(text.toStdString())));
        return;
    }
    if (!building_) build();
}

void MarkdownDocument::build() {
    building_ = true;
    QPointer<MarkdownDocument> self(this);
    QThreadPool::globalInstance()->start([self, text = text_, generation = generation_, before = built_] {
        auto u = update(before, Markdown::blocks(text.toStdString()));
        QMetaObject::invokeMethod(
            qApp,
            [self, u = std::move(u), generation]() mutable {
                if (!self) return;
                self->building_ = false;
                // Shown even when the text moved on: a growing reply shows what it had.
                self->show(std::move(u));
                if (generation != self->generation_) self->build();
            },
            Qt::QueuedConnection);
    });
}

void MarkdownDocument::show(Update u) {
    blocks_.resize(u.kept);
    blocks_.append(u.changed);
    built_ = std::move(u.blocks);
    model_->setBlocks(blocks_, u.kept);
    emit changed();
}

} // namespace mgkit
