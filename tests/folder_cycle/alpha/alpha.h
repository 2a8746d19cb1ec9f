// A fixture for the folder check: a cycle of three folders.
#pragma once

#include "beta/beta.h"
