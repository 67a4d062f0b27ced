// What the input and the output of the file layer share: system calls made again where a signal
// interrupts them, opening a name, and the names that stand for the process's own descriptors.
// What is not defined here is defined with the input, in loadbytefile.cpp.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace zanthery {

// Makes a system call again while a signal interrupts it before it did anything: a handler that
// lets the run go on must not fail it. What the call returned last.
template <class Call>
auto retryingInterrupted(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

// Opens `name`, from `directory` where it is relative.
inline int openRetrying(const std::string& name, int flags, mode_t mode = 0,
                        int directory = AT_FDCWD) {
  return retryingInterrupted([&] { return ::openat(directory, name.c_str(), flags, mode); });
}

// The directory part of a name, with its separator; empty for a name in the current directory.
std::string directoryOf(const std::string& name);

// The descriptor number that a name such as /dev/stdout, /dev/fd/1 or /proc/self/fd/1 spells;
// -1 for others.
int descriptorOfPath(std::string_view path);

// descriptorNamed(name), the descriptor a name stands for, is declared with the file layer's
// interface (bytefile.h): the hosts ask it too.

// A descriptor of our own on what descriptor `number` has open, sharing its position, where it
// is open for `access` (O_RDONLY or O_WRONLY); a name of it is never opened anew, which would
// truncate or replace the file it leads to.
int duplicateFor(const std::string& name, int number, int access);

}  // namespace zanthery
