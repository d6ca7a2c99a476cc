#pragma once
// The score board's pages: whole HTML documents drawn by the server, readable without
// JavaScript, on a phone as on a desktop. Every text that came from a player is escaped here.
#include "kv_board/entry.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace board {

// Rows a board page shows at a time; the server asks the database for this many.
inline constexpr int64_t kBoardPageRows = 50;
// Entries a player's page shows at a time, newest first.
inline constexpr int64_t kPlayerPageRows = 100;

std::string BoardPage(const Category& category, const std::vector<Entry>& rows, int64_t offset,
                      int64_t total);
// One page of a player's entries from `offset` of `total` (-1: these are all).
std::string PlayerPage(const std::string& name, const std::vector<Entry>& entries,
                       int64_t offset = 0, int64_t total = -1);
// What a replay's page offers of its video (nothing when the board makes none).
enum class VideoOffer { kOff, kCanMake, kOnItsWay, kReady, kFailed };
// `record`: the entry at the top of its board, for each stage's split against it (nullptr: none).
// With `watch` it links to the game's web build at /play/, which plays the entry's file.
std::string ReplayPage(const Entry& entry, VideoOffer video = VideoOffer::kOff,
                       const std::string& videoProblem = "", const Entry* record = nullptr,
                       bool watch = false);
std::string ErrorPage(int status, const std::string& message);
// Whether every page's header links the game's web build at /play/ (the board serves one).
void LinkPlayPage(bool linked);
// A whole page of the board's own look around `body` (already HTML).
std::string PageDocument(const std::string& title, const std::string& body);
// The answer to a replay sent again (`samePlay` false) or to a copy of a play in another file:
// which entry it is, with its link.
std::string CopyPage(const Entry& there, bool samePlay);
// The newest entries of every board (`records`: only those that were a new record), a page at a
// time from `offset` (no count: a next page is offered when this one is full).
std::string RecentPage(const std::vector<Entry>& entries, bool records, int64_t offset);
// The players whose name holds `search` ("": all), by name.
std::string PlayersPage(const std::vector<PlayerSummary>& players, const std::string& search,
                        int64_t offset, int64_t total);
std::string RefusalPage(const Refusal& refusal);
// An Atom feed of entries, newest first; links are relative to the board's root.
std::string AtomFeed(const std::vector<Entry>& entries, bool records);
inline constexpr int64_t kRecentRows = 50;
inline constexpr int64_t kPlayersRows = 100;

// Every board with its number of entries.
std::string IndexPage(const std::vector<std::pair<Category, int64_t>>& boards);

// The style sheet and the pictures it carries; nullptr for any other name.
const char* StaticFile(const std::string& name, std::string& contentType);

std::string CategorySlug(const Category& category); // "run", "stage1".."stage4"
std::string DifficultySlug(int32_t difficulty);     // "easy", "normal", "hard"
// A time as ISO 8601 in UTC: "2026-12-14T20:11:28Z".
std::string IsoDate(int64_t unixSeconds);

// The name the download gets: "replay_w-ID.kvr" or "replay_f-ID.kvr", so that the game and
// kv_replay read the display mode from it as from the game's own files.
std::string ReplayFileName(const Entry& entry);

// "1,721,400".
std::string Thousands(int64_t value);
// A player's page: /players/NAME, or /player?name=NAME for a name of dots only.
std::string PlayerUrl(const std::string& name);

// Text made safe inside HTML elements and quoted attributes.
std::string HtmlEscape(const std::string& text);
// A path segment: every byte but the unreserved ones percent-encoded.
std::string UrlEncode(const std::string& text);

} // namespace board
