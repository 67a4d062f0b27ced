/* The floor of a conversion: what any program that converts INPUT into OUTPUT safely must do at
 * least, and nothing more. It reads INPUT whole, writes SIZE bytes to a hidden file beside OUTPUT
 * and renames that over OUTPUT, as zanthery-cli's file layer does, with --sync flushing the file
 * before the rename and the directory after. It converts nothing. Linked statically, as
 * zanthery-cli is, so that both pay the same start-up.
 * Usage: floor [--sync] INPUT OUTPUT SIZE */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define MOST (1 << 20)
/* One byte more than the most read: a read of one byte past the input's size finds its end. */
static unsigned char buffer[MOST + 1];

static int fail(const char* what) {
  perror(what);
  return 1;
}

int main(int argc, char** argv) {
  int sync = argc > 1 && strcmp(argv[1], "--sync") == 0;
  if (argc != 4 + sync) {
    fprintf(stderr, "usage: floor [--sync] INPUT OUTPUT SIZE\n");
    return 2;
  }
  const char* input = argv[1 + sync];
  const char* output = argv[2 + sync];
  size_t size = strtoul(argv[3 + sync], NULL, 10);

  int in = open(input, O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(input);
  struct stat info;
  if (fstat(in, &info) != 0) return fail(input);
  size_t have = (size_t)info.st_size < MOST ? (size_t)info.st_size : MOST;
  if (read(in, buffer, have + 1) != (ssize_t)have) return fail(input);
  close(in);

  const char* slash = strrchr(output, '/');
  char directory[4096] = ".";
  const char* base = output;
  if (slash) {
    snprintf(directory, sizeof directory, "%.*s", (int)(slash - output + 1), output);
    base = slash + 1;
  }
  int dir = open(directory, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return fail(directory);
  char hidden[4096];
  snprintf(hidden, sizeof hidden, ".%s.%d.tmp", base, (int)getpid());
  int out = openat(dir, hidden, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) return fail(hidden);
  /* The bytes written are those read, over again where more are written than read; a chunk of
   * 64 KiB a call, as zanthery-cli's output buffer has. */
  for (size_t done = 0; done < size;) {
    size_t chunk = size - done < 65536 ? size - done : 65536;
    if (have == 0 || chunk > have) chunk = have ? have : chunk;
    if (write(out, buffer, chunk) != (ssize_t)chunk) return fail(hidden);
    done += chunk;
  }
  if (sync && fdatasync(out) != 0) return fail(hidden);
  if (close(out) != 0) return fail(hidden);
  if (renameat(dir, hidden, dir, base) != 0) return fail(output);
  if (sync) {
    int flushed = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (flushed < 0 || fsync(flushed) != 0) return fail(directory);
    close(flushed);
  }
  close(dir);
  return 0;
}
