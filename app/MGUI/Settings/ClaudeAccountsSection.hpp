#pragma once
// The Claude logins of one host in the host's order: the first one marked (new chats start on
// it), each with its e-mail and five-hour usage, reordered by drag or menu, logged in through a
// terminal the host opens, added by name and removed after a confirmation. Each request clears
// the error line as it starts. The account picker offers the same logins as choices.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Records/ClaudeAccounts.hpp"
#include "MGUI/Settings/HostSettingSection.hpp"

namespace mgui {

// One row per login; rows change in place while the logins keep their order.
class ClaudeLoginListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The accounts section owns it.")
public:
    struct Row {
        QString entryId; // "" for the main login
        QString name, email;
        bool isFirst = false, isMain = false, canMoveUp = false, canMoveDown = false;
        bool hasUsage = false;
        double usage = 0;
        QString usageText;
        friend bool operator==(const Row&, const Row&) = default;
    };
    enum Role { EntryIdRole = Qt::UserRole + 1, NameRole, EmailRole, IsFirstRole, IsMainRole, CanMoveUpRole, CanMoveDownRole,
                HasUsageRole, UsageRole, UsageTextRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    const std::vector<Row>& rows() const noexcept { return rows_; }
    void sync(std::vector<Row> rows);

private:
    std::vector<Row> rows_;
};

class ClaudeAccountsModel : public mgui::HostSectionModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgui::ClaudeLoginListModel* logins READ logins CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString footer READ footer CONSTANT)
    Q_PROPERTY(QString addTitle READ addTitle CONSTANT)
    Q_PROPERTY(QString addMessage READ addMessage CONSTANT)
    Q_PROPERTY(QString namePrompt READ namePrompt CONSTANT)
    Q_PROPERTY(QString removeTitle READ removeTitle CONSTANT)
    Q_PROPERTY(QString removeMessage READ removeMessage CONSTANT)
    // The add alert is open, with the name typed so far.
    Q_PROPERTY(bool addsAccount READ addsAccount NOTIFY dialogChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY dialogChanged)
    // The name of the account whose removal awaits confirmation, "" when none does.
    Q_PROPERTY(QString removing READ removingName NOTIFY dialogChanged)
    // The buttons' and menu's words, by their names in ClaudeAccountText.
    Q_PROPERTY(QVariant texts READ textsValue CONSTANT)
    // A row being dragged (-1 for none), and the row it would be dropped before: -1 while the
    // drop would leave the order as it is; the view draws its line there.
    Q_PROPERTY(int dragRow READ dragRow NOTIFY dragChanged)
    Q_PROPERTY(int dropIndex READ dropIndex NOTIFY dragChanged)

public:
    static QVariantMap texts();
    QVariant textsValue() const { return texts(); }
    explicit ClaudeAccountsModel(QObject* parent = nullptr);
    ClaudeLoginListModel* logins() noexcept { return &logins_; }
    QString title() const { return mgkit::ClaudeAccountText::section; }
    QString footer() const { return mgkit::ClaudeAccountText::orderMessage + u' ' + mgkit::ClaudeAccountText::addMessage; }
    QString addTitle() const { return mgkit::ClaudeAccountText::addTitle; }
    QString addMessage() const { return mgkit::ClaudeAccountText::addMessage; }
    QString namePrompt() const { return mgkit::ClaudeAccountText::namePrompt; }
    QString removeTitle() const { return mgkit::ClaudeAccountText::removeTitle; }
    QString removeMessage() const { return mgkit::ClaudeAccountText::removeMessage; }
    bool addsAccount() const noexcept { return addsAccount_; }
    QString name() const { return name_; }
    void setName(const QString& n) {
        if (n == name_) return;
        name_ = n;
        emit dialogChanged();
    }
    QString removingName() const;

    // Opens the add alert with an empty name; the name is sent as typed.
    Q_INVOKABLE void beginAdd();
    Q_INVOKABLE void confirmAdd();
    Q_INVOKABLE void cancelAdd();
    // The login of that row ("" for the main login).
    Q_INVOKABLE void logIn(const QString& entryId);
    Q_INVOKABLE void beginRemove(const QString& entryId);
    Q_INVOKABLE void confirmRemove();
    Q_INVOKABLE void cancelRemove();
    // A list move: from a row, dropped before a row.
    Q_INVOKABLE void move(int from, int to);
    Q_INVOKABLE void moveUp(int row) { move(row, row - 1); }
    Q_INVOKABLE void moveDown(int row) { move(row, row + 2); }
    // The row's context menu, {id, title, enabled}: "Move Up" and "Move Down".
    Q_INVOKABLE QVariantList rowMenu(int row) const;
    Q_INVOKABLE void rowMenuAction(int row, const QString& action);
    // Dragging: the row picked up, the pointer at y over the rows whose middles are `midpoints`
    // (top to bottom, in the same coordinates), and the drop, which moves like the menu does.
    Q_INVOKABLE void beginDrag(int row);
    Q_INVOKABLE void dragOver(const QVariantList& midpoints, double y);
    Q_INVOKABLE void endDrag();
    Q_INVOKABLE void cancelDrag();
    int dragRow() const noexcept { return dragRow_; }
    int dropIndex() const noexcept { return dropIndex_; }
    // The time the usage rings are read at (milliseconds since 1970).
    void setNow(std::function<std::int64_t()> now) { now_ = std::move(now); }
    void refresh();

signals:
    void dialogChanged();
    void dragChanged();
    // A login terminal the host opened, for the embedding screen to show.
    void terminalOpened(const QString& hostId, int terminalId);

protected:
    void follow(mgkit::HostModel* h) override;
    void reset() override;

private:
    void openLogin(std::function<QCoro::Task<std::uint32_t>(mgkit::HostModel*)> request);

    ClaudeLoginListModel logins_;
    std::function<std::int64_t()> now_;
    bool addsAccount_ = false;
    QString name_;
    std::optional<mgkit::ClaudeAccount> removing_;
    int dragRow_ = -1, dropIndex_ = -1;
};

// The choice of a Claude login: the host's logins in its order, as "Name (e-mail)", tagged with
// the account id or "" for the main login. A tag no login has selects nothing and stays.
class ClaudeAccountPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY changed)
    Q_PROPERTY(QStringList titles READ titles NOTIFY changed)
    Q_PROPERTY(QStringList tags READ tags NOTIFY changed)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)

public:
    using QObject::QObject;
    mgkit::HostModel* host() const { return host_; }
    void setHost(mgkit::HostModel* host);
    QString selection() const { return selection_; }
    void setSelection(const QString& tag) {
        if (tag == selection_) return;
        selection_ = tag;
        emit changed();
    }
    QStringList titles() const;
    QStringList tags() const;
    int selectedIndex() const;
    Q_INVOKABLE void select(int index);

signals:
    void changed();

private:
    QPointer<mgkit::HostModel> host_;
    QString selection_;
};

} // namespace mgui
