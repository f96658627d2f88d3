/*
 * Picks, for each window, the open question card whose shortcut is active. Every QuestionShortcut
 * enters itself in one list shared by the process; updateAll groups the usable entries by window
 * and asks questionShortcutTarget for the winner. A change of card, window, open state or focused
 * item, or the end of a shortcut, leads back to updateAll. The list has no lock, so all of this
 * must stay on one thread.
 */
#include "MGUI/Cards/QuestionShortcut.hpp"

#include <algorithm>
#include <map>

namespace mgui {

namespace {

std::vector<QuestionShortcut*>& registered() {
    static std::vector<QuestionShortcut*> all;
    return all;
}

// The item's ancestors from the root down, the item last.
std::vector<const QQuickItem*> chain(const QQuickItem* item) {
    std::vector<const QQuickItem*> out;
    for (; item; item = item->parentItem()) out.push_back(item);
    std::reverse(out.begin(), out.end());
    return out;
}

// How many ancestors the two share: the deeper, the nearer they stand.
std::size_t shared(const std::vector<const QQuickItem*>& a, const std::vector<const QQuickItem*>& b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

} // namespace

QQuickItem* questionShortcutTarget(const std::vector<QQuickItem*>& cards, const QQuickItem* focus) {
    const auto focused = chain(focus);
    QQuickItem* best = nullptr;
    std::size_t bestShared = 0;
    qreal bestY = 0;
    for (auto* card : cards) {
        if (!card) continue;
        if (focus && (card == focus || card->isAncestorOf(focus))) return card;
        const auto near = focus ? shared(chain(card), focused) : 0;
        const qreal y = card->mapToScene(QPointF(0, 0)).y();
        // Nearness decides first and height only breaks ties. With shared counts 3, 5, 5 and y of
        // 400, 40, 300 the third card wins: 5 beats 3, then 300 beats 40. At equal y the later
        // card in the list wins.
        if (!best || near > bestShared || (near == bestShared && y >= bestY)) {
            best = card;
            bestShared = near;
            bestY = y;
        }
    }
    return best;
}

QuestionShortcut::QuestionShortcut(QObject* parent) : QObject(parent) { registered().push_back(this); }

QuestionShortcut::~QuestionShortcut() {
    // Must come before updateAll, which would otherwise still count this object and could choose
    // it over a living card.
    std::erase(registered(), this);
    disconnect(windowWatch_);
    disconnect(focusWatch_);
    updateAll();
}

void QuestionShortcut::setCard(QQuickItem* card) {
    if (card_ == card) return;
    disconnect(windowWatch_);
    card_ = card;
    if (card) windowWatch_ = connect(card, &QQuickItem::windowChanged, this, &QuestionShortcut::watchWindow);
    // windowChanged tells only of later moves, so the window the card is already in has to be read
    // here.
    watchWindow();
    emit cardChanged();
}

void QuestionShortcut::setOpen(bool open) {
    if (open_ == open) return;
    open_ = open;
    emit openChanged();
    updateAll();
}

void QuestionShortcut::watchWindow() {
    disconnect(focusWatch_);
    window_ = card_ ? card_->window() : nullptr;
    // Each shortcut of a window connects, so one focus change runs updateAll several times; the
    // repeats emit nothing, because setActive ignores an unchanged value.
    if (window_) focusWatch_ = connect(window_, &QQuickWindow::activeFocusItemChanged, this, &QuestionShortcut::updateAll);
    updateAll();
}

void QuestionShortcut::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    emit activeChanged();
}

void QuestionShortcut::updateAll() {
    std::map<QQuickWindow*, std::vector<QuestionShortcut*>> byWindow;
    for (auto* s : registered()) {
        if (s->open_ && s->card_ && s->window_) byWindow[s->window_].push_back(s);
        else s->setActive(false);
    }
    for (auto& [window, shortcuts] : byWindow) {
        std::vector<QQuickItem*> cards;
        for (auto* s : shortcuts) cards.push_back(s->card_);
        const auto* target = questionShortcutTarget(cards, window->activeFocusItem());
        // Off first, so the window never has two enabled at once.
        for (auto* s : shortcuts)
            if (s->card_ != target) s->setActive(false);
        for (auto* s : shortcuts)
            if (s->card_ == target) s->setActive(true);
    }
}

} // namespace mgui
