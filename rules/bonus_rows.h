// Bonus rows and levels. A four-row clear stores a bonus row (two when the
// clearing piece before also earned one); up to BONUS_ROWS_MAX are kept and
// spent all at once, by Enter or by a topped-out well, deleting that many
// rows from the bottom. A level change brings the next picture.
#pragma once

constexpr int BONUS_ROWS_MAX = 20;

void awardBonus();
void spendBonusRows();
void raiseLevel();
