// The two files that survive between runs: the settings (three options and
// the start level) and the record (three initials and the score). Read once at
// start-up, written at exit only when they changed.
#pragma once

void loadSettings();
void saveSettings();
void loadRecord();
void saveRecord();
