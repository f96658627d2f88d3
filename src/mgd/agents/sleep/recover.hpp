#pragma once
// At start-up: no agent process survives a restart, so every chat starts asleep.

namespace mgd::app {
class App;
}

namespace mgd::agents::sleep {

// Gives every stored chat the fall-asleep edit, except chats already asleep that hold no alarm
// only a live agent could keep. Throws the first store error.
void recover(app::App& app);

} // namespace mgd::agents::sleep
