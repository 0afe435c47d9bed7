#pragma once

#include <functional>

#include "platform.h"

// Runs one of the player's operations (an install, a remove, a report) and
// shows, with the stop icon, whatever ended it early: a file error in the
// platform's words; memory running out, or anything else, in a sentence of
// ours, so that no run ends without saying why. False when it ended so.
bool RunReported(Platform& platform, const std::function<void()>& operation);

// Shows the exception being handled as RunReported would; for a step that
// goes on with the rest after one part of it failed.
void ShowCurrentFailure(Platform& platform);
