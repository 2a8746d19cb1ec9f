/*
 * Builds the scores page as one string: scoresPage writes the frame and calls table once for each
 * board. Captions and initials pass through escapeHtml inside table, so callers hand over plain
 * text.
 */
#include "server/scores_page.h"

#include "server/daily.h"

namespace {

void table(std::string& page, const std::string& caption, const std::vector<BoardRow>& rows) {
    page += "<table>\n<caption>" + escapeHtml(caption) +
            "</caption>\n"
            "<tr><th>Rank</th><th>Initials</th><th>Score</th><th>Level</th><th>Rows</th>"
            "<th>Start level</th><th>Submitted</th><th>Recording</th></tr>\n";
    // Rows appear in the order given, with the rank they carry; nothing is sorted here. Apart from
    // the initials, the cells are made from numbers, so they need no escaping.
    for (const BoardRow& row : rows)
        page += "<tr><td>" + std::to_string(row.rank) + "</td><td>" + escapeHtml(row.initials) +
                "</td><td>" + std::to_string(row.score) + "</td><td>" + std::to_string(row.level) +
                "</td><td>" + std::to_string(row.rows) + "</td><td>" +
                std::to_string(row.startLevel) + "</td><td>" + utcTimestamp(row.submitted) +
                "</td><td><a href=\"/api/runs/" + std::to_string(row.id) +
                "/recording\">download</a></td></tr>\n";
    // The colspan of 8 matches the header's columns and must change with them.
    if (rows.empty())
        page += "<tr><td colspan=\"8\">No runs yet.</td></tr>\n";
    page += "</table>\n";
}

} // namespace

// Goes through the text once, so the & of an entity it has just written is not escaped again: <b>
// becomes &lt;b&gt;. Both kinds of quote are replaced too, which makes the result usable inside a
// quoted attribute.
std::string escapeHtml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string scoresPage(const std::vector<BoardRow>& allTime, const std::vector<BoardRow>& today,
                       const std::string& day) {
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>Kaplix scores</title>\n</head>\n<body>\n<h1>Kaplix scores</h1>\n"
                       "<p>Every run here was replayed from its recorded keys by the game "
                       "itself.</p>\n";
    table(page, "All time", allTime);
    table(page, "Daily challenge, " + day, today);
    page += "</body>\n</html>\n";
    return page;
}
