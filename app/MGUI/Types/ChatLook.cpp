#include "MGUI/Types/ChatLook.hpp"

#include <QHash>

#include "MGKit/Terminal/TerminalTheme.hpp"

namespace mgui {

namespace {
QColor rgb(std::uint32_t c) { return QColor::fromRgb(QRgb(0xff000000u | c)); }

struct Mark {
    const char* symbol;
    std::uint32_t color;
};
const QHash<QString, Mark>& marks() {
    static const QHash<QString, Mark> table{
        {QStringLiteral("doing"), {"bolt.fill", 0xe5a50a}},
        {QStringLiteral("monitoring"), {"eye", 0x3584e4}},
        {QStringLiteral("needsInput"), {"exclamationmark.circle", 0xff7800}},
        {QStringLiteral("review"), {"eye", 0x3584e4}},
        {QStringLiteral("done"), {"checkmark.circle.fill", 0x2ec27e}},
        {QStringLiteral("failed"), {"exclamationmark.triangle.fill", 0xe01b24}},
        {QStringLiteral("stopped"), {"stop.circle.fill", 0x8b93a1}},
        {QStringLiteral("scheduledRun"), {"clock", 0x8b93a1}},
        {QStringLiteral("merged"), {"arrow.triangle.pull", 0x9141ac}},
        {QStringLiteral("removed"), {"trash", 0x8b93a1}},
        {QStringLiteral("idle"), {"circle", 0x8b93a1}},
        {QStringLiteral("sleeping"), {"moon.zzz.fill", 0x8b93a1}},
        {QStringLiteral("orchestrator"), {"crown.fill", 0xe5a50a}},
    };
    return table;
}
} // namespace

QString ChatLook::markSymbol(const QString& mark) {
    auto it = marks().find(mark);
    return it == marks().end() ? QStringLiteral("dot") : QString::fromLatin1(it->symbol);
}

QColor ChatLook::markColor(const QString& mark) {
    auto it = marks().find(mark);
    return it == marks().end() ? rgb(0x8b93a1) : rgb(it->color);
}

QColor ChatLook::named(const QString& name, const QColor& fallback) {
    static const QHash<QString, std::uint32_t> colors{
        {QStringLiteral("green"), 0x2ec27e}, {QStringLiteral("orange"), 0xff7800}, {QStringLiteral("blue"), 0x3584e4},
        {QStringLiteral("red"), 0xe01b24},   {QStringLiteral("yellow"), 0xe5a50a}, {QStringLiteral("purple"), 0xaf52de},
    };
    auto it = colors.find(name);
    return it == colors.end() ? fallback : rgb(*it);
}

QColor ChatLook::terminalBackground() { return rgb(mgkit::TerminalTheme::background); }
QColor ChatLook::terminalHeaderBackground() { return rgb(mgkit::TerminalTheme::headerBackground); }
QColor ChatLook::terminalForeground() { return rgb(mgkit::TerminalTheme::foreground); }
QColor ChatLook::terminalSecondary() { return rgb(mgkit::TerminalTheme::secondary); }

} // namespace mgui
