#pragma once
// The host's agent sleep: the switch, how many agents stay awake (1 to 50) and after how long an
// idle agent sleeps. Every control shows what the host stored and sends the whole settings
// record through the host's one writer; the three share one failure line.

#include <cstdint>
#include <vector>

#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "MGUI/Settings/HostSettingSection.hpp"

namespace mgui {

namespace AgentSleepSetting {
inline const QString title = QStringLiteral("Agent sleep");
inline const QStringList keywords{"sleep", "memory", "idle", "agents", "awake", "wake", "ram"};
inline const QString footer =
    QStringLiteral("Stop idle agents to save memory; messages, opening the chat and scheduled wake-ups wake them.");
inline const QString maxAwakeAgents = QStringLiteral("Max awake agents");
inline const QString sleepAfter = QStringLiteral("Sleep after");
struct Choice {
    std::uint64_t seconds;
    QString text;
};
const std::vector<Choice>& sleepAfterChoices();
} // namespace AgentSleepSetting

class AgentSleepModel : public mgui::HostSectionModel {
    Q_OBJECT
    QML_ELEMENT
    // The host's settings are loaded: before that the section shows nothing.
    Q_PROPERTY(bool shown READ shown NOTIFY valueChanged)
    Q_PROPERTY(bool agentSleep READ agentSleep NOTIFY valueChanged)
    // The limits follow the stored switch, not a pending change of it.
    Q_PROPERTY(bool limitsEnabled READ agentSleep NOTIFY valueChanged)
    Q_PROPERTY(int maxAwakeAgents READ maxAwakeAgents NOTIFY valueChanged)
    Q_PROPERTY(QString maxAwakeText READ maxAwakeText NOTIFY valueChanged)
    Q_PROPERTY(bool canDecrease READ canDecrease NOTIFY valueChanged)
    Q_PROPERTY(bool canIncrease READ canIncrease NOTIFY valueChanged)
    // The picker's texts, in order; `sleepAfterIndex` is -1 for a stored value none of them has.
    Q_PROPERTY(QStringList sleepAfterTexts READ sleepAfterTexts CONSTANT)
    Q_PROPERTY(int sleepAfterIndex READ sleepAfterIndex NOTIFY valueChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString footer READ footer CONSTANT)
    Q_PROPERTY(QString maxAwakeTitle READ maxAwakeTitle CONSTANT)
    Q_PROPERTY(QString sleepAfterTitle READ sleepAfterTitle CONSTANT)

public:
    using HostSectionModel::HostSectionModel;
    static constexpr int minAwake = 1, maxAwake = 50;

    bool shown() const { return host() && host()->hostSettings().has_value(); }
    bool agentSleep() const { return shown() && host()->hostSettings()->agentSleep; }
    int maxAwakeAgents() const { return shown() ? static_cast<int>(host()->hostSettings()->maxAwakeAgents) : 0; }
    QString maxAwakeText() const { return shown() ? QString::number(maxAwakeAgents()) : QString(); }
    bool canDecrease() const { return agentSleep() && maxAwakeAgents() > minAwake; }
    bool canIncrease() const { return agentSleep() && maxAwakeAgents() < maxAwake; }
    QStringList sleepAfterTexts() const;
    int sleepAfterIndex() const;
    QString title() const { return AgentSleepSetting::title; }
    QString footer() const { return AgentSleepSetting::footer; }
    QString maxAwakeTitle() const { return AgentSleepSetting::maxAwakeAgents; }
    QString sleepAfterTitle() const { return AgentSleepSetting::sleepAfter; }

    Q_INVOKABLE void setAgentSleep(bool on);
    // Clamped to 1…50; only while the host has sleep on.
    Q_INVOKABLE void setMaxAwakeAgents(int count);
    // One stepper step (+1 or -1) from the last value sent, so quick steps add up.
    Q_INVOKABLE void step(int by);
    Q_INVOKABLE void setSleepAfterIndex(int index);

protected:
    void follow(mgkit::HostModel* h) override;

private:
    void change(std::function<void(mgkit::HostSettings&)> edit);
};

} // namespace mgui
