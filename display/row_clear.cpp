#include "display/row_clear.h"

// TEMPORARY: no animation; the row vanishes at the next redraw of the well.
void animateRowClear(uint16_t, uint16_t) {}
