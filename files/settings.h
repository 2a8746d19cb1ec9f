// The two files that survive between runs: the settings (three options and
// the start level) and the record (three initials and the score). Read once at
// start-up, written only when they changed: at exit, and in the middle of a
// run where a new record must not wait for the end.
#pragma once

// A file that cannot be opened leaves the values as they are; a short file
// fills only the fields, or the leading bytes of a field, that it holds. A
// file that is there but cannot be read is reported on stderr.
void loadSettings();
void loadRecord();

// False when the file could not be stored whole; the old file is then left
// as it was and the machine layer has already said why on stderr.
bool saveSettings();
bool saveRecord();

// What every end of a run saves, the ordinary one and the fatal one alike:
// each file that changed since the start (the start level for the level),
// the record only over a lower one stored meanwhile by another game. False
// when one could not be stored.
bool saveChangedFiles();

// The same, the run going on and the game's state untouched; a file already
// stored with what the run holds now is left alone. Called once the initials
// of a new record are in, and by the page when it is hidden or left.
bool storeChangedFiles();
