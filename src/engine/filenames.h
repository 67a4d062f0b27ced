// What the input and the output of the file layer share: opening a name, and the names that
// stand for the process's own descriptors. Defined with the input, in loadbytefile.cpp.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace zanthery {

int openRetrying(const std::string& name, int flags, mode_t mode);
int openatRetrying(int directory, const std::string& name, int flags, mode_t mode);

// The directory part of a name, with its separator; empty for a name in the current directory.
std::string directoryOf(const std::string& name);

// The descriptor number that a name such as /dev/stdout, /dev/fd/1 or /proc/self/fd/1 spells;
// -1 for others.
int descriptorOfPath(std::string_view path);

// The descriptor of ours that `name` stands for, by its spelling or through symbolic links such
// as /dev/stdout, in whatever directory they lie; -1 for a name that stands for none.
int descriptorNamed(const std::string& name);

// A descriptor of our own on what descriptor `number` has open, sharing its position, where it
// is open for `access` (O_RDONLY or O_WRONLY); a name of it is never opened anew, which would
// truncate or replace the file it leads to.
int duplicateFor(const std::string& name, int number, int access);

}  // namespace zanthery
