// vlmskf-rus entries and extract run as a translator runs them: a separate
// process, judged by its exit status, its two output streams and the files.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "game_fixture.h"
#include "patch_set.h"
#include "set_packer.h"
#include "tool_run.h"

using fixture::Bytes;

namespace {

using tool_run::Outcome;

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
// A literal passed here ends at its first zero byte, so data holding zeros is written as a list of
// numbers instead.
Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A game folder "моя игра" inside a scratch folder, from which the tool is
// started; data\GAME00001.pac, which the translation never touches, holds
// two entries of our own, one compressed and one stored.
class EntriesTest : public ::testing::Test {
 protected:
  // The game folder is built inside scratch_, so scratch_ has to exist first; the order of the two
  // fields below sees to that.
  EntriesTest() : game_(scratch_.root() + "/моя игра") {
    game_.AddGame(false);
    // Written after AddGame, so that these two entries are what the archive holds. The second name
    // is in Windows-1251, as archives store names; the tool prints and accepts it as UTF-8. "abc"
    // is not real packed data, which does no harm as extract copies an entry without unpacking it.
    game_.Write(".\\data\\GAME00001.pac",
                fixture::MakeArchive({{"event\\a.cl3", BytesOf("abc"), 1},
                                      {"\xF2\xE5\xEA\xF1\xF2\\\xE1.gstr", {0, 1, 2, 0xFF}, 0}}));
  }

  // The process starts in the scratch folder, so a relative game folder such as "моя игра" and a
  // relative output file such as "x" both resolve there, the output beside the game and not in it.
  Outcome Run(const std::vector<std::string>& args) {
    tool_run::Launch launch;
    launch.cwd = scratch_.root();
    return tool_run::Run(args, launch, scratch_.root());
  }

  // Comparing two of these shows a regular file added, changed or gone. Empty folders do not
  // appear; Tree below records more kinds.
  std::map<std::string, Bytes> Snapshot() const {
    std::map<std::string, Bytes> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(game_.root()))
      if (e.is_regular_file()) files[e.path().string()] = fixture::ReadHostFile(e.path().string());
    return files;
  }

  // Keep scratch_ before game_: fields are built in this order, and game_ takes its path from
  // scratch_.
  fixture::GameFolder scratch_;
  fixture::GameFolder game_;
};

// Follows the head line of an archive's listing. Its lines begin with "#", so a listing saved as a
// list still packs.
constexpr char kLegend[] =
    "# Строки списка: TARGET, NAME и SOURCE (куда положить свой файл); над каждой —\n"
    "# сколько байт запись занимает в архиве и сжата ли она.\n";

TEST_F(EntriesTest, ListsAnArchiveAsLinesOfAListThatPacks) {
  const auto before = Snapshot();
  Outcome listed = Run({"entries", "моя игра", "data/GAME00001.pac"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, "");
  // The sizes are those of the fixture's data, 3 and 4 bytes. The name keeps its backslash, while
  // the proposed source path has forward slashes, so that it works as a host path.
  EXPECT_EQ(listed.out, std::string("# data/GAME00001.pac, записей: 2\n") + kLegend +
                            "# 0: байт: 3, сжата\n"
                            "0\tevent\\a.cl3\tfiles/event/a.cl3\n"
                            "# 1: байт: 4, без сжатия\n"
                            "1\tтекст\\б.gstr\tfiles/текст/б.gstr\n");
  EXPECT_EQ(Snapshot(), before);

  // Saved as a list with files where it proposes, it packs to those entries.
  fixture::GameFolder translation;
  // The output goes into the list unedited; the two files are placed where its third column says,
  // under "files".
  translation.Write("set.list", BytesOf(listed.out));
  translation.Write("files\\event\\a.cl3", BytesOf("перевод"));
  translation.Write("files\\\xF2\xE5\xEA\xF1\xF2\\\xE1.gstr", BytesOf("строки"));
  PackedSet set = PackSetList(translation.HostPath("set.list"));
  ASSERT_EQ(set.error, "");
  PatchSet parsed;
  ASSERT_TRUE(parsed.Parse({set.bytes.data(), set.bytes.size()}));
  ASSERT_EQ(parsed.entries.size(), 2u);
  EXPECT_EQ(parsed.entries[1].target, 1);
  // The UTF-8 name in the list must come back as the Windows-1251 bytes the archive holds, or the
  // packed entry would not match the game's.
  EXPECT_EQ(StoredName(parsed.entries[1].name.data()), "\xF2\xE5\xEA\xF1\xF2\\\xE1.gstr");
  EXPECT_EQ(set.lines, (std::vector<uint32_t>{5, 7}));
}

TEST_F(EntriesTest, WithoutAnArchiveListsEveryArchiveOfTheGameThereIs) {
  Outcome listed = Run({"entries", "моя игра"});
  EXPECT_EQ(listed.status, 0);
  std::vector<std::string> heads;
  // Each match starts at the newline before a "# " line, and ++at steps past that newline so the
  // next search cannot find it again. The legend and the entries' size lines match too; the test
  // for ", записей: " drops them.
  for (size_t at = 0; (at = listed.out.find("\n# ", at)) != std::string::npos; ++at) {
    const size_t end = listed.out.find('\n', at + 1);
    const std::string line = listed.out.substr(at + 1, end - at - 1);
    if (line.find(", записей: ") != std::string::npos) heads.push_back(line);
  }
  // The first line of the output has no newline before it, so the loop cannot see it and it is
  // added here, in front.
  heads.insert(heads.begin(), listed.out.substr(0, listed.out.find('\n')));
  EXPECT_EQ(heads, (std::vector<std::string>{"# data/GAME00000.pac, записей: 520",
                                             "# data/GAME00001.pac, записей: 2",
                                             "# data/SYSTEM00000.pac, записей: 400"}));
}

TEST_F(EntriesTest, ExtractsAnEntryAsTheArchiveStoresIt) {
  const auto before = Snapshot();
  // The name is typed in UTF-8 and with the stored backslash; the compressed case below uses a
  // forward slash and must find its entry as well.
  Outcome stored = Run({"extract", "моя игра", "data/GAME00001.pac", "текст\\б.gstr", "б.bin"});
  EXPECT_EQ(stored.status, 0);
  EXPECT_EQ(stored.out, "");
  EXPECT_EQ(stored.err, "");
  EXPECT_EQ(fixture::ReadHostFile(scratch_.root() + "/б.bin"), (Bytes{0, 1, 2, 0xFF}));

  // Compressed: its bytes all the same, and a word that they are packed.
  Outcome packed = Run({"extract", "моя игра", "data/GAME00001.pac", "event/a.cl3", "a.bin"});
  EXPECT_EQ(packed.status, 0);
  // The note goes to the error stream while the status stays 0: it is a warning, and the bytes are
  // written all the same.
  EXPECT_EQ(packed.err, "Запись event\\a.cl3 сжата: в " + scratch_.root() +
                            "/a.bin записаны её байты так, как они хранятся в архиве, не "
                            "распакованными.\n");
  EXPECT_EQ(fixture::ReadHostFile(scratch_.root() + "/a.bin"), BytesOf("abc"));
  // The extracted files lie outside the game folder, so this compares only what extract must not
  // touch.
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(EntriesTest, AfterTheInstallAReplacedEntryIsTheTranslatorsFile) {
  // The translation replaces entries of GAME00000.pac, so the rest of the test reads that archive,
  // not the fixture's GAME00001.pac.
  ASSERT_EQ(Run({"install", "моя игра"}).status, 0);
  const Bytes translated =
      fixture::ReadHostFile(std::string(TRANSLATION_DIR) + "/files/event/script/0001/main.cl3");
  Outcome listed = Run({"entries", "моя игра", "data/GAME00000.pac"});
  // The size must be that of the translator's file and the entry marked as stored without
  // compression, which is why the extracted bytes can be compared with that file directly. The
  // leading newline ties the match to the start of a line.
  EXPECT_NE(listed.out.find("\n# 304: байт: " + std::to_string(translated.size()) +
                            ", без сжатия\n304\tevent\\script\\0001\\main.cl3\t"
                            "files/event/script/0001/main.cl3\n"),
            std::string::npos);
  Outcome extracted =
      Run({"extract", "моя игра", "data/GAME00000.pac", "event\\script\\0001\\main.cl3", "x"});
  EXPECT_EQ(extracted.status, 0);
  EXPECT_EQ(extracted.err, "");
  EXPECT_EQ(fixture::ReadHostFile(scratch_.root() + "/x"), translated);
  // And the remove still puts everything back.
  EXPECT_EQ(Run({"remove", "моя игра"}).status, 0);
  // Only the first line of the status is compared, the one for the archive whose entry was read
  // above.
  const std::string status = Run({"status", "моя игра"}).out;
  EXPECT_EQ(status.substr(0, status.find('\n')), "data/GAME00000.pac: оригинал");
}

TEST_F(EntriesTest, WhatCannotBeDoneIsRefusedWithTheReason) {
  // An entry whose data would lie past the end of its archive.
  Bytes damaged = fixture::MakeArchive({{"event\\a.cl3", BytesOf("abc"), 1}});
  // With the last byte cut off, the record still claims 3 bytes of data but the file holds only 2
  // of them.
  damaged.resize(damaged.size() - 1);
  game_.Write(".\\DLC\\VSKFDLC000000007\\DL0100000.pac", damaged);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Status 1 means the command was understood but could not be done, 3 that the folder is not the
  // game's, and 64 that arguments are missing. The first name differs from a real entry only in
  // the case of one letter.
  const Case cases[] = {
      {{"extract", "моя игра", "data/GAME00001.pac", "event\\A.cl3", "x"}, 1,
       "В архиве data/GAME00001.pac нет записи с именем event\\A.cl3. Регистр букв важен; все "
       "записи архива показывает vlmskf-rus entries ПАПКА АРХИВ.\n"},
      {{"extract", "моя игра", "DLC/VSKFDLC000000007/DL0100000.pac", "event\\a.cl3", "x"}, 1,
       "Запись event\\a.cl3 указывает за конец архива DLC/VSKFDLC000000007/DL0100000.pac: архив "
       "повреждён. Проверьте целостность файлов игры в её лаунчере.\n"},
      {{"extract", "моя игра", "data/GAME00001.pac", "event\\a.cl3", "нет/x"}, 1,
       "Не удалось записать файл " + scratch_.root() +
           "/нет/x: проверьте, что его папка есть и в неё можно писать.\n"},
      {{"extract", "моя игра", "data/GAME00009.pac", "event\\a.cl3", "x"}, 1,
       "Не удалось открыть файл data/GAME00009.pac\n"},
      {{"entries", "моя игра", "data/GAME00009.pac"}, 1, "Не удалось открыть файл data/GAME00009.pac\n"},
      {{"entries", "."}, 3,
       "Неверный путь: в папке «.» нет VelmoriaSkyforge.exe. Укажите папку игры, в которой он лежит.\n"},
      {{"extract", ".", "data/GAME00001.pac", "event\\a.cl3", "x"}, 3,
       "Неверный путь: в папке «.» нет VelmoriaSkyforge.exe. Укажите папку игры, в которой он лежит.\n"},
      {{"entries"}, 64,
       "Использование: vlmskf-rus entries ПАПКА [АРХИВ]\n"
       "АРХИВ — путь архива в папке игры, например data/GAME00000.pac; без него —\n"
       "все архивы игры, какие есть.\n"},
      {{"extract", "моя игра", "data/GAME00001.pac", "event\\a.cl3"}, 64,
       "Использование: vlmskf-rus extract [--replace] ПАПКА АРХИВ ИМЯ ФАЙЛ\n"
       "Записывает в ФАЙЛ байты записи ИМЯ (например event\\script\\0001\\main.cl3)\n"
       "из АРХИВА (например data/GAME00000.pac) папки игры ПАПКА. Существующий ФАЙЛ\n"
       "заменяется только с --replace.\n"},
  };
  const auto before = Snapshot();
  for (const Case& c : cases) {
    // Labels a failure with the entry name where extract was given one, otherwise with the last
    // argument.
    SCOPED_TRACE(c.args.size() > 3 ? c.args[3] : c.args.back());
    Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "");
    // No case may leave an output file behind, not even an empty one opened before the error was
    // found.
    EXPECT_FALSE(std::filesystem::exists(scratch_.root() + "/x"));
  }
  EXPECT_EQ(Snapshot(), before);
}

// What lies at a path, not followed through a link: a file's bytes, a
// link's target, or only its kind.
std::string Lying(const std::filesystem::path& path) {
  // symlink_status looks at the link itself, so a link to nowhere is reported as a link and not as
  // "nothing".
  const std::filesystem::file_status status = std::filesystem::symlink_status(path);
  switch (status.type()) {
    case std::filesystem::file_type::regular: return "file " + Text(fixture::ReadHostFile(path.string()));
    case std::filesystem::file_type::symlink: return "link " + std::filesystem::read_symlink(path).string();
    case std::filesystem::file_type::not_found: return "nothing";
    // A pipe is only named by its kind: opening it to read would wait for a writer and hang the
    // test. Folders come here too.
    default: return "kind " + std::to_string(int(status.type()));
  }
}

// Everything under a folder, links not followed, so that a stray file, a
// changed one or one gone shows.
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> tree;
  // The iterator does not descend into linked folders by default, so a link adds one line and not
  // a second copy of its target's contents.
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    tree[e.path().string()] = Lying(e.path());
  return tree;
}

// extract never costs the game a file, nor OUT its bytes: each OUT that
// it may not write, and each failure on the way, leaves the game folder
// and OUT as they were, with the reason said.
TEST_F(EntriesTest, ExtractWritesOnlyWhereItMayAndOnlyWholeFiles) {
  // The install has to come first: it makes the GAME00000.pac.jbak that the hard link and several
  // cases below refer to.
  ASSERT_EQ(Run({"install", "моя игра"}).status, 0);
  Bytes damaged = fixture::MakeArchive({{"event\\a.cl3", BytesOf("abc"), 1}});
  damaged.resize(damaged.size() - 1);
  game_.Write(".\\DLC\\VSKFDLC000000007\\DL0100000.pac", damaged);
  const std::string root = scratch_.root();
  const std::string archive = game_.HostPath(".\\data\\SYSTEM00000.pac");
  const std::string backup = game_.HostPath(".\\data\\GAME00000.pac.jbak");
  std::filesystem::create_symlink(archive, root + "/к архиву");
  // A write that followed this link would create its missing target, which Tree would then show as
  // a new file.
  std::filesystem::create_symlink(root + "/нет такого", root + "/в никуда");
  // A hard link is a second name for the same file. Neither its path nor its type tells that it is
  // a backup, so extract has to recognise the file itself.
  std::filesystem::create_hard_link(backup, root + "/тот же бэкап");
  // Opening a pipe for writing waits for a reader, so extract must refuse it before it opens it.
  ASSERT_EQ(::mkfifo((root + "/канал").c_str(), 0644), 0);
  std::filesystem::create_directory(root + "/папка");
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // first Tree is taken.
  std::ofstream(root + "/старый") << "старое";

  const std::string kept = " — архив игры или бэкап архива, а в них extract не пишет, даже с --replace. "
                           "Ничего не изменено; укажите файл вне папки игры.\n";
  const std::string link = " — символическая ссылка, а extract через ссылки не пишет. Ничего не "
                           "изменено; укажите другое имя файла.\n";
  const std::string not_a_file = " — не обычный файл (папка, канал, сокет или устройство), а extract "
                                 "пишет только в обычный файл. Ничего не изменено; укажите другое имя файла.\n";
  struct Case {
    std::vector<std::string> options;
    std::string archive, out, err;
  };
  // The first case has no --replace although its target exists: the refusal to write into an
  // archive must win over the "already exists" message, whose advice to add --replace would be of
  // no use there. The last case has --replace but a damaged source, and must fail with the old
  // file still whole.
  const Case cases[] = {
      {{}, "data/GAME00001.pac", "моя игра/data/GAME00000.pac", root + "/моя игра/data/GAME00000.pac" + kept},
      {{"--replace"}, "data/GAME00001.pac", "моя игра/data/SYSTEM00000.pac",
       root + "/моя игра/data/SYSTEM00000.pac" + kept},
      // The archive read, as OUT: the entry would read short.
      {{"--replace"}, "data/GAME00001.pac", "моя игра/data/GAME00001.pac",
       root + "/моя игра/data/GAME00001.pac" + kept},
      {{"--replace"}, "data/GAME00001.pac", "моя игра/data/GAME00000.pac.jbak",
       root + "/моя игра/data/GAME00000.pac.jbak" + kept},
      {{"--replace"}, "data/GAME00001.pac", "тот же бэкап", root + "/тот же бэкап" + kept},
      {{"--replace"}, "data/GAME00001.pac", "к архиву", root + "/к архиву" + link},
      {{}, "data/GAME00001.pac", "в никуда", root + "/в никуда" + link},
      {{"--replace"}, "data/GAME00001.pac", "канал", root + "/канал" + not_a_file},
      {{"--replace"}, "data/GAME00001.pac", "папка", root + "/папка" + not_a_file},
      {{}, "data/GAME00001.pac", "старый",
       "Файл " + root + "/старый уже есть, и extract его не изменил. Чтобы заменить его, добавьте "
       "--replace: vlmskf-rus extract --replace ПАПКА АРХИВ ИМЯ ФАЙЛ.\n"},
      {{"--replace"}, "DLC/VSKFDLC000000007/DL0100000.pac", "старый",
       "Запись event\\a.cl3 указывает за конец архива DLC/VSKFDLC000000007/DL0100000.pac: архив "
       "повреждён. Проверьте целостность файлов игры в её лаунчере.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    // Taken anew for every case, so that a change is laid to the case that made it and not to the
    // ones after it.
    const auto before = Tree(root);
    std::vector<std::string> args = {"extract"};
    // The option goes before the folder, as the usage text has it.
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"моя игра", c.archive, "event\\a.cl3", c.out});
    Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "");
    // Covers the whole scratch folder: the game, the links, the pipe and the old file, as well as
    // any temporary file left behind.
    EXPECT_EQ(Tree(root), before);
  }
  // Asked to, it replaces a file of the player's; then the remove still
  // gives every archive back.
  Outcome replaced = Run({"extract", "--replace", "моя игра", "data/GAME00001.pac", "текст\\б.gstr", "старый"});
  EXPECT_EQ(replaced.status, 0);
  EXPECT_EQ(replaced.err, "");
  // The old content was longer than these 4 bytes, so the comparison also shows that nothing of it
  // is left at the end.
  EXPECT_EQ(fixture::ReadHostFile(root + "/старый"), (Bytes{0, 1, 2, 0xFF}));
  EXPECT_EQ(Run({"remove", "моя игра"}).status, 0);
  const std::string status = Run({"status", "моя игра"}).out;
  EXPECT_EQ(status.substr(0, status.find('\n')), "data/GAME00000.pac: оригинал");
}

TEST_F(EntriesTest, TheHelpNamesBothCommands) {
  Outcome help = Run({"--help"});
  // The newlines and the indent around each usage make it match a whole line of the help, not a
  // mention within a sentence.
  EXPECT_NE(help.out.find("\n  vlmskf-rus entries ПАПКА [АРХИВ]\n"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("\n  vlmskf-rus extract [--replace] ПАПКА АРХИВ ИМЯ ФАЙЛ\n"), std::string::npos);
}

// The sample outputs in docs/translators.md: the indented block that
// starts with `first`, without its indent and without a "$ ..." command.
std::vector<std::string> GuideSample(const std::string& first) {
  const std::string guide = Text(fixture::ReadHostFile(std::string(GUIDE)));
  const size_t start = guide.find("\n    " + first);
  // An empty result means the guide has no such sample; ExpectSampleOf fails on it rather than
  // pass with nothing to compare.
  if (start == std::string::npos) return {};
  std::vector<std::string> lines;
  // Starts just after the newline that was found and ends at the first line not indented by four
  // spaces, which may be a blank one.
  for (size_t at = start + 1; guide.compare(at, 4, "    ") == 0;) {
    const size_t end = guide.find('\n', at);
    lines.push_back(guide.substr(at + 4, end - at - 4));
    at = end + 1;
  }
  // The caller may search by the command itself, as the status sample does; that line is not part
  // of the output.
  if (!lines.empty() && lines[0].starts_with("$ ")) lines.erase(lines.begin());
  return lines;
}

// Each line of a sample is a line of the real output, in order; "..."
// stands for lines left out.
void ExpectSampleOf(const std::vector<std::string>& sample, const std::string& output) {
  // An ASSERT in a helper leaves only the helper: the failure is recorded, but the calling test
  // goes on.
  ASSERT_FALSE(sample.empty());
  size_t at = 0;
  for (const std::string& line : sample) {
    if (line == "...") continue;
    // The first line of the output has no newline before it, hence the separate check while at is
    // 0. Elsewhere the newlines on both sides make the match a whole line.
    const size_t found = at == 0 && output.starts_with(line + "\n") ? 0 : output.find("\n" + line + "\n", at);
    ASSERT_NE(found, std::string::npos) << "not in the output, or out of order: " << line << "\n" << output;
    // Stops short of the newline that ends the matched line, as the next match needs it as its
    // start. In "a\nb\nc\n", "a" is found at 0 and at becomes 1; "b" is then found from the
    // newline at 1, and "c" from the one at 3.
    at = found + 1;
  }
}

TEST_F(EntriesTest, TheTranslatorsGuideShowsWhatTheToolPrints) {
  // As the guide's check-sets sample has it: a name in another letter
  // case, two numbers swapped and no DLC 6.
  std::vector<fixture::Entry> entries = fixture::GameDataEntries();
  // Has to run before the archive is rewritten below, as this sample shows the entries with their
  // proper names.
  ExpectSampleOf(GuideSample("# data/GAME00000.pac"), Run({"entries", "моя игра", "data/GAME00000.pac"}).out);

  entries[304].name = "event\\script\\0001\\MAIN.cl3";
  // Only the names trade places, so each of the two is now found under the other's number.
  std::swap(entries[305].name, entries[310].name);
  game_.Write(fixture::kGameData, fixture::MakeArchive(entries, 1));
  std::string sample;
  // Joined again to compare the whole output, not single lines: this sample has to be complete, as
  // "..." has no special meaning here.
  for (const std::string& line : GuideSample("Набор 129")) sample += line + "\n";
  EXPECT_EQ(Run({"check-sets", "моя игра"}).out, sample);

  // Writes the game's own archives again in place of the altered one, so that the install starts
  // from an unchanged game. GAME00001.pac is then taken away, as the status sample is of a folder
  // without it.
  game_.AddGame(false);
  game_.Remove(".\\data\\GAME00001.pac");
  ASSERT_EQ(Run({"install", "моя игра"}).status, 0);
  ExpectSampleOf(GuideSample("$ dist/vlmskf-rus status"), Run({"status", "моя игра"}).out);
}

}  // namespace
