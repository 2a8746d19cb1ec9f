// No fade or animation can be stopped by a key: each of their frames reads
// and throws away at most one pending press, so that a key held through them
// does not pile up in the keyboard buffer.
#pragma once

// Called once a frame by the fades, the row-clear animation, the game-over
// sequence and the record panels' slide.
void discardOneKey();
