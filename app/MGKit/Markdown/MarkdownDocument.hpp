#pragma once
// A Markdown text and its blocks for a view to bind to: the view sets `text`, the blocks follow.
// A short text is built at once; a long one on the thread pool, its blocks coming back queued,
// so a reply of megabytes never holds the window. While one build runs, newer texts wait and
// only the newest is built next. Blocks equal to those built before keep their maps, so a growing
// reply converts and compares only its changed end.
//
// A streamed reply comes as `source` instead (a SharedText in a QVariant, as the transcript's
// rows hand it over): held, compared and built from without a copy per chunk, and never turned
// into a string of the view's. While a source is set, `text` is not built.

#include <memory>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "MGKit/Chat/SharedText.hpp"
#include "MGKit/Markdown/MarkdownBlockModel.hpp"
#include "MGKit/Markdown/MarkdownBlocks.hpp"
#include "MGKit/Transcript/LiveCount.hpp"

namespace mgkit {

class MarkdownDocument : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QVariant source READ source WRITE setSource NOTIFY changed)
    Q_PROPERTY(QVariantList blocks READ blocks NOTIFY changed)
    // The same blocks as a list updated in place, for views of growing texts.
    Q_PROPERTY(QAbstractListModel* model READ model CONSTANT)
    Q_PROPERTY(bool isBuilding READ isBuilding NOTIFY changed)
public:
    // Texts up to this many characters are built on the calling thread.
    static constexpr qsizetype builtAtOnce = 32 * 1024;

    using QObject::QObject;
    const QString& text() const noexcept { return text_; }
    void setText(const QString& text);
    QVariant source() const;
    void setSource(const QVariant& source);
    void setSource(const SharedText& source);
    const QVariantList& blocks() const noexcept { return blocks_; }
    QAbstractListModel* model() const { return model_; }
    bool isBuilding() const noexcept { return building_; }
    // The copy of one shown block, or of all of them joined by line breaks, from the blocks
    // themselves: a view that made text items for only some blocks still copies every one.
    QString copyText(int index) const;
    QString copyText() const;
    // Documents alive now; for tests.
    static int live() noexcept { return LiveCount<MarkdownDocument>::live(); }

signals:
    void changed();

private:
    using Built = std::shared_ptr<const std::vector<MarkdownBlock>>;
    struct Update {
        Built blocks;
        int kept = 0;          // leading blocks equal to those of the last build
        QVariantList changed;  // the blocks after them
    };
    static Update update(const Built& before, std::vector<MarkdownBlock> blocks);
    void build();
    void show(Update update);

    QString text_;
    SharedText source_;
    bool hasSource_ = false;
    QVariantList blocks_;
    Built built_; // what blocks_ shows
    MarkdownBlockModel* model_ = new MarkdownBlockModel(this);
    quint64 generation_ = 0; // of text_
    bool building_ = false;  // a build runs on the pool
    LiveCount<MarkdownDocument> counted_;
};

} // namespace mgkit

Q_DECLARE_METATYPE(mgkit::SharedText)
