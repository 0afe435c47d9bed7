#pragma once

#include <map>
#include <string>

#include "platform.h"

// Replacement sets 129 to 135 mapped from SETS_DIR/setN.bin, read-only, as
// an executable's image holds its embedded sets: pages are read in as the
// patcher writes them out, and no read call copies them. A set file that
// is missing is a missing set.
class MappedSets {
 public:
  explicit MappedSets(const std::string& dir);
  ~MappedSets();
  MappedSets(const MappedSets&) = delete;
  MappedSets& operator=(const MappedSets&) = delete;

  const std::map<int, ByteView>& sets() const { return sets_; }

 private:
  std::map<int, ByteView> sets_;
};
