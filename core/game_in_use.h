#pragma once

#include "platform.h"

// Whether the host sees the game running, or another program with one of
// the archives of the remove's list in use: a change made under it would
// go unseen by the game (a table rewritten under a program that maps it),
// or fail half way (a cut that a mapping refuses). Says so, naming the
// programs, and returns true; the install and the remove ask it before
// the first archive changes.
bool TellGameInUse(Platform& platform);
