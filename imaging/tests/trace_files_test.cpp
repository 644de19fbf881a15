// The optional trace files: enabled by the profile, their exact sections and
// formats (time stamps masked), and what happens when they cannot be written.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "job/page.h"
#include "job/print_job.h"
#include "raster/raster.h"
#include "support/core_harness.h"
#include "trace/trace_monitor.h"

namespace qv::testing::trace_files_test {
namespace {

constexpr std::string_view kProfile = "C:\\WINDOWS\\jwcpcf.ini";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Clock readings differ from run to run: "StartStamp = 1234" becomes "StartStamp = #".
std::string maskStamps(const std::string& text) {
  std::string out = text;
  for (const char* key : {"StartStamp = ", "EndStamp = ", "Monitor = "}) {
    const std::string k = key;
    for (size_t at = out.find(k); at != std::string::npos; at = out.find(k, at + 1)) {
      const size_t from = at + k.size();
      size_t to = from;
      if (to < out.size() && out[to] == '-') ++to;
      while (to < out.size() && std::isdigit(static_cast<unsigned char>(out[to]))) ++to;
      out.replace(from, to - from, "#");
    }
  }
  return out;
}

// Writes the expected text in the trace format: one tab per open section.
class Expected {
 public:
  explicit Expected(const char* monitor) {
    text_ = std::string(monitor) + "\n{\n\tversion = 1.0\n}\n";
    text_ += "\nPRINTERINFO\n{\n\tPrinter_Dots_per_Inch\n\t{\n";
    text_ += "\t\t(300, 300), (300, 300)\n\t\t(600, 600), (600, 600)\n\t\t(600, 600), (1200, 1200)\n";
    text_ += "\t\t(600, 600), (2400, 1200)\n\t\t(0, 0), (0, 0)\n\t}\n}\n";
  }
  Expected& begin(const std::string& name) {
    text_ += "\n" + tabs() + name + "\n" + tabs() + "{\n";
    ++depth_;
    return *this;
  }
  Expected& line(const std::string& l) {
    text_ += tabs() + l + "\n";
    return *this;
  }
  Expected& end() {
    --depth_;
    text_ += tabs() + "}\n";
    return *this;
  }
  Expected& section(const std::string& name, std::initializer_list<std::string> lines) {
    begin(name);
    for (const auto& l : lines) line(l);
    return end();
  }
  Expected& stamps(bool monitor) {
    line("StartStamp = #");
    line("EndStamp = #");
    if (monitor) line("Monitor = #");
    return *this;
  }
  const std::string& text() const { return text_; }

 private:
  std::string tabs() const { return std::string(depth_, '\t'); }
  std::string text_;
  int depth_ = 0;
};

struct RecordValues {
  int bottom, width, leftMargin, rasterType, swath, top, abort, bits, blackOnEnvelopes, skewPattern, skewAdjust,
      colorBidi, colorBidiDraft, planes, compress, documentType, horizontal, mediaSize, mediaSource, mediaType,
      monoBidiDraft, monoBidi, quality, vertical, edgeDetect;
};

void dumpRecord(Expected& e, const RecordValues& v) {
  e.section("DVDATAREC",
            {"dwBottomRasterLineNumber = " + std::to_string(v.bottom), "dwPaperWidth = " + std::to_string(v.width),
             "dwSecondsSinceLastPrint = 0", "wLeftMargin = " + std::to_string(v.leftMargin),
             "wRasterType = " + std::to_string(v.rasterType), "wSwathWidth = " + std::to_string(v.swath),
             "wTopMargin = " + std::to_string(v.top), "bAbortJob = " + std::to_string(v.abort),
             "bBitsPerPixel = " + std::to_string(v.bits),
             "bBlackOnEnvelopes = " + std::to_string(v.blackOnEnvelopes),
             "bBlackSkewPattern = " + std::to_string(v.skewPattern),
             "bBlackSkewAdjust = " + std::to_string(v.skewAdjust),
             "bColorBidiAlign = " + std::to_string(v.colorBidi),
             "bColorBidiDraftAlign = " + std::to_string(v.colorBidiDraft),
             "bColorPlanes = " + std::to_string(v.planes), "bCompress = " + std::to_string(v.compress),
             "bDocumentType = " + std::to_string(v.documentType),
             "bHorizontalAdj = " + std::to_string(v.horizontal), "bMediaSize = " + std::to_string(v.mediaSize),
             "bMediaSource = " + std::to_string(v.mediaSource), "bMediaType = " + std::to_string(v.mediaType),
             "bMonoBidiDraftAlign = " + std::to_string(v.monoBidiDraft),
             "bMonoBidiAlign = " + std::to_string(v.monoBidi), "bQuality = " + std::to_string(v.quality),
             "bVerticalAdj = " + std::to_string(v.vertical), "bEdgeDetect = " + std::to_string(v.edgeDetect)});
}

std::string encoded(const BYTE* bytes, DWORD n) {
  std::string s(4 * (n / 3), ' ');
  imaging::encodeTraceData(bytes, n, s.data());
  return s;
}

// One job: a black Normal page on A4 with one band of two pixels (black, white).
template <class F>
void runTracedJob(CoreHarness<F>& h, DWORD abortCode = 1) {
  h.setPage();
  h.alignment = {1, 2, 3, 4, 5, 6, 7};
  ASSERT_EQ(h.createPrinter(), 1);
  ASSERT_EQ(h.createJob(), 1);
  ASSERT_EQ(h.startPage(), 1);
  if constexpr (F::kIsA) {
    const imaging::Raster* raster =
        static_cast<imaging::Print_Job*>(h.b.pJob)->Current_Page()->Current_Raster();
    h.fmt.layout = LineLayout{raster->Plane_Count(), raster->Row_Bytes(), {}};
  }
  h.pixels = {0, 0, 0, 255, 255, 255};
  h.b.pBandData = h.pixels.data();
  h.b.dwBandHeight = 1;
  h.b.dwBandLength = 2;
  h.b.dwBandRowBytes = 6;
  h.b.dwColorMode = 1;
  ASSERT_EQ(h.sendImage(), 1);
  ASSERT_EQ(h.endPage(), 1);
  h.b.dwAbortJob = abortCode;
  ASSERT_EQ(h.endJob(), 1);
  h.destroyPrinter();
}

TEST(TraceFiles, InterfaceTraceHoldsEverySectionInOrder) {
  CoreHarness<FamilyA> h;
  h.machine.writeFile(kProfile, std::string_view("[MONCORE]\nenable=1\n"));
  runTracedJob(h);

  Expected e("MONCORE");
  const auto alignment = [&] {
    e.section("Inkjet_Printer::Set_Alignment_Adjustment_Values",
              {"Horizontal = 1", "Vertical = 2", "Color_Bidi = 3", "Mono_Bidi = 4", "LQColor_Bidi = 5",
               "LQMono_Bidi = 6"});
  };
  alignment();
  e.section("Cartridge::Set_Inkset", {"new_inkset = 0, Black"});
  e.begin("Print_Job::Create_Job").line("Print_Quality = 1, Normal").line("Print_Shingle = 0, PHOTO").stamps(false).end();
  alignment();
  e.section("Media_Info::set_Size", {"value = 1, Size_A4"});
  e.section("Media_Info::set_Source", {"value = 1, tray1"});
  e.section("Media_Info::set_Type", {"value = 0, Plain_paper"});
  e.section("Cartridge::Set_Inkset", {"new_inkset = 0, Black"});
  e.section("Media_Info::set_top_margin", {"T_margin = 0"});
  e.section("Media_Info::set_left_margin", {"L_margin = 0"});
  e.section("Media_Info::set_bottom_margin", {"B_margin = 6000"});
  e.section("Media_Info::set_right_margin", {"R_margin = 4800"});
  e.begin("Print_Job::Start_Page").line("htalgorithm_selection = 4, Automatic_Algorithm").stamps(true).end();
  e.begin("Print_Job::Send_Band").line("X_Start_Pos = 0").line("Y_Start_Pos = 0");
  e.section("RGB_Image_32::Dump", {"Length = 2", "Height = 1", "Padded_Row_Length = 6", "Image_Data =     ____"});
  e.stamps(true).end();
  e.begin("Print_Job::End_Page").stamps(false).end();
  e.section("Inkjet_Printer::Set_Job_Aborted_Flag", {"new_value = 1"});
  e.begin("Print_Job::End_Job").stamps(false).end();

  EXPECT_EQ(maskStamps(readFile(h.machine.hostPath("c:/moncore.out"))), e.text());
  EXPECT_FALSE(std::filesystem::exists(h.machine.hostPath("c:/monhbp.out")));
}

TEST(TraceFiles, FormatterTraceDumpsTheRecordWhenItChangesAndReadsOnlyTheLine) {
  CoreHarness<FamilyA> h;
  h.machine.writeFile(kProfile, std::string_view("[MONHBP]\nenable=1\nfilename=c:/traces/fc.txt\n"));
  std::filesystem::create_directories(h.machine.root() + "/drive_c/traces");
  runTracedJob(h);

  const auto strips = h.fmt.callsOf(FcKind::OutputStrip);
  ASSERT_EQ(strips.size(), 1u);
  const FcCall& strip = *strips[0];
  // The line buffer holds 4 rows of 600 bytes, less than the 4800 bytes of
  // eight inches at 600 dpi: only what exists is traced.
  ASSERT_EQ(strip.lineBytes.size(), 2400u);

  RecordValues doc{0, 0, 0, 10, 2400, 0, 0, 2, 1, 0, 7, 5, 3, 1, 1, 2, 1, 0, 0, 1, 4, 6, 2, 2, 0};
  RecordValues page = doc;
  page.bottom = 3000;
  page.width = 2400;
  page.mediaSize = 6;
  page.mediaSource = 1;
  page.mediaType = 0;
  RecordValues end = page;
  end.abort = 1;

  Expected e("MONHBP");
  e.begin("FCStartDoc");
  dumpRecord(e, doc);
  e.line("rv = 1").end();
  e.begin("FCStartPage");
  dumpRecord(e, page);
  e.line("rv = 1").end();
  e.begin("FCOutputStrip")
      .line("Y_Start = 0")
      .line("X_Start = " + std::to_string(strip.first))
      .line("X_End = " + std::to_string(strip.end))
      .line("this_Raster_Line = " + encoded(strip.lineBytes.data(), 2400))
      .end();
  e.begin("FCEndPage").end();
  e.begin("FCEndDoc");
  dumpRecord(e, end);
  e.end();

  EXPECT_EQ(readFile(h.machine.hostPath("c:/traces/fc.txt")), e.text());
  EXPECT_FALSE(std::filesystem::exists(h.machine.hostPath("c:/moncore.out")));
}

TEST(TraceFiles, ImageDataOffLeavesOutOnlyTheDataLines) {
  CoreHarness<FamilyA> h;
  h.machine.writeFile(kProfile,
                      std::string_view("[MONCORE]\nenable=1\nimagedata=0\n[MONHBP]\nenable=1\nimagedata=0\n"));
  runTracedJob(h);
  const std::string core = readFile(h.machine.hostPath("c:/moncore.out"));
  const std::string fc = readFile(h.machine.hostPath("c:/monhbp.out"));
  EXPECT_EQ(core.find("Image_Data"), std::string::npos);
  EXPECT_EQ(fc.find("this_Raster_Line"), std::string::npos);
  EXPECT_NE(core.find("\t\tPadded_Row_Length = 6\n\t}\n"), std::string::npos);
  EXPECT_NE(fc.find("\tX_End = "), std::string::npos);
}

TEST(TraceFiles, WithoutAnEnablingProfileNoFileIsCreated) {
  const char* const kProfiles[] = {nullptr, "[MONCORE]\nenable=0\n[MONHBP]\nenable=0\n", "[OTHER]\nenable=1\n"};
  for (const char* profile : kProfiles) {
    SCOPED_TRACE(profile ? profile : "no profile");
    CoreHarness<FamilyA> h;
    if (profile) h.machine.writeFile(kProfile, std::string_view(profile));
    runTracedJob(h);
    EXPECT_FALSE(std::filesystem::exists(h.machine.hostPath("c:/moncore.out")));
    EXPECT_FALSE(std::filesystem::exists(h.machine.hostPath("c:/monhbp.out")));
  }
}

TEST(TraceFiles, FamilyBNeverTraces) {
  CoreHarness<FamilyB> h;
  h.machine.writeFile(kProfile, std::string_view("[MONCORE]\nenable=1\n[MONHBP]\nenable=1\n"));
  runTracedJob(h);
  EXPECT_FALSE(std::filesystem::exists(h.machine.hostPath("c:/moncore.out")));
  EXPECT_FALSE(std::filesystem::exists(h.machine.hostPath("c:/monhbp.out")));
  EXPECT_EQ(h.fmt.callsOf(FcKind::EndDoc).size(), 1u);
}

TEST(TraceFiles, AFileThatCannotBeCreatedDisablesOnlyTracing) {
  CoreHarness<FamilyA> h;
  h.machine.writeFile(kProfile, std::string_view("[MONCORE]\nenable=1\nfilename=c:/missing/dir/core.out\n"
                                                 "[MONHBP]\nenable=1\nfilename=d:/elsewhere.out\n"));
  runTracedJob(h);
  EXPECT_FALSE(std::filesystem::exists(h.machine.hostPath("c:/missing/dir/core.out")));
  EXPECT_EQ(h.fmt.callsOf(FcKind::EndDoc).size(), 1u);
  EXPECT_EQ(h.output.bytes.size(), h.fmt.written.size());
}

TEST(TraceFiles, RecordSectionAppearsOnlyWhenANamedFieldChanged) {
  CoreHarness<FamilyA> h;
  h.machine.writeFile(kProfile, std::string_view("[MONHBP]\nenable=1\nimagedata=0\n"));
  h.setPage();
  ASSERT_EQ(h.createPrinter(), 1);
  ASSERT_EQ(h.createJob(), 1);
  for (DWORD paper : {1u, 1u, 3u}) {
    h.b.dwPaperSize = paper;
    ASSERT_EQ(h.startPage(), 1);
    ASSERT_EQ(h.endPage(), 1);
  }
  ASSERT_EQ(h.endJob(), 1);
  h.destroyPrinter();
  const std::string fc = readFile(h.machine.hostPath("c:/monhbp.out"));
  // StartDoc, the first page (A4) and the third (Legal) dump the record; the
  // second page, the page ends and the end of document (nothing changed) do not.
  size_t dumps = 0;
  for (size_t at = fc.find("\tDVDATAREC\n"); at != std::string::npos; at = fc.find("\tDVDATAREC\n", at + 1)) ++dumps;
  EXPECT_EQ(dumps, 3u);
  EXPECT_NE(fc.find("\t\tbMediaSize = 1\n"), std::string::npos);
  EXPECT_NE(fc.find("FCStartPage\n{\n\trv = 1\n}\n"), std::string::npos);
  EXPECT_NE(fc.find("FCEndDoc\n{\n}\n"), std::string::npos);
}

TEST(TraceData, EncodesGroupsOfThreeBytesAsFourCharacters) {
  struct Case {
    std::vector<BYTE> bytes;
    std::string want;
  };
  const Case kCases[] = {{{'a', 'b', 'c'}, "A2;8"},
                         {{0, 0, 0}, "    "},
                         {{255, 255, 255}, "____"},
                         {{'a', 'b', 'c', 'd'}, "A2;8"},
                         {{'a', 'b'}, ""},
                         {{0x3F, 0xC0, 0x03}, "_ S "}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(encoded(c.bytes.data(), static_cast<DWORD>(c.bytes.size())), c.want);
  }
}

}  // namespace
}  // namespace qv::testing::trace_files_test
