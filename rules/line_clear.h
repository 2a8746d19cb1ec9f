// Clearing the full rows after a piece has come to rest: each full row is
// animated, removed and paid for; every fourth row of one piece earns the
// bonus; at the end the well is redrawn and the level may rise by one.
#pragma once

void clearFullRows();
