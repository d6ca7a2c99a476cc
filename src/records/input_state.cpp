/*
 * Holds this frame's control flags, each 0, or -1 when set.
 */
#include "records/input_state.h"

InputStateRecord InputState;
