// Runs a program in which every read of four bytes (read or pread) from a file it opened
// (a descriptor past the standard three) fails with EIO, as a failing disk
// fails the first read of an archive's table; every other call goes
// through.
//
//   fail_reads PROGRAM ARGUMENTS...
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

#include "filtered_exec.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fail_reads PROGRAM ARGUMENTS...\n");
    return 2;
  }
  // read or pread64 (the host reads at a position), on a descriptor past
  // the standard three, of four bytes: EIO.
  ExecFiltered("fail_reads", {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_read, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pread64, 0, 5),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 3, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 4, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  }, argv + 1);
}
