/*
 * Checks the packer that turns a text list of TARGET, NAME and SOURCE lines into the bytes of a
 * patch set. Tests in the fixture write their source files into a game folder first, then the
 * list, and hand the list's path to PackSetList. Good lists are checked by parsing the bytes back
 * with PatchSet or comparing them with known bytes; bad ones by the exact error text and an empty
 * result. The last test packs the shipped lists from TRANSLATION_DIR instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cp1251.h"
#include "game_fixture.h"
#include "patch_set.h"
#include "set_packer.h"

namespace {

using fixture::Bytes;

Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The zero fill matters: comparing whole EntryName values also checks that the packer left only
// NULs after the name. The copy has no bound of its own, so callers must pass a name that fits the
// array.
EntryName NameOf(std::string_view bytes_1251) {
  EntryName name{};
  std::memcpy(name.data(), bytes_1251.data(), bytes_1251.size());
  return name;
}

class PackSetTest : public ::testing::Test {
 protected:
  // Each call overwrites the same set.list, so one test can try many lists. Sources a list names
  // must be in the folder before the call, because packing reads them at once.
  PackedSet Pack(std::string_view list) {
    folder_.Write("set.list", BytesOf(list));
    return PackSetList(ListPath());
  }
  std::string ListPath() const { return folder_.HostPath("set.list"); }

  // GoogleTest builds a new fixture object for each test, so sources stay for all the lists of one
  // test and don't reach the next.
  fixture::GameFolder folder_;
};

constexpr cp1251::Text kCyrillicName{u8"текст\\строки.gstr"};

TEST_F(PackSetTest, PackedSetParsesBackToTheListedReplacements) {
  // 263 one-byte characters: the longest name that still leaves room for
  // its NUL, although it takes twice as many bytes in the UTF-8 list.
  std::string long_utf8;
  for (int i = 0; i < 263; ++i) long_utf8 += "я";
  std::string long_1251 = cp1251::FromUtf16(cp1251::Utf8ToUtf16(long_utf8));
  ASSERT_EQ(long_1251.size(), 263u);

  folder_.Write("files\\a.cl3", BytesOf("first script"));
  folder_.Write("files\\empty.bin", {});
  // NUL, 0xFF and CR LF must come through as they are: a source is data, with no text conversion
  // and no end at a NUL.
  folder_.Write("b.gstr", {0x00, 0xFF, 0x0D, 0x0A});
  // The list mixes LF and CRLF endings, and its last line has none. SOURCE may use forward
  // slashes, while NAME must use backslashes.
  PackedSet set = Pack(
      "# comment\n"
      "\n"
      "304\tevent\\script\\0001\\main.cl3\tfiles/a.cl3\n"
      "0\t" + long_utf8 + "\tfiles/empty.bin\r\n"
      "4294967295\t" + cp1251::ToUtf8(kCyrillicName.view()) + "\tb.gstr");
  ASSERT_EQ(set.error, "");
  EXPECT_EQ(set.lines, (std::vector<uint32_t>{3, 4, 5}));

  const std::vector<fixture::Replacement> expected = {
      {304, "event\\script\\0001\\main.cl3", BytesOf("first script")},
      {0, long_1251, {}},
      {0xFFFFFFFFu, kCyrillicName.str(), {0x00, 0xFF, 0x0D, 0x0A}},
  };
  PatchSet parsed;
  ASSERT_TRUE(parsed.Parse({set.bytes.data(), set.bytes.size()}));
  ASSERT_EQ(parsed.entries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const PatchEntry& e = parsed.entries[i];
    // The parsed target is signed, so 4294967295 comes back as -1; the cast restores the listed
    // number.
    EXPECT_EQ(static_cast<uint32_t>(e.target), expected[i].target);
    EXPECT_EQ(e.name, NameOf(expected[i].name));
    ASSERT_EQ(e.length, expected[i].data.size());
    EXPECT_EQ(Bytes(e.data, e.data + e.length), expected[i].data);
  }
  // Comparing whole sets also catches what parsing back could let through, such as stray bytes
  // after the last record.
  EXPECT_EQ(set.bytes, fixture::MakeSet(expected));
}

TEST_F(PackSetTest, SameListGivesSameBytes) {
  folder_.Write("a", BytesOf("data"));
  PackedSet first = Pack("7\tevent\\script\\5001\\main.cl3\ta\n");
  PackedSet second = PackSetList(ListPath());
  ASSERT_EQ(first.error, "");
  // Checking only the first error is enough: a refused second pack would have no bytes and differ
  // here.
  EXPECT_EQ(first.bytes, second.bytes);
}

TEST_F(PackSetTest, ListWithoutEntriesGivesEmptySet) {
  for (std::string_view list : {"", "# intentionally empty\n", "\n\r\n# x\n", "  \t# indented\n \t\n"}) {
    PackedSet set = Pack(list);
    EXPECT_EQ(set.error, "") << list;
    // Four zero bytes are a record count of 0 with no records after it, which differs from the
    // empty bytes of a refused list.
    EXPECT_EQ(set.bytes, Bytes(4, 0)) << list;
  }
}

TEST_F(PackSetTest, MissingListIsNamed) {
  std::string path = folder_.HostPath("absent.list");
  PackedSet set = PackSetList(path);
  // No line number follows the path here, unlike in errors about a list's contents.
  EXPECT_EQ(set.error, path + ": список не читается");
  EXPECT_TRUE(set.bytes.empty());
}

TEST_F(PackSetTest, BadListIsRefusedWithItsLine) {
  folder_.Write("ok", BytesOf("x"));
  folder_.Write("folder\\inside", BytesOf("x"));
  // With its count and record head, one byte more than a set can hold;
  // sparse, and refused before it would be read.
  folder_.Write("huge", {});
  // The size is 4294967020 bytes. Adding 4 for the count and 272 for the record head (4 target,
  // 264 name, 4 length) gives 4294967296, one over the limit.
  std::filesystem::resize_file(folder_.HostPath("huge"), 0xFFFFFFFFull - 4 - 272 + 1);
  std::string long_name(264, 'a');
  const std::string fields =
      "нужны три поля через табуляцию, TARGET<TAB>NAME<TAB>SOURCE, и ни одно не пустое";
  // The rejected text is quoted unchanged, so the leading space of " 1" stays visible in the
  // message.
  auto not_a_number = [](const std::string& target) {
    return "TARGET не десятичное число от 0 до 4294967295: \"" + target +
           "\": напишите номер записи цифрами, без пробелов";
  };
  struct Case {
    std::string list;
    int line;
    std::string reason;
  };
  // An empty NAME or SOURCE gets the three-fields message, but an empty TARGET is reported as not
  // a number. In the "12a" case the first line is good, yet the whole list is refused.
  const Case cases[] = {
      {"# two fields\n\n1\tname\n", 3, fields},
      {"1\tname\tok\textra\n", 1, fields},
      {"1\t\tok\n", 1, fields},
      {"1\tname\t\n", 1, fields},
      {"1\ta\tok\n12a\tb\tok\n", 2, not_a_number("12a")},
      {"-1\ta\tok\n", 1, not_a_number("-1")},
      {" 1\ta\tok\n", 1, not_a_number(" 1")},
      {"\ta\tok\n", 1, not_a_number("")},
      {"4294967296\ta\tok\n", 1, not_a_number("4294967296")},
      {"1\t" + long_name + "\tok\n", 1,
       "имя занимает байт: 264, а в архиве помещается не больше 263: \"" + long_name + "\""},

      {"1\tevent/script\tok\n", 1,
       "в имени \"event/script\" есть '/': имена в архиве пишутся через обратную косую черту, '\\'"},
      {"1\ta\tmissing\n", 1,
       "не читается файл SOURCE \"" + folder_.HostPath("missing") +
           "\": путь в SOURCE считается от папки списка"},
      {"1\ta\tfolder\n", 1,
       "не читается файл SOURCE \"" + folder_.HostPath("folder") +
           "\": путь в SOURCE считается от папки списка"},
      {"# big\n1\ta\thuge\n", 2,
       "набор превысил бы 4294967295 байт, предел встроенного набора: уберите из него файлы"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    PackedSet set = Pack(c.list);
    EXPECT_EQ(set.error, ListPath() + ":" + std::to_string(c.line) + ": " + c.reason);
    EXPECT_TRUE(set.bytes.empty());
  }
}

// What the translator reads, whole: the list's name and line, what is
// wrong and what to do.
TEST_F(PackSetTest, ListErrorsSayWhatToFix) {
  folder_.Write("a", BytesOf("x"));
  folder_.Write("b", BytesOf("y"));
  struct Case {
    std::string list;
    std::string error;  // after "LIST:"
  };
  // Columns count characters from 1, with a tab as one. In the second case "2", the tab, five
  // Cyrillic letters and the backslash take columns 1 to 8, so byte 0xE2 is in column 9, though it
  // is the 14th byte of its line. The encoding is checked in comment lines too, as the first case
  // shows.
  const Case cases[] = {
      // Saved as Windows-1251: "# Перевод", then a name in Cyrillic.
      {"# \xCF\xE5\xF0\xE5\xE2\xEE\xE4\n1\t\xF2\xE5\xEA\xF1\xF2\ta\n",
       "1: список не в UTF-8 (байт 0xCF в столбце 3; сохранён в Windows-1251 или UTF-16?): "
       "сохраните его в UTF-8, в Блокноте — «Сохранить как» и кодировка UTF-8"},
      {"1\ta\ta\n2\tтекст\\\xE2\xEE\ta\n",
       "2: список не в UTF-8 (байт 0xE2 в столбце 9; сохранён в Windows-1251 или UTF-16?): "
       "сохраните его в UTF-8, в Блокноте — «Сохранить как» и кодировка UTF-8"},
      {"1\tevent\\日本\\main.cl3\ta\n",
       "1: в имени знак не из Windows-1251: \"日\" (U+65E5) в столбце 9 в "
       "\"event\\日本\\main.cl3\": в архиве таких имён нет, сверьте имя с vlmskf-rus entries"},
      {"# с комментарием\n1\tсобытие\\ā\ta\n",
       "2: в имени знак не из Windows-1251: \"ā\" (U+0101) в столбце 11 в \"событие\\ā\": в архиве "
       "таких имён нет, сверьте имя с vlmskf-rus entries"},
      {"1\tevent\\a\ta\n# second\n\n2\tevent\\a\tb\n",
       "4: NAME \"event\\a\" есть и в строке 1: для каждой записи одна строка"},
      {"1\tтекст\ta\n2\tтекст\tb\n",
       "2: NAME \"текст\" есть и в строке 1: для каждой записи одна строка"},
      {"7\tevent\\a\ta\n7\tevent\\b\tb\n",
       "2: TARGET 7 есть и в строке 1: для каждой записи одна строка"},
      {"1\tevent\\a\ta # the first script\n",
       "1: '#' в столбце 13 в SOURCE \"a # the first script\": комментарий пишется отдельной "
       "строкой, начиная с '#'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    PackedSet set = Pack(c.list);
    EXPECT_EQ(set.error, ListPath() + ":" + c.error);
    EXPECT_TRUE(set.bytes.empty());
  }
  // Names differ by letter case in the archive, so they are two entries.
  PackedSet cased = Pack("1\tevent\\a\ta\n2\tevent\\A\tb\n");
  EXPECT_EQ(cased.error, "");
  EXPECT_EQ(cased.lines, (std::vector<uint32_t>{1, 2}));
}

// The lists the product ships, with their entry numbers in the archives.
TEST(ShippedTranslation, ListsPackToTheExpectedEntries) {
  struct Expected {
    int number;
    std::vector<std::pair<uint32_t, std::string>> entries;
  };
  std::vector<std::pair<uint32_t, std::string>> scripts;
  // Script 1 is entry 304 and script 193 is entry 496.
  for (int i = 1; i <= 193; ++i) scripts.emplace_back(303 + i, fixture::ScriptName(i));
  // Entries are compared by position, so a shipped list must keep this order as well as these
  // numbers. Sets 131 to 134 must pack without error to no entries.
  const Expected sets[] = {
      {129, scripts},
      {130,
       {{166, "database\\strevent.gstr"},
        {390, "window\\font\\advfont.ffu"},
        {391, "window\\font\\msgfont.ffu"},
        {392, "window\\font\\sysfont.ffu"}}},
      {131, {}},
      {132, {}},
      {133, {}},
      {134, {}},
      {135, {{7, "event\\script\\5001\\main.cl3"}, {8, "event\\script\\5002\\main.cl3"}}},
  };
  for (const Expected& expected : sets) {
    SCOPED_TRACE(expected.number);
    PackedSet set = PackSetList(std::string(TRANSLATION_DIR) + "/set" +
                                std::to_string(expected.number) + ".list");
    ASSERT_EQ(set.error, "");
    PatchSet parsed;
    ASSERT_TRUE(parsed.Parse({set.bytes.data(), set.bytes.size()}));
    ASSERT_EQ(parsed.entries.size(), expected.entries.size());
    for (size_t i = 0; i < expected.entries.size(); ++i) {
      EXPECT_EQ(static_cast<uint32_t>(parsed.entries[i].target), expected.entries[i].first);
      EXPECT_EQ(parsed.entries[i].name, NameOf(expected.entries[i].second));
      // The packer accepts an empty source, so only this check notices a shipped file that has
      // lost its contents.
      EXPECT_GT(parsed.entries[i].length, 0u);
    }
  }
}

}  // namespace
