// Linked into the test copy of zanthery-cli only, which acts as another program would while it
// runs. The file layer calls zanthery_output_written after each buffer of an output it has
// written, to a replacement's hidden file or to a file written in place, and zanthery_input_read
// before each read of a regular input after its first.
// - With ZANTHERY_TEST_PAUSE naming a file, the first output call writes the name of the file
//   written there and waits until a signal ends the program, a minute at most.
// - With ZANTHERY_TEST_ON_WRITE, the first output call runs that shell command, and the run goes
//   on; with ZANTHERY_TEST_ON_WRITE_TO too, the first call for a file whose name holds that text.
//   ZANTHERY_TEST_ON_READ runs its command at the first input call.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Runs the command in `variable` the first time it is asked to.
void runOnce(const char* variable, bool& done) {
  const char* const command = std::getenv(variable);
  if (done || !command) return;
  done = true;
  if (std::system(command) != 0) ::_exit(98);
}

}  // namespace

extern "C" void zanthery_output_written(const char* file) {
  static bool acted = false;
  const char* const to = std::getenv("ZANTHERY_TEST_ON_WRITE_TO");
  if (!to || std::string(file).find(to) != std::string::npos)
    runOnce("ZANTHERY_TEST_ON_WRITE", acted);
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

extern "C" void zanthery_input_read(const char*) {
  static bool acted = false;
  runOnce("ZANTHERY_TEST_ON_READ", acted);
}
