// Whether the host may have a GPU that draws OpenGL, told without asking
// OpenGL: asking loads its driver, and on a machine without a GPU that is
// Mesa's CPU rasteriser, tens of megabytes and a thread per core that stay
// in the process for good, for a window that will not use them.
#pragma once

// Called once by the presenter's choice, before any OpenGL is touched. True
// when a GPU device is there (or the host cannot tell), false when OpenGL
// could only draw on the CPU.
bool aGpuMayDraw();
