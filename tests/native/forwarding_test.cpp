#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forwarding_file.h"
#include "forwarding_platform.h"
#include "memory_platform.h"
#include "recording_platform.h"

// The test hosts override only what they change and leave the rest to the
// forwarding bases, so a base that dropped a call would silently change
// every host built on it: each call must reach the host beneath, with its
// arguments.
namespace {

// Wraps each file in the bare base, and changes nothing else.
class Bare : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;

 protected:
  std::unique_ptr<ForwardingFile> Watch(std::unique_ptr<ForwardingFile> file, const std::string&) override {
    return std::make_unique<ForwardingFile>(std::move(file));
  }
};

TEST(ForwardingBases, PassEveryCallOnToTheHostBeneath) {
  MemoryPlatform memory;
  memory.Put("a.pac", std::vector<uint8_t>(8, 7));
  memory.embedded[129] = {1, 2, 3};
  RecordingPlatform beneath(memory);
  Bare host(beneath);

  EXPECT_TRUE(host.FileExists(std::string("a.pac")));
  {
    Opened<UpdateFile> file = host.OpenSharedUpdate("a.pac");
    ASSERT_TRUE(file);
    uint8_t buffer[4];
    EXPECT_EQ(file->Read(buffer, 4), 4u);
    file->Seek(2);
    file->Write("xy", 2);
    const ByteView pieces[] = {{reinterpret_cast<const uint8_t*>("pq"), 2}, {reinterpret_cast<const uint8_t*>("r"), 1}};
    file->WriteGather(pieces);
    EXPECT_EQ(file->Length(), 8u);
    file->SetLength(10);
    file->Flush();
    file->Close();
  }
  EXPECT_TRUE(host.OpenSharedRead("a.pac"));
  EXPECT_TRUE(host.OpenSharedRead(u"a.pac"));
  host.FolderNames(u"game", 5);
  host.CreateForWriting("b.jbak")->Close();
  host.DeleteFile("b.jbak");
  EXPECT_TRUE(host.SetCurrentDirectory(u"game"));
  ASSERT_TRUE(host.EmbeddedData(129));
  EXPECT_EQ(host.EmbeddedData(129)->size, 3u);
  host.Message("m");

  const std::vector<std::string> expected = {
      "exists a.pac",         "open-update a.pac", "read a.pac 4",     "seek a.pac 2",
      "write a.pac 2",        "write a.pac 2",     "write a.pac 1",    "length a.pac",
      "set-length a.pac 10",  "flush a.pac",       "close a.pac",      "open-read a.pac",
      "open-read a.pac",      "list game",
      "create b.jbak",        "close b.jbak",      "delete b.jbak",    "set-current game",
      "embedded 129",         "embedded 129",      "message m",
  };
  EXPECT_EQ(beneath.log, expected);
  const std::vector<uint8_t> written = {7, 7, 'x', 'y', 'p', 'q', 'r', 7, 0, 0};
  std::vector<uint8_t> got = memory.Get("a.pac").bytes;
  got.resize(memory.Get("a.pac").length, 0);
  EXPECT_EQ(got, written);
  EXPECT_FALSE(memory.Has("b.jbak"));
}

}  // namespace
