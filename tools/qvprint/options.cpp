#include "options.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

#include "picture/inksets.h"
#include "picture/job_settings.h"

namespace qv::qvprint {
namespace {

using picture::kMediaTypes;
using picture::kQualities;
using picture::NamedSetting;

constexpr std::array<NamedSetting<bool>, 2> kOrientations{{{"portrait", false}, {"landscape", true}}};

template <class T, size_t N>
std::string names(const std::array<NamedSetting<T>, N>& choices) {
  std::string s;
  for (const auto& c : choices) s += (s.empty() ? "" : ", ") + std::string(c.name);
  return s;
}

template <class T, size_t N>
Expected<T> pick(const std::array<NamedSetting<T>, N>& choices, const std::string& option, const std::string& value) {
  if (const NamedSetting<T>* c = picture::findSetting(choices, value)) return c->value;
  return Error{"unknown " + option.substr(2) + " '" + value + "' (choose " + names(choices) + ")"};
}

// Models that print: a core and a rendering library of their own. Model
// rt has neither; its print head prints under rn's core.
bool prints(const ModelDescriptor& m) { return m.hasCore; }

std::string printingModels(const char* separator = ", ") {
  std::string s;
  for (const auto& m : allModels())
    if (prints(m)) s += (s.empty() ? "" : separator) + std::string(m.prefix);
  return s;
}

Expected<const ModelDescriptor*> pickModel(const std::string& value) {
  const ModelDescriptor* m = findModel(value);
  if (!m) return Error{"unknown model '" + value + "' (choose " + printingModels() + ")"};
  if (!prints(*m))
    return Error{"model '" + value + "' cannot print: it has no imaging core or rendering library of its own (choose " +
                 printingModels() + ")"};
  return m;
}

// What --inkset and --paper take on each model, a line each.
std::string perModelValues() {
  std::string s;
  for (const auto& m : allModels()) {
    if (!prints(m)) continue;
    s += "  " + std::string(m.prefix) + "  --inkset " + picture::inksetNames(m, "|") + "\n      --paper " +
         picture::paperNames(m) + "\n";
  }
  return s;
}

}  // namespace

std::string usage() {
  return "usage: qvprint --model " + printingModels("|") +
         " [--quality draft|normal|presentation|best]\n"
         "               [--media plain|coated|glossy|transparency|iron-on|card]\n"
         "               [--inkset SET] [--paper SIZE] [--orientation portrait|landscape]\n"
         "               [--direct] IMAGE... [-o JOB.prn] [--spooler] [--preview PAGE.png]\n"
         "\n"
         "Prints each PNG or PPM (P6, P3) image as one page, scaled to fit the printable\n"
         "area and centred. The model's rendering library qv<m>rend.so renders the pages\n"
         "through the framework host into a spooler job on the printer \"QV <m>\" of the\n"
         "machine (added with the model's driver on first use). Without -o, or with\n"
         "--spooler, the spooler host (qvspooler, started unless one runs) prints the\n"
         "job through the model's language monitor into the simulated printer on the\n"
         "printer's port (qvprinter, started unless one listens); qvprint waits until\n"
         "the job has left the queue and names the printer's copy of the command stream\n"
         "and its printed pages. With -o, JOB.prn gets the job's spool file: start\n"
         "packets, the printer's command stream, end packet and eject buffer (\"-o -\":\n"
         "standard output; a device, FIFO or socket is written in place). Defaults: --quality normal --media plain --paper letter\n"
         "--orientation portrait; the printer's cartridges as they are.\n"
         "  --quality, --media, --paper, --orientation  the job's devmode fields\n"
         "  --inkset       puts cartridges of that ink set into the printer's store\n"
         "                 (kinds its slots accept); iron-on media prints mirrored\n"
         "  --direct       drive qv<m>core.so directly instead: only the core's command\n"
         "                 stream, no packets, Letter portrait, no printer or store;\n"
         "                 needs -o and takes no --spooler.\n"
         "  --spooler      with -o: print the job through the spooler host as well\n"
         "  --preview PAGE.png  decode the stream and draw what the printer places, page 1\n"
         "                      in PAGE.png, page n in PAGE-n.png (without -o: of the\n"
         "                      printer's copy of the stream)\n"
         "Ink sets and paper sizes by model (those its tables and cartridge slots know):\n" +
         perModelValues() +
         "Model rt has no imaging core or rendering library of its own and does not print.\n"
         "Environment: QV_DRIVER_DIR (where qv<m>rend.so, qv<m>core.so and the colour data\n"
         "             are), QV_MACHINE (the machine root, else the user's default).\n";
}

Expected<Options> parseOptions(std::span<const std::string> args) {
  Options o;
  std::set<std::string> seen;
  std::string paperName, inksetChosen;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      o.images.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      o.help = true;
      return o;
    }
    if (arg == "--direct" || arg == "--spooler") {
      bool& flag = arg == "--direct" ? o.direct : o.spooler;
      if (flag) return Error{"option '" + arg + "' given twice"};
      flag = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    if (name == "--output") name = "-o";
    static constexpr std::array<std::string_view, 8> kValued{"--model", "--quality", "--media",    "--inkset",
                                                             "-o",      "--preview", "--paper", "--orientation"};
    if (std::find(kValued.begin(), kValued.end(), name) == kValued.end())
      return Error{"unknown option '" + name + "'"};
    if (!value) {
      if (i + 1 >= args.size()) return Error{"option '" + name + "' needs a value"};
      value = args[++i];
    }
    if (!seen.insert(name).second) return Error{"option '" + name + "' given twice"};
    if (value->empty()) return Error{"option '" + name + "' needs a value"};

    if (name == "--model") {
      auto m = pickModel(*value);
      if (!m) return Error{m.error()};
      o.model = *m;
    } else if (name == "--quality") {
      auto q = pick(kQualities, name, *value);
      if (!q) return Error{q.error()};
      o.quality = *q;
    } else if (name == "--media") {
      auto m = pick(kMediaTypes, name, *value);
      if (!m) return Error{m.error()};
      o.mediaType = *m;
    } else if (name == "--inkset") {
      inksetChosen = *value;
    } else if (name == "--paper") {
      paperName = *value;
    } else if (name == "--orientation") {
      auto r = pick(kOrientations, name, *value);
      if (!r) return Error{r.error()};
      o.landscape = *r;
    } else if (name == "-o") {
      o.output = *value;
    } else {
      o.preview = *value;
    }
  }
  if (!o.model) return Error{"no model given (--model " + printingModels() + ")"};
  o.paper = &picture::letterPaper();
  if (!paperName.empty()) {
    o.paper = picture::findPaper(*o.model, paperName);
    if (o.paper == nullptr)
      return Error{"unknown paper '" + paperName + "' for model " + std::string(o.model->prefix) + " (choose " +
                   picture::paperNames(*o.model) + ")"};
  }
  if (!inksetChosen.empty()) {
    const std::optional<picture::InksetChoice> set = picture::findInkset(*o.model, inksetChosen);
    if (!set)
      return Error{"unknown inkset '" + inksetChosen + "' for model " + std::string(o.model->prefix) + " (choose " +
                   picture::inksetNames(*o.model) + ")"};
    o.inkset = set->code;
    o.inksetGiven = true;
  }
  if (o.direct && (o.paper != &picture::letterPaper() || o.landscape))
    return Error{"--direct prints Letter portrait only (--paper and --orientation take the framework road)"};
  if (o.images.empty()) return Error{"no image to print"};
  if (o.direct && o.output.empty()) return Error{"--direct needs an output file (-o JOB.prn)"};
  if (o.direct && o.spooler) return Error{"--direct prints no job for the spooler (--spooler takes the framework road)"};
  if (o.output.empty()) o.spooler = true;
  if (o.preview && *o.preview == o.output) return Error{"the preview would overwrite the output file " + o.output};
  return o;
}

}  // namespace qv::qvprint
