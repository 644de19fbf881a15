// The relay's line protocol, between a dialog host that has no script and
// no terminal and the relay of the process that submitted the job:
//   relay:       "by person" or "by script" (who answers there)
//   dialog host: the dialog as the terminal shows it, then a line "."
//   relay:       one command line ("press 1", "wait 600000" ...), or it
//                closes the connection when it has none (the dialog is
//                then answered Cancel)
// and again for each change of the dialog, until the dialog ends and the
// host closes its end.
#pragma once

namespace qv::platform::dialogs {

inline constexpr char kRelayByPerson[] = "by person";
inline constexpr char kRelayByScript[] = "by script";
inline constexpr char kRelayBlockEnd[] = "\n.\n";
// Poll steps the dialog host waits for the relay's first line.
inline constexpr int kRelayHelloSteps = 250;

}  // namespace qv::platform::dialogs
