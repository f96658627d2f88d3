#pragma once
// The inbox screen: the messages of every host newest first (unread ones, read ones on request,
// and the selected one always), the selected message's detail, and what a click, a row menu or
// "Mark All Read" does. The view sets `appModel` and binds.
//
// Every request reports its failure through the app model's commandError; nothing is rolled back.

#include <memory>
#include <optional>
#include <vector>

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "MGKit/Directory/InboxList.hpp"

namespace mgdesktop {

class AppModel;

// The listed rows, updated in place while the same messages stay listed.
class InboxRows : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { ItemIdRole = Qt::UserRole + 1, SourceRole, IsRunRole, SentRole, HeadlineRole, UnreadRole, SelectedRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(items_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setItems(std::vector<mgkit::InboxItem> items, std::optional<mgkit::InboxSelection> selected);
    const std::vector<mgkit::InboxItem>& items() const noexcept { return items_; }

private:
    std::vector<mgkit::InboxItem> items_;
    std::optional<mgkit::InboxSelection> selected_;
};

class InboxModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* appModel READ appModel WRITE setAppModel NOTIFY appModelChanged)
    Q_PROPERTY(QAbstractListModel* rows READ rows CONSTANT)
    Q_PROPERTY(bool showsEmpty READ showsEmpty NOTIFY changed)
    // "Show Read (n)" or "Hide Read"; empty while no message is read.
    Q_PROPERTY(QString showReadTitle READ showReadTitle NOTIFY changed)
    Q_PROPERTY(bool canMarkAllRead READ canMarkAllRead NOTIFY changed)
    // The selected message: {id, source, caption, title, body, hasChat, openTitle, openHint,
    // goneText}; empty when nothing is selected or the message is gone.
    Q_PROPERTY(QVariantMap detail READ detail NOTIFY changed)
    Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY changed)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString markAllReadTitle READ markAllReadTitle CONSTANT)
    Q_PROPERTY(QString emptyTitle READ emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyDescription READ emptyDescription CONSTANT)
    Q_PROPERTY(QString noMessageTitle READ noMessageTitle CONSTANT)
    Q_PROPERTY(QString noMessageHint READ noMessageHint CONSTANT)

public:
    explicit InboxModel(QObject* parent = nullptr);
    ~InboxModel() override;

    AppModel* appModel() const { return app_; }
    void setAppModel(AppModel* app);
    QAbstractListModel* rows() const { return rows_; }
    bool showsEmpty() const { return rows_->items().empty(); }
    QString showReadTitle() const;
    bool canMarkAllRead() const;
    QVariantMap detail() const;
    bool hasDetail() const { return !detail().isEmpty(); }
    QString title() const { return mgkit::InboxText::title; }
    QString markAllReadTitle() const { return mgkit::InboxText::markAllRead; }
    QString emptyTitle() const { return mgkit::InboxText::emptyTitle; }
    QString emptyDescription() const { return mgkit::InboxText::emptyDescription; }
    QString noMessageTitle() const { return mgkit::InboxText::noMessage; }
    QString noMessageHint() const { return mgkit::InboxText::noMessageHint; }

    // A click on a row: selects it and marks it read when unread.
    Q_INVOKABLE void open(int row);
    // The way back to the sending chat, from a row's menu or from the detail.
    Q_INVOKABLE void openChat(int row);
    Q_INVOKABLE void openSelectedChat();
    Q_INVOKABLE void toggleShowRead();
    Q_INVOKABLE void markAllRead();
    // The row's context menu: {id, title, symbol, destructive} entries.
    Q_INVOKABLE QVariantList menu(int row) const;
    Q_INVOKABLE void trigger(int row, const QString& action);

    // The actions themselves, awaited by tests.
    QCoro::Task<void> openItem(mgkit::InboxItem item);
    void openChatOf(mgkit::InboxItem item);
    // Clears the selection first when it is this message, and leaves it cleared on failure.
    QCoro::Task<void> removeItem(mgkit::InboxItem item);
    QCoro::Task<void> setRead(mgkit::InboxItem item, bool read);

signals:
    void appModelChanged();
    void changed();

private:
    void refresh();
    void watchHosts();
    const mgkit::InboxItem* itemAt(int row) const;
    std::optional<mgkit::InboxSelection> selected() const;
    // Runs a request; its failure goes to the app model's commandError.
    QCoro::Task<void> perform(QCoro::Task<void> task);

    QPointer<AppModel> app_;
    InboxRows* rows_ = new InboxRows(this);
    std::vector<QMetaObject::Connection> hostConnections_;
    std::shared_ptr<void> minuteTimer_;
};

} // namespace mgdesktop
