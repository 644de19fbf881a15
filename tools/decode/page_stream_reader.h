// What every protocol reader does around its commands: it walks one stream,
// holds the page being read, hands each page on as soon as the next page or
// the stream's end closes it, and records the first fault with its offset.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "protocol_reader.h"

namespace qv::decode {

class PageStreamReader : public ProtocolReader {
 protected:
  void begin(StreamWindow& stream, const DecodeSettings& settings, const PageSink& sink) {
    s_ = &stream;
    set_ = settings;
    sink_ = &sink;
  }
  // Hands on what was read of the last page, even after a fault so that a
  // reader sees how far the stream got; the stream's own fault is kept over
  // the receiver's stop.
  DecodeResult finish(bool ok) {
    closeEvent();
    if (page_ && !handOn() && ok) ok = sinkStopped();
    DecodeResult r;
    r.ok = ok;
    r.job = std::move(job_);
    if (!ok) r.error = error_;
    return r;
  }
  bool fail(size_t at, std::string msg) {
    error_ = {at, std::move(msg)};
    return false;
  }
  // False, with the fault, when fewer than n bytes remain at `at`.
  bool need(size_t at, size_t n, const char* what) {
    if (at <= s_->size() && s_->size() - at >= n) return true;
    return fail(at, std::string("stream ends inside ") + what + " (" + std::to_string(s_->size() - at) + " of " +
                        std::to_string(n) + " bytes)");
  }
  // Gives the page to the sink and drops it; false when the sink wants no more.
  bool handOn() {
    DecodedPage page = std::move(*page_);
    page_.reset();
    return (*sink_)(page);
  }
  // Machine events: a service or a wipe stays open for the spits that follow it.
  void openEvent(MachineEventKind kind, size_t at) {
    closeEvent();
    if (set_.events) event_ = MachineEvent{kind, at};
  }
  void spat(uint8_t channel, uint64_t count) {
    if (event_ && channel >= 1 && channel <= event_->spat.size()) event_->spat[channel - 1] += count;
  }
  void closeEvent() {
    if (event_) set_.events(*event_);
    event_.reset();
  }
  void paperEvent(MachineEventKind kind, size_t at, uint32_t value) {
    closeEvent();
    if (set_.events) set_.events(MachineEvent{kind, at, value});
  }

  bool sinkStopped() { return fail(at_, "the page receiver stopped the decoding after " + pageName()); }
  std::string pageName() const { return "page " + std::to_string(pagesRead_); }

  StreamWindow* s_ = nullptr;
  size_t at_ = 0;
  DecodeSettings set_;
  const PageSink* sink_ = nullptr;
  DecodedJob job_;
  DecodeError error_;
  std::optional<DecodedPage> page_;  // the page being read, from its header on
  size_t pagesRead_ = 0;
  std::optional<MachineEvent> event_;
};

}  // namespace qv::decode
