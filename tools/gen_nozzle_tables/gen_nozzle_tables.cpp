// Generates models/nozzle_tables_rh.cpp: the nozzle-order and nozzle-shift
// tables of the rh print head (a colour pen of three 160-nozzle colours and a
// black pen of 320 rows in two columns).
//
// Only the openings of the order tables are known; the rest follows the head's
// firing scheme, which both openings show:
//
//   Colour pen: a colour's 160 nozzles form five blocks of 32, and every
//   firing round drives two addresses in each block, block 0 first. Address o
//   of block k drives the 1-based nozzle 32k + 1 + ((o + k mod 2) mod 32): the
//   odd blocks are one address late, which their shift tables mirror. The
//   address order opens 0, 26, 6, 16 (nozzles 1, 27, 34, 60, ..., 7, 17, 40,
//   50); each later address is the unused one farthest round the block from
//   the one fired before it, the lower on a tie, so consecutive firings lie
//   far apart in the block. The 160 entries so made drive every nozzle once; the
//   table holds them twice (320 entries), so a reader that walks on past the
//   first colour's 160 entries still sees the same order.
//
//   Black pen: 320 rows in eight blocks of 40; round a drives address a of
//   every block, nozzle 40k + f(a) with f(a) = 8(a div 8) + 8 − (a mod 8)
//   (8, 7, ..., 1, 16, ..., 9, ...: a byte's eight nozzles highest first), each
//   followed by its partner in the second column, n + 320. The second table
//   fires the upper half of the head (blocks 4 to 7, whose shifts differ
//   between the shift tables) half a cycle later: address (a + 20) mod 40.
//
// Usage: gen_nozzle_tables <out.cpp>          write the tables
//        gen_nozzle_tables --check <file.cpp> exit 1 if <file.cpp> differs
#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "frozen_source_main.h"

namespace {

constexpr int kColourNozzles = 160;
constexpr int kColourBlock = 32;
constexpr int kColourBlocks = kColourNozzles / kColourBlock;
constexpr int kColourOrderEntries = 2 * kColourNozzles;
constexpr std::array<int, 4> kColourOpening{0, 26, 6, 16};

constexpr int kBlackRows = 320;
constexpr int kBlackBlock = 40;
constexpr int kBlackBlocks = kBlackRows / kBlackBlock;
constexpr int kBlackOrderEntries = 2 * kBlackRows;
constexpr int kBlackUpperHalfDelay = kBlackBlock / 2;

using Table = std::vector<uint16_t>;

int circularDistance(int a, int b, int n) {
  const int d = (a - b + n) % n;
  return std::min(d, n - d);
}

std::vector<int> colourAddressOrder() {
  std::vector<int> order(kColourOpening.begin(), kColourOpening.end());
  std::vector<bool> used(kColourBlock, false);
  for (int o : order) used[o] = true;
  while (static_cast<int>(order.size()) < kColourBlock) {
    int best = -1;
    for (int o = 0; o < kColourBlock; ++o) {
      if (used[o]) continue;
      if (best < 0 || circularDistance(o, order.back(), kColourBlock) >
                          circularDistance(best, order.back(), kColourBlock))
        best = o;
    }
    used[best] = true;
    order.push_back(best);
  }
  return order;
}

Table colourNozzleOrder() {
  const std::vector<int> addresses = colourAddressOrder();
  Table t;
  for (size_t round = 0; round < addresses.size() / 2; ++round)
    for (int k = 0; k < kColourBlocks; ++k)
      for (size_t i = 0; i < 2; ++i) {
        const int o = addresses[2 * round + i];
        t.push_back(static_cast<uint16_t>(kColourBlock * k + 1 + (o + k % 2) % kColourBlock));
      }
  const Table once = t;
  t.insert(t.end(), once.begin(), once.end());
  return t;
}

Table blackNozzleOrder(int upperHalfDelay) {
  auto f = [](int a) { return 8 * (a / 8) + 8 - a % 8; };
  Table t;
  for (int a = 0; a < kBlackBlock; ++a)
    for (int k = 0; k < kBlackBlocks; ++k) {
      const int address = k < kBlackBlocks / 2 ? a : (a + upperHalfDelay) % kBlackBlock;
      const auto n = static_cast<uint16_t>(kBlackBlock * k + f(address));
      t.push_back(n);
      t.push_back(static_cast<uint16_t>(n + kBlackRows));
    }
  return t;
}

// Colour shifts: the even nozzle positions lie in one column, the odd ones in
// the other, whose dots land one address later in the odd blocks.
Table colourNozzleShift(int even, int oddInEvenBlocks, int oddInOddBlocks) {
  Table t;
  for (int i = 0; i < kColourNozzles; ++i) {
    const bool oddBlock = (i / kColourBlock) % 2 == 1;
    t.push_back(static_cast<uint16_t>(i % 2 == 0 ? even : oddBlock ? oddInOddBlocks : oddInEvenBlocks));
  }
  return t;
}

// Black shifts: a four-entry group repeated over each quarter of the 640
// positions (the two halves of each column).
Table blackNozzleShift(const std::array<std::array<int, 4>, 4>& quarters) {
  Table t;
  for (int i = 0; i < kBlackOrderEntries; ++i) t.push_back(static_cast<uint16_t>(quarters[i / 160][i % 4]));
  return t;
}

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// Every nozzle the expected number of times, and the known openings kept.
void verify(const Table& colour, const Table& black1, const Table& black2) {
  check(colour.size() == kColourOrderEntries, "colour order size");
  std::vector<int> seen(kColourNozzles + 1, 0);
  for (uint16_t n : colour) {
    check(n >= 1 && n <= kColourNozzles, "colour nozzle out of range");
    ++seen[n];
  }
  for (int n = 1; n <= kColourNozzles; ++n) check(seen[n] == 2, "colour nozzle not twice");
  const std::array<uint16_t, 14> colourOpening{1, 27, 34, 60, 65, 91, 98, 124, 129, 155, 7, 17, 40, 50};
  check(std::equal(colourOpening.begin(), colourOpening.end(), colour.begin()), "colour opening");
  const std::array<uint16_t, 8> blackOpening{8, 328, 48, 368, 88, 408, 128, 448};
  for (const Table* b : {&black1, &black2}) {
    check(b->size() == kBlackOrderEntries, "black order size");
    std::vector<int> once(kBlackOrderEntries + 1, 0);
    for (size_t i = 0; i < b->size(); ++i) {
      check((*b)[i] >= 1 && (*b)[i] <= kBlackOrderEntries, "black nozzle out of range");
      ++once[(*b)[i]];
      if (i % 2 == 1) check((*b)[i] == (*b)[i - 1] + kBlackRows, "black pair");
    }
    for (int n = 1; n <= kBlackOrderEntries; ++n) check(once[n] == 1, "black nozzle not once");
    check(std::equal(blackOpening.begin(), blackOpening.end(), b->begin()), "black opening");
  }
}

// "{...}" with sixteen values a line, indented to sit inside a definition.
std::string body(const Table& t, const std::string& indent) {
  std::ostringstream os;
  os << "{\n";
  for (size_t i = 0; i < t.size(); i += 16) {
    os << indent << "    ";
    const size_t end = std::min(t.size(), i + 16);
    for (size_t j = i; j < end; ++j) os << t[j] << (j + 1 < t.size() ? "," : "") << (j + 1 < end ? " " : "");
    os << "\n";
  }
  os << indent << "}";
  return os.str();
}

void emit(std::ostringstream& os, const char* name, const Table& t) {
  os << "const std::array<uint16_t, " << t.size() << "> " << name << " = " << body(t, "") << ";\n\n";
}

void emit(std::ostringstream& os, const char* name, const std::vector<Table>& ts) {
  os << "const std::array<std::array<uint16_t, " << ts[0].size() << ">, " << ts.size() << "> " << name
     << " = {{\n";
  for (const Table& t : ts) os << "    " << body(t, "    ") << ",\n";
  os << "}};\n\n";
}

std::string generate() {
  const Table colour = colourNozzleOrder();
  const Table black1 = blackNozzleOrder(0);
  const Table black2 = blackNozzleOrder(kBlackUpperHalfDelay);
  verify(colour, black1, black2);
  const std::array<int, 4> a{20, 19, 21, 20}, b{1, 0, 2, 1}, c{21, 19, 22, 20}, d{2, 0, 3, 1};
  const std::array<int, 4> e{21, 20, 22, 21}, f{2, 1, 3, 2};

  std::ostringstream os;
  os << "// Generated by tools/gen_nozzle_tables; do not edit by hand.\n"
        "#include \"models/nozzle_tables_rh.h\"\n\n"
        "namespace qv::head_rh {\n\n";
  emit(os, "kColourNozzleOrder", colour);
  emit(os, "kBlackNozzleOrder1", black1);
  emit(os, "kBlackNozzleOrder2", black2);
  emit(os, "kColourShiftTables",
       {colourNozzleShift(2, 0, 1), colourNozzleShift(2, 0, 1), colourNozzleShift(0, 1, 2)});
  emit(os, "kBlackShifts",
       {blackNozzleShift({a, a, b, b}), blackNozzleShift({a, c, b, d}), blackNozzleShift({e, c, f, d})});
  os << "}  // namespace qv::head_rh\n";
  return os.str();
}

}  // namespace

int main(int argc, char** argv) { return qv::tools::frozenSourceMain(argc, argv, "gen_nozzle_tables", generate); }
