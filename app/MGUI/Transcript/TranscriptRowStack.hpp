#pragma once
// The transcript's entry rows stacked top to bottom, without spacing, in model order, its implicit
// height their sum. It makes the rows itself, one per row of `model` from `delegate`
// (`TranscriptRowMaker`): a Repeater renumbered and restacked every row it held for each row
// going in at the top, and built a whole earlier page in the frame that brought it.
//
// It does what a Column does, cheaper for a chat of thousands of rows: the rows stand relative
// to the row at the top of the viewport, so rows taking their heights above it move only the
// rows above it (and the stack once, by `firstRowY`), and a page of rows coming in above moves none
// of the rows already there; only rows whose place changed are moved, and of a resized row's two
// sides the one with fewer rows. Rows further than
// `cullMargin` from the viewport are hidden, so a scroll step walks none of their nodes.
// The view places the stack at y = -`firstRowY` inside a slot of `implicitHeight`, which puts the
// first row at the slot's top.

#include <memory>
#include <QPointer>
#include <vector>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QAbstractItemModel;
class QQmlComponent;

namespace mgui {

class TranscriptRowMaker;

class TranscriptRowStack : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The y of the first row in the stack's own coordinates.
    Q_PROPERTY(qreal firstRowY READ firstRowY NOTIFY firstRowYChanged)
    // How many rows the last layout placed: rows that came in count once they are placed.
    Q_PROPERTY(int laidOutRows READ laidOutRows NOTIFY laidOutRowsChanged)
    // The viewport, in the slot's coordinates (the first row's top is 0).
    Q_PROPERTY(qreal viewTop READ viewTop WRITE setViewTop NOTIFY viewChanged)
    Q_PROPERTY(qreal viewHeight READ viewHeight WRITE setViewHeight NOTIFY viewChanged)
    // How far beyond the viewport rows stay shown; off, every row is shown (a screen reader
    // reads the rows the viewport does not show).
    Q_PROPERTY(qreal cullMargin READ cullMargin WRITE setCullMargin NOTIFY viewChanged)
    Q_PROPERTY(bool culls READ culls WRITE setCulls NOTIFY viewChanged)
    Q_PROPERTY(QAbstractItemModel* model READ model WRITE setModel NOTIFY modelChanged)
    // A row's item; its required properties named as the model's roles are set from them.
    Q_PROPERTY(QQmlComponent* delegate READ delegate WRITE setDelegate NOTIFY delegateChanged)
    // A role holding a height, or below 0: a row coming in with one is built over the next
    // frames and stands at that height until it is, or until the viewport meets it: a row in the
    // viewport is made in the frame that shows it (the delegate's `inView`, when it has one, is
    // set then, for it to make its own content at once).
    Q_PROPERTY(QString estimateRole READ estimateRole WRITE setEstimateRole NOTIFY modelChanged)
    // A role holding the row's `TranscriptRowState`: a parked row is a bare item of its parked
    // height until it unparks, then built again at once, to stand at that height while its
    // content is built (the delegate's `keptHeight`, when it has one, is set to it).
    Q_PROPERTY(QString stateRole READ stateRole WRITE setStateRole NOTIFY modelChanged)

public:
    explicit TranscriptRowStack(QQuickItem* parent = nullptr);
    ~TranscriptRowStack() override;

    qreal firstRowY() const noexcept { return top_; }
    int laidOutRows() const noexcept { return laidOut_; }
    qreal viewTop() const noexcept { return viewTop_; }
    void setViewTop(qreal y);
    qreal viewHeight() const noexcept { return viewHeight_; }
    void setViewHeight(qreal h);
    qreal cullMargin() const noexcept { return cullMargin_; }
    void setCullMargin(qreal m);
    bool culls() const noexcept { return culls_; }
    void setCulls(bool on);
    QAbstractItemModel* model() const;
    void setModel(QAbstractItemModel* model);
    QQmlComponent* delegate() const;
    void setDelegate(QQmlComponent* delegate);
    QString estimateRole() const;
    void setEstimateRole(const QString& role);
    QString stateRole() const;
    void setStateRole(const QString& role);

    // The item of the model's row `index`, built now if it was still being built; null out of range.
    Q_INVOKABLE QQuickItem* itemAt(int index) const;

signals:
    void firstRowYChanged();
    void laidOutRowsChanged();
    // Rows above the viewport's top row took other heights and moved it `dy` down the slot; a
    // view scrolling by as much keeps every row in view where the person saw it.
    void rowsAboveResized(qreal dy);
    void viewChanged();
    void modelChanged();
    void delegateChanged();

protected:
    void componentComplete() override;
    void updatePolish() override;

private:
    friend class TranscriptRowMaker;
    // What the maker tells: rows went in at `at` (stand-ins of an earlier page above the
    // viewport: `pageAbove`), went, moved, or a row's stand-in was replaced by its built item.
    void inserted(std::size_t at, const std::vector<QQuickItem*>& rows, bool pageAbove = false);
    void removed(std::size_t first, std::size_t count);
    void moved(std::size_t first, std::size_t count, std::size_t to);
    void replaced(std::size_t at, QQuickItem* row);
    // A row's height followed, and Qt's hover bookkeeping stopped at it; `watch` also hides a
    // new row until the layout shows it.
    void follow(QQuickItem* row);
    void watch(QQuickItem* row);
    void rowsChanged();
    void rowResized(QQuickItem* row);
    void layOut();
    // The place of the first row the viewport meets (or of the first below it).
    std::size_t firstInView() const;
    std::size_t firstFrom(qreal top) const;
    // Makes the rows a viewport from `top` (in the stack's coordinates) meets now; whether
    // anything changed.
    bool makeInView(qreal top);
    // The viewport's top and bottom in the stack's own coordinates.
    qreal viewLo() const noexcept { return top_ + viewTop_; }
    qreal viewHi() const noexcept { return top_ + viewTop_ + viewHeight_; }
    // The viewport the frame shows: held on the rows it showed while an earlier page comes in.
    // Rows are made for it and parked only outside it: judged by different viewports, a row was
    // made and parked again in every pass of one polish, without end.
    qreal shownLo() const noexcept { return held_ ? heldAt_ : viewLo(); }
    void layOutAll();
    bool layOutResized();
    void placed(qreal top, qreal height);
    void cull();
    // Shows a row being made for the viewport or ahead of it; the next cull judges it.
    void showNow(QQuickItem* row);
    // Makes the rows ahead of the scroll after the frame being made.
    void aheadAfterFrame();
    void makeAhead();

    qreal top_ = 0;
    int laidOut_ = 0;
    qreal viewTop_ = 0;
    qreal viewHeight_ = 0;
    qreal cullMargin_ = 0;
    bool culls_ = true;
    // An earlier page came in above the viewport since the last layout.
    bool pageAbove_ = false;
    // The viewport held where the last frame showed it (in the stack's coordinates) until the
    // view tells its new place.
    bool held_ = false;
    qreal heldAt_ = 0;
    // Rows came or went (or nothing is laid out yet): every row is placed again.
    bool dirty_ = false;
    // Rows whose height changed since the last layout; only the rows beyond them move, so a row
    // measured near the viewport walks none of the thousands of rows far from it.
    std::vector<QQuickItem*> resized_;
    // Those the current layout takes.
    std::vector<QQuickItem*> resizing_;
    // Rows gone in since the last layout, not yet placed.
    std::vector<QQuickItem*> fresh_;
    // In model order; a row still being built is a stand-in of its estimated height.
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
    qreal anchorY_ = 0;
    // The row the view is kept on through this polish (a stand-in gives way to its built row).
    QPointer<QQuickItem> kept_;
    // Where the viewport last went: -1 up, 1 down, 0 not yet moved.
    int heading_ = 0;
    bool aheadQueued_ = false;
    // How long the rows ahead are made for after each frame.
    static constexpr qint64 aheadMs = 4;
    std::unique_ptr<TranscriptRowMaker> maker_;
};

} // namespace mgui
