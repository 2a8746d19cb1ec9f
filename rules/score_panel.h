// The score panel beside the well and the record: updatePanel draws the
// record holder, the record, the score, the rows cleared and the level, and
// the first time in a game that the score passes the record it stops for the
// new holder's initials between the sliding record panels.
#pragma once

void updatePanel();

// Waits for a letter key and returns it as a capital; every other key is
// ignored.
char readInitial();
