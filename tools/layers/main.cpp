// kv_layer_check: checks the source tree against its layer table (cmake/layers.txt), as the build
// does before it compiles the game: prints every include that runs up or sideways and every
// circle, and exits with 1 when there is any.
//   kv_layer_check ROOT TABLE
#include "layer_check.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: kv_layer_check ROOT TABLE\n");
        return 2;
    }
    std::ifstream in(argv[2]);
    if (!in) {
        std::fprintf(stderr, "kv_layer_check: cannot read the layer table %s\n", argv[2]);
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<std::string> problems;
    const layers::Table table = layers::ParseTable(text.str(), problems);
    layers::Result result = layers::Check(argv[1], table);
    problems.insert(problems.end(), result.problems.begin(), result.problems.end());
    for (const std::string& p : problems)
        std::fprintf(stderr, "layers: %s\n", p.c_str());
    if (!problems.empty()) {
        std::fprintf(stderr, "layers: %zu problem(s); the layers are in %s\n", problems.size(),
                     argv[2]);
        return 1;
    }
    std::printf("layers: %d files, %d includes, all down or within their layer\n", result.files,
                result.includes);
    return 0;
}
