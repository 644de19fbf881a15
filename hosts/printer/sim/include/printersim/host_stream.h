// The simulated printer's reading of what the host sends: host packets and
// print data in one byte stream.
//
// Where a command is due (no document open, or the document was cancelled
// and is being flushed), 0xA5 starts a host packet and 0x00 is padding:
//
//   A5 | length (2, big-endian: bytes after these three) | class | command | ...
//
// The model's eject command there (the tail of the eject buffer a job
// without a bidirectional printer ends with) ejects the sheet and opens
// nothing. Any other byte there opens a document: from it on every byte is
// print data, until the end-of-document unit 1B 2A 82 00 00 00 00 AC has
// passed (it belongs to the document). Inside a document the printer cannot
// tell a packet from data, so the host sends none there but the cancel flush.
// A run of kHostFlushZeros zero bytes inside a document is the host's flush
// of a job it cut: print data never holds one (its compressed groups carry a
// flag word, and a swath goes raw only when it would not shrink), so the
// document ends unfinished there and is flushed like one the printer cancelled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qv::printersim {

// Host packets larger than this are not packets: the 0xA5 is dropped as
// stray data and the bytes after it read again.
inline constexpr size_t kMaxHostPacketBytes = 2048;
inline constexpr size_t kPacketHeadBytes = 3;
// A quarter of what a host writes to flush a job it cut.
inline constexpr size_t kHostFlushZeros = 32768;

// What a document's bytes so far leave for reading its next ones: its last
// eight bytes, how many it has had, and the zeros it ends in.
struct DocumentTail {
  uint64_t last8 = 0;
  uint64_t count = 0;
  size_t zeroRun = 0;
};
enum class DataStop { None, EndUnit, HostFlush };
struct DataScan {
  size_t taken = 0;  // with the byte that completes the stop
  DataStop stop = DataStop::None;
};
// The print data of an open document in `data`: all of it, or up to and
// with the byte that completes its end unit or kHostFlushZeros zeros,
// whichever comes first; `tail` goes on past what was taken.
DataScan scanDocumentData(std::span<const uint8_t> data, DocumentTail& tail);
// The same a byte at a time, as the fast form must read it.
DataScan scanDocumentDataReference(std::span<const uint8_t> data, DocumentTail& tail);

class HostStreamSink {
 public:
  virtual ~HostStreamSink() = default;
  virtual void onPacket(std::span<const uint8_t> packet) = 0;
  // Print data of the open document, in order; `opens` on its first bytes.
  virtual void onPrintData(std::span<const uint8_t> data, bool opens) = 0;
  // The document's end-of-document unit has passed.
  virtual void onDocumentEnd() = 0;
  // Bytes read where a command was due that were neither packets nor
  // padding, while the document is flushed.
  virtual void onDiscarded(size_t bytes) = 0;
  virtual void onPadding(size_t bytes) = 0;
  // The end-of-document unit of the cancelled document has passed in the
  // flush: the rest of that document is gone and the flush is over.
  virtual void onCutDocumentEnd() {}
  // The host flushed the open document with a run of zeros: it ends
  // unfinished, and the rest is flushed as after cancelDocument().
  virtual void onHostFlush() {}
  // The eject command came where a command was due.
  virtual void onEject() {}
};

class HostStream {
 public:
  explicit HostStream(HostStreamSink& sink) : sink_(sink) {}
  // The model's eject command; none (the default): every byte outside a
  // packet or padding opens a document.
  void setEjectCommand(std::span<const uint8_t> command) { eject_.assign(command.begin(), command.end()); }

  // Reads bytes in arrival order; returns how many it took (all of them
  // unless `limit` print-data bytes were reached first: the printer then
  // takes no more data until asked again).
  size_t feed(std::span<const uint8_t> bytes, size_t printDataLimit = SIZE_MAX);

  // The printer cancels the open document: what follows is flushed (a
  // command is due again, other bytes are discarded) until endFlush() or
  // until the document's own end unit has passed.
  void cancelDocument();
  void endFlush() { flushing_ = false; }
  // The host went away: whatever was open or half-read is dropped.
  void reset();
  bool inDocument() const { return inDocument_; }
  bool flushing() const { return flushing_; }

 private:
  size_t feedFrom(std::span<const uint8_t> bytes, size_t limit, size_t* taken);
  // Shifts flushed bytes through the tail; true once the end unit passed.
  bool flushedThroughEnd(std::span<const uint8_t> bytes);
  HostStreamSink& sink_;
  bool inDocument_ = false;
  bool opening_ = false;
  bool flushing_ = false;
  std::vector<uint8_t> replay_;   // bytes after a stray start byte, read again
  std::vector<uint8_t> packet_;   // a packet being gathered
  std::vector<uint8_t> eject_;
  std::vector<uint8_t> command_;  // what may be the eject command, being gathered
  bool openNext_ = false;         // the next byte opens a document: it began no eject
  DocumentTail tail_;             // of the open or flushed document
};

}  // namespace qv::printersim
