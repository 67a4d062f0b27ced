/* Runs commands in interleaved rounds: each round runs every command once, in an order shuffled
 * afresh, so that whatever else the machine does falls on all of them alike. Prints one line a
 * run: the round, the command's name, its wall time in microseconds and its peak resident memory
 * in KiB. The first WARMUP rounds are run and not printed.
 * Usage: rounds ROUNDS WARMUP SPEC, where each line of SPEC is NAME, a tab, a shell command run
 * untimed before each run (or nothing), a tab, and the command timed, its words apart by blanks
 * (run directly, without a shell, its output thrown away). */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { MAXCOMMANDS = 64, MAXWORDS = 4096 };

struct command {
  char* name;
  char* prepare;
  char* words[MAXWORDS + 1];
};

static struct command commands[MAXCOMMANDS];
static int count;

static void readSpec(const char* file) {
  FILE* spec = fopen(file, "r");
  if (!spec) {
    perror(file);
    exit(2);
  }
  char* line = NULL;
  size_t size = 0;
  while (getline(&line, &size, spec) > 0 && count < MAXCOMMANDS) {
    line[strcspn(line, "\n")] = 0;
    char* prepare = strchr(line, '\t');
    char* run = prepare ? strchr(prepare + 1, '\t') : NULL;
    if (!run) continue;
    *prepare++ = 0;
    *run++ = 0;
    struct command* c = &commands[count++];
    c->name = strdup(line);
    c->prepare = strdup(prepare);
    int words = 0;
    for (char* word = strtok(strdup(run), " "); word && words < MAXWORDS; word = strtok(NULL, " "))
      c->words[words++] = word;
    c->words[words] = NULL;
  }
  free(line);
  fclose(spec);
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

/* Runs one command; its wall time in microseconds and peak memory in KiB. */
static void runOne(const struct command* c, double* micros, long* kib) {
  if (c->prepare[0] && system(c->prepare) != 0) {
    fprintf(stderr, "rounds: %s: preparing failed\n", c->name);
    exit(1);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const double start = now();
  if (posix_spawnp(&pid, c->words[0], &actions, NULL, c->words, environ) != 0) {
    perror(c->words[0]);
    exit(1);
  }
  int status;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) {
    perror("wait4");
    exit(1);
  }
  *micros = now() - start;
  *kib = usage.ru_maxrss;
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "rounds: %s: exit status %d\n", c->name, status);
    exit(1);
  }
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: rounds ROUNDS WARMUP SPEC\n");
    return 2;
  }
  const int rounds = atoi(argv[1]);
  const int warmup = atoi(argv[2]);
  readSpec(argv[3]);
  srand(1);
  int order[MAXCOMMANDS];
  for (int i = 0; i < count; ++i)
    order[i] = i;
  for (int round = -warmup; round < rounds; ++round) {
    for (int i = count - 1; i > 0; --i) {
      const int j = rand() % (i + 1);
      const int t = order[i];
      order[i] = order[j];
      order[j] = t;
    }
    for (int i = 0; i < count; ++i) {
      double micros;
      long kib;
      runOne(&commands[order[i]], &micros, &kib);
      if (round >= 0) printf("%d\t%s\t%.1f\t%ld\n", round, commands[order[i]].name, micros, kib);
    }
  }
  return 0;
}
