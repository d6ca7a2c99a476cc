#pragma once
// kv_replay --submit: sends replay files to a score board, which plays each again itself and
// ranks the score it finds. The form is the one the board's page sends: multipart/form-data
// with the fields "name" and "replay".
#include <string>
#include <vector>

// Exit statuses of a submission, after those of a check (the highest of the files' is returned).
enum SubmitStatus : int {
    kSubmitRefused = 9,      // the board refused the file (too large, a wrong form, a bad name)
    kSubmitUnreachable = 10, // no answer, or an answer that is not the board's
    kSubmitTryAgain = 11,    // the board cannot take it now (busy, failed, its database gone)
};

struct SubmitOptions {
    std::string url;  // the board: http://HOST:PORT, with or without a path in front of /api
    std::string name; // the player's name, 1 to 16 characters
    bool json = false;
    int timeoutSeconds = 120; // a whole run takes the board a fraction of a second; a queue more
    // Over https the board's certificate is verified against the system's authorities, or
    // against this file (PEM) when given: a self-signed board is reached only when named so.
    std::string caFile;
};

// Why a request got no answer, in words a player can act on ("" when `error` is none of those):
// a certificate that could not be verified names --cacert.
std::string ConnectionProblem(int error);

// Whether the name is one the board takes: 1 to 16 characters of UTF-8 with no control
// characters. Returns the reason when it is not, else "".
std::string CheckPlayerName(const std::string& name);

// The name a submission carries when none is given: the login name.
std::string DefaultPlayerName();

// Whether this kv_replay was built with the HTTP client.
bool SubmitAvailable();

// Sends each file, prints one line per file, returns the highest status.
int SubmitReplays(const SubmitOptions& options, const std::vector<std::string>& files);
