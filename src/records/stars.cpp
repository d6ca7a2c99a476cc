/*
 * Builds a star field from random positions and velocities, moves every star each frame and wraps
 * it around an 8-pixel border, and empties the field again. StarSpeed scales each star's own
 * velocity: set-up sets it to 1, and ClearStars sets it to 0.
 */
#include "records/stars.h"

#include "base/shell_flags.h"
#include "records/math.h"

std::vector<Star> Stars;
int32_t StarCount = 0;
float StarSpeed = 0;

void SetUpStarField(int32_t count, float xFrom, float xTo, float yFrom, float yTo, float vxFrom,
                    float vxTo, float vyFrom, float vyTo) {
    StarCount = count;
    StarSpeed = 1;
    // A negative count leaves an empty field, so MoveStars moves nothing.
    Stars.assign(static_cast<size_t>(count > 0 ? count : 0), Star{});
    for (Star& s : Stars) {
        s.InUse = -1;
        // Four RandomFloat draws per star, in the order x, y, vx, vy.
        s.X = RandomFloat(xFrom, xTo);
        s.Y = RandomFloat(yFrom, yTo);
        s.VX = RandomFloat(vxFrom, vxTo);
        s.VY = RandomFloat(vyFrom, vyTo);
    }
}

void SetUpMenuStarField() {
    SetUpStarField(32, 8, PlayfieldWidth - 8, 8, PlayfieldHeight - 8, 0, 0, 1, 3);
}

void MoveStars() {
    if (StarCount <= 0) return;
    for (Star& s : Stars) {
        if (!s.InUse) continue;
        s.X = s.X + s.VX * StarSpeed;
        s.Y = s.Y + s.VY * StarSpeed;
        // A star more than 8 pixels past one edge comes back 8 pixels past the opposite edge; for
        // example, Y above PlayfieldHeight + 8 becomes -8.
        if (s.X < -8) s.X = PlayfieldWidth + 8;
        if (s.X > PlayfieldWidth + 8) s.X = -8;
        if (s.Y < -8) s.Y = PlayfieldHeight + 8;
        if (s.Y > PlayfieldHeight + 8) s.Y = -8;
    }
}

void ClearStars() {
    StarCount = 0;
    StarSpeed = 0;
    Stars.clear();
}
