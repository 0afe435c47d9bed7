// Runs a program in which the kind of file lock the folder lock takes (an
// open file description's) fails with ENOLCK, as it does on a network share
// without its lock service; or, with --leases, in which a lease fails with
// EINVAL, as on a file system that has none. Every other call goes through.
//
//   refuse_locks [--leases] PROGRAM ARGUMENTS...
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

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
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 5),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fcntl, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, refused, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | error),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    std::perror("refuse_locks: seccomp");
    return 2;
  }
  execv(argv[1], argv + 1);
  std::perror("refuse_locks: exec");
  return 2;
}
