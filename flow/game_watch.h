// What the port may watch of the games a run plays, for reports kept beside
// the game (the scores server's verifier): told as each game begins, as each
// piece is dealt and as a game ends topped out. The game never reads back
// anything of the watcher, so watching changes nothing in a run.
#pragma once

enum class GameEvent {
    Started,    // the well is empty and the first piece is about to come
    PieceDealt, // a piece has come into the well
    Over,       // a piece topped out with no bonus row left: the game over
};
using GameWatcher = void (*)(GameEvent event);

// Set by the app before the run starts; nullptr (the default) watches nothing.
void watchGames(GameWatcher watcher);
// Called by the main flow and the piece turn at each event.
void tellGameWatcher(GameEvent event);
