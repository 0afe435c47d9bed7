// game_stand_in.exe READY STOP [FILE...]: stands in for the running game.
// Maps each FILE as a game that maps its archives does (opened with full
// sharing, mapped, its handles closed, so that share modes say nothing of
// it), then sets the event named READY and runs until the event named STOP
// is set. Copied under the game's own name, it is the game to whoever looks
// at the processes.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 64;
  for (int i = 3; i < argc; ++i) {
    HANDLE file = CreateFileW(argv[i], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 2;
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    CloseHandle(file);
    if (!mapping) return 3;
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    CloseHandle(mapping);
    if (!view) return 4;
  }
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[1]);
  HANDLE stop = OpenEventW(SYNCHRONIZE, FALSE, argv[2]);
  if (!ready || !stop) return 5;
  SetEvent(ready);
  WaitForSingleObject(stop, INFINITE);
  return 0;
}
