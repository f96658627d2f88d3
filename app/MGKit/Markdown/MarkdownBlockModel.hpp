#pragma once
// A Markdown text's blocks as a list the views recycle: as a streamed text grows, blocks that
// stayed the same keep their rows, a changed block changes in place and new ones are appended.
// Each row's one role, "modelData", is the block as Markdown::toVariant gives it. Many new
// blocks are appended a slice per frame, so a view never makes thousands of items at once.

#include <QAbstractListModel>
#include <QTimer>
#include <QVariantList>

namespace mgkit {

class MarkdownBlockModel : public QAbstractListModel {
    Q_OBJECT
public:
    // At most this many rows, or rows of about this many characters, are appended in one go.
    static constexpr int sliceRows = 24;
    static constexpr qsizetype sliceCharacters = 24 * 1024;

    explicit MarkdownBlockModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(blocks_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{Qt::UserRole + 1, "modelData"}}; }

    // The first `kept` rows are known to be unchanged and are not compared.
    void setBlocks(const QVariantList& blocks, int kept = 0);
    // The rows shown so far; the whole list once every slice is in.
    const QVariantList& blocks() const noexcept { return blocks_; }
    bool isComplete() const noexcept { return blocks_.size() == target_.size(); }

private:
    void appendSlice();

    QVariantList blocks_;
    QVariantList target_; // the list being shown
    QTimer slices_;
};

} // namespace mgkit
