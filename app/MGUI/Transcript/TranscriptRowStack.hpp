#pragma once
// The transcript's entry rows stacked top to bottom, without spacing, in the order of its child
// items (a Repeater keeps them in model order), its implicit height their sum.
//
// It does what a Column does, cheaper for a chat of thousands of rows: the rows stand relative
// to the row at the top of the viewport, so rows taking their heights above it move only the
// rows above it (and the stack once, by `firstRowY`), and a page of rows coming in above moves none
// of the rows already there; only rows whose place changed are moved. Rows further than
// `cullMargin` from the viewport are hidden, so a scroll step walks none of their nodes.
// The view places the stack at y = -`firstRowY` inside a slot of `implicitHeight`, which puts the
// first row at the slot's top.

#include <QPointer>
#include <QSet>
#include <vector>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace mgui {

class TranscriptRowStack : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The y of the first row in the stack's own coordinates.
    Q_PROPERTY(qreal firstRowY READ firstRowY NOTIFY firstRowYChanged)
    // The viewport, in the slot's coordinates (the first row's top is 0).
    Q_PROPERTY(qreal viewTop READ viewTop WRITE setViewTop NOTIFY viewChanged)
    Q_PROPERTY(qreal viewHeight READ viewHeight WRITE setViewHeight NOTIFY viewChanged)
    // How far beyond the viewport rows stay shown; off, every row is shown (a screen reader
    // reads the rows the viewport does not show).
    Q_PROPERTY(qreal cullMargin READ cullMargin WRITE setCullMargin NOTIFY viewChanged)
    Q_PROPERTY(bool culls READ culls WRITE setCulls NOTIFY viewChanged)

public:
    explicit TranscriptRowStack(QQuickItem* parent = nullptr);

    qreal firstRowY() const noexcept { return top_; }
    qreal viewTop() const noexcept { return viewTop_; }
    void setViewTop(qreal y);
    qreal viewHeight() const noexcept { return viewHeight_; }
    void setViewHeight(qreal h);
    qreal cullMargin() const noexcept { return cullMargin_; }
    void setCullMargin(qreal m);
    bool culls() const noexcept { return culls_; }
    void setCulls(bool on);

signals:
    void firstRowYChanged();
    void viewChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void updatePolish() override;

private:
    void rowsChanged();
    void rowResized(QQuickItem* row);
    void layOutAll();
    bool layOutResized();
    void placed(qreal top, qreal height);
    void cull();

    qreal top_ = 0;
    qreal viewTop_ = 0;
    qreal viewHeight_ = 0;
    qreal cullMargin_ = 0;
    bool culls_ = true;
    // Rows came or went (or nothing is laid out yet): every row is placed again.
    bool dirty_ = false;
    // Rows whose height changed since the last layout; only the rows beyond them move, so a row
    // measured near the viewport walks none of the thousands of rows far from it.
    std::vector<QQuickItem*> resized_;
    // Those the current layout takes.
    std::vector<QQuickItem*> resizing_;
    // The rows in child order, taken again only when the children changed (a copy of the child
    // list, whose buffer changes with them).
    QList<QQuickItem*> children_;
    std::vector<QQuickItem*> rows_;
    // The heights the rows were laid out with, by place.
    std::vector<qreal> heights_;
    // The rows the last cull left shown: the next one touches only those and the rows near the
    // new viewport, not every row. All of them again after rows came or went.
    std::vector<QQuickItem*> shown_;
    bool fullCull_ = true;
    // The row that stays put at the next layout, and where it stands.
    QPointer<QQuickItem> anchor_;
    std::ptrdiff_t anchorAt_ = -1;
    QSet<const QQuickItem*> others_;
    qreal anchorY_ = 0;
};

} // namespace mgui
