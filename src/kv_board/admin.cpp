/*
 * Parses the arguments that follow "admin", opens the board's store and runs one moderation
 * command through Community, printing the outcome on stdout. Options may come before, between or
 * after the words; the first word names the command and the rest are its operands. Each Community
 * call returns an empty string on success or a reason, which is printed on stderr, and thrown
 * exceptions are folded into that same reason. The exit status is 0 on success, 1 when the store
 * or the command fails, and 2 for a usage mistake.
 */
#include "kv_board/admin.h"

#include "kv_board/community.h"
#include "kv_board/pages.h"
#include "kv_board/store.h"
#include "kv_board/upload.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace board {

// Its first line is indented so that it sits under another usage line.
const char kAdminUsage[] =
    "       kv_board admin COMMAND [--db URL] [--data DIR] [--by NAME]\n"
    "The host's moderation, on the board's database while the board runs (each action goes\n"
    "into the public log at /moderation, under --by, default $USER):\n"
    "  hide ID --reason TEXT    take an entry off the boards; its page says \"hidden by the\n"
    "                           host: TEXT\"; ranks and records are computed again\n"
    "  show ID                  put a hidden entry back\n"
    "  rename NAME NEW          give a player (all their entries and their key) a new name\n"
    "  ban-name NAME --reason TEXT    refuse new entries under the name (and its look-alikes)\n"
    "  unban-name NAME\n"
    "  ban-address ADDR --for DURATION --reason TEXT   refuse uploads from a client address\n"
    "                           (as the board sees it: an IPv4 address, an IPv6 one) for a\n"
    "                           time: 90s, 30m, 12h, 7d\n"
    "  reset-key NAME           print a new player key for the name (a lost key, or a name\n"
    "                           with entries from before keys); the old key stops working\n"
    "  name NAME                who holds the name, whether it has a key, its contact, a ban\n"
    "  log [--limit N]          the latest actions\n";

namespace {

// Prints the problem and a pointer to --help on stderr, then returns 2, so each caller can return
// the result directly as the exit status.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "kv_board admin: %s\nTry 'kv_board --help'.\n", problem.c_str());
    return 2;
}

// Accepts only a nonempty run of ASCII digits, so signs, spaces and "0x" are refused. The 15-digit
// cap keeps std::stoll well inside int64, so the call cannot throw here.
bool Whole(const std::string& text, int64_t& v) {
    if (text.empty() || text.size() > 15 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    v = std::stoll(text);
    return true;
}

// Reads a count with an optional unit suffix of s, m, h or d; with no suffix the count is in
// seconds. For example, "30m" leaves "30" with unit 60 and gives 1800, and "7d" gives 604800.
bool Duration(std::string text, int64_t& seconds) {
    if (text.empty()) return false;
    int64_t unit = 1;
    switch (text.back()) {
    case 's':
        text.pop_back();
        break;
    case 'm':
        unit = 60;
        text.pop_back();
        break;
    case 'h':
        unit = 3600;
        text.pop_back();
        break;
    case 'd':
        unit = 86400;
        text.pop_back();
        break;
    default:
        break;
    }
    // The bound divides by the unit before the multiplication, so the product never exceeds 36500
    // days and cannot overflow. The checks refuse "0", "-5m" and a bare "m".
    if (!Whole(text, seconds) || seconds <= 0 || seconds > 36500LL * 86400 / unit) return false;
    seconds *= unit;
    return true;
}

} // namespace

int RunAdmin(int argc, char** argv, const std::string& defaultData) {
    std::string db, data = defaultData, reason, by, duration, limitText;
    // --by defaults to "host (USER)" from the environment, or to "host" when USER is unset or
    // empty.
    const char* user = std::getenv("USER");
    by = user && *user ? std::string("host (") + user + ")" : "host";
    bool reasonGiven = false;
    std::vector<std::string> words;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasNext = i + 1 < argc;
        // A value-taking option given as the last argument is a usage error, which keeps argv[++i]
        // from reading past the end.
        if ((a == "--db" || a == "--data" || a == "--reason" || a == "--by" || a == "--for" ||
             a == "--limit") &&
            !hasNext)
            return Usage(a + " needs a value");
        if (a == "--db") {
            db = argv[++i];
        } else if (a == "--data") {
            data = argv[++i];
        } else if (a == "--reason") {
            reason = argv[++i];
            reasonGiven = true;
        } else if (a == "--by") {
            by = argv[++i];
        } else if (a == "--for") {
            duration = argv[++i];
        } else if (a == "--limit") {
            limitText = argv[++i];
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            // Any other word beginning with two dashes is refused; a lone "-" or "-x" is kept as
            // an operand.
            return Usage("unknown option " + a);
        } else {
            words.push_back(a);
        }
    }
    if (words.empty()) return Usage("no command given (hide, show, rename, ban-name, ...)");
    const std::string command = words[0];
    // want(n) is true when the command word is followed by exactly n operands.
    const auto want = [&](size_t n) { return words.size() == n + 1; };
    std::unique_ptr<Store> store;
    try {
        // The store is opened before the command is checked, so even an unknown command needs a
        // reachable database; a failure to open exits with 1.
        store = Store::Open(db, data, 4);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kv_board admin: %s\n", e.what());
        return 1;
    }
    Community community(*store);
    std::string why;
    try {
        int64_t id = 0;
        if (command == "hide") {
            if (!want(1) || !Whole(words[1], id)) return Usage("hide needs an entry's ID");
            // hide requires --reason to be present and nonempty, because the entry's page shows
            // that text.
            if (!reasonGiven || reason.empty()) return Usage("hide needs --reason TEXT");
            why = community.Hide(id, reason, by);
            if (why.empty())
                std::printf("entry %lld is hidden: %s\n", static_cast<long long>(id),
                            reason.c_str());
        } else if (command == "show") {
            if (!want(1) || !Whole(words[1], id)) return Usage("show needs an entry's ID");
            why = community.Show(id, by);
            if (why.empty()) std::printf("entry %lld is shown again\n", static_cast<long long>(id));
        } else if (command == "rename") {
            if (!want(2)) return Usage("rename needs NAME NEW");
            std::string to = words[2];
            // The new name has to pass CheckName before anything changes; its problem text is
            // reported as a usage error.
            if (std::string bad = CheckName(to); !bad.empty()) return Usage("the new name: " + bad);
            why = community.Rename(words[1], to, by);
            if (why.empty()) std::printf("%s is now %s\n", words[1].c_str(), to.c_str());
        } else if (command == "ban-name") {
            if (!want(1) || reason.empty()) return Usage("ban-name needs NAME --reason TEXT");
            why = community.BanName(words[1], reason, by);
            if (why.empty()) std::printf("the name %s is banned\n", words[1].c_str());
        } else if (command == "unban-name") {
            if (!want(1)) return Usage("unban-name needs NAME");
            why = community.UnbanName(words[1], by);
            if (why.empty()) std::printf("the name %s is no longer banned\n", words[1].c_str());
        } else if (command == "ban-address") {
            int64_t seconds = 0;
            // All three are required: exactly one operand, a duration that Duration accepts, and a
            // nonempty reason.
            if (!want(1) || !Duration(duration, seconds) || reason.empty())
                return Usage(
                    "ban-address needs ADDR --for DURATION (90s, 30m, 12h, 7d) --reason TEXT");
            why = community.BanAddress(words[1], seconds, reason, by);
            if (why.empty())
                std::printf("uploads from %s are refused for %lld s\n", words[1].c_str(),
                            static_cast<long long>(seconds));
        } else if (command == "reset-key") {
            if (!want(1)) return Usage("reset-key needs NAME");
            std::string key;
            why = community.ResetKey(words[1], by, key);
            // Only the key itself is printed, so the output can be captured directly. The store
            // keeps only its hash, so this is the one place it appears.
            if (why.empty()) std::printf("%s\n", key.c_str());
        } else if (command == "name") {
            if (!want(1)) return Usage("name needs NAME");
            const auto facts = community.NameFacts(words[1]);
            if (!facts) {
                why = "nobody holds the name " + words[1];
            } else {
                // facts holds the stored spelling, "yes" or "no" for a key, the contact and the
                // ban reason; an empty ban reason prints as "no".
                std::printf("name: %s\nkey: %s\ncontact: %s\nbanned: %s\n", (*facts)[0].c_str(),
                            (*facts)[1].c_str(), (*facts)[2].c_str(),
                            (*facts)[3].empty() ? "no" : (*facts)[3].c_str());
            }
        } else if (command == "log") {
            // The default is the 20 newest actions, printed newest first with one tab-separated
            // line each and an ISO date.
            int64_t limit = 20;
            if (!limitText.empty() && (!Whole(limitText, limit) || limit < 1 || limit > 10000))
                return Usage("--limit needs 1 to 10000");
            for (const ModerationAction& a : community.Log(0, limit))
                std::printf("%s\t%s\t%s\t%s\t%s\n", IsoDate(a.at).c_str(), a.actor.c_str(),
                            a.action.c_str(), a.target.c_str(), a.reason.c_str());
        } else {
            return Usage("unknown command " + command);
        }
    } catch (const std::exception& e) {
        // Store and query exceptions take the same path as a returned reason: printed on stderr,
        // exit 1.
        why = e.what();
    }
    if (!why.empty()) {
        std::fprintf(stderr, "kv_board admin: %s\n", why.c_str());
        return 1;
    }
    return 0;
}

} // namespace board
