// The build tools' and kaplix-kpx's way of writing an output file whole or
// not at all: through a temporary file beside it, renamed over it once
// everything is written, so that a failure halfway never leaves a partial
// output nor spoils an older file of the same name.
#pragma once

#include <string>

// Empty when the file now holds the bytes; otherwise the system's reason,
// and the temporary file is gone.
std::string replaceFile(const std::string& path, const std::string& bytes);
