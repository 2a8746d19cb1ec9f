/*
 * Holds the single definitions of the globals gameState and optionFlags.
 */
#include "rules/game_state.h"

GameState gameState;
OptionFlags optionFlags;
