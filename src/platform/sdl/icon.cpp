// The program's icon on the window (the picture itself is platform/common/program_icon.cpp).
#include "icon.h"
#include "platform/common/program_icon.h"

#include <vector>

namespace kvsdl {

void SetProgramIcon(SDL_Window* window) {
    static const std::vector<uint32_t> pixels = ProgramIconPixels(kProgramIconSize);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(pixels.data()), kProgramIconSize, kProgramIconSize, 32,
        kProgramIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

} // namespace kvsdl
