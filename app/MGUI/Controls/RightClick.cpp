/*
 * Decides from the button, the modifiers, the place and the item count whether a press opens a
 * menu.
 */
#include "MGUI/Controls/RightClick.hpp"

namespace mgui {

bool rightClickShowsMenu(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, bool inside, int itemCount) {
    const bool asks = button == Qt::RightButton || (button == Qt::LeftButton && (modifiers & Qt::ControlModifier));
    return asks && inside && itemCount > 0;
}

} // namespace mgui
