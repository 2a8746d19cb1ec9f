/*
 * Defines the global counters and options, starting from their in-class defaults.
 */
#include "state/game_state.h"

GameState gameState;
OptionFlags optionFlags;
