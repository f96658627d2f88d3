/*
 * Paints the cells of a terminal emulator held by a bridge to the host, and turns keys, clicks and
 * wheel turns into input for it or into scrolling and selecting. A host, an id or the end of
 * construction leads to rebuild(), which makes the bridge, and fitGrid() sizes the grid and
 * attaches it once there is room. Output comes back through screenMoved(), which repaints damaged
 * rows at once but announces the new text once per frame. Emulator rows count from the top of the
 * live screen, with history at negative rows, so view rows and emulator rows differ by
 * `scrollOffset_` throughout.
 */
#include "MGUI/Controls/TerminalView.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include <QClipboard>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QQuickWindow>
#include <QUrl>

#include "MGKit/Terminal/TerminalLinks.hpp"
#include "MGKit/Terminal/TerminalTheme.hpp"

namespace mgui {

namespace {

using Screen = mgkit::TerminalScreen;

// Sets the alpha byte on a 0xRRGGBB value, so 0x102030 becomes 0xff102030, an opaque colour.
QColor color(std::uint32_t rgb) { return QColor::fromRgb(QRgb(0xff000000u | rgb)); }

Screen::Modifiers modifiers(Qt::KeyboardModifiers m) {
    return {m.testFlag(Qt::ShiftModifier), m.testFlag(Qt::AltModifier), m.testFlag(Qt::ControlModifier)};
}

// These are the keys that keyPressEvent() leaves alone before it would jump back to the live
// screen; otherwise holding Shift for a selection would lose the place in the history.
bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

// Names the keys that are sent as keys and not as text. An empty result lets keyPressEvent() go on
// to function keys, Ctrl with letters and plain text. Backtab comes out as tab, so its caller has
// to put the shift back.
std::optional<Screen::Key> keyOf(int key) {
    using K = Screen::Key;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return K::enter;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return K::tab;
    case Qt::Key_Backspace: return K::backspace;
    case Qt::Key_Escape: return K::escape;
    case Qt::Key_Up: return K::up;
    case Qt::Key_Down: return K::down;
    case Qt::Key_Left: return K::left;
    case Qt::Key_Right: return K::right;
    case Qt::Key_Insert: return K::insert;
    case Qt::Key_Delete: return K::del;
    case Qt::Key_Home: return K::home;
    case Qt::Key_End: return K::end;
    case Qt::Key_PageUp: return K::pageUp;
    case Qt::Key_PageDown: return K::pageDown;
    default: return std::nullopt;
    }
}

} // namespace

TerminalView::TerminalView(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setFlag(ItemIsFocusScope, false);
    setFlag(ItemAcceptsInputMethod, false);
    setAcceptedMouseButtons(Qt::AllButtons);
    setActiveFocusOnTab(true);
    setFillColor(color(mgkit::TerminalTheme::background));
    // Opaque painting obliges paint() to cover every pixel it is asked for, which is why it starts
    // by filling its area with the background.
    setOpaquePainting(true);
    measureFont();
    // The cursor is a filled block with focus and an outline without it, so a focus change has to
    // be painted.
    connect(this, &QQuickItem::activeFocusChanged, this, [this] { repaintAll(); });
}

TerminalView::~TerminalView() = default;

// Before the component is complete, rebuild() returns at once, so a host and an id that are both
// set at creation lead to one bridge and not two.
void TerminalView::setHost(mgkit::HostModel* host) {
    if (host_ == host) return;
    host_ = host;
    emit inputsChanged();
    rebuild();
}

void TerminalView::setTerminalId(int id) {
    if (terminalId_ == id) return;
    terminalId_ = id;
    emit inputsChanged();
    rebuild();
}

void TerminalView::setFontPixelSize(int size) {
    // Clamped before the comparison: asking for 100 while the size is already 72 changes nothing
    // and emits nothing.
    size = std::clamp(size, 6, 72);
    if (fontPixelSize_ == size) return;
    fontPixelSize_ = size;
    // The cell must be measured before fitGrid(), which divides the item's size by it.
    measureFont();
    emit fontChanged();
    fitGrid();
    repaintAll();
}

void TerminalView::measureFont() {
    font_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font_.setStyleHint(QFont::Monospace);
    font_.setFixedPitch(true);
    font_.setPixelSize(fontPixelSize_);
    const QFontMetricsF m(font_);
    // Both sides are at least 1, since fitGrid() and cellAt() divide by them. The height is
    // rounded up to whole pixels, so each row starts on a pixel boundary and can be repainted
    // without touching its neighbours; the width may stay fractional.
    cell_ = QSizeF(std::max<qreal>(1, m.horizontalAdvance(QLatin1Char('M'))), std::max<qreal>(1, std::ceil(m.height())));
    ascent_ = m.ascent();
}

void TerminalView::componentComplete() {
    QQuickPaintedItem::componentComplete();
    complete_ = true;
    rebuild();
}

// A new host or terminal needs a new bridge: the old one detaches (only while it is still the
// terminal's current viewer). It attaches once the view has a size, so that the host's snapshot
// comes at the size the view shows.
void TerminalView::rebuild() {
    if (!complete_) return;
    bridge_.reset();
    // Offset and selection are rows of the old screen and mean nothing on the new one.
    scrollOffset_ = 0;
    clearSelection();
    // Without a host the screen stays blank and sends nothing.
    if (terminalId_ >= 0) {
        bridge_ = std::make_unique<mgkit::TerminalBridge>(host_, std::uint32_t(terminalId_));
        connect(bridge_.get(), &mgkit::TerminalBridge::screenChanged, this, &TerminalView::screenMoved);
        connect(bridge_.get(), &mgkit::TerminalBridge::bell, this, &TerminalView::bell);
        connect(bridge_.get(), &mgkit::TerminalBridge::refusalChanged, this, &TerminalView::inputRefusalChanged);
        fitGrid();
    }
    // Emitted without a bridge too, because the grid, the text and the refusal then fall back to
    // zero and empty.
    emit inputRefusalChanged();
    emit gridChanged();
    emit screenChanged();
    repaintAll();
}

// The emulator took in a batch: the damaged rows are painted again (all of them while scrolled
// back, where every new line moves the picture), and the screen's text is announced at most
// once per frame, however many batches came in between.
void TerminalView::screenMoved() {
    if (!bridge_) return;
    // Taking the damage hands over the first and last damaged row, both included.
    if (auto rows = bridge_->screen().takeDamage()) {
        if (scrollOffset_ != 0) {
            repaintAll();
        } else {
            const qreal ch = cell_.height();
            // Rows 2 to 4 with cells 16 high give y 32 and height 48, hence the + 1.
            update(QRectF(0, rows->first * ch, width(), (rows->second - rows->first + 1) * ch).toAlignedRect());
        }
    }
    announceScreen();
}

// Sets a flag and asks for a frame; the afterAnimating handler made in itemChange() clears the
// flag and emits. Without a window no frame would come, so the signal goes out at once.
void TerminalView::announceScreen() {
    if (!window()) {
        emit screenChanged();
        return;
    }
    if (announcing_) return;
    announcing_ = true;
    // The handler runs only when a frame does, and the damage alone may not have asked for one.
    window()->update();
}

// Turns the item's size into whole cells: 800 by 600 with cells of 8 by 16 gives 100 columns and
// 37 rows, with half a row left over. An item smaller than one cell keeps the grid it had and does
// not attach, so the grid asked for is never empty.
void TerminalView::fitGrid() {
    if (!bridge_ || width() < cell_.width() || height() < cell_.height()) return;
    const int cols = int(width() / cell_.width());
    const int rows = int(height() / cell_.height());
    if (cols != bridge_->screen().cols() || rows != bridge_->screen().rows()) {
        bridge_->resize(rows, cols);
        emit gridChanged();
    }
    // Comes after the resize, so that attaching already uses the fitted grid. Later calls find the
    // bridge attached and only resize.
    if (!bridge_->isAttached()) bridge_->attach();
}

void TerminalView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A mere move changes neither the picture nor the grid.
    if (newGeometry.size() == oldGeometry.size()) return;
    // The picture is made anew at the new size: every pixel of it is painted, not only the rows
    // the new grid damages (the strip under the last row stayed unpainted, black).
    repaintAll();
    fitGrid();
}

// The whole item as a rectangle: an update without one is forgotten by Qt as soon as a row's
// update comes after it in the same frame, which then painted only that row.
void TerminalView::repaintAll() { update(QRectF(0, 0, width(), height()).toAlignedRect()); }

void TerminalView::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        // Frames of the window the view has left must no longer trigger its announcements.
        disconnect(frameConnection_);
        if (value.window)
            frameConnection_ = connect(value.window, &QQuickWindow::afterAnimating, this, [this] {
                // The flag is cleared before the signal, so output that arrives while listeners
                // run can ask for another frame.
                if (!std::exchange(announcing_, false)) return;
                emit screenChanged();
            });
        // An announcement still waiting for the old window's frame would be held up or lost with
        // the connection, so it is made now.
        if (std::exchange(announcing_, false)) emit screenChanged();
    }
    // Placed in a window, the view takes the keyboard (on the next turn, once it is laid out).
    if ((change == ItemSceneChange && value.window) || (change == ItemVisibleHasChanged && value.boolValue)) {
        QPointer<TerminalView> self(this);
        QMetaObject::invokeMethod(
            this, [self] {
                // The window is looked up again because the view may have left it before the
                // queued call runs.
                if (self && self->window()) self->forceActiveFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    }
}

int TerminalView::columns() const { return bridge_ ? bridge_->screen().cols() : 0; }
int TerminalView::rows() const { return bridge_ ? bridge_->screen().rows() : 0; }
QString TerminalView::screenText() const { return bridge_ ? bridge_->screen().text() : QString(); }

// Maps a point to an emulator cell. With cells of 8 by 16, the point (20, 40) is column 2 of view
// row 2; scrolled back by 5, that is row -3. Clamping keeps a drag that leaves the item on the
// nearest edge cell.
Screen::Pos TerminalView::cellAt(QPointF p) const {
    const int rows = bridge_ ? bridge_->screen().rows() : 1;
    const int cols = bridge_ ? bridge_->screen().cols() : 1;
    const int row = std::clamp(int(p.y() / cell_.height()), 0, rows - 1);
    const int col = std::clamp(int(p.x() / cell_.width()), 0, cols - 1);
    return {row - scrollOffset_, col};
}

// Gives the part of one row that lies between the two ends in reading order. With 80 columns, a
// selection from row 1 column 5 to row 3 column 2 covers 5 to 79, 0 to 79 and 0 to 2.
std::optional<std::pair<int, int>> TerminalView::selectedColumns(int row, int cols) const {
    if (!hasSelection_ && !selecting_) return std::nullopt;
    auto a = selFrom_, b = selTo_;
    // A drag upwards or to the left puts the end before the start. Only the copies are swapped, so
    // `selFrom_` stays the point where the drag began.
    if (b.row < a.row || (b.row == a.row && b.col < a.col)) std::swap(a, b);
    if (row < a.row || row > b.row) return std::nullopt;
    const int first = row == a.row ? std::max(a.col, 0) : 0;
    const int last = row == b.row ? std::min(b.col, cols - 1) : cols - 1;
    // Happens when the grid became narrower than the start column: from column 90 in 80 columns
    // nothing is left on that row.
    if (first > last) return std::nullopt;
    return std::pair(first, last);
}

void TerminalView::clearSelection() {
    if (!hasSelection_ && !selecting_) return;
    hasSelection_ = selecting_ = false;
    emit selectionChanged();
    repaintAll();
}

QString TerminalView::selectedText() const {
    if (!bridge_ || (!hasSelection_ && !selecting_)) return {};
    return bridge_->screen().text(selFrom_, selTo_);
}

void TerminalView::copySelection() {
    const auto text = selectedText();
    // An empty selection leaves the clipboard as it was.
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

QString TerminalView::inputRefusal() const { return bridge_ ? bridge_->refusal() : QString(); }

// The bars' buttons took the keys with their click: they go back to the terminal, as they were.
void TerminalView::takeKeysBack() {
    if (window()) forceActiveFocus(Qt::OtherFocusReason);
}

void TerminalView::dismissInputRefusal() {
    if (bridge_) bridge_->dismissRefusal();
    takeKeysBack();
}

void TerminalView::paste() {
    if (!bridge_) return;
    const auto text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty()) bridge_->screen().paste(text);
}

void TerminalView::setPendingLink(QString link) {
    if (pendingLink_ == link) return;
    pendingLink_ = std::move(link);
    emit pendingLinkChanged();
}

void TerminalView::openPendingLink() {
    // The address is checked once more at the moment of opening, and the offer is cleared whether
    // or not it opened.
    if (mgkit::TerminalLinks::isOpenable(pendingLink_)) QDesktopServices::openUrl(QUrl(pendingLink_));
    setPendingLink({});
    takeKeysBack();
}

void TerminalView::dismissPendingLink() {
    setPendingLink({});
    takeKeysBack();
}

bool TerminalView::event(QEvent* e) {
    // Tab and Backtab belong to the program, not to focus changes.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QQuickPaintedItem::event(e);
}

// The order of the checks matters. The view's own shortcuts come first and never reach the
// program; then lone modifiers drop out; whatever remains returns to the live screen and is tried
// as a named key, a function key, Ctrl with a letter, and last as text.
void TerminalView::keyPressEvent(QKeyEvent* event) {
    if (!bridge_) {
        event->ignore();
        return;
    }
    auto& screen = bridge_->screen();
    const auto mods = event->modifiers();
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    if (ctrl && shift && event->key() == Qt::Key_C) {
        copySelection();
        return;
    }
    if ((ctrl && shift && event->key() == Qt::Key_V) || (shift && event->key() == Qt::Key_Insert)) {
        paste();
        return;
    }
    if (shift && !ctrl && (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
        // A page keeps one row of the previous one in sight, so 24 rows move by 23; a single row
        // still moves by 1.
        const int step = std::max(1, screen.rows() - 1) * (event->key() == Qt::Key_PageUp ? 1 : -1);
        scrollOffset_ = std::clamp(scrollOffset_ + step, 0, screen.scrollbackSize());
        emit screenChanged();
        repaintAll();
        return;
    }
    // A modifier pressed on its own sends nothing, so it leaves the scrollback where it is.
    if (isModifierKey(event->key())) {
        event->ignore();
        return;
    }
    // Input is answered at the live screen, so the view goes there before the key is sent.
    if (scrollOffset_ != 0) {
        scrollOffset_ = 0;
        emit screenChanged();
        repaintAll();
    }
    auto m = modifiers(mods);
    // Qt reports Shift+Tab as a key of its own, which keyOf() folds into tab; the shift flag is
    // what still tells the two apart.
    if (event->key() == Qt::Key_Backtab) m.shift = true;
    if (auto key = keyOf(event->key())) {
        screen.press(*key, m);
        return;
    }
    if (event->key() >= Qt::Key_F1 && event->key() <= Qt::Key_F24) {
        // Function keys are numbered from 1, so F5 is passed as 5.
        screen.pressFunction(event->key() - Qt::Key_F1 + 1, m);
        return;
    }
    if (ctrl && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) {
        // With Ctrl held, the event's text can be a control character already, so the letter is
        // taken from the key code: Ctrl+D is typed as "d" with the ctrl flag set.
        screen.type(QString(QChar(char16_t(u'a' + (event->key() - Qt::Key_A)))), m);
        return;
    }
    auto text = event->text();
    if (ctrl && !text.isEmpty() && text.at(0).unicode() < 0x20) {
        // Ctrl with punctuation ([, \, ], ^, _) already gives its control character.
        m.ctrl = false;
    }
    if (text.isEmpty()) {
        event->ignore();
        return;
    }
    m.shift = false; // the text already carries the shift
    screen.type(text, m);
}

void TerminalView::mousePressEvent(QMouseEvent* event) {
    forceActiveFocus(Qt::MouseFocusReason);
    if (!bridge_) return;
    // A click takes the terminal over from an agent before it selects or reports.
    bridge_->claim();
    auto& screen = bridge_->screen();
    const auto at = cellAt(event->position());
    // Tried before mouse reporting, so links can be offered even while a program has the mouse.
    // Where no link is found, the press goes on like any other.
    if (event->modifiers().testFlag(Qt::ControlModifier) && event->button() == Qt::LeftButton) {
        // A hyperlink's address hides behind its text: it is shown before it opens, like any.
        if (auto link = screen.hyperlinkAt(at); link && mgkit::TerminalLinks::isOpenable(*link)) {
            setPendingLink(*link);
            return;
        }
        if (auto link = mgkit::TerminalLinks::linkAt(screen.rowText(at.row), at.col)) {
            setPendingLink(*link);
            return;
        }
    }
    // Shift keeps the press for selecting. A view that is scrolled back does too, since the cell
    // under the pointer may be history and not the program's screen.
    if (screen.reportsMouse() && !event->modifiers().testFlag(Qt::ShiftModifier) && scrollOffset_ == 0) {
        const int button = event->button() == Qt::LeftButton ? 1 : event->button() == Qt::MiddleButton ? 2 : 3;
        screen.mouseButton(at, button, true, modifiers(event->modifiers()));
        // Moves and the release now follow this press to the program, even if Shift goes down
        // meanwhile, so the program gets the release for its press.
        reportingPress_ = true;
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        const auto text = QGuiApplication::clipboard()->text(QClipboard::Selection);
        if (!text.isEmpty()) screen.paste(text);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    const bool had = hasSelection_;
    hasSelection_ = false;
    selecting_ = true;
    // Both ends start on the same cell; mouseReleaseEvent() takes ends that are still equal to
    // mean a plain click.
    selFrom_ = selTo_ = at;
    if (had) emit selectionChanged();
    repaintAll();
}

void TerminalView::mouseMoveEvent(QMouseEvent* event) {
    if (!bridge_) return;
    const auto at = cellAt(event->position());
    if (reportingPress_) {
        bridge_->screen().mouseMove(at, modifiers(event->modifiers()));
        return;
    }
    if (!selecting_) return;
    // Movement within one cell changes nothing and costs no repaint.
    if (at != selTo_) {
        selTo_ = at;
        emit selectionChanged();
        repaintAll();
    }
}

void TerminalView::mouseReleaseEvent(QMouseEvent* event) {
    if (!bridge_) return;
    if (reportingPress_) {
        reportingPress_ = false;
        const int button = event->button() == Qt::LeftButton ? 1 : event->button() == Qt::MiddleButton ? 2 : 3;
        bridge_->screen().mouseButton(cellAt(event->position()), button, false, modifiers(event->modifiers()));
        return;
    }
    if (!selecting_) return;
    selecting_ = false;
    // A click without a drag selects nothing and so clears what was selected before.
    hasSelection_ = selFrom_ != selTo_;
    emit selectionChanged();
    if (hasSelection_) {
        // The X11 primary selection, as terminals keep it.
        if (auto* clip = QGuiApplication::clipboard(); clip->supportsSelection())
            clip->setText(selectedText(), QClipboard::Selection);
    }
    repaintAll();
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A program that asked for the mouse, and buttons other than the left, get the second click as
    // an ordinary press.
    if (!bridge_ || event->button() != Qt::LeftButton || bridge_->screen().reportsMouse()) {
        mousePressEvent(event);
        return;
    }
    // The word under the pointer.
    const auto at = cellAt(event->position());
    const auto text = bridge_->screen().rowText(at.row);
    // A word is a run of characters that are not spaces: in "ls -la /tmp", a double click on
    // column 4 selects columns 3 to 5.
    auto isWord = [&](int c) { return c >= 0 && c < text.size() && !text.at(c).isSpace(); };
    if (!isWord(at.col)) return;
    int from = at.col, to = at.col;
    while (isWord(from - 1)) --from;
    while (isWord(to + 1)) ++to;
    selFrom_ = {at.row, from};
    selTo_ = {at.row, to};
    // Makes the release that follows the double click return early; otherwise it would compare the
    // ends and drop a word of one character.
    selecting_ = false;
    hasSelection_ = true;
    emit selectionChanged();
    repaintAll();
}

void TerminalView::wheelEvent(QWheelEvent* event) {
    if (!bridge_) return;
    auto& screen = bridge_->screen();
    // Qt counts 120 for one notch of a common wheel, positive when turned away from the user, so
    // 240 is two notches and scrolls six lines back.
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0) return;
    if (screen.reportsMouse()) {
        const auto at = cellAt(event->position());
        // The wheel is reported as presses of button 4 (up) or 5 (down), one per notch and without
        // releases.
        for (int i = 0; i < std::abs(notches); ++i) screen.mouseButton(at, notches > 0 ? 4 : 5, true);
        return;
    }
    scrollOffset_ = std::clamp(scrollOffset_ + notches * 3, 0, screen.scrollbackSize());
    emit screenChanged();
    repaintAll();
}

void TerminalView::paint(QPainter* painter) {
    namespace theme = mgkit::TerminalTheme;
    const QColor background = color(theme::background);
    // Only the rows the scene graph asked for (the damaged ones) are drawn again.
    const QRectF area = painter->hasClipping() ? painter->clipBoundingRect() & QRectF(0, 0, width(), height())
                                               : QRectF(0, 0, width(), height());
    painter->fillRect(area, background);
    if (!bridge_) return;
    const auto& screen = bridge_->screen();
    painter->setFont(font_);
    const QColor selection = color(theme::selection);
    const QColor caret = color(theme::caret);
    const qreal cw = cell_.width();
    const qreal ch = cell_.height();
    const int cols = screen.cols();
    // Rounding outwards takes in rows the area only touches: 40 to 70 with cells 16 high gives
    // rows 2 to 5.
    const int fromRow = std::max(0, int(std::floor(area.top() / ch)));
    const int toRow = std::min(screen.rows() - 1, int(std::ceil(area.bottom() / ch)));
    // One font per combination of the looks a run can take.
    std::array<std::optional<QFont>, 16> fonts;
    auto fontFor = [&](bool bold, bool italic, bool underline, bool strike) -> const QFont& {
        // The four looks form a 4-bit index, so bold with underline is 1 + 4 = 5. A font is made
        // when a run first needs it and kept for this paint only.
        auto& f = fonts[std::size_t(bold | italic << 1 | underline << 2 | strike << 3)];
        if (!f) {
            f = font_;
            f->setBold(bold);
            f->setItalic(italic);
            f->setUnderline(underline);
            f->setStrikeOut(strike);
        }
        return *f;
    };
    std::vector<int> breaks;
    std::vector<mgkit::TerminalRun> runs;
    std::optional<std::pair<int, int>> selected; // columns of this row
    auto inRanges = [](const std::vector<std::pair<int, int>>& ranges, int c) {
        return std::any_of(ranges.begin(), ranges.end(), [c](const auto& r) { return c >= r.first && c <= r.second; });
    };

    for (int viewRow = fromRow; viewRow <= toRow; ++viewRow) {
        // Scrolled back by 3, the top view row shows emulator row -3.
        const int row = viewRow - scrollOffset_;
        const qreal y = viewRow * ch;
        // The program's hyperlinks are underlined, the selection has its own background: each
        // ends a run where it starts and stops.
        const auto links = screen.hyperlinkColumns(row);
        selected = selectedColumns(row, cols);
        breaks.clear();
        for (const auto& [first, last] : links) {
            breaks.push_back(first);
            // A break is the first column of a new run, so a link over columns 4 to 9 breaks at 4
            // and 10. No run then straddles an edge, and its first column decides for all of it
            // below.
            breaks.push_back(last + 1);
        }
        if (selected) {
            breaks.push_back(selected->first);
            breaks.push_back(selected->second + 1);
        }
        std::sort(breaks.begin(), breaks.end());
        screen.runs(row, breaks, runs);
        for (const auto& run : runs) {
            const auto& look = run.look;
            const bool inSelection = selected && run.col >= selected->first && run.col <= selected->second;
            const bool link = !links.empty() && inRanges(links, run.col);
            QColor fg = look.defaultFg ? color(theme::foreground) : color(look.fg);
            QColor bg = look.defaultBg ? background : color(look.bg);
            // Swapped before the selection sets its background, so selected reverse text keeps its
            // swapped text colour.
            if (look.reverse) std::swap(fg, bg);
            if (inSelection) bg = selection;
            const QRectF box(run.col * cw, y, run.cells * cw, ch);
            if (bg != background) painter->fillRect(box, bg);
            const bool blank = std::all_of(run.text.begin(), run.text.end(), [](QChar c) { return c.isSpace(); });
            if (!blank) {
                painter->setFont(fontFor(look.bold, look.italic, look.underline || link, look.strike));
                painter->setPen(fg);
                // drawText() takes the baseline and not the top, hence the ascent.
                painter->drawText(QPointF(run.col * cw, y + ascent_), run.text);
            }
        }
    }

    const auto cursor = screen.cursor();
    // The cursor moves down with the live screen: on row 22 of 24, scrolled back by 3, it would be
    // at 25 and is not drawn.
    if (screen.cursorVisible() && scrollOffset_ + cursor.row < screen.rows()) {
        const QRectF box(cursor.col * cw, (cursor.row + scrollOffset_) * ch, cw, ch);
        if (hasActiveFocus()) {
            painter->fillRect(box, caret);
            // The block covers the character, so it is drawn again on top in the background
            // colour.
            const auto under = screen.cell(cursor.row, cursor.col);
            if (!under.text.isEmpty()) {
                painter->setFont(font_);
                painter->setPen(background);
                painter->drawText(QPointF(box.left(), box.top() + ascent_), under.text);
            }
        } else {
            painter->setPen(caret);
            // The half-pixel inset keeps the one-pixel outline inside its cell, so repainting that
            // row also removes it.
            painter->drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
}

} // namespace mgui
