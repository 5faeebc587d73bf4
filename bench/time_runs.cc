// bench-time: runs a command several times, one after another, and prints
// the median, least and greatest wall time and the largest peak resident
// memory of any run, as one line of name=value pairs:
//
//   bench-time [-n RUNS] [--warmup N] [--out FILE] -- COMMAND [ARG ...]
//
// RUNS (default 3) runs are counted after N (default 1) that are not, so the
// file read is in the page cache. The command's standard output goes to
// FILE (the last run's is kept) or else to /dev/null; its standard error is
// left as it is. The exit status of every counted run is printed; bench-time
// itself fails (status 1) only when a run cannot be started or is killed.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Run {
  double seconds = 0;
  long peak_kib = 0;
  int status = 0;
};

bool RunOnce(char** command, const char* out_path, Run& run) {
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int fd =
        out_path != nullptr ? open(out_path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : open("/dev/null", O_WRONLY);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
    close(fd);
    execvp(command[0], command);
    std::fprintf(stderr, "bench-time: cannot start %s: %s\n", command[0], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  run.peak_kib = usage.ru_maxrss;
  if (!WIFEXITED(status)) {
    std::fprintf(stderr, "bench-time: %s was ended by signal %d\n", command[0], WTERMSIG(status));
    return false;
  }
  run.status = WEXITSTATUS(status);
  return run.status != 126 && run.status != 127;
}

int Usage() {
  std::fprintf(stderr, "usage: bench-time [-n RUNS] [--warmup N] [--out FILE] -- COMMAND [ARG ...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  int warmup = 1;
  const char* out_path = nullptr;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) return Usage();
    if (arg == "-n") {
      runs = std::atoi(argv[++i]);
    } else if (arg == "--warmup") {
      warmup = std::atoi(argv[++i]);
    } else if (arg == "--out") {
      out_path = argv[++i];
    } else {
      return Usage();
    }
  }
  if (i >= argc || runs < 1 || warmup < 0) return Usage();
  char** command = argv + i;

  std::vector<Run> counted;
  for (int k = 0; k < warmup + runs; ++k) {
    Run run;
    if (!RunOnce(command, out_path, run)) return 1;
    if (k >= warmup) counted.push_back(run);
  }
  std::vector<double> seconds;
  long peak_kib = 0;
  std::string statuses;
  for (const Run& run : counted) {
    seconds.push_back(run.seconds);
    peak_kib = std::max(peak_kib, run.peak_kib);
    if (!statuses.empty()) statuses += ',';
    statuses += std::to_string(run.status);
  }
  std::sort(seconds.begin(), seconds.end());
  const std::size_t n = seconds.size();
  const double median = n % 2 == 1 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
  std::printf("median_s=%.4f min_s=%.4f max_s=%.4f peak_kib=%ld runs=%zu exit=%s\n", median, seconds.front(),
              seconds.back(), peak_kib, n, statuses.c_str());
  return 0;
}
