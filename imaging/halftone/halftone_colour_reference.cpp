#include "halftone/halftone_colour_reference.h"

namespace qv::imaging::reference {

bool Single_Step(const Plane_Ref& p, int v, const Plane_Tables& t, bool decays, const Sub_Dot& d, bool decided) {
  const int a = t.triple ? 3 * v : v << p.shift;
  int16_t carry = static_cast<int16_t>(*p.carry + a + p.e[d.j + 1]);
  bool fired = false;
  if (v != 0) {
    if (decided && carry > Threshold_Of(t, v, d.position)) {
      Set_Bit(p.row, d.j);
      carry = static_cast<int16_t>(carry - 4080);
      fired = true;
    }
  } else if (decays) {
    carry = Decayed(carry, t.halve);
  }
  Split(p.e, d.j, d.left_to_right, carry, t.weights[v]);
  *p.carry = carry;
  return fired;
}

bool Speed_Step(const Plane_Ref& p, int v, bool decays, const Sub_Dot& d) {
  int16_t carry = static_cast<int16_t>(*p.carry + (v << p.shift) + p.e[d.j + 1]);
  bool fired = false;
  if (v != 0) {
    if (carry > 0) {
      Set_Bit(p.row, d.j);
      carry = static_cast<int16_t>(carry - 4080);
      fired = true;
    }
  } else if (decays) {
    carry = Decayed(carry, false);
  }
  Split_Quarters(p.e, d.j, d.left_to_right, carry);
  *p.carry = carry;
  return fired;
}

void Joint_Cyan_Magenta_Step(const Plane_Ref& c, const Plane_Ref& m, int vc, int vm, const Plane_Tables& t,
                             bool decays, const Sub_Dot& d) {
  const auto feed = [&](int v, const Plane_Ref& p) {
    const int a = t.triple ? 3 * v : v << p.shift;
    return static_cast<int16_t>(*p.carry + a + p.e[d.j + 1]);
  };
  int16_t carry_c = feed(vc, c);
  int16_t carry_m = feed(vm, m);
  if (vc <= 47 && vm <= 47) {
    const int s = vc + vm;
    const int32_t sum = static_cast<int32_t>(carry_c) + static_cast<int32_t>(carry_m);
    if (sum > Threshold_Of(t, s, d.position)) {
      if (carry_c > carry_m && vc != 0) {
        Set_Bit(c.row, d.j);
        carry_c = static_cast<int16_t>(carry_c - 4080);
      } else if (vm != 0) {
        Set_Bit(m.row, d.j);
        carry_m = static_cast<int16_t>(carry_m - 4080);
      }
    }
    Split(c.e, d.j, d.left_to_right, carry_c, t.weights[s]);
    Split(m.e, d.j, d.left_to_right, carry_m, t.weights[s]);
  } else {
    if (vc != 0 && carry_c > Threshold_Of(t, vc, d.position)) {
      Set_Bit(c.row, d.j);
      carry_c = static_cast<int16_t>(carry_c - 4080);
    }
    if (vm != 0 && carry_m > Threshold_Of(t, vm, d.position)) {
      Set_Bit(m.row, d.j);
      carry_m = static_cast<int16_t>(carry_m - 4080);
    }
    Split(c.e, d.j, d.left_to_right, carry_c, t.weights[vc]);
    Split(m.e, d.j, d.left_to_right, carry_m, t.weights[vm]);
  }
  // Cyan and magenta decay after their split.
  if (vc == 0 && decays) carry_c = Decayed(carry_c, t.halve);
  if (vm == 0 && decays) carry_m = Decayed(carry_m, t.halve);
  *c.carry = carry_c;
  *m.carry = carry_m;
}

bool Two_Bit_Step(const Plane_Ref& small, uint8_t* large_row, int v, bool speed, bool decays, const Sub_Dot& d) {
  const int r = v % 128;
  int16_t carry = static_cast<int16_t>(*small.carry + (r << small.shift) + small.e[d.j + 1]);
  const int32_t threshold = speed ? 0 : Threshold_Table_13[v] + Noise_Table[Noise_Class_Table_14[v]][d.position];
  bool set = false;
  if (v >= 128) {
    if (carry > threshold) {
      Set_Bit(large_row, d.j);
      carry = static_cast<int16_t>(carry - 4064);
    } else {
      Set_Bit(small.row, d.j);
    }
    set = true;
  } else if (v > 0) {
    if (carry > threshold) {
      Set_Bit(small.row, d.j);
      carry = static_cast<int16_t>(carry - 4064);
      set = true;
    }
  } else if (decays) {
    carry = Decayed(carry, false);
  }
  if (speed)
    Split_Quarters(small.e, d.j, d.left_to_right, carry);
  else
    Split(small.e, d.j, d.left_to_right, carry, Weight_Table_W23[2 * r]);
  *small.carry = carry;
  return set;
}

}  // namespace qv::imaging::reference
