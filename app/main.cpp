// Entry point of kv, kv_nt (no sound effects) and kv_dev (development build).
#include "base/shell_flags.h"
#include "shell/main_program.h"

int main() {
#ifdef KV_NO_SOUND_EFFECTS
    SoundEffectsBuild = false;
#endif
#ifdef KV_DEVELOPMENT
    return Main(true);
#else
    return Main(false);
#endif
}
