// Text broken into lines at its spaces, for the screens the port writes on
// (the text screen's 80 columns, the window's notices and key help) that
// would otherwise cut a word in two. A word longer than a whole line is
// cut where the line ends, as there is nothing else to do with it.
#pragma once

#include <cstddef>
#include <string>

// Each line of text (lines already split by '\n' stay so) in lines of at
// most columns characters; indent starts every line made by the breaking.
std::string wrappedAtWords(const std::string& text, size_t columns, const std::string& indent = "");
