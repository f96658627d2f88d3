#pragma once
// The model behind one agent panel on screen: the values sent for its controls until the host
// answers (shown meanwhile, the control disabled), the text of the last failure, sending the
// panel's held events at once, and what the person typed into its text fields.
//
// A control's pending value is dropped only by the answer to the newest request for that node,
// so an older answer that arrives late never erases a newer value.

#include <map>
#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Panels/PanelRecords.hpp"
#include "MGKit/Records/Coding.hpp"

namespace mgkit {

class AgentPanelController : public QObject {
    Q_OBJECT
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY inputsChanged)
    Q_PROPERTY(QString panelId READ panelId WRITE setPanelId NOTIFY inputsChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool isSendingEvents READ isSendingEvents NOTIFY sendingEventsChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY panelChanged)
    Q_PROPERTY(bool hasOwner READ hasOwner NOTIFY panelChanged)
    Q_PROPERTY(int pendingEventCount READ pendingEventCount NOTIFY panelChanged)
    Q_PROPERTY(QString waitingSummary READ waitingSummary NOTIFY panelChanged)
    // The panel's own symbol name; empty without one or without the panel.
    Q_PROPERTY(QString symbol READ symbol NOTIFY panelChanged)
    Q_PROPERTY(QString sendNowText READ sendNowText CONSTANT)
    Q_PROPERTY(QString waitingCaption READ waitingCaption CONSTANT)

public:
    explicit AgentPanelController(QObject* parent = nullptr);
    AgentPanelController(HostModel* host, std::string panelId, QObject* parent = nullptr);

    HostModel* host() const { return host_; }
    void setHost(HostModel* host);
    QString panelId() const { return QString::fromStdString(panelId_); }
    const std::string& panelIdString() const { return panelId_; }
    void setPanelId(const QString& id);

    // The host model's current record; none when it has none (yet, or any more).
    const AgentPanel* panel() const;
    bool exists() const { return panel() != nullptr; }
    // The owner chat's title, its id when the host does not know it, none without owner.
    std::optional<std::string> ownerTitle() const;
    bool hasOwner() const { return ownerTitle().has_value(); }
    QString symbol() const {
        const auto* p = panel();
        return p && p->symbol ? QString::fromStdString(*p->symbol) : QString();
    }
    int pendingEventCount() const;
    QString waitingSummary() const;
    static QString sendNowText() { return qs(PanelWaitingText::sendNow); }
    static QString waitingCaption() { return qs(PanelWaitingText::caption); }

    QString error() const { return error_; }
    bool isSendingEvents() const { return isSendingEvents_; }
    const std::map<std::string, mg_proto::json::Value>& pending() const { return pending_; }
    bool isSending(const std::string& nodeId) const { return pending_.contains(nodeId); }
    bool isWaitingFor(const std::string& nodeId) const;
    // The pending text of a choice control, else the stored one.
    std::optional<std::string> selection(const std::string& nodeId, const std::optional<std::string>& stored) const;
    // The pending flag of a toggle or checkbox, else the stored one.
    bool flag(const std::string& nodeId, bool stored) const;

    // Sends one control value; `sent` runs once the host accepted it.
    void act(const std::string& nodeId, mg_proto::json::Value value, std::function<void()> sent = {});
    Q_INVOKABLE void press(const QString& nodeId);
    Q_INVOKABLE void setFlag(const QString& nodeId, bool on);
    Q_INVOKABLE void pick(const QString& nodeId, const QString& value);
    Q_INVOKABLE void sendEvents();

    // Text fields: what is typed, whether it may be sent, and sending it.
    Q_INVOKABLE QString draft(const QString& nodeId) const;
    Q_INVOKABLE void setDraft(const QString& nodeId, const QString& text);
    Q_INVOKABLE bool canSubmit(const QString& nodeId) const;
    Q_INVOKABLE void submit(const QString& nodeId);

signals:
    void inputsChanged();
    void panelChanged();
    void errorChanged();
    void sendingEventsChanged();
    // A node's pending value, or its typed text, changed.
    void nodeChanged(const QString& nodeId);
    // A submit took the keyboard focus from the panel's fields.
    void focusCleared();

private:
    friend QCoro::Task<void> runAct(QPointer<AgentPanelController>, QPointer<HostModel>, std::string, std::string,
                                    mg_proto::json::Value, std::uint64_t, std::function<void()>);
    friend QCoro::Task<void> runSendEvents(QPointer<AgentPanelController>, QPointer<HostModel>, std::string);
    void setError(const QString& e);
    void setSendingEvents(bool on);
    void finishAct(const std::string& nodeId, std::uint64_t seq);

    QPointer<HostModel> host_;
    QMetaObject::Connection hostConnection_;
    std::string panelId_;
    std::map<std::string, mg_proto::json::Value> pending_;
    std::map<std::string, std::uint64_t> sequence_;
    std::map<std::string, QString> drafts_;
    QString error_;
    bool isSendingEvents_ = false;
};

} // namespace mgkit
