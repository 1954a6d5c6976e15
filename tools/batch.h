// Work on many files at once: a pool of threads over numbered items, a
// progress line on a terminal, the inputs of a folder and the output
// names in another.
#ifndef TZM_TOOLS_BATCH_H
#define TZM_TOOLS_BATCH_H

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tzm_tool {

// The most --jobs allows.
constexpr int kMaxJobs = 256;

// The processor count, at least 1 and at most kMaxJobs.
int DefaultJobs();

// A line on standard error that shows how far the work has come, redrawn
// a few times a second, and only when standard error is a terminal. With a
// total it counts items ("12/300 files, 40.1 per second, 7 s left"); without
// one it names the step under way and the time it has taken, once the work
// has run for a second. Lines printed through Line() appear above it.
class Progress {
 public:
  Progress(size_t total, const char* unit);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Step(const std::string& what);  // the step under way (no total)
  void ItemDone();
  // Prints a line to standard error above the progress line.
  void Line(const std::string& line);
  // Clears the progress line and stops redrawing it.
  void Finish();
  double Seconds() const;
  bool shown() const { return enabled_; }

 private:
  void Draw(bool force);
  void Tick();

  const size_t total_;
  const char* unit_;
  const bool enabled_;
  const std::chrono::steady_clock::time_point start_;
  std::atomic<size_t> done_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string step_;
  std::string shownText_;
  bool drawn_ = false;
  bool finished_ = false;
  std::chrono::steady_clock::time_point lastDraw_;
  std::thread ticker_;
};

// What one item of a batch produced.
struct ItemResult {
  std::string error;               // empty when the item succeeded
  std::vector<std::string> notes;  // shown as they come
  std::string report;              // printed to standard output in item order
};

// Runs items 0..count-1 on `jobs` threads (each item once, in any order)
// and returns how many failed. Errors and notes go to standard error as
// items finish; reports to standard output in item order at the end.
size_t RunBatch(size_t count, int jobs, Progress* progress,
                const std::function<void(size_t item, ItemResult* result)>& run);

// One input of a batch and the output it gets.
struct BatchFile {
  std::string input;
  std::string output;
  std::string refused;  // why it is not run (an output clash), or empty
};

// The inputs the arguments stand for: files as given, a folder for the
// files in it whose extension is one of `extensions` (lower case, with the
// dot; any letter case in the name), sorted by name. Folders without such
// files are an error each, added to *errors.
std::vector<std::string> ExpandInputs(const std::vector<std::string>& args,
                                      const std::vector<const char*>& extensions,
                                      std::vector<std::string>* errors);

// The file name without its folder and its extension.
std::string Stem(const std::string& path);

// The extension of a name, lower case and with its dot ("" when none).
std::string Extension(const std::string& path);

// Marks outputs that would replace an input of the batch or another item's
// output.
void RefuseClashes(std::vector<BatchFile>* files);

// "out-%04d.png": whether a name holds one frame-number conversion (%d,
// %Nd or %0Nd), and the name for a number. False, with a reason, for any
// other use of %.
bool IsNumberedName(const std::string& pattern);
bool CheckNumberedName(const std::string& pattern, std::string* error);
std::string NumberedName(const std::string& pattern, int64_t number);

}  // namespace tzm_tool

#endif  // TZM_TOOLS_BATCH_H
