#pragma once
// One selection across all the text blocks of a message, as in a document: a drag from a
// paragraph through a list into a code block selects the end of the first, every block between
// and the start of the last, and the copy is their text joined by line breaks (each list item
// with its marker, a table's cells by tabs within a row). The blocks stay separate text items (so code blocks and tables keep their
// own frames and copy buttons); they register here and leave mouse selection to this object.
// A long reply makes text items only for blocks near the viewport: each text names its block
// (`top`, the reply's top-level block), and a block without items inside the selection is
// copied from the document's blocks, as is the whole reply after selectAll.

#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QQuickItem>
#include <QString>
#include <QVector>
#include <QtQml/qqmlregistration.h>

namespace mgui {

class MessageSelection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The item whose coordinates press/extend take: the message.
    Q_PROPERTY(QQuickItem* root READ root WRITE setRoot NOTIFY rootChanged)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    // The MarkdownDocument whose blocks the texts show, for the copy of blocks with no items.
    Q_PROPERTY(QObject* document READ document WRITE setDocument NOTIFY documentChanged)
    // The top-level blocks that hold the selection's two ends (-1 for none): a view keeps their
    // items, so a drag goes on where it started after the start scrolled away.
    Q_PROPERTY(int anchorBlock READ anchorBlock NOTIFY selectionChanged)
    Q_PROPERTY(int focusBlock READ focusBlock NOTIFY selectionChanged)

public:
    explicit MessageSelection(QObject* parent = nullptr);
    ~MessageSelection() override;

    QQuickItem* root() const { return root_; }
    void setRoot(QQuickItem* root);
    QObject* document() const { return document_; }
    void setDocument(QObject* document);
    int anchorBlock() const { return active_ && !whole_ ? anchor_.top : -1; }
    int focusBlock() const { return active_ && !whole_ ? focus_.top : -1; }

    // A text block of the message (a TextEdit); `prefix` is what a copy puts before it when the
    // selection takes its start (a list item's marker), `separator` what joins it to the block
    // before (a line break when empty). A table's cells give theirs (a line break for a row's first,
    // a tab for the others), and an empty one inside the selection still takes its place. `top`
    // is the top-level block the text belongs to, or -1 where the view makes every block.
    Q_INVOKABLE void add(QQuickItem* text, const QString& prefix = QString(), const QString& separator = QString(),
                         int top = -1);
    Q_INVOKABLE void remove(QQuickItem* text);

    // A press at a point of the root starts a selection there (and clears every other message's).
    Q_INVOKABLE void press(qreal x, qreal y);
    // A drag to a point selects from the press to it, through every block between.
    Q_INVOKABLE void extend(qreal x, qreal y);
    Q_INVOKABLE void selectWordAt(qreal x, qreal y);
    // The whole message; its copy is every block's text, made or not.
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clear();
    // The link under a point of the root, or empty.
    Q_INVOKABLE QString linkAt(qreal x, qreal y) const;

    QString selectedText() const;
    bool hasSelection() const { return active_ && !selectedText().isEmpty(); }

    // A text that selects by itself (a prompt, a thought, a tool's output) took a selection:
    // the one shown before, in a message or another such text, goes.
    static void textSelected(QQuickItem* text);

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void rootChanged();
    void documentChanged();
    void selectionChanged();

private:
    struct Block {
        QPointer<QQuickItem> item;
        QString prefix;
        QString separator;
        int top = -1;
    };
    struct Place {
        QPointer<QQuickItem> item;
        int top = -1;
        int position = 0;
    };
    void sortBlocks();
    int indexOf(const QQuickItem* item) const;
    Place placeAt(QPointF point) const;
    void changed();
    void apply();
    void selectIn(int block, int start, int end) const;
    QString textOfBlocks(int from, int to) const;
    QString computeText() const;

    QPointer<QQuickItem> root_;
    QPointer<QObject> document_;
    QVector<Block> blocks_;
    Place anchor_;
    Place focus_;
    bool active_ = false;
    bool whole_ = false;  // selectAll: every block, made or not
    // The copy, made once per change: every text of the message binds to it.
    mutable QString text_;
    mutable bool textKnown_ = false;
};

} // namespace mgui
