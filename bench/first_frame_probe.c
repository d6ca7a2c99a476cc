/* Preloaded into kv by measure_title.sh: prints how long after the program started the first
   game picture was handed on for presentation (the first title frame): uploaded into a texture,
   blitted onto the window's surface whole (640 x 480) or scaled, or, drawn in the window's own
   surface, given to the window system. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <time.h>

/* The start of SDL's SDL_Surface, which SDL keeps as it is. */
struct SurfaceStart {
    unsigned flags;
    void* format;
    int w, h;
};

static struct timespec started;

__attribute__((constructor)) static void probe_start(void) {
    clock_gettime(CLOCK_MONOTONIC, &started);
}

static void report(void) {
    static int reported;
    if (reported) return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    double ms = (now.tv_sec - started.tv_sec) * 1e3 + (now.tv_nsec - started.tv_nsec) / 1e6;
    fprintf(stderr, "first-frame-ms %.1f\n", ms);
    reported = 1;
}

int SDL_UpdateTexture(void* texture, const void* rect, const void* pixels, int pitch) {
    static int (*real)(void*, const void*, const void*, int);
    if (!real)
        real = (int (*)(void*, const void*, const void*, int))dlsym(RTLD_NEXT, "SDL_UpdateTexture");
    report();
    return real(texture, rect, pixels, pitch);
}

typedef int (*Blit)(struct SurfaceStart*, const void*, void*, void*);

static int blit(const char* name, Blit* real, struct SurfaceStart* src, const void* srcrect,
                void* dst, void* dstrect) {
    if (!*real) *real = (Blit)dlsym(RTLD_NEXT, name);
    if (src && src->w == 640 && src->h == 480) report();
    return (*real)(src, srcrect, dst, dstrect);
}

int SDL_UpperBlit(struct SurfaceStart* src, const void* srcrect, void* dst, void* dstrect) {
    static Blit real;
    return blit("SDL_UpperBlit", &real, src, srcrect, dst, dstrect);
}

int SDL_UpperBlitScaled(struct SurfaceStart* src, const void* srcrect, void* dst, void* dstrect) {
    static Blit real;
    return blit("SDL_UpperBlitScaled", &real, src, srcrect, dst, dstrect);
}

/* Only the game's picture drawn in the window's surface is shown this way before the title. */
int SDL_UpdateWindowSurface(void* window) {
    static int (*real)(void*);
    if (!real) real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    report();
    return real(window);
}
