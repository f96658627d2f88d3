/*
 * Turns the string questions of QML into calls on the state icon tables and the symbol map, and
 * the answers back into Qt types. The state lookups go through `stateIconNamed`, so an unknown
 * state ends in an empty string or the caller's fallback. The two cycle functions hold no state:
 * given the same moment, one tells which icon shows and the other how long to wait before asking
 * again.
 */
#include "SymbolCatalog.hpp"

#include "SymbolMap.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

#include "MGKit/Panels/PanelRecords.hpp"
#include "MGKit/Records/StateIcon.hpp"

namespace mgui {

QStringList SymbolCatalog::names() const { return symbolNames(); }

QString SymbolCatalog::stateMotion(const QString& symbol) {
    const auto name = symbol.toStdString();
    for (auto icon : mgkit::allStateIcons) {
        const auto motion = mgkit::animation(icon);
        // An icon without motion is passed over even when its symbol matches, because a later one
        // drawn with the same symbol may be animated.
        if (!motion || (mgkit::symbol(icon) != name && mgkit::laneSymbol(icon) != name)) continue;
        switch (*motion) {
        case mgkit::StateAnimation::tap: return QStringLiteral("tap");
        case mgkit::StateAnimation::trace: return QStringLiteral("trace");
        case mgkit::StateAnimation::wave: return QStringLiteral("wave");
        }
    }
    return {};
}

QString SymbolCatalog::panelSymbol(const QString& symbol) {
    // A name we draw in a shorter form counts; one that would draw the dot does not.
    static const QString dot = symbolFile(QString());
    // An unmatched name resolves to the dot's path, so comparing paths tells a drawing from the
    // fallback.
    const auto drawn = [](const std::string& name) { return symbolFile(QString::fromStdString(name)) != dot; };
    return QString::fromStdString(mgkit::PanelSymbol::name(symbol.toStdString(), drawn));
}

QString SymbolCatalog::stateSymbol(const QString& state) {
    const auto icon = mgkit::stateIconNamed(state.toStdString());
    return icon ? QString::fromLatin1(mgkit::symbol(*icon).data(), qsizetype(mgkit::symbol(*icon).size())) : QString();
}

QColor SymbolCatalog::stateColor(const QString& state, bool dark, const QColor& fallback) {
    const auto icon = mgkit::stateIconNamed(state.toStdString());
    const auto rgb = icon ? mgkit::rgb(mgkit::color(*icon), dark) : std::nullopt;
    return rgb ? QColor::fromRgb(QRgb(0xff000000u | *rgb)) : fallback;
}

QString SymbolCatalog::stateLabel(const QString& state) {
    const auto icon = mgkit::stateIconNamed(state.toStdString());
    return icon ? QString::fromUtf8(mgkit::label(*icon).data(), qsizetype(mgkit::label(*icon).size())) : QString();
}

int SymbolCatalog::stateCycleIndex(int count, double unixMs) {
    // Also keeps a negative count from becoming a huge `size_t` below.
    if (count <= 1) return 0;
    // The stack's own rule over any `count` distinct icons: the position it shows.
    const auto n = std::min<std::size_t>(std::size_t(count), std::size(mgkit::allStateIcons));
    const mgkit::StateStack stack(std::vector<mgkit::StateIcon>(std::begin(mgkit::allStateIcons), std::begin(mgkit::allStateIcons) + n));
    const auto& icons = stack.icons();
    return int(std::find(icons.begin(), icons.end(), stack.shown(static_cast<std::int64_t>(unixMs))) - icons.begin());
}

int SymbolCatalog::msToNextStateCycle(double unixMs) {
    constexpr auto interval = mgkit::StateStack::cycleIntervalMs;
    auto into = (static_cast<std::int64_t>(unixMs) - mgkit::StateStack::cycleStartMs) % interval;
    // The remainder keeps the sign of the dividend, so a moment before the start comes out
    // negative. With an interval of 1000, 300 ms before the start gives -300, then 700, and the
    // wait is 300. Exactly on a change the wait is a whole interval, never 0.
    if (into < 0) into += interval;
    return int(interval - into);
}

} // namespace mgui
