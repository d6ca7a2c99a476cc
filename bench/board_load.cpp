// board_load: the load of the score board's benchmark.
//   board_load read URL PATH READERS SECONDS   many readers of one page at once, each on its own
//       connection, as fast as the board answers; prints the requests made and the latency's
//       median, 99th percentile and maximum in milliseconds
//   board_load fill URL CONCURRENCY FILE...    submits each file under a player name of its own
//       (the file's name), several at a time, as the upload form does; prints the entries taken.
//       With BOARD_LOAD_NAMES=N each client sends under N names of its own in turn, with their
//       keys (the board checks one on every upload but a name's first)
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The key the board gave a name with its first entry ("" when the answer has none).
std::string PlayerKey(const std::string& answer) {
    const std::string field = "\"player_key\":\"";
    const size_t at = answer.find(field);
    if (at == std::string::npos) return "";
    const size_t from = at + field.size(), end = answer.find('"', from);
    return end == std::string::npos ? "" : answer.substr(from, end - from);
}

// `names` 0: each file under a name of its own (its file name); else each client sends under
// `names` names of its own in turn, with the key each was given, so that the board checks a key
// on every upload but a name's first.
int Fill(const std::string& url, int concurrency, std::vector<std::string> files, int names) {
    std::atomic<size_t> next{0};
    std::atomic<long> taken{0}, refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < concurrency; ++t)
        threads.emplace_back([&, t] {
            httplib::Client client(url);
            client.set_keep_alive(true);
            client.set_read_timeout(300);
            std::vector<std::string> keys(static_cast<size_t>(std::max(names, 0)));
            int sent = 0;
            for (size_t i = next++; i < files.size(); i = next++) {
                std::ifstream in(files[i], std::ios::binary);
                std::ostringstream bytes;
                bytes << in.rdbuf();
                const std::string file = std::filesystem::path(files[i]).filename().string();
                const int slot = names > 0 ? sent++ % names : 0;
                const std::string name =
                    names > 0 ? "load" + std::to_string(t) + "n" + std::to_string(slot)
                              : std::filesystem::path(file).stem().string().substr(9);
                httplib::MultipartFormDataItems form = {
                    {"name", name, "", ""},
                    {"replay", bytes.str(), file, "application/octet-stream"}};
                if (names > 0 && !keys[slot].empty()) form.push_back({"key", keys[slot], "", ""});
                for (;;) {
                    const auto res =
                        client.Post("/api/replays", {{"Accept", "application/json"}}, form);
                    if (res && res->status == 503) { // the queue is full: as a client would
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                        continue;
                    }
                    const bool good = res && (res->status == 201 || res->status == 200);
                    if (good && names > 0 && keys[slot].empty()) keys[slot] = PlayerKey(res->body);
                    ++(good ? taken : refused);
                    break;
                }
            }
        });
    for (auto& t : threads)
        t.join();
    std::printf("taken %ld refused %ld\n", taken.load(), refused.load());
    return refused.load() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "fill" && argc >= 4) {
        const char* names = std::getenv("BOARD_LOAD_NAMES");
        return Fill(argv[2], std::atoi(argv[3]), std::vector<std::string>(argv + 4, argv + argc),
                    names ? std::atoi(names) : 0);
    }
    if (mode != "read" || argc != 6) {
        std::fprintf(stderr, "Usage: board_load read URL PATH READERS SECONDS\n"
                             "       board_load fill URL CONCURRENCY FILE...\n");
        return 2;
    }
    const std::string url = argv[2], path = argv[3];
    const int readers = std::atoi(argv[4]);
    const auto length = std::chrono::duration<double>(std::atof(argv[5]));
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + length;
    std::mutex mutex;
    std::vector<double> all;
    std::atomic<long> failures{0};
    std::vector<std::thread> threads;
    for (int r = 0; r < readers; ++r)
        threads.emplace_back([&] {
            httplib::Client client(url);
            client.set_keep_alive(true);
            client.set_read_timeout(30);
            client.set_tcp_nodelay(true);
            std::vector<double> mine;
            while (Clock::now() < end) {
                const auto start = Clock::now();
                const auto res = client.Get(path.c_str());
                const double ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                if (!res || res->status != 200)
                    ++failures;
                else
                    mine.push_back(ms);
            }
            std::lock_guard<std::mutex> lock(mutex);
            all.insert(all.end(), mine.begin(), mine.end());
        });
    for (auto& t : threads)
        t.join();
    if (all.empty()) {
        std::printf("requests 0 failures %ld\n", failures.load());
        return 1;
    }
    std::sort(all.begin(), all.end());
    auto at = [&](double q) { return all[std::min(all.size() - 1, size_t(q * all.size()))]; };
    std::printf("requests %zu failures %ld per_second %.1f p50_ms %.2f p99_ms %.2f max_ms %.2f\n",
                all.size(), failures.load(), all.size() / length.count(), at(0.5), at(0.99),
                all.back());
    return failures.load() ? 1 : 0;
}
