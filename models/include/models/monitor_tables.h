// What the language monitor reads of a model (models.def, QV_LMON rows).
#pragma once

#include <cstdint>

namespace qv {

struct MonitorRules {
  // Status dialog ids the UI library reports back in the dialog record.
  uint32_t paperOutDialog = 255;
  uint32_t paperOut2Dialog = 261;
  uint32_t cancelDialog = 252;
  // The model decides by feature numbers (IsFeatureSupported); without them
  // every feature test of the monitor answers no.
  bool featureSwitches = true;
  // Bidirectional use is the printer's job setting (PRINTER_ATTRIBUTE_ENABLE_BIDI,
  // JobBidi, a local port), judged at every document start, instead of the
  // remote-or-network test; the job status thread also ends when it is off.
  bool bidiFromJobSetting = false;
  // A refused document start asks the user (the communication dialog) until
  // it works or is cancelled; else it is retried this many more times.
  bool asksOnRefusedStart = true;
  uint8_t startRetries = 0;
  // Pause between the start and the report command of a job.
  uint32_t startCommandPauseMs = 3500;
  // After a lost printer (read error 2) the reader probes it and, in cancel
  // mode, gives the job up with the failure dialog.
  bool probesLostPrinter = true;
  // Cancel mode: the cancel command before the zero blocks of a paper-out
  // cancel (with feature 16), and the size of each zero block.
  bool writesCancelCommand = true;
  uint32_t zeroBlockBytes = 2048;
  // STATUS_PAPER_OUT_2 is classified (second tray); asked with feature 6 when
  // the model decides by feature numbers.
  bool reportsSecondTray = false;
  // A ready packet not from a flushed job (byte 18 not 3) is no ready at all
  // while the cancel dialog is open.
  bool cancelDialogHoldsReady = false;
  // A ready packet not from a flushed job always closes the open dialog.
  bool readyAlwaysCloses = false;
  // A jam shows its dialog before the job is deleted (else deletes first).
  bool jamShowsBeforeDelete = false;
  // A printing failure shows the failure dialog.
  bool failureDialog = true;
  // Cancel-done also marks the job as being deleted.
  bool cancelDoneMarksCancelling = true;
  // Abort deletes the job only while a dialog is open (with feature 16).
  bool abortNeedsOpenDialog = true;
  // The end of a document reports the job sent to the printer before its
  // last page ejected; the network test looks at the port name alone.
  bool reportsSentToPrinter = false;
};

}  // namespace qv
