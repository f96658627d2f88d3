/*
 * Brings a host's terminal into view by switching to the chats section, dropping the free chat
 * selection and selecting the terminal.
 */
#include "MGDesktop/Settings/LoginTerminalOpener.hpp"

#include "MGDesktop/App/AppModel.hpp"

namespace mgdesktop {

void LoginTerminalOpener::open(const QString& hostId, int terminalId) {
    // Negative ids stop here, as the cast below would turn -1 into 4294967295.
    if (!app_ || terminalId < 0) return;
    app_->showChats();
    app_->setSelectedFreeChat(std::nullopt);
    app_->setSelectedFreeTerminal(FreeTerminalSelection{hostId.toStdString(), static_cast<std::uint32_t>(terminalId)});
}

} // namespace mgdesktop
