// The network printer install through `setup` as a process, by script: the
// port choice page's search over the set-IP and network-manager stand-ins
// (three printers on the network: KD-Office that matches the driver, ZX-Hall
// whose description lacks the model, KD-Lab without MAC), the port a choice
// makes, the printer address page and a cancel. The script's snapshots show
// the spooler and the run's port records at the steps that change them.
#include <cstdio>
#include <string>
#include <vector>

#include "wizard_processes.h"

namespace network_install_e2e_test {

using namespace wizard_processes;

// The network variant of the test medium: the welcome page's Next opens
// the port choice page, network ports made by a run that is cancelled are
// deleted again, and the printer records' settings, the port among them,
// go to the installer library as its arguments.
const std::vector<Edit> kNetworkMedium = {
    {"CMD_PARAM1 = SELECT_TYPE.MAIN-x", "CMD_PARAM1 = SELECT_NET_PRINTER1.LAN"},
    {"NETWORK = 0", "NETWORK = 1\nAUTO_PRINTER_CMD = 1", "Setup.dat"},
};

// The rows as a step's window tree shows them under the list.
constexpr const char* kOfficeRow = "\"KD-Office\" \"192.0.2.10\"";
constexpr const char* kLabRow = "\"KD-Lab\" \"192.0.2.12\"";
constexpr const char* kMismatched = "ZX-Hall";

bool anyStepShows(const Story& s, const std::string& text) {
  for (const std::string& step : s.steps)
    if (step.find(text) != std::string::npos) return true;
  return false;
}

// The first step that shows the text, or "" when none does.
std::string firstStepShowing(const Story& s, const std::string& text) {
  for (const std::string& step : s.steps)
    if (step.find(text) != std::string::npos) return step;
  return {};
}

// A spooler name as the machine dump shows it: its UTF-16 bytes in hex.
std::string dumpedName(const std::string& name) {
  std::string hex = "name=X'";
  for (unsigned char c : name) {
    char two[8];
    std::snprintf(two, sizeof two, "%02X00", c);
    hex += two;
  }
  return hex + "'";
}

// What a snapshot must and must not hold.
struct Held {
  std::vector<std::string> lines;
  std::vector<std::string> absent;
};

void expectSnapshot(const Story& s, size_t n, const Held& held) {
  SCOPED_TRACE("snapshot " + std::to_string(n + 1));
  ASSERT_LT(n, s.snapshots.size()) << s.log;
  const std::string& shot = s.snapshots[n];
  for (const std::string& line : held.lines) EXPECT_NE(shot.find(line + "\n"), std::string::npos) << line << "\n" << shot;
  for (const std::string& text : held.absent) EXPECT_EQ(shot.find(text), std::string::npos) << text << "\n" << shot;
}

class NetworkInstall : public WizardProcesses {
 protected:
  Story tellNetwork(const char* story, const std::string& printer = "") {
    return tell(readHost(std::string(QV_SETUP_TEST_DATA "/") + story), kNetworkMedium, printer);
  }

  // The destination page's close box quit a run that had made `port`: the
  // port deleted from the spooler, its record gone with the Installing key.
  static void expectCancelledRunLeftNoPort(const Story& s, const std::string& port) {
    EXPECT_EQ(s.exit, 0) << s.log;
    EXPECT_EQ(count(s.log, "]  Call Command : Type = CT_DLG_CANCEL,"), 1u) << s.log;
    EXPECT_EQ(count(s.log, "]  End of installation\r\n"), 1u) << s.log;
    EXPECT_EQ(count(s.log, "Installation ==>"), 0u) << s.log;
    EXPECT_EQ(count(s.helpers, "MyDelNetworkPort|" + port + "|"), 1u) << s.helpers;
    EXPECT_EQ(s.machine.find(dumpedName(port)), std::string::npos) << s.machine;
    EXPECT_EQ(s.machine.find(kProductKey), std::string::npos) << s.machine;
  }
};

// A printer of the product waits on USB001 and is plugged in on the
// welcome page; the search lists the matching network printers and that
// port, KD-Office is chosen and the install puts the printer on its port.
TEST_F(NetworkInstall, AChosenNetworkPrinterBecomesThePortOfTheInstall) {
  const Story s = tellNetwork("story_network_install.txt", "kd:USB001");
  EXPECT_EQ(s.exit, 0) << s.log;
  const std::vector<std::string> shown = s.captions();
  ASSERT_GE(shown.size(), 4u) << s.log;
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 3),
            (std::vector<std::string>{"Willkommen", "Network port", "Destination Folder"}));
  EXPECT_EQ(shown.back(), "Setup Complete");
  EXPECT_EQ(s.pictures, s.steps.size());

  // The search's rows: the matching printers, then the local port.
  const std::string listed = firstStepShowing(s, kOfficeRow);
  ASSERT_FALSE(listed.empty()) << s.log;
  const size_t office = listed.find(kOfficeRow), lab = listed.find(kLabRow),
               local = listed.find("\"Quorvin KD Series\" \"USB001\"");
  EXPECT_LT(office, lab) << listed;
  EXPECT_LT(lab, local) << listed;
  EXPECT_NE(local, std::string::npos) << listed;
  EXPECT_EQ(listed.find("\"FILE:\""), std::string::npos) << "a local port was found: no fallback row\n" << listed;
  EXPECT_FALSE(anyStepShows(s, kMismatched)) << "a printer whose description lacks the model never appears";

  // Per step: nothing made by the search; the port and its record once
  // Next has gone on; the printer on it after the install.
  const std::string port = "IP_192.0.2.10";
  expectSnapshot(s, 0, {{"port USB001"}, {"IP_", "value NetPort_0"}});
  expectSnapshot(s, 1, {{"port " + port, "value NumOfNetPort = 1", "value NetPort_0 = \"" + port + "\""}, {}});
  expectSnapshot(s, 2, {{"port " + port, "value NetPort_0 = \"" + port + "\""}, {}});
  ASSERT_EQ(s.snapshots.size(), 3u);
  EXPECT_NE(s.snapshots[2].find(" port=" + port + " driver="), std::string::npos) << "the printer on it\n"
                                                                                << s.snapshots[2];
  EXPECT_NE(s.machine.find(dumpedName(port)), std::string::npos) << "the port stays with its printer";

  const std::pair<std::string, size_t> logged[] = {
      {"]  Found local port[1]  = USB001\r\n", 1},
      {"]  This IP is mismatched with KD\r\n", 1},
      {"]  Set all printer port as " + port + " , 1\r\n", 1},
      {"]  End of installation\r\n", 1},
  };
  for (const auto& [line, times] : logged) EXPECT_EQ(count(s.log, line), times) << line << "\n" << s.log;
  const std::pair<std::string, size_t> asked[] = {
      {"MySetNetworkPort|" + port + "|192.0.2.10|", 1},
      {"MyDelNetworkPort|", 0},
      // Every printer record carries the port into the installer's arguments.
      {" /P\"" + port + "\"", 1},
  };
  for (const auto& [call, times] : asked) EXPECT_EQ(count(s.helpers, call), times) << call << "\n" << s.helpers;
}

// The address page lists the printers with a MAC; Set Configure gives
// KD-Office a new address, the next search shows it, and Next makes the
// port of that address. A cancel on the next page deletes the port again.
TEST_F(NetworkInstall, TheAddressPageChangesAnAddressAndACancelDeletesItsPort) {
  const Story s = tellNetwork("story_network_set_ip.txt");
  EXPECT_EQ(s.captions(), (std::vector<std::string>{"Willkommen", "Network port", "Printer address",
                                                    "Destination Folder"}));
  EXPECT_EQ(s.pictures, s.steps.size());
  // Nothing plugged in: the port choice page offers the fallback row.
  EXPECT_TRUE(anyStepShows(s, "\"Quorvin Printer Installer Program\" \"FILE:\"")) << s.log;
  EXPECT_TRUE(anyStepShows(s, "\"KD-Office\" \"192.0.2.10\" \"001B2C3D4E5F\""));
  EXPECT_TRUE(anyStepShows(s, "\"ZX-Hall\" \"192.0.2.11\" \"001B2C3D4E60\""));
  EXPECT_FALSE(anyStepShows(s, "000000000000")) << "a printer without MAC is not offered";
  // The confirmation names address, mask and gateway; the success its address.
  EXPECT_TRUE(anyStepShows(s, "Give the printer the address 192.0.2.20, the subnet mask 255.255.255.0 and the "
                              "gateway 192.0.2.1?"));
  EXPECT_TRUE(anyStepShows(s, "The printer now has the address 192.0.2.20."));
  EXPECT_TRUE(anyStepShows(s, "\"KD-Office\" \"192.0.2.20\" \"001B2C3D4E5F\"")) << "the next search";
  EXPECT_EQ(count(s.helpers, "SetIP|192.0.2.20|192.0.2.1|255.255.255.0|001B2C3D4E5F\n"), 1u) << s.helpers;

  const std::string port = "IP_192.0.2.20";
  expectSnapshot(s, 0, {{"port " + port, "value NumOfNetPort = 1", "value NetPort_0 = \"" + port + "\""},
                        {"IP_192.0.2.10"}});
  EXPECT_EQ(count(s.log, "]  Set all printer port as " + port + " , 1\r\n"), 1u) << s.log;
  expectCancelledRunLeftNoPort(s, port);
}

// An address typed for a printer whose description lacks the model asks
// before its port is made: No stays without a port, Yes makes it.
TEST_F(NetworkInstall, AMismatchingTypedAddressAsksBeforeItsPortIsMade) {
  const Story s = tellNetwork("story_network_typed_address.txt");
  EXPECT_EQ(s.captions(), (std::vector<std::string>{"Willkommen", "Network port", "Destination Folder"}));
  const std::string port = "IP_192.0.2.11";
  // The empty port name followed the typed address.
  EXPECT_TRUE(anyStepShows(s, "id=1039 ")) << s.log;
  bool named = false;
  for (const std::string& step : s.steps)
    for (size_t at = step.find("Edit id=1039 "); at != std::string::npos; at = step.find("Edit id=1039 ", at + 1))
      named |= step.substr(at, step.find('\n', at) - at).find("\"" + port + "\"") != std::string::npos;
  EXPECT_TRUE(named);
  EXPECT_TRUE(anyStepShows(s, "The printer at 192.0.2.11 is not a KD Series printer. Use it anyway?"));
  // ZX-Hall's in the search, then the typed address's before each question.
  EXPECT_EQ(count(s.log, "]  This IP is mismatched with KD\r\n"), 3u) << s.log;
  EXPECT_EQ(count(s.log, "[192.0.2.11] IP is not matched with this printer driver"), 2u) << s.log;

  expectSnapshot(s, 0, {{}, {port, "value NetPort_0"}});
  expectSnapshot(s, 1, {{"port " + port, "value NumOfNetPort = 1", "value NetPort_0 = \"" + port + "\""}, {}});
  EXPECT_EQ(count(s.helpers, "MySetNetworkPort|" + port + "|192.0.2.11|"), 1u) << s.helpers;
  expectCancelledRunLeftNoPort(s, port);
}

// A port name typed for the address that names a port the machine had
// (its LPT1:) is used, but is not this run's to delete: a cancel keeps it.
TEST_F(NetworkInstall, ACancelKeepsAPortTheMachineHadThoughTheRunNamedIt) {
  const Story s = tell(
      "wait page Willkommen within 60000\npress 0\nwait page Network port within 60000\npress 1038\n"
      "type 1043 192.0.2.10\ntype 1039 LPT1:\npress 1004\nwait page Destination Folder within 60000\n"
      "close\nwait box Nein within 60000\npress 1079\n",
      kNetworkMedium);
  EXPECT_EQ(s.exit, 0) << s.log;
  EXPECT_EQ(count(s.helpers, "MySetNetworkPort|LPT1:|192.0.2.10|"), 1u) << s.helpers;
  EXPECT_EQ(count(s.helpers, "MyDelNetworkPort|LPT1:|"), 0u) << s.helpers;
  EXPECT_EQ(count(s.log, "]  Port LPT1: was there before: kept when the setup is cancelled\r\n"), 1u) << s.log;
  EXPECT_NE(s.machine.find("spool ports fold=" + dumpedName("lpt1:").substr(5) + " " + dumpedName("LPT1:")),
            std::string::npos)
      << s.machine;
}

}  // namespace network_install_e2e_test
