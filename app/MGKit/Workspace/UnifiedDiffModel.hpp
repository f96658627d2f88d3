#pragma once
// The lines of a unified diff for the diff view, split and styled on the thread pool; rows are
// identified by their index, so a changed text rebuilds by position.

#include <memory>
#include <vector>

#include <QAbstractListModel>
#include <QString>

#include "MGKit/Workspace/UnifiedDiff.hpp"

namespace mgkit {

class UnifiedDiffModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString diff READ diff WRITE setDiff NOTIFY diffChanged)
    Q_PROPERTY(bool isReady READ isReady NOTIFY linesChanged)
    Q_PROPERTY(int count READ count NOTIFY linesChanged)

public:
    enum Role { TextRole = Qt::UserRole + 1, InkRole, TintRole };
    explicit UnifiedDiffModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QString& diff() const noexcept { return diff_; }
    void setDiff(const QString& diff);
    bool isReady() const noexcept { return ready_; }
    int count() const { return static_cast<int>(lines_.size()); }
    const std::vector<unifiedDiff::Line>& lines() const noexcept { return lines_; }

signals:
    void diffChanged();
    void linesChanged();

private:
    void show(std::vector<unifiedDiff::Line> lines, unsigned generation);

    QString diff_;
    std::vector<unifiedDiff::Line> lines_{unifiedDiff::Line{" ", {}, {}}};
    bool ready_ = true;
    unsigned generation_ = 0;
};

} // namespace mgkit
