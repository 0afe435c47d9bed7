/*
 * Turns a seed into a random game: archives, a replacement set for each, and the numbered sets.
 * GenerateGame draws the archives one by one and hands each archive's names to DrawSet, so that
 * records can hit or miss them on purpose. A single Draw supplies all the randomness, so adding,
 * removing or reordering one draw changes what a given seed yields from there on.
 */
#include "generated_game.h"

#include <limits>
#include <random>

#include "le.h"

namespace fixture {

namespace {

// The largest value of a 32-bit field.
constexpr uint32_t kAllBitsSet = std::numeric_limits<uint32_t>::max();
constexpr char kGameData1[] = ".\\data\\GAME00001.pac";
constexpr char kDlc7[] = ".\\DLC\\VSKFDLC000000007\\DL0100000.pac";

class Draw {
 public:
  explicit Draw(uint32_t seed) : rng_(seed) {}

  // The bound n is included, so picking from a list takes its size less one, and an empty list has
  // to be ruled out first, as 0 - 1 wraps to 4294967295. The standard leaves the distribution's
  // algorithm open, so one seed may give different games under different standard libraries.
  uint32_t Upto(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n)(rng_); }
  // Upto(99) has 100 equally likely results, so Chance(15) holds for 0 to 14.
  bool Chance(int percent) { return Upto(99) < uint32_t(percent); }
  // Drawn as 32 bits and narrowed, as the standard distribution does not support 8-bit types.
  uint8_t Byte() { return uint8_t(Upto(255)); }
  Bytes Data(uint32_t max_size) {
    Bytes out(Upto(max_size));
    for (uint8_t& b : out) b = Byte();
    return out;
  }

  // Path-like, with Windows-1251 letters now and then; never empty, never
  // longer than the field.
  std::string Name() {
    // There are 37 characters and a NUL, so sizeof gives 38 and the last index drawn is 36. The
    // longest name has four parts of 21 characters and three separators, 87 in all.
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789_";
    std::string name;
    const int parts = 1 + int(Upto(3));
    for (int p = 0; p < parts; ++p) {
      if (p) name += '\\';
      const int length = 1 + int(Upto(20));
      for (int i = 0; i < length; ++i)
        name += Chance(15) ? char(0xC0 + Upto(63)) : kLetters[Upto(sizeof kLetters - 2)];
    }
    return name;
  }

 private:
  std::mt19937 rng_;
};

struct Drawn {
  Bytes archive;
  std::vector<std::string> names;
};

// An archive with random names and sizes, whose uninterpreted bytes (head,
// each record's first field, size_a, the name field after its NUL, a tail
// after the data) are random too.
Drawn DrawArchive(Draw& draw, bool may_mark_uncompressed) {
  std::vector<Entry> entries;
  const uint32_t n = draw.Chance(10) ? 0 : 1 + draw.Upto(30);
  for (uint32_t i = 0; i < n; ++i) {
    Entry e;
    if (i > 0 && draw.Chance(8)) {
      e.name = entries[draw.Upto(i - 1)].name;  // the archive repeats a name
    } else {
      e.name = draw.Name();
    }
    e.data = draw.Data(200);
    // Zero marks uncompressed data, so the ordinary range starts at 1.
    e.compressed = may_mark_uncompressed && draw.Chance(20) ? 0 : 1 + draw.Upto(1000);
    entries.push_back(std::move(e));
  }
  Drawn out;
  out.archive = MakeArchive(entries, draw.Byte());
  // Kept in table order: DrawSet uses a name's position as the record's target.
  for (const Entry& e : entries) out.names.push_back(e.name);

  Bytes& a = out.archive;
  // Bytes 12 to 15 keep the entry count, without which the table could not be read.
  for (uint32_t i = 0; i < kArchiveHeadSize; ++i)
    if (i < kCountAt || i >= kCountAt + 4) a[i] = draw.Byte();
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t* r = a.data() + RecordPos(i);
    StoreLE32(r, draw.Upto(kAllBitsSet));
    StoreLE32(r + kRecordSizeA, draw.Upto(kAllBitsSet));
    if (draw.Chance(30))
      for (size_t at = kRecordName + entries[i].name.size() + 1; at < kRecordSizeA; ++at) r[at] = draw.Byte();
  }
  Bytes tail = draw.Data(40);
  a.insert(a.end(), tail.begin(), tail.end());
  return out;
}

// A name the archive lacks: new, or an existing one in another letter case.
std::string MissingName(Draw& draw, const std::vector<std::string>& names) {
  auto lacks = [&](const std::string& candidate) {
    for (const std::string& n : names)
      if (n == candidate) return false;
    return true;
  };
  if (!names.empty() && draw.Chance(50)) {
    // Only a to z change; a name without them stays equal, fails the check and gives way to a new
    // one.
    std::string variant = names[draw.Upto(uint32_t(names.size() - 1))];
    for (char& c : variant)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (lacks(variant)) return variant;
  }
  std::string name;
  do name = "absent\\" + draw.Name();
  while (!lacks(name));
  return name;
}

Bytes DrawSet(Draw& draw, const std::vector<std::string>& names, GeneratedGame& game) {
  std::vector<Replacement> replacements;
  const uint32_t n = uint32_t(names.size());
  const uint32_t m = draw.Upto(8);
  for (uint32_t i = 0; i < m; ++i) {
    Replacement r;
    r.data = draw.Data(300);
    // Kind 3 is a miss, and so are kinds 0 and 1 for an empty archive and kind 2 while there is
    // nothing to repeat.
    const uint32_t kind = draw.Upto(3);
    if (kind == 0 && n > 0) {
      r.target = draw.Upto(n - 1);
      r.name = names[r.target];
      ++game.hits;
    } else if (kind == 1 && n > 0) {
      // The loop below compares names, not numbers, since a duplicate's number would still be a
      // hit. With a single entry only a target outside the table, n to n + 5 or all bits set, ends
      // it.
      const uint32_t entry = draw.Upto(n - 1);
      r.name = names[entry];
      // Another entry's number, one past the table, or all bits set.
      do r.target = draw.Chance(70) ? draw.Upto(n - 1) : draw.Chance(50) ? n + draw.Upto(5) : kAllBitsSet;
      while (r.target < n && names[r.target] == r.name);
      ++game.wrong_indices;
    } else if (kind == 2 && !replacements.empty()) {
      // The reference stays valid because the vector grows only at the end of the pass. The repeat
      // has data of its own.
      const Replacement& earlier = replacements[draw.Upto(uint32_t(replacements.size() - 1))];
      r.target = earlier.target;
      r.name = earlier.name;
      ++game.repeats;
    } else {
      r.name = MissingName(draw, names);
      r.target = draw.Upto(n + 2);
      ++game.misses;
    }
    replacements.push_back(std::move(r));
  }
  return MakeSet(replacements);
}

}  // namespace

GeneratedGame GenerateGame(uint32_t seed, bool others_too) {
  Draw draw(seed);
  GeneratedGame game;
  game.seed = seed;
  game.dlc6 = draw.Chance(50);

  struct Slot {
    const char* path;
    int set_number;
    bool may_mark;  // the install looks for uncompressed entries only in two archives
  };
  std::vector<Slot> slots = {{kGameData, 129, false}, {kSystemData, 130, false}};
  if (game.dlc6) slots.push_back({kDlc6, 135, true});
  if (others_too) {
    slots.push_back({kGameData1, 0, true});
    slots.push_back({kDlc7, 0, true});
  }
  for (const Slot& slot : slots) {
    Drawn drawn = DrawArchive(draw, slot.may_mark);
    // Braced initializers run left to right; moving the archive out leaves drawn.names intact for
    // DrawSet.
    GeneratedArchive a{slot.path, std::move(drawn.archive), DrawSet(draw, drawn.names, game),
                       slot.set_number};
    if (a.set_number) game.sets[a.set_number] = a.set;
    game.archives.push_back(std::move(a));
  }
  // The shipped program carries all seven sets, 131 to 134 empty, and 135
  // also when the game has no DLC 6.
  for (int number = 129; number <= 135; ++number)
    if (!game.sets.count(number)) game.sets[number] = MakeSet({});
  return game;
}

std::map<std::string, Bytes> GeneratedGame::Files() const {
  std::map<std::string, Bytes> files = Originals();
  // Parentheses make 64 bytes of 'M'; braces would make a vector of two bytes.
  files[kExecutable] = Bytes(64, 'M');
  return files;
}

void GeneratedGame::WriteTo(const GameFolder& folder) const {
  for (const auto& [path, bytes] : Files()) folder.Write(path, bytes);
}

std::map<std::string, Bytes> GeneratedGame::Originals() const {
  std::map<std::string, Bytes> originals;
  for (const GeneratedArchive& a : archives) originals[a.path] = a.bytes;
  return originals;
}

}  // namespace fixture
