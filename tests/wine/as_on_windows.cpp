// Linked into a test build of the executable in place of the host's own
// look for wine_get_version, so that under Wine it takes the path it takes
// on Windows: the offer to run as administrator among it.
#include "under_wine.h"

bool RunsUnderWine() { return false; }
