#pragma once
// A submission taken from its read form to its answer: the file looked up, verified, identified
// by what the game played and kept, or the reason it is not. Apart from the HTTP layer, which
// only reads the form and sends the answer.
#include "kv_board/community.h"
#include "kv_board/store.h"
#include "kv_board/upload.h"
#include "kv_board/verifier.h"

#include <string>
#include <utility>
#include <vector>

namespace board {

struct Answer {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool added = false; // a new entry: the boards as rendered are out of date
};

// `html`: the page's form (a browser), answered with pages and redirects; else JSON. The first
// entry under a new name answers its player key (`player_key`), shown this once.
Answer TakeSubmission(Store& store, Community& community, Verifier& verifier, const Upload& upload,
                      bool html, double nearCopyShare = kDefaultNearCopyShare);

} // namespace board
