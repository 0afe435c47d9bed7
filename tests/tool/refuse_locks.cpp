// Runs a program in which the kind of file lock the folder lock takes (an
// open file description's) fails with ENOLCK, as it does on a network share
// without its lock service; or, with --leases, in which a lease fails with
// EINVAL, as on a file system that has none. Every other call goes through.
//
//   refuse_locks [--leases] PROGRAM ARGUMENTS...
#include <fcntl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "filtered_exec.h"

int main(int argc, char** argv) {
  const bool leases = argc > 1 && std::strcmp(argv[1], "--leases") == 0;
  if (leases) {
    --argc;
    ++argv;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: refuse_locks [--leases] PROGRAM ARGUMENTS...\n");
    return 2;
  }
  const unsigned refused = leases ? F_SETLEASE : F_OFD_SETLK;
  const unsigned error = leases ? EINVAL : ENOLCK;
  ExecFiltered("refuse_locks", {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fcntl, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, refused, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | error),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  }, argv + 1);
}
