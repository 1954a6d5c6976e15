// Counts the guest instructions a qemu-user run executed, from its log of
// translated blocks and their executions (-d in_asm,exec,nochain) on stdin:
// each "IN:" block lists the instructions of the block starting at its first
// address, each "Trace" line names the start address of a block executed.
// Prints the total. Built and run on the host by bench/insn-count.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <unordered_map>

int main() {
  std::unordered_map<uint64_t, uint64_t> sizes;
  char line[4096];
  bool inBlock = false;
  uint64_t blockStart = 0;
  uint64_t total = 0;
  while (fgets(line, sizeof line, stdin) != nullptr) {
    if (strncmp(line, "IN:", 3) == 0) {
      inBlock = true;
      blockStart = 0;
      continue;
    }
    if (inBlock && strncmp(line, "0x", 2) == 0) {
      const uint64_t pc = strtoull(line, nullptr, 16);
      if (blockStart == 0) {
        blockStart = pc;
        sizes[blockStart] = 0;
      }
      ++sizes[blockStart];
      continue;
    }
    inBlock = false;
    if (strncmp(line, "Trace ", 6) == 0) {
      // Trace N: HOST [CS_BASE/PC/FLAGS/CFLAGS] SYMBOL
      const char* bracket = strchr(line, '[');
      const char* slash = bracket != nullptr ? strchr(bracket, '/') : nullptr;
      if (slash == nullptr) continue;
      const uint64_t pc = strtoull(slash + 1, nullptr, 16);
      const auto it = sizes.find(pc);
      if (it == sizes.end()) {
        fprintf(stderr, "block at %llx executed before it was listed\n",
                static_cast<unsigned long long>(pc));
        return 1;
      }
      total += it->second;
    }
  }
  printf("%llu\n", static_cast<unsigned long long>(total));
  return 0;
}
