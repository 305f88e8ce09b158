// Whole programs as a user's script runs them: the built binary started with
// posix_spawn, its standard input from an answer file and its screen output
// to a file, timed by the wall clock from the start to the exit.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>

#include "bench/bench_support.h"

extern char** environ;

namespace {

// Runs `program` in `dir` and returns its exit status (128 + signal after a
// signal, -1 when it could not be started).
int spawn(const std::string& program, const std::string& dir, const std::string& input,
          const std::string& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void process(benchmark::State& state, const std::string& program, const std::string& dir,
             const std::vector<std::string>& answers, const std::string& name) {
  const std::string input = bench::in_scratch(name + ".answers");
  std::ofstream(input) << bench::as_text(answers);
  const std::string output = bench::in_scratch(name + ".screen");
  for (auto _ : state) {
    const int status = spawn(std::string(BINARY_DIR) + "/" + program, dir, input, output);
    if (status != 0) {
      state.SkipWithError(("exit status " + std::to_string(status)).c_str());
      break;
    }
  }
}

void VerdaProcessPS2(benchmark::State& state) {
  process(state, "simulator/verda", bench::scratch(), bench::demo_answers("ps2.txt"), "verda-ps2");
}
void MetdailyProcess(benchmark::State& state) {
  process(state, "converter/metdaily", bench::in_scratch("climba"), bench::metdaily_answers(),
          "metdaily");
}
void StatfindProcess(benchmark::State& state) {
  process(state, "selector/statfind", bench::in_scratch("climba"), bench::statfind_answers(),
          "statfind");
}

}  // namespace

BENCHMARK(VerdaProcessPS2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MetdailyProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StatfindProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
