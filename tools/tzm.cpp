// tzm: try the library on pictures, see which implementation is bound, and
// compare the processor classes with each other.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <exception>
#include <new>
#include <string>

#include "cli.h"
#include "commands.h"
#include "image_io.h"

namespace {

using namespace tzm_tool;

int Run(int argc, char** argv) {
  try {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "--version") {
      PrintVersion();
      return kExitOk;
    }
    if (cmd == "help" || cmd == "--help" || cmd == "-h") {
      if (argc > 2) {
        const Command* c = FindCommand(argv[2]);
        if (c == nullptr) {
          return Fail(std::string("unknown command '") + argv[2] + "' (tzm --help lists them)",
                      kExitUsage);
        }
        PrintCommandHelp(*c);
      } else {
        PrintUsage(stdout);
      }
      return kExitOk;
    }
    if (cmd.empty()) {
      PrintUsage(stderr);
      return kExitUsage;
    }
    const Command* c = FindCommand(cmd);
    if (c == nullptr) {
      return Fail("unknown command '" + cmd + "' (tzm --help lists them)", kExitUsage);
    }
    for (int i = 2; i < argc; ++i) {
      if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
        PrintCommandHelp(*c);
        return kExitOk;
      }
    }
    return c->run(*c, argc, argv);
  } catch (const std::bad_alloc&) {
    return Fail("out of memory");
  } catch (const std::exception& e) {
    return Fail(std::string("internal error: ") + e.what());
  }
}

// A standard stream the caller closed is held by /dev/null opened for
// reading, so that no file the run opens takes its descriptor (a report
// would land in an output) and a report written to it still fails.
void HoldClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int held = open("/dev/null", O_RDONLY);
      if (held >= 0 && held != fd) {
        dup2(held, fd);
        close(held);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  HoldClosedStandardStreams();
  RemoveTempFilesOnSignals();
  return FinishStreams(Run(argc, argv));
}
