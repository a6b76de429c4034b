#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: %s --config GAME.toml [options]\n", argv[0]);
            return 0;
        }
    }
    std::fprintf(stderr, "usage: %s --config GAME.toml [options]\n", argv[0]);
    return 2;
}
