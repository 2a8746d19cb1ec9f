// The player's own key bindings: a host key, by SDL's name for it ("Right
// Ctrl", "X", "Keypad 0"), stands for a PC key, by its key-script name. The
// window backend consults them before its own translation, so the game still
// sees only PC presses.
#pragma once

#include "machine/machine.h"
#include "machine/pc_keys.h"

#include <optional>
#include <string>
#include <vector>

struct KeyBinding {
    int hostKey;                   // an SDL scancode
    std::optional<KeyPress> press; // nothing: the host key is ignored
};

// Reads "HOST KEY PCKEY": the host key's name may have spaces, the PC key is
// the last word, or "none". False with the reason in why and, when one part
// of the text is to blame, that part, for the message to quote as it quotes
// outside text.
bool parseKeyBinding(const std::string& text, KeyBinding& binding, std::string& why,
                     std::string& part);

// Called by the window backend when it starts: these replace any earlier ones.
void setKeyBindings(const std::vector<KeyBinding>& bindings);
// Called by translateKey for every host key press; nullptr when it is unbound.
const KeyBinding* findKeyBinding(int hostKey);
// The bindings in force, in their order, for the key help to name.
const std::vector<KeyBinding>& keyBindings();
