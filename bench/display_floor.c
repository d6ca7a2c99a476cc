/* The floor of the display path the game shows its pictures on: a program that only copies a
   ready 640 x 480 picture onto its window's surface and shows it, 40 times a second, as the game
   does on SDL's software path at 1:1 (the window's surface, updated whole). What it costs, with
   its X server, is what any game of this size and rate costs at the least.
   Usage: display_floor [SECONDS]   (default: until it is ended) */
#include <SDL.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

enum { kWidth = 640, kHeight = 480, kFrameMs = 25 };

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? atof(argv[1]) : 0;
    /* The window's own surface, as the game has it: shared with the X server, not drawn by an
       OpenGL on the processor. */
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        SDL_Log("display_floor: %s", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("display floor", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : NULL;
    if (!surface) {
        SDL_Log("display_floor: %s", SDL_GetError());
        return 1;
    }
    /* The ready picture: bands of colour, as the window's own pixel format holds them. */
    uint32_t* picture = malloc(sizeof(uint32_t) * kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            picture[y * kWidth + x] =
                SDL_MapRGB(surface->format, (Uint8)(x / 3), (Uint8)(y / 2), (Uint8)((x + y) / 5));
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 start = SDL_GetPerformanceCounter();
    for (Uint64 frame = 1;; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT) goto done;
        surface = SDL_GetWindowSurface(window);
        if (!surface) break;
        SDL_LockSurface(surface);
        for (int y = 0; y < kHeight && y < surface->h; ++y)
            memcpy((uint8_t*)surface->pixels + (size_t)y * (size_t)surface->pitch,
                   picture + (size_t)y * kWidth, sizeof(uint32_t) * kWidth);
        SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(window);
        /* The next frame's deadline on the program's own clock, as the game keeps it. */
        const Uint64 due = start + frame * frequency * kFrameMs / 1000;
        const Uint64 now = SDL_GetPerformanceCounter();
        if (due > now) SDL_Delay((Uint32)((due - now) * 1000 / frequency));
        if (seconds > 0 && (double)(SDL_GetPerformanceCounter() - start) / frequency >= seconds)
            break;
    }
done:
    free(picture);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
