// What a simulated printer keeps across power cycles, as a real one keeps it
// in its own memory: its attribute values (cartridges, whether it still asks
// for the host's values, alignment values, ink totals). A text file in its
// port's folder:
//
//   qvprinter state 1
//   product <decimal product identifier>
//   <id> <value>          one line per attribute, decimal
//   end
//
// The last line tells a whole file from a cut one. Faults (an omitted
// attribute, paper out, an open cover) are the moment's, never kept.
#pragma once

#include <string>
#include <string_view>

#include "printersim/printer_attributes.h"

namespace qv::printersim {

// The most a state file may hold; a larger one is not a printer's.
constexpr size_t kMaxSavedStateBytes = 64 * 1024;

std::string savedStateText(const PrinterAttributes& attributes, uint32_t productId);
// Takes the values of `text` into `attributes` when the whole text is a
// printer's state of this product; else leaves them as they are and says
// why.
std::string restoreSavedState(std::string_view text, uint32_t productId, PrinterAttributes& attributes);

// The file: written beside its name and renamed into place, so a reader
// finds the old state or the new, never half of one. Empty, or the reason.
std::string saveStateFile(const std::string& path, const PrinterAttributes& attributes, uint32_t productId);
// Empty when the file was taken or there is none (a fresh printer); else
// why it was not, the attributes left as they were.
std::string loadStateFile(const std::string& path, uint32_t productId, PrinterAttributes& attributes);

}  // namespace qv::printersim
