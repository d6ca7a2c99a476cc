#pragma once
// The loading steps that make sure the music and sound files are there and read every picture.
#include "base/errors.h"

// Each reports its own failure in a message box and then throws LoadingAborted.
void MusicCheck();
void SoundEffectCheck();
void GraphicsLoad();
