#pragma once
// A Markdown text and its blocks for a view to bind to: the view sets `text`, the blocks follow.

#include <QObject>
#include <QString>
#include <QVariantList>

#include "MGKit/Markdown/MarkdownBlockModel.hpp"

namespace mgkit {

class MarkdownDocument : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QVariantList blocks READ blocks NOTIFY changed)
    // The same blocks as a list updated in place, for views of growing texts.
    Q_PROPERTY(QAbstractListModel* model READ model CONSTANT)
public:
    using QObject::QObject;
    const QString& text() const noexcept { return text_; }
    void setText(const QString& text);
    const QVariantList& blocks() const noexcept { return blocks_; }
    QAbstractListModel* model() const { return model_; }

signals:
    void changed();

private:
    QString text_;
    QVariantList blocks_;
    MarkdownBlockModel* model_ = new MarkdownBlockModel(this);
};

} // namespace mgkit
