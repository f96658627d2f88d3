#include "MGKit/Markdown/MarkdownDocument.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include "MGKit/Markdown/MarkdownBlocks.hpp"

namespace mgkit {

void MarkdownDocument::setText(const QString& text) {
    if (text == text_ && (!blocks_.isEmpty() || building_)) return;
    text_ = text;
    ++generation_;
    if (text.size() <= builtAtOnce && !building_) {
        show(Markdown::toVariant(Markdown::blocks(text.toStdString())));
        return;
    }
    if (!building_) build();
}

void MarkdownDocument::build() {
    building_ = true;
    QPointer<MarkdownDocument> self(this);
    QThreadPool::globalInstance()->start([self, text = text_, generation = generation_] {
        auto blocks = Markdown::toVariant(Markdown::blocks(text.toStdString()));
        QMetaObject::invokeMethod(
            qApp,
            [self, blocks = std::move(blocks), generation] {
                if (!self) return;
                self->building_ = false;
                // Shown even when the text moved on: a growing reply shows what it had.
                self->show(blocks);
                if (generation != self->generation_) self->build();
            },
            Qt::QueuedConnection);
    });
}

void MarkdownDocument::show(const QVariantList& blocks) {
    blocks_ = blocks;
    model_->setBlocks(blocks_);
    emit changed();
}

} // namespace mgkit
