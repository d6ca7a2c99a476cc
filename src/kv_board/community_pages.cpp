/*
 * Builds the HTML of the community's pages, each wrapped by PageDocument, with every player- or
 * host-given text passed through HtmlEscape. It covers the one-time key page, the page of an entry
 * taken off the boards, and the moderation log one page at a time.
 */
#include "kv_board/community_pages.h"

#include "kv_board/pages.h"

namespace board {

// Kind 2 reads as a player's deletion; any other kind, 0 included, reads as hidden by the host,
// with its reason.
std::string HiddenText(const HiddenState& state) {
    return state.kind == 2 ? "deleted by its player" : "hidden by the host: " + state.reason;
}

std::string NewKeyPage(const Entry& e, const std::string& key) {
    const std::string id = std::to_string(e.id);
    std::string body = "<h1>On the board: " + HtmlEscape(e.name) + "</h1>\n";
    body += "<p>The name <strong class=\"name\">" + HtmlEscape(e.name) +
            "</strong> is yours now. Its player key, shown only this once:</p>\n"
            "<p><code class=\"player-key\" id=\"player-key\">" +
            HtmlEscape(key) +
            "</code></p>\n<p>Keep it: every later entry under this name needs it (the form's "
            "Player key field, or <code>kv_replay --submit</code>, which keeps it itself), and "
            "with it you can delete your own entries. The board keeps only a hash of it and "
            "cannot show it again; if you lose it, only the board's host can give the name a "
            "new one.</p>\n<p><a class=\"button\" href=\"/replays/" +
            id + "\">The entry's page</a></p>\n";
    return PageDocument("Your player key", body);
}

// A deleted entry gets a sentence of its own. Any other kind reads "This entry is hidden by the
// host: REASON".
std::string HiddenPage(const Entry& e, const HiddenState& state) {
    std::string body = "<h1>Entry " + std::to_string(e.id) + "</h1>\n<p class=\"message\">" +
                       HtmlEscape(state.kind == 2 ? "This entry was deleted by its player."
                                                  : "This entry is " + HiddenText(state)) +
                       "</p>\n";
    body += "<p>It is on no board and in no list; <a href=\"/moderation\">the host's "
            "actions</a> are public.</p>\n";
    return PageDocument("Entry " + std::to_string(e.id), body);
}

std::string ModerationPage(const std::vector<ModerationAction>& actions, int64_t offset) {
    std::string body = "<h1>The host's actions</h1>\n<p>Every action of the board's host (and "
                       "every entry a player deleted), newest first.</p>\n";
    body += "<table class=\"board\" id=\"moderation\">\n<thead><tr><th>Date</th><th>By</th>"
            "<th>Action</th><th>On</th><th>Reason</th></tr></thead>\n<tbody>\n";
    for (const ModerationAction& a : actions)
        body += "<tr><td>" + IsoDate(a.at) + "</td><td>" + HtmlEscape(a.actor) + "</td><td>" +
                HtmlEscape(a.action) + "</td><td>" + HtmlEscape(a.target) + "</td><td>" +
                HtmlEscape(a.reason) + "</td></tr>\n";
    body += "</tbody></table>\n";
    if (actions.empty()) body += "<p>None.</p>\n";
    // The Older link appears only when this page is full. With 100 rows at offset 0 it links to
    // offset=100, and a log of exactly 100 actions leads to a page that says None.
    if (static_cast<int64_t>(actions.size()) == kModerationRows)
        body += "<p><a href=\"/moderation?offset=" + std::to_string(offset + kModerationRows) +
                "\">Older</a></p>\n";
    return PageDocument("The host's actions", body);
}

} // namespace board
