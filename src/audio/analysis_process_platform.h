// The platform half of the analysis process (analysis_process_posix.cpp and
// analysis_process_windows.cpp): pipe ends, starting the child, its liveness, exit and termination.
#pragma once

#include <QString>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "audio/analysis_process_start.h"

namespace tracknook {

// One end of a one-way pipe: a descriptor (POSIX) or a handle value (Windows). Closes itself.
class PipeEnd {
 public:
  PipeEnd() = default;
  explicit PipeEnd(std::intptr_t native) : native_(native) {}
  PipeEnd(PipeEnd&& other) noexcept : native_(std::exchange(other.native_, INVALID)) {}
  PipeEnd& operator=(PipeEnd&& other) noexcept {
    if (this != &other) {
      close();
      native_ = std::exchange(other.native_, INVALID);
    }
    return *this;
  }
  ~PipeEnd() { close(); }

  bool is_open() const { return native_ != INVALID; }
  std::intptr_t native() const { return native_; }
  void close();

 private:
  static constexpr std::intptr_t INVALID = -1;
  std::intptr_t native_ = INVALID;
};

enum class PipeWait { readable, timed_out, failed };

// Waits up to `timeout` for the pipe to hold data or to reach the end of its stream.
PipeWait _wait_readable(const PipeEnd& pipe, std::chrono::milliseconds timeout);
// Blocks until some bytes are available and reads up to `size` of them: the count read, 0 at the
// end of the stream, -1 on an input/output error.
std::ptrdiff_t _read_some(const PipeEnd& pipe, char* buffer, std::size_t size);
// Writes every byte; false when the pipe is broken or fails. Never raises SIGPIPE.
bool _write_all(const PipeEnd& pipe, const char* data, std::size_t size);

// A started child process. Its destructor kills and reaps a child that is still there.
class ChildProcess {
 public:
  ChildProcess(std::intptr_t handle, std::intptr_t job) : handle_(handle), job_(job) {}
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ~ChildProcess();

  std::int64_t id() const;
  // The liveness test; once the child has ended its exit code is known and it is reaped.
  bool is_alive();
  // Waits up to `timeout` for the child to end; true when it has ended.
  bool wait_for(std::chrono::milliseconds timeout);
  // Asks the child to end (SIGTERM on POSIX; on Windows there is no gentler way than killing).
  void terminate();
  // Ends the child by force and waits until it is gone.
  void kill_and_reap();
  // Exit status once ended: the exit code, or the negated signal number for a signal.
  std::optional<int> exit_code() const { return exit_code_; }

 private:
  std::intptr_t handle_;  // pid (POSIX) or process handle (Windows); -1 once moved from
  std::intptr_t job_;     // job object that kills the child with the parent (Windows), else 0
  std::optional<int> exit_code_;
};

struct SpawnedAnalysisProcess {
  ChildProcess process;
  PipeEnd command_pipe;  // parent writes
  PipeEnd result_pipe;   // parent reads
};

// Starts `program` as an analysis process holding only the command pipe's read end and the
// result pipe's write end (plus standard output and error). Throws std::runtime_error.
SpawnedAnalysisProcess _spawn_analysis_process(const QString& program);

// This program's own executable, as a path that can be started.
QString _own_executable();

// The child's side, run first in an analysis-process start: checks that both pipe ends were
// handed over and that the parent is still there, closes every other inherited descriptor and
// arranges to end with the parent. Returns an error text, empty when the process may go on.
QString _prepare_analysis_process(const AnalysisPipes& pipes);

}  // namespace tracknook
