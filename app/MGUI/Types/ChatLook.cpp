/*
 * Turns names of marks and colours into what the views draw. A mark is looked up as an mgkit state
 * icon, from which both its symbol and its colour come, and unknown names end in a fixed default.
 * Nothing is cached between calls.
 */
#include "MGUI/Types/ChatLook.hpp"

#include <QGuiApplication>
#include <QHash>
#include <QPalette>

#include "MGKit/Records/StateIcon.hpp"
#include "MGKit/Terminal/TerminalTheme.hpp"

namespace mgui {

namespace {
QColor rgb(std::uint32_t c) { return QColor::fromRgb(QRgb(0xff000000u | c)); }

// A stopped subagent is the one mark that is no state icon of a chat.
constexpr const char* stoppedSymbol = "stop.circle.fill";
constexpr std::uint32_t neutral = 0x8b93a1;

// Judged by the palette's window colour, at each call: a lightness of 0 to 127 counts as dark, 128
// to 255 as light.
bool darkLook() { return QGuiApplication::palette().color(QPalette::Window).lightness() < 128; }
} // namespace

QString ChatLook::markSymbol(const QString& mark) {
    if (mark == QLatin1String("stopped")) return QString::fromLatin1(stoppedSymbol);
    const auto icon = mgkit::stateIconNamed(mark.toStdString());
    // The symbol is passed with its length, so the conversion does not depend on a terminating
    // zero.
    return icon ? QString::fromUtf8(mgkit::symbol(*icon).data(), qsizetype(mgkit::symbol(*icon).size())) : QStringLiteral("dot");
}

QColor ChatLook::markColor(const QString& mark) {
    const auto icon = mgkit::stateIconNamed(mark.toStdString());
    // No icon means no value, and the neutral grey below takes over.
    const auto value = icon ? mgkit::rgb(mgkit::color(*icon), darkLook()) : std::nullopt;
    return rgb(value.value_or(neutral));
}

QColor ChatLook::named(const QString& name, const QColor& fallback) {
    static const QHash<QString, std::uint32_t> colors{
        {QStringLiteral("green"), 0x2ec27e}, {QStringLiteral("orange"), 0xff7800}, {QStringLiteral("blue"), 0x3584e4},
        {QStringLiteral("red"), 0xe01b24},   {QStringLiteral("yellow"), 0xe5a50a}, {QStringLiteral("purple"), 0xaf52de},
    };
    // The match is exact and case-sensitive: "blue" gives 0x3584e4, while "Blue" and "secondary"
    // give the caller's fallback. The purple here equals ChatLook::purple(), so a change to one
    // needs the same change to the other.
    auto it = colors.find(name);
    return it == colors.end() ? fallback : rgb(*it);
}

QColor ChatLook::terminalBackground() { return rgb(mgkit::TerminalTheme::background); }
QColor ChatLook::terminalHeaderBackground() { return rgb(mgkit::TerminalTheme::headerBackground); }
QColor ChatLook::terminalForeground() { return rgb(mgkit::TerminalTheme::foreground); }
QColor ChatLook::terminalSecondary() { return rgb(mgkit::TerminalTheme::secondary); }

} // namespace mgui
