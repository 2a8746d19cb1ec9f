/*
 * Hands each game event to one stored callback, or drops it when null.
 */
#include "flow/game_watch.h"

namespace {

GameWatcher gameWatcher = nullptr;

} // namespace

void watchGames(GameWatcher watcher) {
    gameWatcher = watcher;
}

void tellGameWatcher(GameEvent event) {
    if (gameWatcher)
        gameWatcher(event);
}
