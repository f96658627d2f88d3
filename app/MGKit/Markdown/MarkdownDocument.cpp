#include "MGKit/Markdown/MarkdownDocument.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include "MGKit/Transcript/FreedMemory.hpp"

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
    if (hasSource_) return;
    ++generation_;
    if (text.size() <= builtAtOnce && !building_) {
        show(update(built_, Markdown::blocks(text.toStdString())));
        return;
    }
    if (!building_) build();
}

QVariant MarkdownDocument::source() const { return hasSource_ ? QVariant::fromValue(source_) : QVariant(); }

void MarkdownDocument::setSource(const QVariant& source) {
    if (source.canConvert<SharedText>()) return setSource(source.value<SharedText>());
    if (!hasSource_) return;
    // Back to the text.
    hasSource_ = false;
    source_ = {};
    ++generation_;
    if (building_) return;
    if (text_.size() <= builtAtOnce) show(update(built_, Markdown::blocks(text_.toStdString())));
    else build();
}

void MarkdownDocument::setSource(const SharedText& source) {
    // Most chunks share the buffer: equal or not, told by the lengths alone.
    if (hasSource_ && source_ == source && (!blocks_.isEmpty() || building_)) return;
    hasSource_ = true;
    source_ = source;
    ++generation_;
    if (source.size() <= std::size_t(builtAtOnce) && !building_) {
        show(update(built_, Markdown::blocks(source.view())));
        return;
    }
    if (!building_) build();
}

void MarkdownDocument::build() {
    building_ = true;
    QPointer<MarkdownDocument> self(this);
    // A source is shared, not copied: what the pool reads of it never changes while it grows here.
    SharedText text = hasSource_ ? source_ : SharedText(text_.toStdString());
    QThreadPool::globalInstance()->start([self, text = std::move(text), generation = generation_, before = built_] {
        auto u = update(before, Markdown::blocks(text.view()));
        QMetaObject::invokeMethod(
            qApp,
            [self, u = std::move(u), generation]() mutable {
                if (!self) return;
                self->building_ = false;
                // Shown even when the text moved on: a growing reply shows what it had.
                self->show(std::move(u));
                if (generation != self->generation_) self->build();
                // A long text settled: what its builds and the views of its earlier blocks freed goes back.
                else FreedMemory::returnSoon();
            },
            Qt::QueuedConnection);
    });
}

QString MarkdownDocument::copyText(int index) const {
    if (!built_ || index < 0 || std::size_t(index) >= built_->size()) return {};
    return Markdown::copyText((*built_)[std::size_t(index)]);
}

QString MarkdownDocument::copyText() const {
    QString out;
    if (!built_) return out;
    for (const auto& b : *built_) {
        const auto part = Markdown::copyText(b);
        if (part.isEmpty()) continue;
        if (!out.isEmpty()) out += QLatin1Char('\n');
        out += part;
    }
    return out;
}

void MarkdownDocument::show(Update u) {
    blocks_.resize(u.kept);
    blocks_.append(u.changed);
    built_ = std::move(u.blocks);
    model_->setBlocks(blocks_, u.kept);
    emit changed();
}

} // namespace mgkit
