// The output buffer hands a file on in blocks of 64 KiB (in whole pages where a record would not
// fit behind what it keeps) and keeps the bytes past the last one for the next write: every byte
// reaches the file once and in order, whatever the writes' lengths and wherever a record straddles
// the kept tail, and a write that fails in the middle leaves the old file and no hidden one.
#include <sys/stat.h>

#include <map>
#include <vector>

#include "bytefile.h"
#include "enginetest.h"
#include "imagefiles.h"

namespace {

// The size of the file being written each time a buffer of it has gone to the system.
std::vector<int64_t>* SIZESSEEN = nullptr;

}  // namespace

extern "C" void zanthery_output_written(const char* file) {
  struct stat info {};
  if (SIZESSEEN && ::stat(file, &info) == 0) SIZESSEEN->push_back(info.st_size);
}

namespace zanthery {
namespace {

using test::readFile;
using test::TempDir;

constexpr int64_t PAGE = 4096;

// `total` bytes that tell their place, written as records of `record` bytes each (the last one
// shorter) into room the buffer gives, as the text writers put their lines; 0 for one byte at a
// time.
std::string writeRecords(SaveByteFile& file, size_t total, size_t record) {
  std::string bytes(total, '\0');
  for (size_t i = 0; i < total; ++i)
    bytes[i] = static_cast<char>('!' + i % 89 + i / 7919 % 3);
  for (size_t at = 0; at < total;) {
    if (record == 0) {
      file.write(static_cast<uint8_t>(bytes[at++]));
      continue;
    }
    const size_t count = std::min(record, total - at);
    uint8_t* room = file.room(count);
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at),
              bytes.begin() + static_cast<std::ptrdiff_t>(at + count), room);
    file.filledTo(room + count);
    at += count;
  }
  return bytes;
}

// The lengths the issue of whole blocks turns on: a byte, a page and a byte either side of it,
// 15 pages, the buffer's own 64 KiB, and more than it holds; records of a
// byte, of a text line, of an odd length near a page, and of as much as the buffer gives at once.
TEST(PageWrites, PutEveryByteInOrderAndEachWriteButTheLastEndsAtA64KiBBlock) {
  TempDir dir;
  for (const size_t total : {1u, 4095u, 4096u, 4097u, 61440u, 65536u, 65537u, 200003u}) {
    for (const size_t record : {0u, 1u, 45u, 4097u, 65536u}) {
      SCOPED_TRACE(std::to_string(total) + " bytes in records of " + std::to_string(record));
      std::vector<int64_t> sizes;
      SIZESSEEN = &sizes;
      SaveByteFile file;
      file.create(dir.file("out"));
      const std::string bytes = writeRecords(file, total, record);
      file.close();
      SIZESSEEN = nullptr;
      EXPECT_EQ(readFile(dir.file("out")), bytes);
      ASSERT_FALSE(sizes.empty());
      EXPECT_EQ(sizes.back(), static_cast<int64_t>(total));
      // A record that fits the room past the buffer's 64 KiB lets every block go whole.
      const int64_t unit = record <= 4096 ? 16 * PAGE : PAGE;
      for (size_t k = 0; k + 1 < sizes.size(); ++k)
        EXPECT_EQ(sizes[k] % unit, 0) << "write " << k << " ended at " << sizes[k];
    }
  }
}

// A block of the buffer's size or more goes to the file as it stands, behind what is buffered.
TEST(PageWrites, PutABlockBehindTheBufferedBytes) {
  TempDir dir;
  SaveByteFile file;
  file.create(dir.file("out"));
  const std::string head = writeRecords(file, 4099, 45);
  const std::string block(70000, 'b');
  file.write(block);
  const std::string tail = writeRecords(file, 5000, 45);
  file.close();
  EXPECT_EQ(readFile(dir.file("out")), head + block + tail);
}

// Every text format, on images whose files come to around a page, to 60 and 64 KiB and to
// several times the buffer, and on 64 parts: the file on disk is byte for byte what the writer
// wrote into memory, where no page is handed on by itself. An image a writer refuses (one of
// several parts, for a format of one vector) is not its case.
TEST(PageWrites, GiveEveryTextFormatsFileAsTheWriterWroteIt) {
  TempDir dir;
  const std::string define = ".byte $";
  const std::pair<int32_t, bool> images[] = {{1, false},     {1500, false},  {21000, false},
                                             {22000, false}, {40000, false}, {65536, false},
                                             {65536, true}};
  for (const Format& format : FORMATS) {
    if (!format.lines()) continue;
    for (const auto& [size, parts] : images) {
      SCOPED_TRACE(std::string(format.key) + ", " + std::to_string(size) + " bytes" +
                   (parts ? " in 64 parts" : ""));
      test::resetEngine();
      if (parts) {
        test::makeRandomImage(static_cast<uint32_t>(size), 64, size / 64);
      } else {
        std::string bytes(static_cast<size_t>(size), '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
          bytes[i] = static_cast<char>(i * 37 + i / 256);
        test::addPart(0x10000 - size, bytes);
      }
      std::map<std::string, std::string> files;
      SAVEFILE.captureInMemory(&files);
      const bool written = test::writeWith(format, dir.file("out.txt"), 0x42, define);
      SAVEFILE.captureInMemory(nullptr);
      if (!written) continue;
      ASSERT_FALSE(files.empty());
      ASSERT_TRUE(test::writeWith(format, dir.file("out.txt"), 0x42, define));
      for (const auto& [name, bytes] : files)
        EXPECT_EQ(readFile(name), bytes) << name;
    }
  }
}

// A write that fails after whole pages went to the hidden file: the old file is as it was and no
// hidden file is left, for a record cut at the kept tail as for one that is not.
TEST(PageWrites, ThatFailInTheMiddleLeaveTheOldFileAndNoHiddenOne) {
  TempDir dir;
  for (const uint64_t limit : {4096u, 61440u, 61441u, 65536u + 100u}) {
    SCOPED_TRACE("files limited to " + std::to_string(limit) + " bytes");
    test::writeFile(dir.file("out"), "old contents");
    SaveByteFile file;
    {
      const test::FileSizeLimit limited(limit);
      file.create(dir.file("out"));
      try {
        writeRecords(file, 200000, 45);
        file.close();
        FAIL() << "a write past the limit succeeded";
      } catch (const IoError& error) {
        EXPECT_EQ(error.description(), "File too large");
      }
      file.close();
    }
    EXPECT_EQ(readFile(dir.file("out")), "old contents");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"out"});
  }
}

}  // namespace
}  // namespace zanthery
