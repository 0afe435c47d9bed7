// Holds a file as a running game may, says "holding" on standard output
// once it does, and lets go when its standard input ends:
//
//   hold_archive open FILE    an open descriptor
//   hold_archive map FILE     a shared mapping, its descriptor closed
//   hold_archive thread FILE  a descriptor in a thread with a table of its own
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>

namespace {

void Hold() {
  std::fputs("holding\n", stdout);
  std::fflush(stdout);
  char c;
  while (::read(0, &c, 1) > 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hold_archive open|map|thread FILE\n");
    return 2;
  }
  const char* how = argv[1];
  const char* file = argv[2];
  if (std::strcmp(how, "open") == 0) {
    if (::open(file, O_RDONLY) < 0) return 1;
    Hold();
  } else if (std::strcmp(how, "map") == 0) {
    const int fd = ::open(file, O_RDONLY);
    if (fd < 0 || ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0) == MAP_FAILED) return 1;
    ::close(fd);
    Hold();
  } else if (std::strcmp(how, "thread") == 0) {
    int status = 1;
    std::thread([&] {
      if (::unshare(CLONE_FILES) != 0 || ::open(file, O_RDONLY) < 0) return;
      Hold();
      status = 0;
    }).join();
    return status;
  } else {
    return 2;
  }
  return 0;
}
