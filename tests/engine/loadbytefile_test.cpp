// The input of the file layer: a file of single bytes read through a buffer, lent bytes or a
// mapping, its end told exactly, a stream read up to its limit and a file cut short while it is
// read.
#include "bytefile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "enginetest.h"
#include "imagefiles.h"

namespace zanthery {
namespace {

using test::namesIn;
using test::readAll;
using test::readFile;
using test::TempDir;
using test::writeFile;

TEST(LoadByteFile, TellsTheEndExactlyAndRefusesToReadPastIt) {
  TempDir dir;
  const std::string name = dir.file("three");
  writeFile(name, "abc");
  LoadByteFile file;
  file.open(name);
  EXPECT_EQ(file.size(), 3);
  EXPECT_EQ(readAll(file), "abc");
  EXPECT_TRUE(file.eof());
  try {
    file.read();
    FAIL() << "read past the end";
  } catch (const IoError& error) {
    EXPECT_EQ(error.fileName(), name);
    EXPECT_EQ(error.description(), "Read past end of file");
    EXPECT_EQ(std::string(error.what()), name + ": Read past end of file");
  }
}

TEST(LoadByteFile, ReadsFilesLargerThanItsBufferWhole) {
  TempDir dir;
  std::string big(20 * 1024 * 1024 + 3, '\0');
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<char>(i * 131 + (i >> 16));
  writeFile(dir.file("big"), big);
  LoadByteFile file;
  file.open(dir.file("big"));
  EXPECT_EQ(file.size(), static_cast<int64_t>(big.size()));
  EXPECT_EQ(readAll(file), big);
}

// A file cut short while it is read, mapped as one of its length is: the bytes past its new end
// are gone, and the read fails with the file layer's error, whatever the reader, instead of a
// signal ending the program. The next file is read as it is.
TEST(LoadByteFile, FailsTheReadOfAFileCutShortWhileItIsRead) {
  TempDir dir;
  const std::string name = dir.file("cut");
  // A tape of 64 KiB to read past the cut, and digits that the text readers read on through.
  const std::string tapeHead("*\0\0\0\xFF\xFF", 6);
  for (const char* key : {"bin", "hex", "ihex", "kim"}) {
    SCOPED_TRACE(key);
    writeFile(name, (key == std::string("kim") ? tapeHead : "") + std::string(200 * 1024, '0'));
    test::resetEngine();
    LOADFILE.open(name);
    LOADFILEOPEN = true;
    ASSERT_EQ(::truncate(name.c_str(), 4096), 0);
    try {
      READIMAGE(FORMAT(key), 0);
      FAIL() << "read on";
    } catch (const InputCutShort& error) {
      EXPECT_EQ(std::string(error.what()), name + ": File cut short while it was read");
    }
    CLOSEINPUT();
  }
  writeFile(name, std::string(200 * 1024, 'A'));
  LOADFILE.open(name);
  LOADFILEOPEN = true;
  EXPECT_FALSE(READIMAGE(FORMAT("hex"), 0));
  EXPECT_EQ(EXITREASON, "Input file too big, size is maximum $FFFF");
  CLOSEINPUT();
}

// A file that fits lent bytes is read there whole, where a reader that takes it to them finds
// it without a copy; given back, the reading goes on from the file's own buffer; one that does
// not fit is read as before, and one cut short before its first read fails.
TEST(LoadByteFile, ReadsAFileThatFitsLentBytesThere) {
  TempDir dir;
  const std::string name = dir.file("lent");
  std::string bytes(1000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 7 + 1);
  writeFile(name, bytes);
  std::vector<uint8_t> lent(2000, 0);
  const auto asText = [](const uint8_t* at, size_t count) {
    return std::string(reinterpret_cast<const char*>(at), count);
  };

  LoadByteFile file;
  file.open(name);
  file.lend(lent.data() + 100, 1900, nullptr);
  EXPECT_EQ(file.lookAhead(10).data(), lent.data() + 100);
  EXPECT_EQ(asText(lent.data() + 100, 1000), bytes);
  EXPECT_EQ(file.size(), 1000);
  EXPECT_EQ(file.readBlock(lent.data() + 100, 2000), 1000u);
  EXPECT_TRUE(file.eof());
  EXPECT_EQ(asText(lent.data() + 100, 1000), bytes);

  file.open(name);
  file.lend(lent.data(), lent.size(), nullptr);
  uint8_t head[10];
  EXPECT_EQ(file.readBlock(head, sizeof head), sizeof head);
  file.unlend();
  std::fill(lent.begin(), lent.end(), 'x');
  EXPECT_EQ(asText(head, sizeof head) + readAll(file), bytes);

  file.open(name);
  file.lend(lent.data(), 999, nullptr);
  EXPECT_NE(file.lookAhead(10).data(), lent.data());
  EXPECT_EQ(readAll(file), bytes);

  file.open(name);
  file.lend(lent.data(), lent.size(), nullptr);
  ASSERT_EQ(::truncate(name.c_str(), 10), 0);
  EXPECT_THROW(file.lookAhead(10), InputCutShort);
  file.close();
}

TEST(LoadByteFile, RefusesMissingFilesAndDirectories) {
  TempDir dir;
  LoadByteFile file;
  const struct {
    std::string name;
    const char* description;
  } cases[] = {{dir.file("missing"), "No such file or directory"}, {dir.path(), "Is a directory"}};
  for (const auto& c : cases) {
    try {
      file.open(c.name);
      FAIL() << c.name;
    } catch (const IoError& error) {
      EXPECT_EQ(error.fileName(), c.name);
      EXPECT_EQ(error.description(), c.description);
    }
  }
}

TEST(LoadByteFile, KnowsTheSizeOfAPipeWithoutLosingABite) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "\x01\x08xyz", 5), 5);
  ::close(ends[1]);
  LoadByteFile file;
  file.open("/dev/fd/" + std::to_string(ends[0]));
  ::close(ends[0]);
  EXPECT_EQ(file.read(), 0x01);
  EXPECT_EQ(file.size(), 5);
  EXPECT_EQ(readAll(file), "\x08xyz");
}

// A look-ahead drops the bytes already taken from the buffer, as a refill does: the lines among
// them count, so that the place of a byte after it, and of the last byte it dropped, is where
// that byte stands, however the pipe hands its bytes over.
TEST(LoadByteFile, CountsTheLinesOfWhatALookAheadDrops) {
  const std::string text = "ab\ncd\nef\ngh";
  for (const size_t most : {1, 2, 4}) {
    SCOPED_TRACE("reads of " + std::to_string(most));
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(ends[1]);
    LoadByteFile file;
    file.open("/dev/fd/" + std::to_string(ends[0]));
    ::close(ends[0]);
    file.limitReads(most);
    for (const char c : std::string("ab\nc"))
      ASSERT_EQ(file.read(), c);
    const std::span<const uint8_t> ahead = file.lookAhead(5);
    ASSERT_GE(ahead.size(), 5u);
    EXPECT_EQ(std::string(ahead.begin(), ahead.begin() + 5), "d\nef\n");
    EXPECT_EQ(file.placeOf(3), (TextPlace{2, 1}));
    EXPECT_EQ(file.placeOf(4), (TextPlace{2, 2}));
    EXPECT_EQ(readAll(file), "d\nef\ngh");
    EXPECT_EQ(file.placeOf(10), (TextPlace{4, 2}));
  }
}

// An input with no byte, or none open, has its first place at its start; no line is counted.
TEST(LoadByteFile, PlacesTheStartOfAnEmptyInput) {
  LoadByteFile file;
  EXPECT_EQ(file.placeOf(0), TextPlace{});
  file.openMemory({}, "empty");
  EXPECT_EQ(file.placeOf(0), TextPlace{});
  EXPECT_TRUE(file.eof());
  EXPECT_EQ(file.placeOf(0), TextPlace{});
}

// A stream is read up to its limit, far above any image, and a byte past it fails the read
// with its reason: an endless input is not read on and on, nor held whole to learn its size.
TEST(LoadByteFile, ReadsAStreamUpToItsLimitAndNoFurther) {
  std::signal(SIGPIPE, SIG_IGN);
  for (const int64_t length : {STREAMLIMIT, STREAMLIMIT + 1}) {
    SCOPED_TRACE(length);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&ends, length] {
      const std::string chunk(1 << 20, 'x');
      for (int64_t left = length; left > 0;) {
        const ssize_t put = ::write(ends[1], chunk.data(), std::min<int64_t>(left, chunk.size()));
        if (put <= 0) break;
        left -= put;
      }
      ::close(ends[1]);
    });
    const std::string name = "/dev/fd/" + std::to_string(ends[0]);
    LoadByteFile file;
    file.open(name);
    ::close(ends[0]);
    std::vector<uint8_t> into(STREAMLIMIT + 2);
    if (length == STREAMLIMIT) {
      EXPECT_EQ(file.readBlock(into.data(), into.size()), static_cast<size_t>(STREAMLIMIT));
      EXPECT_TRUE(file.eof());
    } else {
      try {
        file.readBlock(into.data(), into.size());
        ADD_FAILURE() << "read past the limit";
      } catch (const InputTooLong& error) {
        EXPECT_EQ(std::string(error.what()), name + ": Input longer than 64 MiB, read no further");
      }
    }
    file.close();
    writer.join();
  }

  LoadByteFile zeros;
  zeros.open("/dev/zero");
  EXPECT_THROW(
      {
        while (!zeros.eof())
          zeros.skip(zeros.buffered().size());
      },
      InputTooLong);
  zeros.open("/dev/zero");
  EXPECT_THROW(zeros.size(), InputTooLong);
}

TEST(LoadByteFile, ServesMemoryAsAFile) {
  const uint8_t bytes[] = {1, 2};
  LoadByteFile file;
  file.openMemory(bytes, "in memory");
  EXPECT_EQ(file.size(), 2);
  EXPECT_EQ(readAll(file), "\x01\x02");
  EXPECT_THROW(file.read(), IoError);
}

}  // namespace
}  // namespace zanthery
