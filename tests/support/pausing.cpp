// Linked into the test copy of zanthery-cli only: the file layer calls this after each buffer of
// an output it has written, to a replacement's hidden file or to a file written in place. With
// ZANTHERY_TEST_PAUSE naming a file, the first call writes the name of the file written there
// and waits until a signal ends the program, a minute at most.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" void zanthery_output_written(const char* file) {
  static bool paused = false;
  const char* const marker = std::getenv("ZANTHERY_TEST_PAUSE");
  if (paused || !marker) return;
  paused = true;
  // The name appears whole: written beside the marker, then renamed to it.
  const std::string written = std::string(marker) + ".part";
  if (std::FILE* marked = std::fopen(written.c_str(), "w")) {
    std::fputs(file, marked);
    std::fclose(marked);
    std::rename(written.c_str(), marker);
  }
  // A test that never sends its signal does not leave the program behind for long.
  for (int second = 0; second < 60; ++second)
    ::sleep(1);
  ::_exit(99);
}
