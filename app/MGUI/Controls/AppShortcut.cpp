/*
 * Holds the table of the app's shortcuts and derives from each row its key sequence, its display
 * text and its test for key presses. AppShortcuts is the QML side: it looks a row up by name and
 * answers with an empty string when there is none. Since display and matching read the same row, a
 * changed key shows up in both.
 */
#include "MGUI/Controls/AppShortcut.hpp"

#include "MGKit/Directory/CrossHostItems.hpp"
#include "MGKit/Directory/InboxList.hpp"
#include "MGKit/Schedules/ScheduleText.hpp"

namespace mgui {

// Built on the first call and never changed, so references to its rows stay valid. Names must be
// unique, as named returns the first match.
const std::vector<AppShortcut>& AppShortcut::all() {
    // Command is Ctrl here, and Option is Alt.
    static const std::vector<AppShortcut> table{
        {QStringLiteral("newChat"), QStringLiteral("New Chat"), QLatin1Char('t'), Qt::ControlModifier},
        {QStringLiteral("newTerminal"), QStringLiteral("New Terminal"), QLatin1Char('t'), Qt::ControlModifier | Qt::ShiftModifier},
        {QStringLiteral("newFreeChat"), mgkit::FreeChatText::newChat, QLatin1Char('n'), Qt::ControlModifier | Qt::AltModifier},
        {QStringLiteral("search"), QStringLiteral("Search"), QLatin1Char('f'), Qt::ControlModifier},
        {QStringLiteral("back"), QStringLiteral("Back"), QLatin1Char('['), Qt::ControlModifier},
        {QStringLiteral("forward"), QStringLiteral("Forward"), QLatin1Char(']'), Qt::ControlModifier},
        {QStringLiteral("chats"), mgkit::FreeChatText::title, QLatin1Char('1'), Qt::ControlModifier},
        {QStringLiteral("schedules"), mgkit::ScheduleText::section, QLatin1Char('2'), Qt::ControlModifier},
        {QStringLiteral("inbox"), mgkit::InboxText::title, QLatin1Char('3'), Qt::ControlModifier},
        {QStringLiteral("friends"), QStringLiteral("Friends"), QLatin1Char('4'), Qt::ControlModifier},
    };
    return table;
}

std::optional<AppShortcut> AppShortcut::named(const QString& name) {
    for (const auto& s : all())
        if (s.name == name) return s;
    return std::nullopt;
}

// Qt's codes for letter keys are the upper-case characters, so 't' (0x74) must become 'T' (0x54);
// digits and brackets stay as they are.
QKeySequence AppShortcut::sequence() const { return QKeySequence(int(modifiers) | int(key.toUpper().unicode())); }

QString AppShortcut::symbols() const { return sequence().toString(QKeySequence::PortableText); }

QString AppShortcut::help() const { return title + QStringLiteral(" (") + symbols() + QStringLiteral(")"); }

bool AppShortcut::matches(int k, Qt::KeyboardModifiers m) const {
    // Other flags, such as the keypad's, are masked out, so Ctrl+1 on the keypad still matches.
    // Shift stays in: Ctrl+Shift+T is not taken for Ctrl+T.
    const auto relevant = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;
    return (m & relevant) == modifiers && k == int(key.toUpper().unicode());
}

QString AppShortcuts::sequence(const QString& name) const {
    auto s = AppShortcut::named(name);
    return s ? s->symbols() : QString();
}

QString AppShortcuts::help(const QString& name) const {
    auto s = AppShortcut::named(name);
    return s ? s->help() : QString();
}

QString AppShortcuts::title(const QString& name) const {
    auto s = AppShortcut::named(name);
    return s ? s->title : QString();
}

QString AppShortcuts::shown(const QVariant& keys) const {
    // Tested before toString, so that a sequence is written in portable form and not by QVariant's
    // own conversion.
    if (keys.metaType() == QMetaType::fromType<QKeySequence>()) return keys.value<QKeySequence>().toString(QKeySequence::PortableText);
    const auto text = keys.toString();
    if (text.isEmpty()) return {};
    // Names go before key text: "back" gives "Ctrl+[", while "Ctrl+Shift+T" is no name and is
    // parsed below.
    if (auto s = AppShortcut::named(text)) return s->symbols();
    return QKeySequence(text, QKeySequence::PortableText).toString(QKeySequence::PortableText);
}

} // namespace mgui
