#pragma once
// At shut-down: which chats the stop interrupts, so that the next start can resume them.

namespace mgd::app {
class App;
}

namespace mgd::agents::resume {

// Stamps interruptedAt on every working or monitoring chat, then logs "recorded interrupted
// chats". Throws the first store error; the chats after it stay unmarked.
void record(app::App& app);

} // namespace mgd::agents::resume
