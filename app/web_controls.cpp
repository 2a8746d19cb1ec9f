#include "app/web_controls.h"

#include "machine/backend.h"
#include "rules/score_panel.h"
#include "state/artwork.h"
#include "state/game_state.h"
#include "state/screen_layout.h"

#include <cstring>

namespace {

// The title picture's rows above its level buttons, which the menu never
// draws over; no other screen of the game shows them.
constexpr int UNTOUCHED_TITLE_BYTES = SCREEN_WIDTH * LEVEL_BUTTON_ROW.y;

bool initialsAwaited() {
    return gameState.recordState == RecordState::InitialsTaken &&
           std::memchr(gameState.recordInitials, INITIAL_NOT_TYPED, INITIALS) != nullptr;
}

bool titleShown() {
    return !textMode && std::memcmp(FrameBuffer, TitlePicture, UNTOUCHED_TITLE_BYTES) == 0;
}

} // namespace

PageControls pageControlsNow() {
    if (initialsAwaited())
        return PageControls::Letters;
    return titleShown() ? PageControls::Title : PageControls::Play;
}
