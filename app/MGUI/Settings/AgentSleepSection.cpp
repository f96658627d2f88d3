/*
 * Offers a host's agent sleep settings for display and editing. Reads come from the settings the
 * host has stored, while each edit travels as a small function through change() to the host's
 * HostSettingsWriter. Until settings are loaded the setters do nothing, and the two limits also
 * need the stored switch to be on.
 */
#include "MGUI/Settings/AgentSleepSection.hpp"

#include <algorithm>

#include "MGKit/Client/HostConnectionError.hpp"

namespace mgui {

const std::vector<AgentSleepSetting::Choice>& AgentSleepSetting::sleepAfterChoices() {
    static const std::vector<Choice> list{{300, QStringLiteral("5 min")},   {900, QStringLiteral("15 min")},
                                          {1800, QStringLiteral("30 min")}, {3600, QStringLiteral("1 h")},
                                          {7200, QStringLiteral("2 h")},    {21600, QStringLiteral("6 h")}};
    return list;
}

QStringList AgentSleepModel::sleepAfterTexts() const {
    QStringList out;
    for (const auto& c : AgentSleepSetting::sleepAfterChoices()) out << c.text;
    return out;
}

int AgentSleepModel::sleepAfterIndex() const {
    if (!shown()) return -1;
    const auto& choices = AgentSleepSetting::sleepAfterChoices();
    // Only an exact match counts: 1800 gives index 2, while a stored 1000 gives -1.
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].seconds == host()->hostSettings()->sleepAfterSecs) return static_cast<int>(i);
    return -1;
}

// The edit runs here on a copy of the writer's base and is then handed to the writer, so it must
// be repeatable and free of side effects. Without a base there is nothing to compare with, and the
// edit is sent.
void AgentSleepModel::change(std::function<void(mgkit::HostSettings&)> edit) {
    if (!shown()) return;
    // A change to what was last sent sends nothing.
    if (auto base = HostSettingsWriter::of(host())->base()) {
        auto changed = *base;
        edit(changed);
        if (changed == *base) return;
    }
    run([writer = QPointer(HostSettingsWriter::of(host())), edit = std::move(edit)](mgkit::HostModel*) -> QCoro::Task<void> {
        if (!writer) throw mgkit::HostConnectionError::closed();
        co_await writer->change(edit);
    }, Clears::OnSuccess, {}, [this] { emit valueChanged(); });
}

void AgentSleepModel::setAgentSleep(bool on) {
    change([on](mgkit::HostSettings& s) { s.agentSleep = on; });
}

void AgentSleepModel::setMaxAwakeAgents(int count) {
    if (!agentSleep()) return;
    const auto n = static_cast<std::uint32_t>(std::clamp(count, minAwake, maxAwake));
    change([n](mgkit::HostSettings& s) { s.maxAwakeAgents = n; });
}

void AgentSleepModel::step(int by) {
    if (!agentSleep()) return;
    const auto base = HostSettingsWriter::of(host())->base();
    if (!base) return;
    // The cap comes before the cast, so a base of 80 counts as 50: a step down sends 49, a step up
    // is clamped back to 50.
    const int from = static_cast<int>(std::min<std::uint32_t>(base->maxAwakeAgents, maxAwake));
    setMaxAwakeAgents(from + (by > 0 ? 1 : -1));
}

void AgentSleepModel::setSleepAfterIndex(int index) {
    const auto& choices = AgentSleepSetting::sleepAfterChoices();
    // Negative indexes, such as a picker's -1, must be refused before the cast to an unsigned
    // type.
    if (!agentSleep() || index < 0 || static_cast<std::size_t>(index) >= choices.size()) return;
    const auto seconds = choices[static_cast<std::size_t>(index)].seconds;
    change([seconds](mgkit::HostSettings& s) { s.sleepAfterSecs = seconds; });
}

void AgentSleepModel::follow(mgkit::HostModel* h) {
    connect(h, &mgkit::HostModel::hostSettingsChanged, this, &HostSectionModel::valueChanged);
}

} // namespace mgui
