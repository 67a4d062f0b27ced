#include <unistd.h>

#include <iostream>

#include "cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int status =
      zanthery::cli::run(args, std::cout, std::cerr, std::cin, ::isatty(STDIN_FILENO) == 1);
  std::cout.flush();
  return status;
}
