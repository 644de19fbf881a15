// Writes imaging/halftone_tables.cpp: the halftone kernels' constant tables.
//
// The matrices, the weight tables and the noise-class tables are fixed values,
// kept here as readable runs. Two kinds of data are made here:
//  - Noise_Table row 0: its first sixteen entries are fixed; the rest is a
//    shuffle, by our own seeded generator (std::shuffle differs between
//    libraries), of what remains of the multiset {1..256} x 4.
//  - The threshold tables: piecewise-linear through fixed anchor points (both
//    ends, the known low entries, the maximum and its position, and the
//    telling entries between). Every anchor is hit exactly. Between anchors a
//    table moves monotonically, except around the few anchors that are local
//    dips below the rising trend: those are cut as narrow notches.
//
// Usage: gen_halftone_tables <out.cpp>          write the source
//        gen_halftone_tables --check <file.cpp> exit 1 if <file.cpp> differs
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "frozen_source_main.h"

namespace {

constexpr int kLevels = 256;
constexpr int kNoiseColumns = 1024;

// ---------------------------------------------------------------- matrices

constexpr int kBayer[16][16] = {
    {0, 192, 48, 240, 12, 204, 60, 252, 3, 195, 51, 243, 15, 207, 63, 254},
    {128, 64, 176, 112, 140, 76, 188, 124, 131, 67, 179, 115, 143, 79, 191, 127},
    {32, 224, 16, 208, 44, 236, 28, 220, 35, 227, 19, 211, 47, 239, 31, 223},
    {160, 96, 144, 80, 172, 108, 156, 92, 163, 99, 147, 83, 175, 111, 159, 95},
    {8, 200, 56, 248, 4, 196, 52, 244, 11, 203, 59, 251, 7, 199, 55, 247},
    {136, 72, 184, 120, 132, 68, 180, 116, 139, 75, 187, 123, 135, 71, 183, 119},
    {40, 232, 24, 216, 36, 228, 20, 212, 43, 235, 27, 219, 39, 231, 23, 215},
    {168, 104, 152, 88, 164, 100, 148, 84, 171, 107, 155, 91, 167, 103, 151, 87},
    {2, 194, 50, 242, 14, 206, 62, 254, 1, 193, 49, 241, 13, 205, 61, 253},
    {130, 66, 178, 114, 142, 78, 190, 126, 129, 65, 177, 113, 141, 77, 189, 125},
    {34, 226, 18, 210, 46, 238, 30, 222, 33, 225, 17, 209, 45, 237, 29, 221},
    {162, 98, 146, 82, 174, 110, 158, 94, 161, 97, 145, 81, 173, 109, 157, 93},
    {10, 202, 58, 250, 6, 198, 54, 246, 9, 201, 57, 249, 5, 197, 53, 245},
    {138, 74, 186, 122, 134, 70, 182, 118, 137, 73, 185, 121, 133, 69, 181, 117},
    {42, 234, 26, 218, 38, 230, 22, 214, 41, 233, 25, 217, 37, 229, 21, 213},
    {170, 106, 154, 90, 166, 102, 150, 86, 169, 105, 153, 89, 165, 101, 149, 85},
};

constexpr int kCluster[16][16] = {
    {84, 86, 88, 90, 92, 94, 96, 98, 142, 144, 146, 148, 150, 152, 154, 156},
    {82, 40, 42, 44, 46, 48, 50, 100, 140, 194, 196, 198, 200, 202, 204, 158},
    {80, 38, 12, 14, 16, 18, 52, 102, 138, 192, 230, 232, 234, 236, 206, 160},
    {78, 36, 10, 0, 2, 20, 54, 104, 136, 190, 228, 250, 252, 238, 208, 162},
    {76, 34, 8, 6, 4, 22, 56, 106, 134, 188, 226, 248, 254, 240, 210, 164},
    {74, 32, 30, 28, 26, 24, 58, 108, 132, 186, 224, 246, 244, 242, 212, 166},
    {72, 70, 68, 66, 64, 62, 60, 110, 130, 184, 222, 220, 218, 216, 214, 168},
    {126, 124, 122, 120, 118, 116, 114, 112, 128, 182, 180, 178, 176, 174, 172, 170},
    {143, 145, 147, 149, 151, 153, 155, 157, 85, 87, 89, 91, 93, 95, 97, 99},
    {141, 195, 197, 199, 201, 203, 205, 159, 83, 41, 43, 45, 47, 49, 51, 101},
    {139, 193, 231, 233, 235, 237, 207, 161, 81, 39, 13, 15, 17, 19, 53, 103},
    {137, 191, 229, 251, 253, 239, 209, 163, 79, 37, 11, 1, 3, 21, 55, 105},
    {135, 189, 227, 249, 254, 241, 211, 165, 77, 35, 9, 7, 5, 23, 57, 107},
    {133, 187, 225, 247, 245, 243, 213, 167, 75, 33, 31, 29, 27, 25, 59, 109},
    {131, 185, 223, 221, 219, 217, 215, 169, 73, 71, 69, 67, 65, 63, 61, 111},
    {129, 183, 181, 179, 177, 175, 173, 171, 127, 125, 123, 121, 119, 117, 115, 113},
};

// ---------------------------------------------------------------- runs of v

// "41-84,103,121" -> every v it names.
std::vector<int> expandRanges(const std::string& text) {
  std::vector<int> out;
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) {
    const auto dash = item.find('-');
    const int lo = std::stoi(item.substr(0, dash));
    const int hi = dash == std::string::npos ? lo : std::stoi(item.substr(dash + 1));
    if (lo < 0 || hi >= kLevels || lo > hi) throw std::runtime_error("bad range " + item);
    for (int v = lo; v <= hi; ++v) out.push_back(v);
  }
  return out;
}

// ---------------------------------------------------------------- noise classes

struct ClassRun {
  const char* values;
  int cls;
};

struct ClassTable {
  const char* name;
  std::vector<ClassRun> runs;  // together they name every v exactly once
};

const std::vector<ClassTable> kClassTables = {
    {"Noise_Class_Table_3", {{"0-248", 0}, {"249-255", 2}}},
    {"Noise_Class_Table_7",
     {{"0-124", 0}, {"125-139", 2}, {"140-167", 0}, {"168-173", 2}, {"174-175", 1}, {"176-244", 0},
      {"245-246", 1}, {"247-255", 2}}},
    {"Noise_Class_Table_12",
     {{"0-62", 0}, {"63-69", 2}, {"70-83", 0}, {"84-86", 2}, {"87", 1}, {"88-121", 0},
      {"122-123", 1}, {"124-131", 2}, {"132-133", 1}, {"134-167", 0}, {"168", 1}, {"169-171", 2},
      {"172-185", 0}, {"186-192", 2}, {"193-255", 0}}},
    {"Noise_Class_Table_14",
     {{"0-31", 0},    {"32-34", 2},   {"35-41", 0},   {"42-43", 2},   {"44-60", 0},
      {"61", 1},      {"62-65", 2},   {"66", 1},      {"67-83", 0},   {"84", 1},
      {"85", 2},      {"86-92", 0},   {"93-96", 2},   {"97-159", 0},  {"160-162", 2},
      {"163-169", 0}, {"170-171", 2}, {"172-188", 0}, {"189", 1},     {"190-193", 2},
      {"194", 1},     {"195-211", 0}, {"212", 1},     {"213", 2},     {"214-220", 0},
      {"221-224", 2}, {"225-255", 0}}},
};

// ---------------------------------------------------------------- weight tables

struct Share {
  int q2 = 0, q3 = 0, q4 = 0;
};

// "q2+q4", "2q4", "0" -> coefficients of A>>2, A>>3, A>>4.
Share parseShare(const std::string& text) {
  Share s;
  if (text == "0") return s;
  std::stringstream ss(text);
  std::string term;
  while (std::getline(ss, term, '+')) {
    int times = 1;
    if (term.size() == 3 && term[0] == '2') {
      times = 2;
      term = term.substr(1);
    }
    if (term == "q2") s.q2 += times;
    else if (term == "q3") s.q3 += times;
    else if (term == "q4") s.q4 += times;
    else throw std::runtime_error("bad share " + text);
  }
  return s;
}

struct WeightRun {
  const char* values;
  const char* down;
  const char* behind;
};

struct WeightTable {
  const char* name;
  std::vector<WeightRun> runs;  // together they name every v exactly once
};

const std::vector<WeightTable> kWeightTables = {
    {"Weight_Table_W23",
     {{"0-1,254-255", "q3", "q3"},
      {"2,253", "q3", "q3+q4"},
      {"3-5,250-252", "q3", "q2"},
      {"6-14,241-249", "q3", "q2+q4"},
      {"15-32,63-66,72-78,84-117,138-171,177-183,189-192,223-240", "q2", "q2"},
      {"33,222", "q2", "q2+q4"},
      {"34-40,50-62,67-69,118-124,131-137,186-188,193-205,215-221", "q2+q4", "q2+q4"},
      {"41-49,206-214", "q3+q4", "q2+q3"},
      {"70-71,184-185", "q3", "q2+q3"},
      {"79-81,174-176", "q3+q4", "q2+q4"},
      {"82-83,172-173", "q3", "q2+q4"},
      {"125-130", "q2", "q2+q3"}}},
    {"Weight_Table_W56",
     {{"0-2", "q4", "2q4"},
      {"3-4", "q3", "q3"},
      {"5-9", "q3", "q3+q4"},
      {"10-20", "q3", "q2"},
      {"21-57", "q3", "q2+q4"},
      {"58-127,251-255", "q2", "q2"},
      {"128-132", "q2", "q2+q4"},
      {"133-162,200-250", "q2+q4", "q2+q4"},
      {"163-199", "q3+q4", "q2+q3"}}},
    {"Weight_Table_W89",
     {{"0-8", "q4", "2q4"},
      {"9-22", "q3", "q3"},
      {"23-40", "q3", "q3+q4"},
      {"41-84,103,121", "q3", "q2"},
      {"85-102,104-120,122-162,164-170,172-228", "q3", "q2+q4"},
      {"163,171,229-255", "q2", "q2"}}},
    {"Weight_Table_W5",
     {{"0-1", "q4", "2q4"},
      {"2", "q3", "q3"},
      {"3-4", "q3", "q3+q4"},
      {"5-10", "q3", "q2"},
      {"11-28", "q3", "q2+q4"},
      {"29-64,126-133,144-157,168-235", "q2", "q2"},
      {"65-66", "q2", "q2+q4"},
      {"67-81,100-125,134-139,236-248", "q2+q4", "q2+q4"},
      {"82-99", "q3+q4", "q2+q3"},
      {"140-143", "q3", "q2+q3"},
      {"158-163", "q3+q4", "q2+q4"},
      {"164-167", "q3", "q2+q4"},
      {"249-255", "q2", "q2+q3"}}},
    {"Weight_Table_W8",
     {{"0-4", "q4", "2q4"},
      {"5-11", "q3", "q3"},
      {"12-20", "q3", "q3+q4"},
      {"21-42", "q3", "q2"},
      {"43-114", "q3", "q2+q4"},
      {"115-208,218-255", "q2", "q2"},
      {"209-217", "q3+q4", "q2+q3"}}},
    {"Weight_Table_W11",
     {{"0-3", "q4", "0"}, {"4-17", "q3", "0"}, {"18-165,231-255", "2q4", "q4"}, {"166-230", "q3", "q3"}}},
    {"Weight_Table_W11K",
     {{"0-18", "q4", "0"},
      {"19-98", "q4", "q4"},
      {"99-204", "2q4", "q4"},
      {"205-241", "q3", "q3"},
      {"242-255", "q3+q4", "q3"}}},
    {"Weight_Table_W10C",
     {{"0-18", "q4", "0"},
      {"19-57", "q4", "q4"},
      {"58-88", "2q4", "q4"},
      {"89-163,185-255", "q3", "q3"},
      {"164-184", "q3+q4", "q3"}}},
    // Rule sets of the seven-ink 3:2 kernels.
    {"Weight_Table_F",
     {{"0-10", "q4", "q4"}, {"11-60", "q3", "q3"}, {"61-110", "q3", "q3+q4"}, {"111-150", "q3", "q2"},
      {"151-255", "q3", "q2+q4"}}},
    {"Weight_Table_G",
     {{"0-12", "q4", "q4"},
      {"13-15", "q4", "2q4"},
      {"16-30", "q3", "q3"},
      {"31-60", "q3", "q3+q4"},
      {"61-170", "q3", "q2"},
      {"171-255", "q3", "q2+q4"}}},
    {"Weight_Table_H",
     {{"0-1", "q4", "q4"},
      {"2-8", "q4", "2q4"},
      {"9-12", "q3", "q3"},
      {"13-34", "q3", "q3+q4"},
      {"35-51", "q3", "q2"},
      {"52-250", "q3", "q2+q4"},
      {"251-255", "q2", "q2"}}},
};

// ---------------------------------------------------------------- threshold tables

struct Anchor {
  int v;
  int entry;
  bool notch = false;  // a local dip below the trend, not a turn of it
};

struct ThresholdTable {
  const char* name;
  std::vector<Anchor> anchors;  // rising v, from 0 to 255
};

// Every table starts with its known low entries (the seven-ink stage's tables
// give v = 0..15 of five of them), then the telling entries every 32 levels,
// with the stated maximum at its position. Tables 11 and 13 state a maximum
// but no position: 11 peaks just below the top (its top entry is lower), and
// 13's lower half (small dot) peaks at 127, as its upper half (large dot,
// two dozen units below the lower half at the same remainder) ends at 255.
const std::vector<ThresholdTable> kThresholdTables = {
    {"Threshold_Table_0",
     {{0, 0},    {1, 15},    {2, 15},    {3, 17},    {4, 29},    {5, 31},    {6, 31},    {7, 45},
      {8, 47},   {9, 37},    {10, 39},   {11, 45},   {12, 45},   {13, 53},   {14, 53},   {15, 61},
      {16, 61},  {32, 101},  {64, 165},  {96, 213},  {128, 283}, {160, 353}, {192, 419}, {224, 485},
      {228, 495}, {255, 479}}},
    {"Threshold_Table_1",
     {{0, 0},    {1, 15},    {2, 29},    {3, 31},    {4, 47},    {5, 39},    {6, 45},    {7, 53},
      {8, 61},   {9, 69},    {10, 77},   {11, 85},   {12, 77},   {13, 85},   {14, 91},   {15, 95},
      {16, 101}, {32, 165},  {64, 283},  {96, 419},  {128, 481}, {160, 593}, {192, 703}, {224, 805},
      {253, 907}, {255, 907}}},
    {"Threshold_Table_2",
     {{0, 0},     {1, 29},    {2, 47},    {3, 45},     {4, 61},     {5, 63},    {6, 77},
      {7, 91},    {8, 101},   {9, 115},   {10, 103},   {11, 115},   {12, 123},  {13, 135},
      {14, 145},  {15, 153},  {16, 165},  {32, 283},   {64, 481},   {96, 703},  {128, 823},
      {160, 919}, {192, 1157}, {224, 1213}, {248, 1331}, {255, 1169}}},
    {"Threshold_Table_4",
     {{0, 0},      {1, 47},     {2, 61},     {3, 77},     {4, 101},    {5, 103},    {6, 123},
      {7, 145},    {8, 165},    {9, 185},    {10, 207},   {11, 195},   {12, 213},   {13, 229},
      {14, 247},   {15, 263},   {16, 283},   {32, 481},   {64, 911},   {96, 1157},  {128, 1161},
      {160, 1773}, {192, 1761, true}, {224, 2091}, {244, 2233}, {255, 1573}}},
    {"Threshold_Table_8",
     {{0, 0},      {1, 61},     {2, 101},    {3, 123},    {4, 165},    {5, 207},    {6, 213},
      {7, 247},    {8, 283},    {9, 317},    {10, 353},   {11, 385},   {12, 419},   {13, 453},
      {14, 485},   {15, 453},   {16, 481},   {32, 911},   {64, 1161},  {96, 1761},  {100, 1835},
      {128, 1485, true}, {160, 2093}, {192, 1895, true}, {224, 2937}, {255, 3823}}},
    {"Threshold_Table_9",
     {{0, 0},     {1, 47},     {2, 95},     {4, 95},     {8, 189},    {16, 343},   {32, 432},
      {64, 660},  {96, 817},   {128, 947},  {160, 1066}, {192, 1124}, {224, 1235}, {255, 1386}}},
    {"Threshold_Table_10",
     {{0, 0},    {1, 31},    {2, 63},    {4, 126},   {8, 225},   {16, 340},  {32, 357},
      {64, 440}, {96, 499},  {128, 591}, {160, 673}, {192, 749}, {224, 823}, {255, 892}}},
    {"Threshold_Table_11",
     {{0, 0},    {1, 15},    {2, 31},    {4, 63},    {8, 112},   {16, 170},  {32, 178},
      {64, 248}, {96, 296},  {128, 315}, {160, 355}, {192, 392}, {224, 411}, {248, 438},
      {255, 430}}},
    {"Threshold_Table_13",
     {{0, 0},      {1, 101},    {2, 165},    {4, 283},    {8, 481},    {16, 911},   {32, 1163},
      {64, 1493},  {96, 1909},  {127, 3813}, {128, 1},    {160, 1149}, {192, 1467}, {224, 1881},
      {255, 3807}}},
    // Three tables only the seven-ink 3:2 kernels read, named by their largest
    // entry: the given low entries, the entries at 64, 128 and 192, the top.
    {"Seven_Ink_Threshold_680",
     {{0, 0},    {1, 15},    {2, 39},    {3, 63},    {4, 79},    {5, 103},   {6, 112},   {7, 124},
      {8, 138},  {9, 147},   {10, 153},  {11, 107},  {12, 115},  {13, 122},  {14, 128},  {15, 138},
      {64, 286}, {128, 341}, {192, 512}, {255, 680}}},
    {"Seven_Ink_Threshold_2125",
     {{0, 0},    {1, 39},    {2, 79},    {3, 127},   {4, 167},   {5, 207},   {6, 255},   {7, 293},
      {8, 331},  {9, 376},   {10, 410},  {11, 445},  {12, 484},  {13, 362},  {14, 387},  {15, 416},
      {64, 770}, {128, 1108}, {192, 1600}, {255, 2125}}},
    {"Seven_Ink_Threshold_4165",
     {{0, 0},     {1, 77},     {2, 167},    {3, 170},    {4, 223},    {5, 282},    {6, 341},
      {7, 394},   {8, 452},    {9, 383},    {10, 423},   {11, 467},   {12, 511},   {13, 441},
      {14, 476},  {15, 511},   {64, 1402},  {128, 2132}, {192, 3220}, {250, 4165}, {255, 4080}}},
};

// a + (b - a) * num / den, rounded half away from zero, in exact integers.
int lerpRounded(int a, int b, int num, int den) {
  const long long scaled = static_cast<long long>(b - a) * num * 2;
  const long long q = scaled >= 0 ? (scaled + den) / (2LL * den) : -((-scaled + den) / (2LL * den));
  return a + static_cast<int>(q);
}

constexpr int kNotchHalfWidth = 3;

// The trend runs through the anchors that are not notches; each notch then
// pulls its own entry, and a few on either side, down to the notch value in a
// narrow V, so a dip stays a dip of a few levels instead of a long descent.
std::vector<int> buildThresholds(const ThresholdTable& t) {
  const auto& a = t.anchors;
  if (a.front().v != 0 || a.back().v != kLevels - 1 || a.front().notch || a.back().notch)
    throw std::runtime_error(std::string(t.name) + ": anchors must span 0..255");
  for (size_t i = 0; i + 1 < a.size(); ++i)
    if (a[i + 1].v <= a[i].v) throw std::runtime_error(std::string(t.name) + ": anchors out of order");

  std::vector<Anchor> trendAnchors;
  for (const auto& x : a)
    if (!x.notch) trendAnchors.push_back(x);
  std::vector<int> out(kLevels);
  for (size_t i = 0; i + 1 < trendAnchors.size(); ++i) {
    const Anchor& p = trendAnchors[i];
    const Anchor& q = trendAnchors[i + 1];
    for (int v = p.v; v <= q.v; ++v) out[v] = lerpRounded(p.entry, q.entry, v - p.v, q.v - p.v);
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (!a[i].notch) continue;
    const int d = a[i].v;
    const int room = std::min(d - a[i - 1].v, a[i + 1].v - d) - 1;
    const int w = std::min(kNotchHalfWidth, room);
    const int depth = a[i].entry - out[d];
    for (int v = d - w; v <= d + w; ++v) {
      const int off = v < d ? d - v : v - d;
      out[v] += lerpRounded(0, depth, w + 1 - off, w + 1);
    }
  }
  return out;
}

// ---------------------------------------------------------------- noise row 0

// splitmix64: small, portable, and fixed by its seed.
struct SplitMix64 {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, bound) without modulo bias.
  uint64_t below(uint64_t bound) {
    const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    uint64_t r;
    do r = next();
    while (r >= limit);
    return r % bound;
  }
};

constexpr uint64_t kNoiseSeed = 0x5EED0F1024ULL;
constexpr int kNoisePrefix[16] = {178, 192, 37, 86, 55, 50, 160, 50, 162, 164, 169, 117, 247, 7, 169, 170};

std::vector<int> buildNoiseRow0() {
  std::vector<int> count(kLevels + 1, 4);
  std::vector<int> row(std::begin(kNoisePrefix), std::end(kNoisePrefix));
  for (int v : kNoisePrefix) --count[v];
  std::vector<int> rest;
  for (int v = 1; v <= kLevels; ++v)
    for (int i = 0; i < count[v]; ++i) rest.push_back(v);
  SplitMix64 rng{kNoiseSeed};
  for (size_t i = rest.size() - 1; i > 0; --i) std::swap(rest[i], rest[rng.below(i + 1)]);
  row.insert(row.end(), rest.begin(), rest.end());
  if (row.size() != kNoiseColumns) throw std::runtime_error("noise row has the wrong length");
  return row;
}

// ---------------------------------------------------------------- output

void emitInts(std::ostream& os, const std::vector<int>& values, int perLine, const char* indent) {
  for (size_t i = 0; i < values.size(); ++i) {
    if (i % perLine == 0) os << indent;
    os << values[i] << ',';
    os << ((i % perLine == static_cast<size_t>(perLine) - 1 || i + 1 == values.size()) ? "\n" : " ");
  }
}

std::string generate() {
  std::ostringstream os;
  os << "// Generated by tools/gen_halftone_tables; do not edit by hand.\n"
        "#include \"halftone/halftone_tables.h\"\n\n"
        "namespace qv::imaging {\n\n";

  os << "const uint8_t Halftone_Matrices[2][kMatrixSize][kMatrixSize] = {\n";
  for (const auto* m : {&kBayer, &kCluster}) {
    os << "    {\n";
    for (const auto& row : *m) {
      os << "        {";
      for (int c = 0; c < 16; ++c) os << row[c] << (c < 15 ? ", " : "");
      os << "},\n";
    }
    os << "    },\n";
  }
  os << "};\n\n";

  const auto row0 = buildNoiseRow0();
  os << "const int32_t Noise_Table[kNoiseRows][kNoiseColumns] = {\n";
  for (int scale : {1, 2, 4}) {
    std::vector<int> row;
    for (int v : row0) row.push_back(v * scale);
    os << "    {\n";
    emitInts(os, row, 16, "        ");
    os << "    },\n";
  }
  os << "};\n\n";

  for (const auto& t : kThresholdTables) {
    os << "const int32_t " << t.name << "[kInkLevels] = {\n";
    emitInts(os, buildThresholds(t), 16, "    ");
    os << "};\n\n";
  }

  for (const auto& t : kClassTables) {
    std::vector<int> table(kLevels, -1);
    for (const auto& run : t.runs)
      for (int v : expandRanges(run.values)) {
        if (table[v] != -1) throw std::runtime_error(std::string(t.name) + ": v named twice");
        table[v] = run.cls;
      }
    for (int v : table)
      if (v == -1) throw std::runtime_error(std::string(t.name) + ": v not covered");
    os << "const int32_t " << t.name << "[kInkLevels] = {\n";
    emitInts(os, table, 32, "    ");
    os << "};\n\n";
  }

  for (const auto& t : kWeightTables) {
    std::vector<std::pair<Share, Share>> table(kLevels);
    std::vector<bool> seen(kLevels, false);
    for (const auto& run : t.runs)
      for (int v : expandRanges(run.values)) {
        if (seen[v]) throw std::runtime_error(std::string(t.name) + ": v named twice");
        seen[v] = true;
        table[v] = {parseShare(run.down), parseShare(run.behind)};
      }
    for (bool s : seen)
      if (!s) throw std::runtime_error(std::string(t.name) + ": v not covered");
    os << "const Error_Weights " << t.name << "[kInkLevels] = {\n";
    for (int v = 0; v < kLevels; ++v) {
      const auto& [d, b] = table[v];
      if (v % 4 == 0) os << "   ";
      os << " {" << d.q2 << ", " << d.q3 << ", " << d.q4 << ", " << b.q2 << ", " << b.q3 << ", " << b.q4 << "},";
      if (v % 4 == 3) os << "\n";
    }
    os << "};\n\n";
    // The same rows as masks: a term is taken when its mask is -1; q4 has two
    // masks because it may be taken twice.
    const auto mask = [](bool on) { return on ? -1 : 0; };
    os << "const Error_Masks " << t.name << "_Masks[kInkLevels] = {\n";
    for (int v = 0; v < kLevels; ++v) {
      const auto& [d, b] = table[v];
      if (d.q2 > 1 || d.q3 > 1 || b.q2 > 1 || b.q3 > 1) throw std::runtime_error(std::string(t.name) + ": only q4 may double");
      if (v % 2 == 0) os << "   ";
      os << " {" << mask(d.q2) << ", " << mask(d.q3) << ", " << mask(d.q4 >= 1) << ", " << mask(d.q4 >= 2) << ", "
         << mask(b.q2) << ", " << mask(b.q3) << ", " << mask(b.q4 >= 1) << ", " << mask(b.q4 >= 2) << "},";
      if (v % 2 == 1) os << "\n";
    }
    os << "};\n\n";
  }

  os << "}  // namespace qv::imaging\n";
  return os.str();
}

}  // namespace

int main(int argc, char** argv) { return qv::tools::frozenSourceMain(argc, argv, "gen_halftone_tables", generate); }
