// GET /scores: the boards as a plain HTML page, every text from a submission
// escaped.
#pragma once

#include "server/storage.h"

#include <string>
#include <vector>

std::string escapeHtml(const std::string& text);
// Called by the API with the rows of the all-time board and of today's.
std::string scoresPage(const std::vector<BoardRow>& allTime, const std::vector<BoardRow>& today,
                       const std::string& day);
