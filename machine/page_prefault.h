// Making in one call the memory pages a run will write, instead of one page
// fault for each on its first write. Only machine/ includes this.
#pragma once

#include <cstddef>

// Called by useBackend as a run starts: the program's zeroed globals (the
// frame buffer, the work buffers, the board), which every run writes nearly all of.
void prefaultGlobals();

// Called by readAll before it fills bytes from start to start + count.
void prefaultRange(void* start, size_t count);
