#pragma once
// What a panel says while answers the user gave it wait for delivery to its agent.

#include <QString>

namespace mgkit::PanelWaiting {

// "1 answer will be sent with your next message to Refactor"; without an owner chat,
// "2 answers wait for an agent to adopt this panel".
inline QString summary(int count, const QString& ownerTitle) {
    const QString answers = count == 1 ? QStringLiteral("1 answer") : QString::number(count) + QStringLiteral(" answers");
    if (!ownerTitle.isEmpty()) return answers + QStringLiteral(" will be sent with your next message to ") + ownerTitle;
    return answers + QStringLiteral(" wait for an agent to adopt this panel");
}
inline const QString caption = QStringLiteral("Waiting for your next message");
inline const QString sendNow = QStringLiteral("Send now");

} // namespace mgkit::PanelWaiting
