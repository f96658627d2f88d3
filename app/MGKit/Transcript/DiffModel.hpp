#pragma once
// The shown lines of one file edit for the diff view. The lines are worked out on the thread
// pool, once per key (the call and content the edit belongs to), and kept for later views.

#include <memory>
#include <optional>
#include <vector>

#include <QAbstractListModel>
#include <QString>
#include <QVariant>

#include "MGKit/Transcript/DiffLines.hpp"
#include "MGKit/Transcript/LiveCount.hpp"

namespace mgkit {

class DiffModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY inputsChanged)
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY inputsChanged)
    Q_PROPERTY(QVariant oldText READ oldText WRITE setOldText NOTIFY inputsChanged)
    Q_PROPERTY(QString newText READ newText WRITE setNewText NOTIFY inputsChanged)
    Q_PROPERTY(bool isReady READ isReady NOTIFY linesChanged)
    Q_PROPERTY(bool isTooLarge READ isTooLarge NOTIFY linesChanged)
    Q_PROPERTY(QString tooLargeText READ tooLargeText CONSTANT)

public:
    enum Role { TextRole = Qt::UserRole + 1, IsRemovedRole };
    using Lines = std::shared_ptr<const std::optional<std::vector<DiffLine>>>;

    explicit DiffModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QString& key() const noexcept { return key_; }
    void setKey(const QString& key);
    const QString& path() const noexcept { return path_; }
    void setPath(const QString& path);
    QVariant oldText() const { return oldText_ ? QVariant(*oldText_) : QVariant(); }
    void setOldText(const QVariant& text);
    const QString& newText() const noexcept { return newText_; }
    void setNewText(const QString& text);
    bool isReady() const noexcept { return lines_ != nullptr; }
    bool isTooLarge() const noexcept { return lines_ && !lines_->has_value(); }
    QString tooLargeText() const { return QString::fromLatin1(DiffLines::tooLargeText); }

    // The lines computed for a key so far; for tests.
    static Lines cached(const QString& key);
    // Diff models alive now; for tests.
    static int live() noexcept { return LiveCount<DiffModel>::live(); }

signals:
    void inputsChanged();
    void linesChanged();

private:
    void schedule();
    void compute();
    void show(Lines lines);

    QString key_;
    QString path_;
    std::optional<QString> oldText_;
    QString newText_;
    Lines lines_;
    bool scheduled_ = false;
    int generation_ = 0;
    LiveCount<DiffModel> counted_;
};

} // namespace mgkit
