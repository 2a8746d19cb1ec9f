/*
 * Takes one waiting key per call; with none waiting, does nothing.
 */
#include "display/key_discard.h"

#include "machine/machine.h"

void discardOneKey() {
    if (keyPending())
        readKey();
}
