#pragma once

// Whether this program runs under Wine, whose ntdll exports
// wine_get_version: there Linux decides what may be written, and a run as
// administrator gets no further than this one.
//
// The one definition stands alone in its file, so that a test build of the
// executable can link a stand-in in its place and take the path it takes
// on Windows.
bool RunsUnderWine();
