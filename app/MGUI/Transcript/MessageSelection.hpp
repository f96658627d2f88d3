#pragma once
// One selection across all the text blocks of a message, as in a document: a drag from a
// paragraph through a list into a code block selects the end of the first, every block between
// and the start of the last, and the copy is their text joined by line breaks (each list item
// with its marker, a table's cells by tabs within a row). The blocks stay separate text items (so code blocks and tables keep their
// own frames and copy buttons); they register here and leave mouse selection to this object.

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

public:
    explicit MessageSelection(QObject* parent = nullptr);
    ~MessageSelection() override;

    QQuickItem* root() const { return root_; }
    void setRoot(QQuickItem* root);

    // A text block of the message (a TextEdit); `prefix` is what a copy puts before it when the
    // selection takes its start (a list item's marker), `separator` what joins it to the block
    // before (a line break when empty). A table's cells give theirs (a line break for a row's first,
    // a tab for the others), and an empty one inside the selection still takes its place.
    Q_INVOKABLE void add(QQuickItem* text, const QString& prefix = QString(), const QString& separator = QString());
    Q_INVOKABLE void remove(QQuickItem* text);

    // A press at a point of the root starts a selection there (and clears every other message's).
    Q_INVOKABLE void press(qreal x, qreal y);
    // A drag to a point selects from the press to it, through every block between.
    Q_INVOKABLE void extend(qreal x, qreal y);
    Q_INVOKABLE void selectWordAt(qreal x, qreal y);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clear();
    // The link under a point of the root, or empty.
    Q_INVOKABLE QString linkAt(qreal x, qreal y) const;

    QString selectedText() const;
    bool hasSelection() const { return !selectedText().isEmpty(); }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void rootChanged();
    void selectionChanged();

private:
    struct Block {
        QPointer<QQuickItem> item;
        QString prefix;
        QString separator;
    };
    struct Place {
        int block = -1;
        int position = 0;
    };
    void sortBlocks();
    Place placeAt(QPointF point) const;
    void apply();
    void selectIn(int block, int start, int end) const;

    QPointer<QQuickItem> root_;
    QVector<Block> blocks_;
    Place anchor_;
    Place focus_;
    bool active_ = false;
};

} // namespace mgui
