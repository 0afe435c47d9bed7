#pragma once

// Runs a program under a seccomp filter, as the test programs that make one
// kind of call fail do.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Runs argv[0] with the arguments after it, every x86-64 call going through
// filter (which decides by x86-64 call numbers, so a call of another
// architecture goes through untouched). On failure says so, after name,
// and exits with 2.
[[noreturn]] inline void ExecFiltered(const char* name, const std::vector<sock_filter>& filter, char** argv) {
  std::vector<sock_filter> all = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  all.insert(all.end(), filter.begin(), filter.end());
  sock_fprog program{static_cast<unsigned short>(all.size()), all.data()};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    std::perror((std::string(name) + ": seccomp").c_str());
    std::exit(2);
  }
  execv(argv[0], argv);
  std::perror((std::string(name) + ": exec").c_str());
  std::exit(2);
}
