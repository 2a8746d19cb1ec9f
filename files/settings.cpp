#include "files/settings.h"

// TEMPORARY: nothing is read or written yet; every run starts from the defaults.
void loadSettings() {}
void saveSettings() {}
void loadRecord() {}
void saveRecord() {}
