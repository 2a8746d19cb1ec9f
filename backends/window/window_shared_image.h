// The window's pixels on an X server of this machine, without SDL's wait for
// the server after each put: two images in memory shared with the server
// (MIT-SHM), each put with a completion event on a connection of our own,
// so that the next frame is composed into the other while the server still
// reads the last. SDL keeps the window and its events.
#pragma once

#include "backends/window/window_present.h"

#include <SDL.h>

#include <memory>

// Called by Presenter::create when no GPU draws. Null wherever the way is not
// open (another window system, a remote display, no MIT-SHM, an unusual
// visual, the server refusing the memory): SDL's window surface serves then.
// A server that refuses the images for a later size of the window leaves
// the presenter on SDL's window surface from then on.
std::unique_ptr<Presenter> sharedImagePresenter(SDL_Window* window);
