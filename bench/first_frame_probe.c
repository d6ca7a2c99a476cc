/* Preloaded into kv by measure_title.sh: prints how long after the program started the first
   game picture was uploaded for presentation (the first title frame). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <time.h>

static struct timespec started;

__attribute__((constructor)) static void probe_start(void) {
    clock_gettime(CLOCK_MONOTONIC, &started);
}

int SDL_UpdateTexture(void* texture, const void* rect, const void* pixels, int pitch) {
    static int (*real)(void*, const void*, const void*, int);
    static int reported;
    if (!real) real = (int (*)(void*, const void*, const void*, int))dlsym(RTLD_NEXT, "SDL_UpdateTexture");
    if (!reported) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        double ms = (now.tv_sec - started.tv_sec) * 1e3 + (now.tv_nsec - started.tv_nsec) / 1e6;
        fprintf(stderr, "first-frame-ms %.1f\n", ms);
        reported = 1;
    }
    return real(texture, rect, pixels, pitch);
}
