// Which of the page's touch controls fit what the game reads now, told from
// what the game shows and keeps, never by asking the game itself: the
// letters while the initials entry still waits for one, the title's keys
// while the title picture is up, and the keys of play otherwise.
#pragma once

#include "backends/browser/browser_backend.h"

// Called by the page's backend before each wait (BrowserSetup::controls).
PageControls pageControlsNow();
