// The score and the record beside the well. The record follows the score as
// soon as the score is higher; the first time in a game that it does, the
// game stops for the new holder's initials between the sliding record panels.
#pragma once

// Called by the rules after each change of the score, the rows or the level,
// and by the level screen: follows the record, redraws the panel and, the
// first time in a game that the record is beaten, waits there for the three
// initials.
void updatePanelAndTakeInitials();

// Waits for a letter key and returns it as a capital; every other key is
// ignored.
char readInitial();
