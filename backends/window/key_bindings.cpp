/*
 * Turns binding text into a host scancode and an optional PC key press, and keeps one process-wide
 * list of bindings for lookup by scancode. Parsing doesn't touch that list; setKeyBindings
 * replaces it whole.
 */
#include "backends/window/key_bindings.h"

#include "machine/key_names.h"

#include <SDL.h>

namespace {

std::vector<KeyBinding> activeBindings;

// Blank text gives an empty string; otherwise the length runs from the first to the last
// non-blank, so " X " has both at 1 and keeps 1 character.
std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

} // namespace

bool parseKeyBinding(const std::string& text, KeyBinding& binding, std::string& why,
                     std::string& part) {
    std::string line = trimmed(text);
    // The trim above ensures that the last blank stands before a word: "Right Ctrl enter" splits
    // into "Right Ctrl" and "enter".
    size_t split = line.find_last_of(" \t");
    std::string host = split == std::string::npos ? "" : trimmed(line.substr(0, split));
    std::string pc = split == std::string::npos ? line : line.substr(split + 1);
    SDL_Scancode scancode = SDL_GetScancodeFromName(host.c_str());
    KeyPress press;
    bool pcKnown = pc == "none" || keyByName(pc, press);
    // A host key alone, "Right Ctrl" above all: it must not read as the
    // cursor key Right bound to an unknown PC key "Ctrl".
    if ((scancode == SDL_SCANCODE_UNKNOWN || !pcKnown) &&
        SDL_GetScancodeFromName(line.c_str()) != SDL_SCANCODE_UNKNOWN) {
        why = "a PC key is missing after the host key";
        part = line;
        return false;
    }
    if (split == std::string::npos) {
        why = "a binding needs a host key and then a PC key";
        part.clear();
        return false;
    }
    if (scancode == SDL_SCANCODE_UNKNOWN) {
        why = "unknown host key";
        part = host;
        return false;
    }
    if (!pcKnown) {
        why = "unknown PC key";
        part = pc;
        return false;
    }
    // Written only once both halves are known, so a failed parse leaves the caller's binding as it
    // was.
    binding.hostKey = scancode;
    if (pc == "none")
        binding.press.reset();
    else
        binding.press = press;
    return true;
}

void setKeyBindings(const std::vector<KeyBinding>& bindings) {
    // Replacing the list invalidates pointers that findKeyBinding returned earlier.
    activeBindings = bindings;
}

// The last binding of a key wins, as the last line of a file would.
const KeyBinding* findKeyBinding(int hostKey) {
    for (auto binding = activeBindings.rbegin(); binding != activeBindings.rend(); ++binding)
        if (binding->hostKey == hostKey)
            return &*binding;
    // Differs from a binding to "none", which is found but holds no press.
    return nullptr;
}

const std::vector<KeyBinding>& keyBindings() {
    return activeBindings;
}
