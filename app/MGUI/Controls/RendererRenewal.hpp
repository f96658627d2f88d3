#pragma once
// Makes a shown window's scene-graph renderer anew at its next frame. Qt 6.4's renderer pools the
// batches it no longer draws together with their vertex and index buffers, which only ever grow,
// and gives them back only when the renderer goes: after a chat of megabytes closed, a window kept
// some 150 MiB of such buffers (in system memory with software GL) that no release of cached
// resources reached. The window's item nodes stay; the new renderer builds its batches from them
// in the next frame, so nothing shows different.
//
// The renewal goes through the window's own clean-up slot, which Qt runs when a scene graph is let
// go, called by name on the thread that renders while the window's items are locked for the
// frame's sync. Where that slot does not exist the renewal does nothing.

#include <functional>

class QQuickWindow;

namespace mgui::RendererRenewal {

// Asks for `window`'s renderer to be made anew at its next frame, and for that frame; `done` runs
// on the GUI thread once the frame after it, which lets the old buffers go, is presented. A second
// request before that frame is the same one, and its `done` does not run.
void request(QQuickWindow* window, std::function<void()> done = {});

// How many renderers were made anew so far; for tests.
int renewals();

} // namespace mgui::RendererRenewal
