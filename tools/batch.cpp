/*
 * Runs a job over many items on several threads and prepares the file names such a job needs.
 * RunBatch's workers draw item numbers from one shared counter and report through Progress, whose
 * mutex keeps messages and the redrawn status line on stderr from mixing. Reports are held back
 * and go to stdout in item order after the workers have joined and the status line is gone. The
 * other functions expand folders into inputs, take names apart, refuse outputs that would collide,
 * and fill frame numbers into output names.
 */
#include "batch.h"

#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <utility>

#include "args.h"
#include "cli.h"

namespace tzm_tool {

int DefaultJobs() {
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 when the count is unknown, which becomes one job.
  return n < 1 ? 1 : n > kMaxJobs ? kMaxJobs : static_cast<int>(n);
}

namespace {

// How long the work runs before a progress line without a total appears.
constexpr double kQuietSeconds = 1.0;
// Both the shortest time between unforced redraws and the ticker's waiting time.
constexpr auto kRedraw = std::chrono::milliseconds(200);

std::string Duration(double seconds) {
  char text[32];
  // Rounding comes before the unit is chosen, so 59.6 shows as "1:00" and not "60 s". 3725 shows
  // as "1:02:05".
  const long s = static_cast<long>(seconds + 0.5);
  if (s >= 3600) {
    snprintf(text, sizeof(text), "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  } else if (s >= 60) {
    snprintf(text, sizeof(text), "%ld:%02ld", s / 60, s % 60);
  } else {
    snprintf(text, sizeof(text), "%ld s", s);
  }
  return text;
}

}  // namespace

Progress::Progress(size_t total, const char* unit)
    : total_(total),
      unit_(unit),
      enabled_(isatty(STDERR_FILENO) != 0),
      start_(std::chrono::steady_clock::now()) {
  // The thread uses the other members at once, so it starts in the body, when all of them are
  // initialised. Without a terminal there is no ticker and no status line.
  if (enabled_) ticker_ = std::thread(&Progress::Tick, this);
}

// Destroying a std::thread that is still joinable ends the program, so the ticker must be joined
// first.
Progress::~Progress() { Finish(); }

double Progress::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Progress::Step(const std::string& what) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only stored here; a later Draw shows it, and only when there is no total.
  step_ = what;
}

void Progress::ItemDone() {
  // fetch_add gives each caller a different count, so just one of them sees the total and forces
  // the final redraw.
  const size_t done = done_.fetch_add(1) + 1;
  if (!enabled_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  Draw(done == total_);
}

void Progress::Line(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (drawn_) fputs("\r\x1b[K", stderr);
  fprintf(stderr, "%s\n", line.c_str());
  // The status line has been erased, so Draw must not skip it as already shown.
  drawn_ = false;
  if (enabled_ && !finished_) Draw(true);
}

void Progress::Finish() {
  {
    // The lock is released before the join below: Tick needs the mutex to return from its wait,
    // and holding it here would deadlock. A second call returns early.
    std::lock_guard<std::mutex> lock(mutex_);
    if (finished_) return;
    finished_ = true;
    if (drawn_) fputs("\r\x1b[K", stderr);
    drawn_ = false;
  }
  wake_.notify_all();
  if (ticker_.joinable()) ticker_.join();
}

// Called with the lock held.
void Progress::Draw(bool force) {
  const auto now = std::chrono::steady_clock::now();
  if (!force && drawn_ && now - lastDraw_ < kRedraw) return;
  const double seconds = Seconds();
  std::string text;
  if (total_ > 0) {
    const size_t done = done_.load();
    char line[160];
    const double rate = seconds > 0.0 ? done / seconds : 0.0;
    snprintf(line, sizeof(line), "tzm: %zu/%zu %s, %.1f per second", done, total_, unit_, rate);
    text = line;
    // The time left assumes the average rate so far: 30 of 120 done in 10 seconds is 3 per second,
    // so 90 / 3 = 30 s. With nothing done there is no rate to divide by.
    if (done > 0 && done < total_) {
      text += ", " + Duration((total_ - done) / rate) + " left";
    }
  } else {
    if (seconds < kQuietSeconds || step_.empty()) return;
    text = "tzm: " + Printable(step_) + " (" + Duration(seconds) + ")";
  }
  if (drawn_ && text == shownText_) return;
  // The text goes over the old line from column one, and the escape sequence clears what a longer
  // old line leaves behind.
  fprintf(stderr, "\r%s\x1b[K", text.c_str());
  fflush(stderr);
  drawn_ = true;
  shownText_ = text;
  lastDraw_ = now;
}

void Progress::Tick() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!finished_) {
    // The wait gives up the mutex, so workers can report meanwhile. finished_ is tested again
    // afterwards because Finish may have erased the line, and a redraw would bring it back.
    wake_.wait_for(lock, kRedraw);
    if (!finished_) Draw(true);
  }
}

size_t RunBatch(size_t count, int jobs, Progress* progress,
                const std::function<void(size_t item, ItemResult* result)>& run) {
  std::vector<std::string> reports(count);
  std::atomic<size_t> next{0};
  std::atomic<size_t> failed{0};
  auto worker = [&]() {
    // Each worker takes the next free number until it draws one at or past count, so slow items do
    // not hold up the others.
    for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
      ItemResult r;
      // An exception leaving a thread's function would end the whole program. Here it becomes the
      // item's error and the remaining items still run.
      try {
        run(i, &r);
      } catch (const std::bad_alloc&) {
        r.error = "out of memory";
      } catch (const std::exception& e) {
        r.error = std::string("internal error: ") + e.what();
      }
      for (const std::string& n : r.notes) progress->Line("tzm: note: " + Printable(n));
      if (!r.error.empty()) {
        progress->Line("tzm: " + Printable(r.error));
        failed.fetch_add(1);
      }
      // Each item writes only its own element, so no lock is needed; the joins below make the
      // writes visible to the printing loop.
      reports[i] = std::move(r.report);
      progress->ItemDone();
    }
  };
  // At least one thread and no more than there are items. The caller is one of them: 8 jobs for 3
  // items start 2 threads.
  const int threads = static_cast<int>(std::min<size_t>(std::max(jobs, 1), std::max<size_t>(count, 1)));
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& t : pool) t.join();
  // The status line must be gone before the reports, as both may share a terminal.
  progress->Finish();
  for (const std::string& r : reports) fputs(r.c_str(), stdout);
  return failed.load();
}

std::vector<std::string> ExpandInputs(const std::vector<std::string>& args,
                                      const std::vector<const char*>& extensions,
                                      std::vector<std::string>* errors) {
  std::vector<std::string> inputs;
  for (const std::string& arg : args) {
    struct stat st;
    // Anything that is not a folder passes through unchanged, a path that does not exist included.
    if (stat(arg.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      inputs.push_back(arg);
      continue;
    }
    DIR* d = opendir(arg.c_str());
    if (d == nullptr) {
      errors->push_back("cannot read folder " + arg);
      continue;
    }
    std::vector<std::string> names;
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.empty() || name[0] == '.') continue;
      // Extension returns lower case with the dot, so the list must be written the same way, as
      // ".png".
      const std::string ext = Extension(name);
      for (const char* x : extensions) {
        if (ext == x) names.push_back(name);
      }
    }
    closedir(d);
    // readdir promises no order. Sorting is by bytes, so "img10.png" comes before "img2.png".
    std::sort(names.begin(), names.end());
    if (names.empty()) {
      std::string list;
      for (const char* x : extensions) list += std::string(list.empty() ? "" : ", ") + x;
      errors->push_back(arg + ": no pictures in this folder (" + list + ")");
    }
    // arg cannot be empty here, since stat fails on an empty path.
    const std::string prefix = arg.back() == '/' ? arg : arg + "/";
    for (const std::string& n : names) inputs.push_back(prefix + n);
  }
  return inputs;
}

std::string Stem(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = base.rfind('.');
  // Only the last suffix goes: "a/b.tar.gz" gives "b.tar". A leading dot is kept, so ".png" stays
  // whole.
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return base;
}

std::string Extension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot in a folder's name does not count: "dir.d/file" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  if (dot == (slash == std::string::npos ? 0 : slash + 1)) return "";  // a hidden name
  return Lower(path.substr(dot));
}

void RefuseClashes(std::vector<BatchFile>* files) {
  // Files are the same when their device and inode are; outputs that do
  // not exist yet are compared by name.
  std::map<std::pair<dev_t, ino_t>, std::string> inputs;
  // All inputs are gathered before any output is checked, so with a.png to b.png and b.png to
  // c.png the first is refused although b.png comes later in the list.
  for (const BatchFile& f : *files) {
    struct stat st;
    if (stat(f.input.c_str(), &st) == 0) inputs[{st.st_dev, st.st_ino}] = f.input;
  }
  std::map<std::string, std::string> outputs;
  for (BatchFile& f : *files) {
    if (!f.refused.empty()) continue;
    struct stat st;
    if (stat(f.output.c_str(), &st) == 0) {
      const auto in = inputs.find({st.st_dev, st.st_ino});
      if (in != inputs.end()) {
        f.refused = f.input + ": its output " + f.output + " would replace the input " + in->second;
        continue;
      }
    }
    const auto out = outputs.find(f.output);
    if (out != outputs.end()) {
      f.refused = f.input + ": its output " + f.output + " is also the output of " + out->second;
      continue;
    }
    // Reached only by files that passed, so a refused file does not claim its output; of two files
    // with the same output, the first keeps it.
    outputs[f.output] = f.input;
  }
}

namespace {

// The position and length of the one number conversion in a name; false
// when there is none.
bool FindConversion(const std::string& p, size_t* at, size_t* length, int* width, bool* zeros) {
  // For "out-%04d.png" this gives position 4, length 4, width 4 and zeros true.
  const size_t pct = p.find('%');
  if (pct == std::string::npos) return false;
  size_t i = pct + 1;
  *zeros = i < p.size() && p[i] == '0';
  if (*zeros) ++i;
  *width = 0;
  while (i < p.size() && p[i] >= '0' && p[i] <= '9' && *width < 100) *width = *width * 10 + (p[i++] - '0');
  // The digit loop stops once the width reaches 100, which rules out overflow; a further digit, as
  // in "%1234d", then fails here because it is not 'd'.
  if (i >= p.size() || p[i] != 'd') return false;
  *at = pct;
  *length = i + 1 - pct;
  return true;
}

}  // namespace

// Also true for a malformed conversion such as "%x"; CheckNumberedName tells them apart.
bool IsNumberedName(const std::string& pattern) { return pattern.find('%') != std::string::npos; }

bool CheckNumberedName(const std::string& pattern, std::string* error) {
  size_t at = 0, length = 0;
  int width = 0;
  bool zeros = false;
  // The search for a second '%' starts after the conversion found. "%%" fails earlier, since no
  // 'd' follows the first sign.
  if (!FindConversion(pattern, &at, &length, &width, &zeros) ||
      pattern.find('%', at + length) != std::string::npos || width > 12) {
    *error = "bad numbered output name '" + pattern +
             "' (one %d, %Nd or %0Nd for the frame number, such as out-%04d.png)";
    return false;
  }
  return true;
}

std::string NumberedName(const std::string& pattern, int64_t number) {
  size_t at = 0, length = 0;
  int width = 0;
  bool zeros = false;
  if (!FindConversion(pattern, &at, &length, &width, &zeros)) return pattern;
  std::string digits = std::to_string(number);
  // The width is a minimum: with "out-%04d.png", 7 gives "out-0007.png" and 12345 gives
  // "out-12345.png".
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<size_t>(width) - digits.size(), zeros ? '0' : ' ');
  }
  return pattern.substr(0, at) + digits + pattern.substr(at + length);
}

}  // namespace tzm_tool
