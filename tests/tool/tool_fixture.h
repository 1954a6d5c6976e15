// Runs the built tzm tool as a child process in a fresh directory and checks
// exit codes, messages and the files a run leaves.
#ifndef TZM_TESTS_TOOL_TOOL_FIXTURE_H
#define TZM_TESTS_TOOL_TOOL_FIXTURE_H

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dispatch/inspect.h"

#ifndef TZM_TOOL_PATH
#error "TZM_TOOL_PATH must name the tzm executable"
#endif

// AddressSanitizer reserves far more address space than any limit the tests
// could set, so runs that need a memory limit are skipped under it.
#if defined(__SANITIZE_ADDRESS__)
#define TZM_TOOL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TZM_TOOL_TEST_ASAN 1
#endif
#endif
#ifndef TZM_TOOL_TEST_ASAN
#define TZM_TOOL_TEST_ASAN 0
#endif

namespace tzm_tool_test {

struct RunResult {
  int exitCode = -1;  // -1 when killed by a signal
  int signal = 0;
  std::string out, err;
};

// How a run is set up beyond its arguments.
struct RunSetup {
  int limitMb = 0;                // address-space limit of the child; 0: none
  std::string stdinPath;          // file on standard input; empty: /dev/null
  std::function<void()> inChild;  // runs in the child (in the test directory) before exec
};

inline std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

// The raster of a PPM as the tool writes it ("P6\nW H\n255\n"), or "" with
// *header empty when it is not one.
inline std::string PpmRaster(const std::string& ppm, std::string* header) {
  size_t pos = 0;
  for (int lines = 0; lines < 3 && pos != std::string::npos; ++lines) {
    pos = ppm.find('\n', pos);
    if (pos != std::string::npos) ++pos;
  }
  if (pos == std::string::npos || ppm.compare(0, 3, "P6\n") != 0) {
    header->clear();
    return "";
  }
  *header = ppm.substr(0, pos);
  return ppm.substr(pos);
}

inline int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return remove(path);
}

// Whether this build has the export a case runs (its generic entry).
inline bool Built(tzm::Export e) {
  return tzm::ClassImplementation(e, tzm::CpuClassGeneric) != nullptr;
}

struct Case {
  const char* args;
  int exitCode;
  const char* message;              // a part of stderr (exit != 0) or stdout (exit 0)
  const char* absent;               // a file the run must not have created, or null
  const char* note = nullptr;       // a part of stderr on success, or null
  const char* forbidden = nullptr;  // text the message must not hold, or null
};

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tzm-tool-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }

  void TearDown() override {
    // No temporary file of an atomic write may be left behind.
    for (const std::string& n : TempFiles()) ADD_FAILURE() << "left behind: " << n;
    ASSERT_EQ(nftw(dir_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS), 0);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs the tool in the test directory; arguments are split at blanks.
  RunResult Run(const std::string& line, const RunSetup& setup = RunSetup()) {
    return RunArgs(Words(line), setup);
  }

  // Runs the tool with these arguments, as given.
  RunResult RunArgs(const std::vector<std::string>& args, const RunSetup& setup = RunSetup()) {
    return Finish(Start(args, setup));
  }

  static std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
  }

  // Starts the tool in the test directory and returns its process id.
  pid_t Start(std::vector<std::string> words, const RunSetup& setup = RunSetup()) {
    const std::string outPath = Path(".stdout"), errPath = Path(".stderr");
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      const int i = open(setup.stdinPath.empty() ? "/dev/null" : setup.stdinPath.c_str(), O_RDONLY);
      const int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(i, 0);
      dup2(o, 1);
      dup2(e, 2);
      if (setup.limitMb > 0) {
        struct rlimit lim;
        lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(setup.limitMb) << 20;
        if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(125);
      }
      if (setup.inChild) setup.inChild();
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(TZM_TOOL_PATH));
      for (std::string& w : words) argv.push_back(&w[0]);
      argv.push_back(nullptr);
      execv(TZM_TOOL_PATH, argv.data());
      _exit(127);
    }
    return pid;
  }

  // Waits for a run that Start began and collects its streams.
  RunResult Finish(pid_t pid) {
    const std::string outPath = Path(".stdout"), errPath = Path(".stderr");
    RunResult r;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) {
      if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    }
    r.out = Slurp(outPath);
    r.err = Slurp(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return r;
  }

  // Names in the test directory that are temporary files of an output.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> found;
    DIR* d = opendir(dir_.c_str());
    if (d == nullptr) return found;
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.find(".tmp.") != std::string::npos) found.push_back(n);
    }
    closedir(d);
    return found;
  }

  // Runs one case and checks its exit code, its message and what it wrote.
  void Check(const Case& c, const RunSetup& setup = RunSetup()) {
    SCOPED_TRACE(std::string("tzm ") + c.args);
    const RunResult r = Run(c.args, setup);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err << (r.signal ? " (signal)" : "");
    const std::string& text = c.exitCode == 0 ? r.out : r.err;
    EXPECT_NE(text.find(c.message), std::string::npos) << "got: " << text;
    if (c.forbidden != nullptr) {
      EXPECT_EQ(text.find(c.forbidden), std::string::npos) << "got: " << text;
    }
    if (c.exitCode != 0 && std::string(c.message) != "usage:") {
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line: " << r.err;
      // Nothing that reads as success comes before the error.
      EXPECT_EQ(r.out, "");
    }
    if (c.note != nullptr) {
      EXPECT_NE(r.err.find(c.note), std::string::npos) << "stderr: " << r.err;
    }
    if (c.absent != nullptr) EXPECT_FALSE(Exists(Path(c.absent)));
  }

  std::string dir_;
};

}  // namespace tzm_tool_test

#endif  // TZM_TESTS_TOOL_TOOL_FIXTURE_H
