#pragma once
// Three facts shown next to a chat or workspace: whether the workspace stays in the review lane
// after the person leaves it (a toggle), that a chat's agent sleeps, and the Unity editor's state
// of a Unity project's workspace.

#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Records/Interface.hpp"
#include "MGKit/Records/Projects.hpp"

namespace mgkit {


namespace AsleepBadge {
inline const QString text = QStringLiteral("Asleep");
inline const QString help = QStringLiteral("The agent sleeps to save memory; it wakes for the next message");
inline const QString identifier = QStringLiteral("chat-asleep");
} // namespace AsleepBadge

struct UnityBadgeText {
    QString label;
    QString symbol;
    QString color; // "secondary", "green", "orange"
    bool animated = false; // the pulsing copy symbol
    friend bool operator==(const UnityBadgeText&, const UnityBadgeText&) = default;
};
// None when nothing is worth a badge.
std::optional<UnityBadgeText> unityBadge(const UnityState& state);

// The Unity badge of a workspace, following the host's Unity states.
class UnityBadgeModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(QString workspaceId READ workspaceIdText WRITE setWorkspaceId NOTIFY changed)
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    Q_PROPERTY(QString color READ color NOTIFY changed)
    Q_PROPERTY(bool animated READ animated NOTIFY changed)

public:
    explicit UnityBadgeModel(QObject* parent = nullptr);
    HostModel* host() const { return host_; }
    void setHost(HostModel* host);
    QString workspaceIdText() const { return QString::fromStdString(workspaceId_); }
    void setWorkspaceId(const QString& id);
    bool visible() const { return badge().has_value(); }
    QString label() const { return badge() ? badge()->label : QString(); }
    QString symbol() const { return badge() ? badge()->symbol : QString(); }
    QString color() const { return badge() ? badge()->color : QString(); }
    bool animated() const { return badge() && badge()->animated; }
    std::optional<UnityBadgeText> badge() const;

signals:
    void changed();

private:
    QPointer<HostModel> host_;
    std::string workspaceId_;
    QMetaObject::Connection watch_;
};

class KeepInReviewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY inputsChanged)
    Q_PROPERTY(QString workspaceId READ workspaceIdText WRITE setWorkspaceId NOTIFY inputsChanged)
    Q_PROPERTY(bool on READ isOn NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    Q_PROPERTY(QString value READ value NOTIFY changed)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString help READ help CONSTANT)

public:
    explicit KeepInReviewModel(QObject* parent = nullptr);

    HostModel* host() const { return host_; }
    void setHost(HostModel* host);
    QString workspaceIdText() const { return QString::fromStdString(workspaceId_); }
    void setWorkspaceId(const QString& id);

    // A workspace the host does not know counts as off.
    bool isOn() const;
    QString symbol() const { return isOn() ? QStringLiteral("flag.fill") : QStringLiteral("flag"); }
    QString value() const { return isOn() ? QStringLiteral("On") : QStringLiteral("Off"); }
    QString title() const { return QStringLiteral("Keep in Review"); }
    QString help() const { return QStringLiteral("Keep in Review after leaving this workspace"); }

    // Sends the opposite of the flag as it stands now; a failure is dropped.
    Q_INVOKABLE void toggle();

signals:
    void inputsChanged();
    void changed();

private:
    QPointer<HostModel> host_;
    std::string workspaceId_;
    QMetaObject::Connection watch_;
};

} // namespace mgkit
