// The fast form of the full-resolution diffusion: the lanes of a kernel (the
// seven planes, the four merged rows, or the one plane) are the 16-bit lanes
// of one vector, so a dot position costs one vector step for all of them.
// Planes share nothing but the noise position, which the walk advances once
// per dot position as the reference does. Each recipe becomes a 256-entry
// table of lane records, so no step branches on the ink value.
#include <cstring>

#include "halftone/halftone_plane_lanes.h"
#include "halftone7/seven_ink_kernels.h"

namespace qv::imaging::seven {
namespace {

// The recipes in the walk's form; Zero_Input::Keep: a value of 0 leaves
// the running error as it is.
using R1 = colour::Recipe<Threshold_Table_8, Noise_Class_Table_12, colour::Noise_Rows::By_Class,
                          Weight_Table_W23_Masks, Zero_Input::Keep>;
using R2 = colour::Recipe<Threshold_Table_4, Noise_Class_Table_7, colour::Noise_Rows::By_Class,
                          Weight_Table_W5_Masks, Zero_Input::Keep>;
using R3 = colour::Recipe<Threshold_Table_2, Noise_Class_Table_3, colour::Noise_Rows::By_Class,
                          Weight_Table_W56_Masks, Zero_Input::Keep>;
using R4 = colour::Recipe<Threshold_Table_0, nullptr, colour::Noise_Rows::Row_Zero, Weight_Table_W89_Masks,
                          Zero_Input::Keep>;
using R5 = colour::Recipe<Threshold_Table_1, nullptr, colour::Noise_Rows::Row_Zero, Weight_Table_W8_Masks,
                          Zero_Input::Keep>;

const lanes::Lane_Table* laneTable(Recipe_Id id) {
  switch (id) {
    case Recipe_Id::R1: return &lanes::Lane_Tables<R1>();
    case Recipe_Id::R2: return &lanes::Lane_Tables<R2>();
    case Recipe_Id::R3: return &lanes::Lane_Tables<R3>();
    case Recipe_Id::R4: return &lanes::Lane_Tables<R4>();
    case Recipe_Id::R5: return &lanes::Lane_Tables<R5>();
    default: return nullptr;  // the 3:2 recipes have no fast form
  }
}

template <int N, int S>
void walk(Seven_Ink_Halftone_Module& m, const lanes::Lane_Plane (&planes)[N], bool forward, bool backward,
          int32_t s, int32_t n) {
  lanes::Lane_Walk<N, S, Zero_Input::Keep> w(planes, m.Noise_Position());
  if (forward) w.template Pass<Direction::Left_To_Right>(s, n);
  if (backward) w.template Pass<Direction::Right_To_Left>(s, n);
  m.Set_Noise_Position(w.Finish());
}

template <int N>
void walkLanes(Seven_Ink_Halftone_Module& m, const lanes::Lane_Plane (&planes)[N], bool forward, bool backward,
               int32_t s, int32_t n) {
  if (m.Dots_Per_Pixel() == 2) walk<N, 2>(m, planes, forward, backward, s, n);
  else walk<N, 1>(m, planes, forward, backward, s, n);
}

template <int N>
bool diffuse(Seven_Ink_Halftone_Module& m, const uint8_t* input, uint8_t* output, uint32_t line, int32_t s,
             int32_t n, uint8_t* merge_scratch) {
  const Seven_Ink_Layout& layout = m.Layout();
  const size_t width = static_cast<size_t>(m.Width());
  const size_t stride = m.Row_Stride();
  lanes::Lane_Plane planes[N];
  for (int k = 0; k < N; ++k) {
    const Seven_Ink_Lane& lane = layout.lane[static_cast<size_t>(k)];
    const lanes::Lane_Table* table = laneTable(lane.recipe);
    if (!table || !table->usable) return false;
    const uint8_t* in = input + lane.plane * width;
    if (lane.merged_with != kUnused) {
      if (!merge_scratch) return false;
      uint8_t* merged = merge_scratch + static_cast<size_t>(k) * width;
      const uint8_t* b = input + static_cast<size_t>(lane.merged_with) * width;
      for (int32_t x = s; x < s + n; ++x) merged[x] = static_cast<uint8_t>((3u * in[x] + b[x]) / 4);
      in = merged;
    }
    planes[k] = {in,
                 output + lane.row * stride,
                 m.Error_Line(lane.slot),
                 &m.Running_Error(lane.slot),
                 1 << Lane_Shift(m, lane),
                 table->records.data(),
                 nullptr};
  }
  const bool both = m.Two_Pass() != 0 && layout.honours_two_pass;
  const bool odd = (line & 1) != 0;
  walkLanes<N>(m, planes, odd || both, !odd || both, s, n);
  return true;
}

}  // namespace

bool Lanes_Serve(const Seven_Ink_Layout& layout) {
  if (layout.lanes != 1 && layout.lanes != 4 && layout.lanes != kSevenInkPlanes) return false;
  for (size_t k = 0; k < layout.lanes; ++k) {
    const lanes::Lane_Table* table = laneTable(layout.lane[k].recipe);
    if (!table || !table->usable) return false;
  }
  return true;
}

void Diffuse_Fast(Seven_Ink_Halftone_Module& m, const uint8_t* input, uint8_t* output, uint32_t line, int32_t s,
                  int32_t n, uint8_t* merge_scratch) {
  if (n <= 0) return;
  bool done = false;
  switch (m.Layout().lanes) {
    case 1: done = diffuse<1>(m, input, output, line, s, n, merge_scratch); break;
    case 4: done = diffuse<4>(m, input, output, line, s, n, merge_scratch); break;
    case kSevenInkPlanes: done = diffuse<kSevenInkPlanes>(m, input, output, line, s, n, merge_scratch); break;
    default: break;
  }
  if (!done) Diffuse_Reference(m, input, output, line, s, n);
}

}  // namespace qv::imaging::seven
