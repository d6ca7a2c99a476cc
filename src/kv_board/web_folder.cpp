/*
 * Serves a game's web build under /play: each request is resolved to a regular file inside the
 * canonical root and answered with cache and type headers chosen from the file's name. When the
 * client takes it, the body is a .br or .gz file stored beside the original, or gzip made on the
 * fly and kept in memory by CompressedFiles, else the plain file. Bodies are handed to the server
 * as sources that read the file or the cached string piece by piece. POST, PUT, PATCH, DELETE and
 * OPTIONS get 405, and /play and folders named without a trailing slash are redirected;
 * FindWebFolder picks the folder to serve when none is given.
 */
#include "kv_board/web_folder.h"

#include "kv_board/pages.h"

#include "base/game_folders.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace board {

namespace fs = std::filesystem;

namespace {

// compressible is false for formats already compressed, which are always sent as they are.
struct FileType {
    const char* extension;
    const char* type;
    bool compressible;
};

const FileType kTypes[] = {
    {".html", "text/html; charset=utf-8", true},
    {".js", "text/javascript; charset=utf-8", true},
    {".mjs", "text/javascript; charset=utf-8", true},
    {".css", "text/css; charset=utf-8", true},
    {".wasm", "application/wasm", true},
    {".data", "application/octet-stream", true},
    {".bin", "application/octet-stream", true},
    {".gz", "application/gzip", false},
    {".json", "application/json", true},
    {".webmanifest", "application/manifest+json", true},
    {".map", "application/json", true},
    {".txt", "text/plain; charset=utf-8", true},
    {".svg", "image/svg+xml", true},
    {".ico", "image/x-icon", true},
    {".wav", "audio/wav", true},
    {".mid", "audio/midi", true},
    {".ogg", "audio/ogg", false},
    {".png", "image/png", false},
    {".webp", "image/webp", false},
    {".woff2", "font/woff2", false},
};

// The first suffix in kTypes that ends the name wins, compared case-sensitively; the name must be
// longer than the suffix, so a file named just .js gets the octet-stream fallback.
const FileType& TypeOf(const std::string& name) {
    static const FileType other{"", "application/octet-stream", false};
    for (const FileType& t : kTypes) {
        const size_t n = std::char_traits<char>::length(t.extension);
        if (name.size() > n && name.compare(name.size() - n, n, t.extension) == 0) return t;
    }
    return other;
}

// A name such as engine.3f9a1c2d.wasm or kv-0b1c2d3e4f.js: a part of 8 or more hexadecimal
// digits, a digit among them, between dots, dashes or underscores.
bool CarriesItsHash(const std::string& name) {
    // Empty parts from neighbouring separators are skipped, and the digit rule keeps a part made
    // only of the letters a to f from counting.
    size_t start = 0;
    while (start < name.size()) {
        size_t end = name.find_first_of(".-_", start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.size() >= 8 && std::all_of(part.begin(), part.end(), ::isxdigit) &&
            std::any_of(part.begin(), part.end(), ::isdigit))
            return true;
        start = end + 1;
    }
    return false;
}

// Whether the client takes `coding` (gzip, br): named in Accept-Encoding with a weight above 0.
bool Takes(const std::string& acceptEncoding, const std::string& coding) {
    // Each comma-separated item is stripped of spaces and lowered, and the first one naming the
    // coding decides. Example: "gzip;q=0, br" refuses gzip and takes br; "GZIP" alone takes gzip;
    // a q value that does not parse as a number reads as 0 and refuses.
    size_t at = 0;
    while (at < acceptEncoding.size()) {
        size_t end = acceptEncoding.find(',', at);
        if (end == std::string::npos) end = acceptEncoding.size();
        std::string item = acceptEncoding.substr(at, end - at);
        at = end + 1;
        item.erase(std::remove(item.begin(), item.end(), ' '), item.end());
        std::transform(item.begin(), item.end(), item.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const size_t semicolon = item.find(';');
        if (item.substr(0, semicolon) != coding) continue;
        if (semicolon == std::string::npos) return true;
        const size_t q = item.find("q=", semicolon);
        return q == std::string::npos || std::strtod(item.c_str() + q + 2, nullptr) > 0;
    }
    return false;
}

// A window of 15 plus 16 asks zlib for a gzip header and trailer, at level 6; the output is sized
// to deflateBound so one Z_FINISH call finishes it, and an empty string tells callers it was not
// compressed.
std::string Gzip(const std::string& in) {
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return "";
    std::string out(deflateBound(&z, static_cast<uLong>(in.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    out.shrink_to_fit(); // kept: no room for the bound it was sized to
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : "";
}

// The files compressed on the fly, each once while it stays the same: at most this much in all.
constexpr size_t kCompressedCacheBytes = 64 << 20, kCompressAtMost = 32 << 20;

// Entries are keyed by path and hold only while the size and nanosecond modification time match
// the caller's stat, so a rebuilt file is compressed again.
class CompressedFiles {
  public:
    // Kept is checked twice: first without compressing_, so cached files never wait behind a
    // compression, then under it, so a file another thread just finished is not compressed again.
    // compressing_ is always taken before mutex_, and the read and the compression run outside
    // mutex_.
    std::shared_ptr<const std::string> Get(const fs::path& path, const struct stat& st) {
        const std::string key = path.string();
        if (auto kept = Kept(key, st)) return kept;
        // One file is compressed at a time, and only once: the readers that ask for it meanwhile
        // wait for it rather than each holding a copy.
        std::lock_guard<std::mutex> one(compressing_);
        if (auto kept = Kept(key, st)) return kept;
        std::ifstream in(path, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A stream neither good nor at its end, as after a failed open, gives nullptr, and the
        // caller sends the file uncompressed.
        if (!in.good() && !in.eof()) return nullptr;
        auto packed = std::make_shared<const std::string>(Gzip(bytes));
        if (packed->empty()) return nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        // Emptied whole rather than entry by entry. Example: with 60 MiB kept, a 5 MiB result
        // clears it and leaves 5 MiB; strings already handed out stay alive through their shared
        // pointers.
        if (bytes_ + packed->size() > kCompressedCacheBytes) {
            kept_.clear();
            bytes_ = 0;
        }
        // A stale entry for the same path is taken out and its bytes subtracted before the new one
        // is counted.
        const auto old = kept_.find(key);
        if (old != kept_.end()) {
            bytes_ -= old->second.data->size();
            kept_.erase(old);
        }
        kept_[key] = {st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, packed};
        bytes_ += packed->size();
        return packed;
    }

  private:
    std::shared_ptr<const std::string> Kept(const std::string& key, const struct stat& st) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = kept_.find(key);
        if (it != kept_.end() && it->second.size == st.st_size &&
            it->second.modified == st.st_mtim.tv_sec && it->second.modifiedNs == st.st_mtim.tv_nsec)
            return it->second.data;
        return nullptr;
    }
    // The stat fields of the file version data was made from, and the compressed bytes themselves.
    struct Entry {
        off_t size;
        time_t modified;
        long modifiedNs;
        std::shared_ptr<const std::string> data;
    };
    std::mutex mutex_, compressing_;
    std::map<std::string, Entry> kept_;
    size_t bytes_ = 0;
};

// `relative` under `root`, both real paths, when it names a regular file inside root (a folder
// gives its index.html). A part "..", ".", empty, or hidden (".x") never names one, nor a link
// that leads out.
bool Resolve(const fs::path& root, const std::string& relative, fs::path& file) {
    size_t start = 0;
    fs::path path = root;
    while (start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(start, end - start);
        // Only a trailing empty part (a name ending in a slash) is allowed, and it ends the walk;
        // an empty part elsewhere, as in a leading slash or a//b, refuses, as does any backslash.
        if (part.empty() && end == relative.size()) break;
        if (part.empty() || part[0] == '.' || part.find('\\') != std::string::npos) return false;
        path /= part;
        start = end + 1;
    }
    std::error_code ec;
    if (fs::is_directory(path, ec)) path /= "index.html";
    // canonical follows links and fails for a missing path; the real path must then start with the
    // root plus a slash, so that for a root of /srv/web a link into /srv/web2 is refused.
    const fs::path real = fs::canonical(path, ec);
    if (ec) return false;
    const std::string inside = root.string() + "/";
    if (real.string().compare(0, inside.size(), inside) != 0) return false;
    if (!fs::is_regular_file(real, ec)) return false;
    file = real;
    return true;
}

// A file's bytes, read piece by piece as they are sent.
void SendFile(http::Response& res, const fs::path& file, size_t size, const std::string& type) {
    // The stream is shared with the callback, which clears its state and seeks to each asked
    // offset, so pieces may be asked in any order; at most 64 KiB is read per call, and reading
    // nothing returns false.
    auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
    res.SetBodySource(size, type, [in](size_t offset, size_t length, std::string& out) {
        char buffer[65536];
        in->clear();
        in->seekg(static_cast<std::streamoff>(offset));
        const auto n =
            in->read(buffer, static_cast<std::streamsize>(std::min(length, sizeof buffer)))
                .gcount();
        if (n <= 0) return false;
        out.append(buffer, static_cast<size_t>(n));
        return true;
    });
}

// A file's validators: a strong ETag of its size and modification time (to the nanosecond, as a
// build rewrites a file whole), one for each coding of it, as each coding is another body; and
// its Last-Modified.
void SetValidators(http::Response& res, const struct stat& st, const std::string& coding) {
    // Example: a size of 4096 and a modification time of 10 s and 5 ns give "1000-2540be405", and
    // with gzip "1000-2540be405-gzip".
    char tag[96];
    std::snprintf(tag, sizeof tag, "\"%llx-%llx%s%s\"", static_cast<unsigned long long>(st.st_size),
                  static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ULL +
                      static_cast<unsigned long long>(st.st_mtim.tv_nsec),
                  coding.empty() ? "" : "-", coding.c_str());
    res.SetHeader("ETag", tag);
    res.SetHeader("Last-Modified", http::HttpDate(st.st_mtim.tv_sec));
}

void NotFound(http::Response& res, const std::string& message) {
    res.status = 404;
    res.SetBody(ErrorPage(404, message), "text/html; charset=utf-8");
}

// One handler for every method but GET and HEAD, so that each is answered 405 with an Allow header
// naming those two.
void RefuseMethods(http::Server& server, const std::string& pattern) {
    const auto refuse = [](const http::Request& req, http::Response& res) {
        res.status = 405;
        res.SetHeader("Allow", "GET, HEAD");
        res.SetBody(ErrorPage(405, "method " + req.method + " is not allowed here (GET, HEAD)"),
                    "text/html; charset=utf-8");
    };
    server.Post(pattern, refuse);
    server.Put(pattern, refuse);
    server.Patch(pattern, refuse);
    server.Delete(pattern, refuse);
    server.Options(pattern, refuse);
}

} // namespace

void SetUpWebRoutes(http::Server& server, const std::string& folder) {
    RefuseMethods(server, "/play");
    RefuseMethods(server, "/play/{path:any}");
    // /play goes to /play/, keeping the query, so that relative addresses in the index page
    // resolve under /play/.
    server.Get("/play", [](const http::Request& req, http::Response& res) {
        const size_t query = req.target.find('?');
        res.status = 301;
        res.SetHeader("Location",
                      "/play/" + (query == std::string::npos ? "" : req.target.substr(query)));
    });
    std::error_code ec;
    // Made canonical once, since Resolve compares real paths against it; a missing folder or an
    // empty one leaves a route that answers every file with 404.
    const fs::path root = folder.empty() ? fs::path() : fs::canonical(folder, ec);
    if (folder.empty() || ec) {
        server.Get("/play/{path:any}", [](const http::Request&, http::Response& res) {
            NotFound(res, "this board does not serve the game's web build: start kv_board with "
                          "--web DIR (make web builds it)");
        });
        return;
    }
    // One cache for all requests to these routes, shared by every call of the handler.
    auto compressed = std::make_shared<CompressedFiles>();
    server.Get(
        "/play/{path:any}", [root, compressed](const http::Request& req, http::Response& res) {
            fs::path file;
            const std::string asked = req.Segment("path");
            if (!Resolve(root, asked, file)) return NotFound(res, "no such file: " + req.path);
            // A folder named without its slash: its page's relative addresses need the slash.
            if (!asked.empty() && asked.back() != '/' && file.filename() == "index.html" &&
                asked.substr(asked.rfind('/') + 1) != "index.html") {
                // Example: /play/docs?x=1, where docs is a folder, goes to /play/docs/?x=1; asking
                // for index.html by name is not redirected.
                const size_t query = req.target.find('?');
                res.status = 301;
                res.SetHeader("Location",
                              "/play/" + asked + "/" +
                                  (query == std::string::npos ? "" : req.target.substr(query)));
                return;
            }
            struct stat st {};
            if (::stat(file.c_str(), &st) != 0) return NotFound(res, "no such file: " + req.path);
            const FileType& type = TypeOf(file.filename().string());
            // A name that carries its content's hash never changes its bytes: kept for good. Any
            // other (index.html, sw.js) is asked again each time, answered 304 while the same, so
            // that a new build shows at once and is never mixed with the old one's files.
            res.SetHeader("Cache-Control", CarriesItsHash(file.filename().string())
                                               ? "public, max-age=31536000, immutable"
                                               : "no-cache");
            res.SetHeader("X-Content-Type-Options", "nosniff");
            const std::string accept = req.Header("Accept-Encoding");
            // A range is of the file's own bytes: it is answered uncompressed.
            const bool compress = type.compressible && !req.HasHeader("Range");
            // Vary is set for every compressible type, even when a Range makes this answer plain,
            // so that caches keep the codings apart.
            if (type.compressible) res.SetHeader("Vary", "Accept-Encoding");
            if (compress) {
                // Files compressed ahead, beside the file, first.
                for (const auto& [coding, suffix] :
                     {std::pair<const char*, const char*>{"br", ".br"}, {"gzip", ".gz"}}) {
                    // br is tried before gzip; a stored file is used only when the client takes
                    // its coding and the name with its suffix also passes Resolve. Its own stat
                    // sets the length and validators, while the type stays that of the original.
                    fs::path packed;
                    if (!Takes(accept, coding) ||
                        !Resolve(root, fs::relative(file, root).string() + suffix, packed))
                        continue;
                    struct stat ps {};
                    if (::stat(packed.c_str(), &ps) != 0) continue;
                    res.SetHeader("Content-Encoding", coding);
                    SetValidators(res, ps, coding);
                    return SendFile(res, packed, static_cast<size_t>(ps.st_size), type.type);
                }
                // On-the-fly gzip is done only for files of 257 bytes up to 32 MiB; when Get gives
                // nullptr, the plain file is sent below.
                if (Takes(accept, "gzip") && static_cast<size_t>(st.st_size) <= kCompressAtMost &&
                    st.st_size > 256) {
                    if (const auto data = compressed->Get(file, st)) {
                        res.SetHeader("Content-Encoding", "gzip");
                        SetValidators(res, st, "gzip");
                        // The callback holds the cached string itself, so a cache cleared
                        // meanwhile does not free it; it copies exactly what is asked, relying on
                        // offsets within data->size().
                        res.SetBodySource(data->size(), type.type,
                                          [data](size_t offset, size_t length, std::string& out) {
                                              out.append(data->data() + offset, length);
                                              return true;
                                          });
                        return;
                    }
                }
            }
            // The plain file: its ETag has no coding suffix, so it never matches a compressed
            // answer's tag.
            SetValidators(res, st, "");
            SendFile(res, file, static_cast<size_t>(st.st_size), type.type);
        });
}

// A given folder is returned unchecked. Otherwise web beside the program's parent folder is tried,
// then web in the installed data folder found from the program's folder; an empty answer leaves
// SetUpWebRoutes answering every file with 404.
std::string FindWebFolder(const std::string& given, const std::string& program) {
    if (!given.empty()) return given;
    const fs::path beside = fs::path(program).parent_path();
    std::error_code ec;
    if (fs::is_directory(beside / ".." / "web", ec)) return (beside / ".." / "web").string();
    const std::string installed = kvfolders::InstalledDataFolder(beside.string());
    if (!installed.empty() && fs::is_directory(fs::path(installed) / "web", ec))
        return (fs::path(installed) / "web").string();
    return "";
}

} // namespace board
