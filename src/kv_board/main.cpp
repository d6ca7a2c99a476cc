// kv_board: the score board that trusts only replays. It re-plays every submitted replay with the
// game's own rules in worker processes, ranks the verified score and serves the boards as web
// pages and JSON.
#include "kv_board/admin.h"
#include "kv_board/backup.h"
#include "kv_board/export.h"
#include "kv_board/live_board.h"
#include "kv_board/server.h"
#include "kv_board/store.h"
#include "kv_board/upload.h"
#include "kv_board/verifier.h"
#include "kv_board/web_folder.h"
#include "kv_replay/command_line.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Parses the command line and runs one command: serve, admin, export, import, backup, or
// verify-worker (which kUsage does not list). Every command except admin fills one Options value
// through Parse. Parse's worker flag restricts export, import, backup and verify-worker to the
// options they share, so serve-only options are refused for them. Serve opens the store, the
// verifier, the optional video maker and the live board, and sets up the routes. It then binds and
// listens until SIGINT or SIGTERM. A stopper thread waits on those signals, and a trimmer thread
// hands freed heap memory back. The %s in kUsage takes the admin usage text.
const char kUsage[] =
    "Usage: kv_board serve [options]\n"
    "       kv_board backup [--db URL] [--data DIR] FILE\n"
    "       kv_board export [--db URL] [--data DIR] DIR\n"
    "       kv_board import [--db URL] [--data DIR] [--workers N] DIR\n"
    "%s"
    "Serves the score board: every replay submitted is played again with the game's own rules\n"
    "before its score is ranked, and the boards are web pages and JSON.\n"
    "\n"
    "Options:\n"
    "  --listen ADDR:PORT  where to listen (default 127.0.0.1:8340; [::1]:PORT for IPv6;\n"
    "                      port 0 takes a free one, printed at the start)\n"
    "  --db URL            postgresql://USER@HOST/DATABASE to keep the board in PostgreSQL\n"
    "                      (several kv_board processes may share it), or sqlite:FILE\n"
    "                      (default: SQLite in the data folder)\n"
    "  --db-timeout S      the most a request waits on the database (to connect, for one\n"
    "                      statement, for a free connection) before it is answered 503 with\n"
    "                      Retry-After (default 5; /api/health waits 1.5 s at most)\n"
    "  --data DIR          the data folder (default $XDG_DATA_HOME/korvanth/board)\n"
    "  --workers N         replays verified at a time, one process each (default: one per core)\n"
    "  --queue N           submissions that may wait for a worker before more are refused\n"
    "                      with 503 (default: 4 per worker)\n"
    "  --worker-seconds N  processor seconds one verification may take (default 20)\n"
    "  --worker-memory MB  memory one verification may take (default 1024)\n"
    "  --web DIR           serve the game's web build from DIR at /play/ (default: ../web/\n"
    "                      beside kv_board when it is there, as in a build folder, else the\n"
    "                      installed data folder's web/)\n"
    "  --per-address N     open connections one client address may hold (default 64; raise it\n"
    "                      behind a reverse proxy, whose connections all come from one address)\n"
    "  --videos            offer a video of each replay on its page, made by kv_replay --video\n"
    "                      (beside kv_board) on request, one at a time, and kept in the data\n"
    "                      folder's videos/ (per machine when the board is in PostgreSQL)\n"
    "  --video-time-factor F  a video may take F times its play's length to make, and at\n"
    "                      least 2 minutes (default 2)\n"
    "  --video-folder-mb MB  the most the kept videos take; the least recently watched go\n"
    "                      first (default 4096)\n"
    "  --uploads-per-name N  uploads under one name in a window (default 30; 0: no cap);\n"
    "                      past it 429 with Retry-After\n"
    "  --uploads-per-address N  uploads from one client address in a window (default 120;\n"
    "                      0: no cap)\n"
    "  --upload-window S   the window of both caps, in seconds (default 600)\n"
    "  --near-copy-percent P  a play whose inputs differ from an entry's on the same stage\n"
    "                      seeds in at most P %% of its frames is refused as its copy\n"
    "                      (default 5; 0: only the same play, frame by frame, is)\n"
    "  --host-key-file FILE  turn on the host's pages at /host (moderation from a browser),\n"
    "                      behind the key in FILE (16 characters or more; the file its owner's\n"
    "                      alone); off without it\n"
    "  --live-flights N    live flights in the air from one address (default 4); 0 takes none\n"
    "  --live-watchers N   watchers of one flight (default 1000; ten times as many in all)\n"
    "  --live-silence S    a flight silent this long is ended and ranked (default 30)\n"
    "  --live-pace F       the pace the \"flown live\" rule holds a flight to, in times the\n"
    "                      game's 40 frames a second (default 1; tests run faster)\n"
    "  --live-early-ms MS  a frame may come this much before its time (default 1000)\n"
    "  --live-allowance-ms MS  a flight may arrive this much after its play time and pauses,\n"
    "                      and 2%% of its play time more (default 5000)\n"
    "  --live-progress-ms MS  how often a flight's stage and score are played again (default "
    "2000)\n"
    "  --help              show this text\n"
    "  --version           show the version\n"
    "\n"
    "backup copies a SQLite board to FILE (a new file) while the server runs; a board on\n"
    "PostgreSQL is copied with pg_dump.\n"
    "export writes every entry shown to the new folder DIR in an open form, one snapshot while\n"
    "the board runs: entries.jsonl (one entry a line, oldest first), replays/, manifest.json and\n"
    "SHA256SUMS; GET /api/export sends the same as a tar archive. import checks those sums,\n"
    "plays every replay again and adds its entries in their order with their dates; their names\n"
    "wait for keys from the host (admin reset-key).\n"
    "\n"
    "Exit status: 0 stopped by a signal, 1 the database, the address or the --web folder could\n"
    "not be opened, 2 usage.\n";

// Every rejected option or argument leaves through here, with exit status 2, the usage status
// kUsage promises.
int UsageError(const std::string& problem) {
    std::fprintf(stderr, "kv_board: %s\nTry 'kv_board --help'.\n", problem.c_str());
    return 2;
}

// An XDG_DATA_HOME that is not absolute is ignored. Without HOME, or with it empty, the folder is
// relative to the working directory. With HOME=/home/u and no XDG_DATA_HOME the result is
// /home/u/.local/share/korvanth/board.
std::string DefaultDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && *home ? home : ".") / ".local" / "share";
    }
    return (base / "korvanth" / "board").string();
}

// The defaults are the ones kUsage states. workers 0 and queue -1 mean "not given": serve replaces
// them after parsing with one per core and with 4 per worker.
struct Options {
    std::string host = "127.0.0.1";
    int port = 8340;
    std::string db, data;
    long long workers = 0, queue = -1, dbTimeoutSeconds = 5;
    board::WorkerLimits limits;
    bool videos = false;
    std::string web;
    int perAddress = 64;
    board::VideoLimits videoLimits;
    board::CommunityOptions community;
    board::LiveLimits live;
};

// Returns -1 when the options are good, else the exit status.
int Parse(int argc, char** argv, int first, Options& o, bool worker) {
    // Reading starts at index first, where 2 skips the program and the command. Each option that
    // takes a value moves i past that value. When worker is true, serve-only options are refused
    // and --worker-wall-seconds is accepted.
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        // next is null at the last argument. The options that test it in their condition then
        // reach the "needs a value" branch below; the others reject it in their own parse.
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        long long v = 0;
        if (a == "--help" || a == "-h") {
            std::printf(kUsage, board::kAdminUsage);
            return 0;
        } else if (a == "--listen" && next) {
            const std::string at = next;
            // rfind takes the last colon, so IPv6 works. "[::1]:8340" splits into "[::1]" and port
            // 8340, and the brackets are then stripped to "::1". Port 0 is allowed.
            const size_t colon = at.rfind(':');
            if (colon == std::string::npos || !ParseWhole(at.c_str() + colon + 1, 0, 65535, v))
                return UsageError("--listen needs ADDR:PORT, e.g. 127.0.0.1:8340");
            o.host = at.substr(0, colon);
            if (o.host.size() >= 2 && o.host.front() == '[' && o.host.back() == ']')
                o.host = o.host.substr(1, o.host.size() - 2);
            if (o.host.empty()) return UsageError("--listen needs an address before the port");
            o.port = static_cast<int>(v);
            ++i;
        } else if (a == "--db" && next) {
            o.db = next;
            ++i;
        } else if (a == "--db-timeout") {
            if (!ParseWhole(next, 1, 600, v)) return UsageError("--db-timeout needs 1 to 600");
            o.dbTimeoutSeconds = v;
            ++i;
        } else if (a == "--data" && next) {
            o.data = next;
            ++i;
        } else if (a == "--workers") {
            if (!ParseWhole(next, 1, 256, v)) return UsageError("--workers needs 1 to 256");
            o.workers = v;
            ++i;
        } else if (a == "--queue") {
            if (!ParseWhole(next, 0, 4096, v)) return UsageError("--queue needs 0 to 4096");
            o.queue = v;
            ++i;
        } else if (a == "--worker-seconds") {
            if (!ParseWhole(next, 1, 3600, v))
                return UsageError("--worker-seconds needs 1 to 3600");
            o.limits.cpuSeconds = static_cast<int>(v);
            // The wall-clock limit is twice the processor limit: 20 s of processor time gives 40 s
            // of wall clock. A --worker-wall-seconds given before this option is overwritten here.
            o.limits.wallSeconds = static_cast<int>(v) * 2;
            ++i;
        } else if (a == "--worker-wall-seconds" && worker) {
            if (!ParseWhole(next, 1, 7200, v)) return UsageError("bad --worker-wall-seconds");
            o.limits.wallSeconds = static_cast<int>(v);
            ++i;
        } else if (a == "--worker-memory") {
            if (!ParseWhole(next, 1, 1 << 20, v)) return UsageError("--worker-memory needs MB");
            o.limits.memoryMb = v;
            ++i;
        } else if (a == "--web" && next && !worker) {
            o.web = next;
            ++i;
        } else if (a == "--per-address" && !worker) {
            if (!ParseWhole(next, 1, 100000, v))
                return UsageError("--per-address needs 1 to 100000");
            o.perAddress = static_cast<int>(v);
            ++i;
        } else if (a == "--videos" && !worker) {
            o.videos = true;
        } else if (a == "--video-time-factor" && !worker) {
            char* end = nullptr;
            // strtod must consume the whole argument (*end is the terminator), so "2x" is refused.
            // The range test is negated so that a NaN fails too.
            const double f = next ? std::strtod(next, &end) : 0;
            if (!next || *end || !(f >= 0.1 && f <= 100))
                return UsageError("--video-time-factor needs 0.1 to 100");
            o.videoLimits.timeFactor = f;
            ++i;
        } else if (a == "--video-folder-mb" && !worker) {
            if (!ParseWhole(next, 1, 1 << 24, v)) return UsageError("--video-folder-mb needs MB");
            // Megabytes become bytes by shifting 20 bits. The default 4096 becomes 4,294,967,296
            // bytes, which is why the value is widened to 64 bits first.
            o.videoLimits.folderBytes = static_cast<int64_t>(v) << 20;
            ++i;
        } else if (a == "--uploads-per-name" && !worker) {
            if (!ParseWhole(next, 0, 1000000, v))
                return UsageError("--uploads-per-name needs 0 to 1000000");
            o.community.caps.perName = static_cast<int>(v);
            ++i;
        } else if (a == "--uploads-per-address" && !worker) {
            if (!ParseWhole(next, 0, 1000000, v))
                return UsageError("--uploads-per-address needs 0 to 1000000");
            o.community.caps.perAddress = static_cast<int>(v);
            ++i;
        } else if (a == "--upload-window" && !worker) {
            if (!ParseWhole(next, 1, 86400 * 30, v))
                return UsageError("--upload-window needs 1 to 2592000 seconds");
            o.community.caps.windowSeconds = static_cast<int>(v);
            ++i;
        } else if (a == "--near-copy-percent" && !worker) {
            char* end = nullptr;
            const double p = next ? std::strtod(next, &end) : -1;
            if (!next || *end || !(p >= 0 && p <= 50))
                return UsageError("--near-copy-percent needs 0 to 50");
            // The percent is kept as a share: 5 becomes 0.05.
            o.community.nearCopyShare = p / 100.0;
            ++i;
        } else if (a == "--host-key-file" && next && !worker) {
            // The key, kept from the other users of the machine: a file for its owner alone.
            struct stat st {};
            std::FILE* f = std::fopen(next, "r");
            if (!f || ::fstat(::fileno(f), &st) != 0) {
                if (f) std::fclose(f);
                return UsageError(std::string("--host-key-file ") + next + ": cannot read it");
            }
            // At most 511 bytes are read. Trailing whitespace, such as an editor's newline, is
            // trimmed before the length test, so the 16 characters are counted after trimming.
            char text[512] = {};
            const size_t n = std::fread(text, 1, sizeof text - 1, f);
            std::fclose(f);
            std::string key(text, n);
            while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back())))
                key.pop_back();
            // Any group or other permission bit refuses the file: 0640 fails, 0600 and 0400 pass.
            // The mode comes from fstat on the same open file that was read.
            if ((st.st_mode & 077) != 0)
                return UsageError(std::string("--host-key-file ") + next +
                                  ": others may read it; make it its owner's alone (chmod 600)");
            if (key.size() < 16)
                return UsageError("--host-key-file: the key must be 16 characters or more");
            o.community.hostKey = key;
            ++i;
        } else if (a.rfind("--live-", 0) == 0 && !worker) {
            if (a == "--live-pace") {
                char* end = nullptr;
                const double f = next ? std::strtod(next, &end) : 0;
                if (!next || *end || !(f >= 0.01 && f <= 1000))
                    return UsageError("--live-pace needs 0.01 to 1000");
                // The pace is a multiple of the game's 40 frames a second: 1 gives 40, 0.5 gives
                // 20.
                o.live.pace.framesPerSecond = 40 * f;
            } else if (!ParseWhole(next, 0, 100000000, v)) {
                return UsageError(a + " needs a whole number");
            } else if (a == "--live-flights") {
                o.live.perAddress = static_cast<int>(v);
            } else if (a == "--live-watchers") {
                o.live.watchersPerFlight = static_cast<int>(v);
                // The total over all flights is ten times one flight's cap, held to 1,000,000.
                // 1000 gives 10,000, while 200,000 gives 1,000,000 rather than 2,000,000.
                o.live.watchers = static_cast<int>(std::min<long long>(v * 10, 1000000));
            } else if (a == "--live-silence") {
                // Seconds become milliseconds: 30 gives 30,000.
                o.live.silenceMs = v * 1000;
            } else if (a == "--live-early-ms") {
                o.live.pace.earlyMs = v;
            } else if (a == "--live-allowance-ms") {
                o.live.pace.allowanceMs = v;
            } else if (a == "--live-progress-ms") {
                o.live.progressMs = v;
            } else {
                return UsageError("unknown option " + a);
            }
            ++i;
        } else if (a == "--listen" || a == "--db" || a == "--data" || a == "--web" ||
                   a == "--host-key-file") {
            return UsageError(a + " needs a value");
        } else {
            return UsageError("unknown option " + a);
        }
    }
    return -1;
}

// Resolving /proc/self/exe gives the running binary whatever the working directory or argv[0].
// argv[0] is used only when the link cannot be read. The verifier, the importer and the kv_replay
// path for videos all start from this path.
std::string ThisProgram(const char* argv0) {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(argv0) : self.string();
}

} // namespace

int main(int argc, char** argv) {
    // argv[1] is the command; --help and --version are also accepted in its place.
    if (argc < 2) return UsageError("no command given (serve)");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::printf(kUsage, board::kAdminUsage);
        return 0;
    }
    if (command == "--version") {
        std::printf("kv_board %s\n", KV_VERSION_STRING);
        return 0;
    }
    Options o;
    if (command == "verify-worker") {
        // Parse returns -1 to go on. Any other value (0 after help, 2 on a usage error) is the
        // process's exit status.
        if (const int status = Parse(argc, argv, 2, o, true); status >= 0) return status;
        return board::RunVerifyWorker(o.limits);
    }
    // admin reads its own arguments, the ones after the command.
    if (command == "admin") return board::RunAdmin(argc - 2, argv + 2, DefaultDataFolder());
    if (command == "export" || command == "import") {
        // One folder among the options.
        std::string folder;
        std::vector<char*> rest = {argv[0], argv[1]};
        // The first argument not starting with '-' is the folder, unless it follows --db, --data
        // or --workers, whose value it then is. In "export --db sqlite:b.db out" the folder is
        // out. Everything else goes to Parse behind the program and the command, so parsing starts
        // at index 2 as usual.
        for (int i = 2; i < argc; ++i) {
            const std::string before = i > 2 ? argv[i - 1] : "";
            if (argv[i][0] != '-' && folder.empty() && before != "--db" && before != "--data" &&
                before != "--workers")
                folder = argv[i];
            else
                rest.push_back(argv[i]);
        }
        if (const int status = Parse(static_cast<int>(rest.size()), rest.data(), 2, o, true);
            status >= 0)
            return status;
        if (folder.empty()) return UsageError(command + " needs the folder");
        std::unique_ptr<board::Store> store;
        try {
            // The third argument is 8 here, where serve passes its thread count. A store that
            // cannot be opened ends with status 1.
            store = board::Store::Open(o.db, o.data.empty() ? DefaultDataFolder() : o.data, 8);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kv_board: %s\n", e.what());
            return 1;
        }
        if (command == "export") return board::ExportToFolder(*store, folder);
        const int workers = static_cast<int>(
            o.workers > 0 ? o.workers : std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
        return board::ImportFolder(*store, folder, ThisProgram(argv[0]), workers);
    }
    if (command == "backup") {
        std::string out;
        std::vector<char*> rest = {argv[0], argv[1]};
        for (int i = 2; i < argc; ++i) {
            // The same split as export's: the first bare argument is FILE unless it is the value
            // of --db or --data.
            if (argv[i][0] != '-' && out.empty() &&
                (i == 2 ||
                 (std::string(argv[i - 1]) != "--db" && std::string(argv[i - 1]) != "--data")))
                out = argv[i];
            else
                rest.push_back(argv[i]);
        }
        if (const int status = Parse(static_cast<int>(rest.size()), rest.data(), 2, o, true);
            status >= 0)
            return status;
        if (out.empty()) return UsageError("backup needs the file to write");
        return board::BackupBoard(o.db, o.data.empty() ? DefaultDataFolder() : o.data, out);
    }
    if (command != "serve") return UsageError("unknown command " + command);
    if (const int status = Parse(argc, argv, 2, o, false); status >= 0) return status;
    // Defaults are filled only after parsing. With 8 cores this gives 8 workers and a queue of 32.
    if (o.workers <= 0) o.workers = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
    if (o.queue < 0) o.queue = 4 * o.workers;
    if (o.data.empty()) o.data = DefaultDataFolder();

    // SIGINT and SIGTERM stop the server from a thread of its own; no other thread takes them,
    // nor a broken connection's SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    // Each submission's upload and compressor take some megabytes for a moment. Left to itself,
    // glibc raises its threshold for giving such blocks back to the system as they are freed, and
    // then keeps them in each thread's arena: some 150 MB after a few thousand submissions.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // Each of some forty threads would take an arena of its own, and what the arenas keep free
    // after a burst of load is given back only at their tops: a few arenas, trimmed now and then
    // (Trimmer below), keep a board that has run for hours the size it had after minutes.
    mallopt(M_ARENA_MAX, 4);
    // Blocked in the main thread before the threads below are started, so those threads inherit
    // the mask. The signals stay pending until the stopper's sigwait takes them.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

    // The threads that answer complete requests (connections hold none while they send or wait):
    // one for each submission the queue takes, and room for many readers at once.
    const int threads = static_cast<int>(o.workers + o.queue + 32);
    std::unique_ptr<board::Store> store;
    try {
        store = board::Store::Open(o.db, o.data, static_cast<size_t>(threads),
                                   std::chrono::seconds(o.dbTimeoutSeconds));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kv_board: %s\n", e.what());
        return 1;
    }
    const std::string self = ThisProgram(argv[0]);
    board::Verifier verifier(self, static_cast<int>(o.workers), static_cast<int>(o.queue),
                             o.limits);
    std::unique_ptr<board::VideoMaker> videos;
    if (o.videos)
        videos = std::make_unique<board::VideoMaker>(
            (std::filesystem::path(self).parent_path() / "kv_replay").string(),
            (std::filesystem::path(o.data) / "videos").string(), o.videoLimits);
    const std::string web = board::FindWebFolder(o.web, self);
    // An explicit --web that is not a folder ends serve with status 1. When no folder is found by
    // default, the result is empty and the startup line only omits the web build.
    if (!o.web.empty() && !std::filesystem::is_directory(o.web)) {
        std::fprintf(stderr, "kv_board: --web %s: no such folder\n", o.web.c_str());
        return 1;
    }
    board::http::Server server(threads);
    server.limits.perAddress = o.perAddress;
    // Every connection takes a descriptor (two while a large body waits in its file) and, while
    // it sends a request, up to its headers: the cap in all bounds both, and leaves descriptors
    // for the database, the workers and the files.
    rlimit files{};
    // The cap is a third of the soft descriptor limit, kept between 16 and 1024: 1024 gives 341,
    // 65,536 gives 1024, and 30 gives 16. With no limit the server's own default stays.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        server.limits.connections =
            static_cast<int>(std::max<rlim_t>(16, std::min<rlim_t>(files.rlim_cur / 3, 1024)));
    std::unique_ptr<board::LiveBoard> live;
    try {
        const bool pg = o.db.rfind("postgres", 0) == 0;
        live = std::make_unique<board::LiveBoard>(*store, verifier, o.live, pg ? o.db : "");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kv_board: %s\n", e.what());
        return 1;
    }
    board::SetUpRoutes(server, *store, verifier, videos.get(), web, o.community, live.get());
    // Bind returns the port actually bound, which differs from o.port when 0 asked for a free one.
    // A negative result ends serve with status 1.
    const int port = server.Bind(o.host, o.port);
    if (port < 0) {
        std::fprintf(stderr, "kv_board: cannot listen on %s:%d\n", o.host.c_str(), o.port);
        return 1;
    }
    // A colon in the host marks IPv6, which the URL prints in brackets.
    const bool v6 = o.host.find(':') != std::string::npos;
    std::printf("kv_board: serving http://%s%s%s:%d/ on %s with %lld workers%s%s\n", v6 ? "[" : "",
                o.host.c_str(), v6 ? "]" : "", port, store->Kind(), o.workers,
                web.empty() ? "" : ", the web build from ", web.c_str());
    // Flushed so that a process reading stdout through a pipe sees the chosen port at once.
    std::fflush(stdout);
    // stopping is copied into the thread. sigwait returns on whichever of SIGINT or SIGTERM
    // arrives first.
    std::thread stopper([&server, stopping] {
        int sig = 0;
        sigwait(&stopping, &sig);
        // Before the listener runs too: it then returns at once.
        server.Stop();
    });
    std::mutex trimming;
    std::condition_variable trimmerWakes;
    bool stopped = false;
    // Every 15 s malloc_trim(0) hands free heap memory back to the system. wait_for with the
    // predicate returns true only once stopped is set, which ends the loop.
    std::thread trimmer([&] {
        std::unique_lock<std::mutex> lock(trimming);
        while (!trimmerWakes.wait_for(lock, std::chrono::seconds(15), [&] { return stopped; }))
            malloc_trim(0);
    });
    // Blocks until the stopper calls Stop or the listener ends by itself.
    server.Listen();
    // The listener ended by itself (not by a signal): let the stopper go too.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    {
        // stopped is set under the mutex so the trimmer cannot miss it between testing the
        // predicate and going back to wait.
        std::lock_guard<std::mutex> lock(trimming);
        stopped = true;
    }
    trimmerWakes.notify_one();
    trimmer.join();
    // Reached after a signal or after the listener ends by itself; both give status 0.
    return 0;
}
