// Outside the cycle: it only includes one of its folders.
#include "alpha/alpha.h"
