// The attributes a simulated printer reports and the host may set: one value
// (1, 2 or 4 bytes, big-endian) per attribute id, a few tied together, and
// the ids a test asks it to leave out of its answers.
//
//   17   printer status (kept by the printer's state, not here)
//   18   alert                        19   product identifier
//   20   1 until the host sets it to 0
//   256, 512     cartridge codes the host told the printer, left and right
//   257, 513     cartridge codes, left and right
//   258, 514     "new cartridge" marks: set by a new cartridge, cleared by a set to 0
//   260, 516     the same marks under their second ids
//   768..773, 898, 800..803   alignment values; 770/772 and 771/773 each name one value
//   1024..1033   used-ink totals      1282 sensed media   1284 input tray
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace qv::printersim {

class PrinterAttributes {
 public:
  explicit PrinterAttributes(uint32_t productId);

  // The value's bytes; nothing for an id the printer does not have or omits.
  std::optional<std::vector<uint8_t>> get(uint16_t id) const;
  // The ids the printer reports, in order (status 17 not among them).
  std::vector<uint16_t> reported() const;
  bool known(uint16_t id) const { return values_.count(id) != 0; }
  // A set request's field from the host: known ids take the value in their
  // own size; an unknown id is refused (false).
  bool set(uint16_t id, std::span<const uint8_t> value);
  // Test controls: a value by number, leaving an id out or in again, new
  // cartridges (codes, marked new).
  bool setNumber(uint16_t id, uint32_t value);
  bool omit(uint16_t id, bool omitted);
  void insertCartridges(uint8_t left, uint8_t right);
  // One line: "id=value ..." of every attribute.
  std::string describe() const;

  // Every value by id, omitted ones too: what the printer keeps across
  // power cycles.
  std::map<uint16_t, uint32_t> numbers() const;
  // Whether `value` fits the id's size; false for an id it does not have.
  bool fits(uint16_t id, uint32_t value) const;
  // Counts the changes of any value, so a keeper can tell when to save.
  uint64_t changes() const { return changes_; }

 private:
  struct Value {
    uint8_t size;
    uint32_t number;
  };
  std::map<uint16_t, Value> values_;
  std::set<uint16_t> omitted_;
  uint64_t changes_ = 0;
};

}  // namespace qv::printersim
