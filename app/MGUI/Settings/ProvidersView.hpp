#pragma once
// A host's agent providers: the list with its search, rescan, catalogue update and installs, and
// the editor of one provider or of a new custom agent. One request at a time (the kit's
// ProvidersModel refuses a second while one runs); every answer is the host's whole new list.
// Environment values can hold API keys: the list's rows never carry them, and the editor's
// fields show them masked.

#include <optional>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Model/ProvidersModel.hpp"
#include "MGKit/Records/Providers.hpp"
#include "MGKit/Records/RecordListModel.hpp"
#include "MGUI/Settings/ProvidersSetting.hpp"

namespace mgui {

namespace ProvidersText {
inline const QString inNewChat = QStringLiteral("In New Chat");
inline const QString manage = QStringLiteral("Manage Providers\u2026");
inline const QString customTitle = QStringLiteral("Custom ACP Agent");
inline const QString envError = QStringLiteral("Each environment variable needs a unique name.");
inline const QString defaultNote =
    QStringLiteral("This host's default agent: Inbox chats and delegated requests start on it, so it stays enabled.");
inline const QString commandFooter = QStringLiteral(
    "Leave the command blank to use the discovered one. Enter arguments one per line, without shell quotes; no shell "
    "runs them.");
inline const QString unverified = QStringLiteral("Unverified (no checksum)");
inline const QString unverifiedTitle = QStringLiteral("Install an unverified agent?");
// The fixed words of the list and the editor, by name.
QVariantMap words();
} // namespace ProvidersText

// The editor's environment variables, in the user's order.
class EnvironmentListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The provider editor owns it.")
public:
    struct Entry {
        QString key, value;
    };
    enum Role { KeyRole = Qt::UserRole + 1, ValueRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(entries_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    const std::vector<Entry>& entries() const noexcept { return entries_; }
    void setEntries(std::vector<Entry> entries);
    Q_INVOKABLE void add();
    Q_INVOKABLE void remove(int row);
    Q_INVOKABLE void setKey(int row, const QString& key);
    Q_INVOKABLE void setValue(int row, const QString& value);

private:
    std::vector<Entry> entries_;
};

class ProviderEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The providers list makes it.")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool creating READ creating CONSTANT)
    Q_PROPERTY(bool hostDefault READ hostDefault CONSTANT)
    Q_PROPERTY(QString defaultNote READ defaultNote CONSTANT)
    Q_PROPERTY(QString commandHeader READ commandHeader CONSTANT)
    Q_PROPERTY(QString commandFooter READ commandFooter CONSTANT)
    Q_PROPERTY(QString id MEMBER id_ NOTIFY changed)
    Q_PROPERTY(QString name MEMBER name_ NOTIFY changed)
    Q_PROPERTY(bool enabled MEMBER enabled_ NOTIFY changed)
    Q_PROPERTY(QString command MEMBER command_ NOTIFY changed)
    Q_PROPERTY(bool overridesArguments MEMBER overridesArguments_ NOTIFY changed)
    Q_PROPERTY(QString arguments MEMBER arguments_ NOTIFY changed)
    Q_PROPERTY(mgui::EnvironmentListModel* environment READ environment CONSTANT)
    // The editor's own message, else the list model's.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QVariant texts READ textsValue CONSTANT)

public:
    QVariant textsValue() const { return ProvidersText::words(); }
    ProviderEditorModel(mgkit::ProvidersModel& model, const mgkit::ProviderConfig& initial, bool creating, bool hostDefault,
                        QObject* parent = nullptr);
    QString title() const { return creating_ ? ProvidersText::customTitle : name0_; }
    bool creating() const noexcept { return creating_; }
    bool hostDefault() const noexcept { return hostDefault_; }
    QString defaultNote() const { return ProvidersText::defaultNote; }
    QString commandHeader() const;
    QString commandFooter() const { return ProvidersText::commandFooter; }
    EnvironmentListModel* environment() noexcept { return &environment_; }
    QString error() const;
    bool busy() const;

    // The configuration the form describes, or the reason it cannot be sent.
    struct Built {
        std::optional<mgkit::ProviderConfig> config;
        QString error;
    };
    Built build() const;
    // Clears the editor's message, checks the form and sends it; `closed` after the host took it.
    Q_INVOKABLE void save();
    Q_INVOKABLE void reset();

signals:
    void changed();
    void closed();

private:
    void finish(QCoro::Task<bool> request);

    QPointer<mgkit::ProvidersModel> model_;
    QString name0_;
    std::string initialId_;
    bool creating_, hostDefault_;
    QString id_, name_, command_, arguments_;
    bool enabled_ = true, overridesArguments_ = false;
    EnvironmentListModel environment_;
    std::optional<QString> error_;
};

class ProvidersListModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Whether the list asks the host for its providers when it shows and when the host connects;
    // a summary of the host's agents needs none.
    Q_PROPERTY(bool autoLoad MEMBER autoLoad_)
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY hostChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString footer READ footer CONSTANT)
    // The names of the agents the host offers in New Chat, joined by ", ".
    Q_PROPERTY(QString newChatAgents READ newChatAgents NOTIFY hostChanged)
    Q_PROPERTY(QString listFooter READ listFooter NOTIFY hostChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY rowsChanged)
    // The providers matching the query: the record's fields without its environment, and id,
    // name, status, commandLine and showsInstall.
    Q_PROPERTY(mgkit::RecordListModel* rows READ rows CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(mgui::ProviderEditorModel* editor READ editor NOTIFY editorChanged)
    // The unverified agent waiting for the person to accept the risk, and the words naming it.
    Q_PROPERTY(QString confirmingInstall READ confirmingInstall NOTIFY stateChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle CONSTANT)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY stateChanged)
    Q_PROPERTY(QVariant texts READ textsValue CONSTANT)

public:
    QVariant textsValue() const { return ProvidersText::words(); }
    explicit ProvidersListModel(QObject* parent = nullptr);
    mgkit::HostModel* host() const { return host_; }
    void setHost(mgkit::HostModel* host);
    bool isConnected() const { return host_ && host_->isConnected(); }
    QString title() const { return ProvidersSetting::title; }
    QString footer() const { return ProvidersSetting::footer; }
    QString newChatAgents() const;
    QString listFooter() const;
    QString query() const { return query_; }
    void setQuery(const QString& q);
    mgkit::RecordListModel* rows() const noexcept { return rows_; }
    bool busy() const { return model_ && model_->busy(); }
    QString error() const;
    ProviderEditorModel* editor() const { return editor_; }
    QString confirmingInstall() const { return confirming_; }
    QString confirmTitle() const { return ProvidersText::unverifiedTitle; }
    QString confirmText() const;
    mgkit::ProvidersModel* providers() const { return model_; }
    void classBegin() override { completed_ = false; }
    void componentComplete() override;

    Q_INVOKABLE void load(bool updateCatalog);
    // An agent without a checksum waits for confirmInstall().
    Q_INVOKABLE void install(const QString& id);
    Q_INVOKABLE void confirmInstall();
    Q_INVOKABLE void cancelInstall();
    Q_INVOKABLE void configure(const QString& id);
    Q_INVOKABLE void addCustom();
    Q_INVOKABLE void closeEditor();

signals:
    void hostChanged();
    void rowsChanged();
    void stateChanged();
    void editorChanged();

private:
    void refresh();
    void openEditor(const mgkit::ProviderConfig& config, bool creating);
    const mgkit::ProviderInfo* find(const QString& id) const;

    QPointer<mgkit::HostModel> host_;
    QPointer<mgkit::ProvidersModel> model_;
    mgkit::RecordList<mgkit::ProviderInfo>* rows_;
    QPointer<ProviderEditorModel> editor_;
    QString query_, confirming_;
    bool wasConnected_ = false;
    bool autoLoad_ = true;
    bool completed_ = true;
};

} // namespace mgui
