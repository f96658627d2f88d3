#include "mgd/terminals/screen.hpp"

#include <algorithm>
#include <vector>

#include <vterm.h>

namespace mgd::terminals {

Screen::Screen(std::uint16_t rows, std::uint16_t cols) {
    vt_ = vterm_new(std::max<int>(rows, 1), std::max<int>(cols, 1));
    vterm_set_utf8(vt_, 1);
    // Answers to the program's queries would land here; the clients give those, so they are
    // dropped, and only mark that the program asked.
    vterm_output_set_callback(vt_, &Screen::on_output, this);
    screen_ = vterm_obtain_screen(vt_);
    static VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks cb{};
        cb.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
            return Screen::on_termprop(static_cast<int>(prop), value, user);
        };
        return cb;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

Screen::~Screen() { vterm_free(vt_); }

int Screen::on_termprop(int prop, void* value, void* user) {
    auto* self = static_cast<Screen*>(user);
    if (prop == VTERM_PROP_ALTSCREEN)
        self->alternate_ = static_cast<VTermValue*>(value)->boolean != 0;
    return 1;
}

void Screen::on_output(const char* bytes, std::size_t len, void* user) {
    auto* self = static_cast<Screen*>(user);
    if (self->capturing_)
        self->captured_.append(bytes, len);
    else
        self->queried_ = true;
}

void Screen::feed(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty())
        vterm_input_write(vt_, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void Screen::resize(std::uint16_t rows, std::uint16_t cols) {
    vterm_set_size(vt_, std::max<int>(rows, 1), std::max<int>(cols, 1));
}

bool Screen::application_cursor() {
    // libvterm keeps the mode to itself; the bytes it would send for the Up key tell it.
    capturing_ = true;
    captured_.clear();
    vterm_keyboard_key(vt_, VTERM_KEY_UP, VTERM_MOD_NONE);
    capturing_ = false;
    return captured_.size() >= 2 && captured_[1] == 'O';
}

std::string Screen::text() const {
    int rows = 0, cols = 0;
    vterm_get_size(vt_, &rows, &cols);
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(rows));
    std::vector<char> buffer(static_cast<std::size_t>(cols) * 4 * VTERM_MAX_CHARS_PER_CELL + 1);
    for (int row = 0; row < rows; ++row) {
        VTermRect rect{row, row + 1, 0, cols};
        auto n = vterm_screen_get_text(screen_, buffer.data(), buffer.size(), rect);
        std::string line(buffer.data(), std::min(n, buffer.size()));
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        lines.push_back(std::move(line));
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            out += '\n';
        out += lines[i];
    }
    return out;
}

} // namespace mgd::terminals
