/*
 * Maps each set file that opens read-only and hands out views straight into the mappings, so a
 * view is valid only while this object lives.
 */
#include "mapped_sets.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "posix_platform.h"

MappedSets::MappedSets(const std::string& dir) {
  for (int number = 129; number <= 135; ++number) {
    const std::string path = dir + "/set" + std::to_string(number) + ".bin";
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st{};
    void* bytes = MAP_FAILED;
    // mmap refuses a length of zero, so an empty file keeps MAP_FAILED and ends in the exception
    // below.
    if (fstat(fd, &st) == 0 && st.st_size > 0)
      bytes = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (bytes == MAP_FAILED) throw std::runtime_error("cannot map " + path);
    sets_[number] = {static_cast<const uint8_t*>(bytes), size_t(st.st_size), LetGoMappedPages};
  }
}

MappedSets::~MappedSets() {
  for (const auto& [number, bytes] : sets_)
    munmap(const_cast<uint8_t*>(bytes.data), bytes.size);
}
