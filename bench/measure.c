/* measure: runs one command once and reports its whole-process cost.
 *
 * Usage: measure COMMAND [ARG...]
 *
 * Prints one line on standard output: "WALL_S CPU_S PEAK_KIB STATUS", the
 * wall time from just before fork to just after the child is reaped
 * (CLOCK_MONOTONIC), the child's user + system CPU time, its peak resident
 * set size (ru_maxrss of wait4) and its exit status (128 + signal when
 * killed). CPU time is there because the machine is shared: waiting for a
 * core inflates the wall time but not the CPU time. The child's
 * standard input and output are /dev/null; standard error is inherited, so
 * the caller can collect what the command reports there.
 *
 * wait4 gives the child's own peak, which /usr/bin/time also reads, but a
 * helper this small keeps the parent's memory out of the way and needs no
 * particular time(1) on the machine. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s COMMAND [ARG...]\n", argv[0]);
    return 2;
  }
  double start = now();
  pid_t pid = fork();
  if (pid < 0) {
    perror("measure: fork");
    return 1;
  }
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
    }
    execvp(argv[1], argv + 1);
    perror(argv[1]);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) < 0) {
    perror("measure: wait4");
    return 1;
  }
  double wall = now() - start;
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  double cpu = (double)usage.ru_utime.tv_sec + (double)usage.ru_utime.tv_usec / 1e6 +
               (double)usage.ru_stime.tv_sec + (double)usage.ru_stime.tv_usec / 1e6;
  printf("%.4f %.4f %ld %d\n", wall, cpu, usage.ru_maxrss, code);
  return 0;
}
