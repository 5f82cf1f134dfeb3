// Every kind of file the program downloads from the analysis server, as one table: the
// window that downloads it (its own download step and its reader's verdict, as the window
// makes them), the demo server's files of that kind (scripts/demo-analysis.py: every
// kind's real shape) and whether its format has an end.
//
// Each demo file cut at every byte (the picture, of many kilobytes, where its verdict can
// tell and at every 251st byte), judged as the download step judges it against the
// last good copy (none, a shorter one the server has grown since, the same file): a cut
// inside a line is refused by every kind; a cut at a line end by a format with an end, and
// by the others when it is the beginning of the last good copy; every whole file is taken.
// Against the real HTTP server: each window, through seeded cuts, keeps its good copy byte
// for byte and what it shows, says since when its data are old ("Dati non aggiornati
// dalle ... (file non leggibile)"), and takes the next whole file. QV_CUTS_SEED=<n>
// replays a run's random cuts.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTextEdit>
#include <qcustomplot.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "AccCumFiles.h"
#include "ChartTestKit.h"
#include "ServerFileVerdicts.h"
#include "ServerListFiles.h"
#include "ServerTestKit.h"
#include "TBarOverlays.h"
#include "TBarSeries.h"
#include "TBarServerFiles.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TMarkedSeries.h"
#include "TfraGAccCumulate8gg.h"
#include "TfraG30Statistiche.h"
#include "TfraGFiltri1Minuto.h"
#include "TfraGHLOC.h"
#include "TfraGHeatMapGIF.h"
#include "TfraGIst10.h"
#include "TfraGPercentili.h"
#include "TColouredLine.h"
#include "TfraGRadar.h"
#include "TfrmCliMax.h"
#include "TRadarPlot.h"
#include "support/TestFiles.h"
#include "support/TimeBudget.h"
#include "util/Text.h"

// Named: the test files of a target are compiled in batches, and these names are common.
namespace server_cuts_test {

namespace fs = std::filesystem;

// The demo server's files, written once for the program's tests and removed at its end.
struct TDemoFolder {
  fs::path root = fs::temp_directory_path() / ("qv-demo-cuts-" + std::to_string(::getpid()));
  TDemoFolder() {
    QProcess demo;
    demo.start("python3", {QString(QV_SOURCE_DIR) + "/scripts/demo-analysis.py", QString::fromStdString(root.string()),
                           "0", "--once"});
    const bool ended = demo.waitForFinished(static_cast<int>(qvtest::BudgetSeconds(60) * 1000));
    EXPECT_TRUE(ended && demo.exitCode() == 0) << demo.readAllStandardError().toStdString();
  }
  ~TDemoFolder() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

const fs::path& DemoFolder() {
  static const TDemoFolder folder;
  return folder.root;
}

std::string Demo(const std::string& rel) { return qvtest::ReadFile((DemoFolder() / rel).string()); }

// The demo's files below its folder, "/" separated, in order.
std::vector<std::string> DemoFiles() {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(DemoFolder()))
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), DemoFolder()).generic_string());
  std::sort(files.begin(), files.end());
  return files;
}

bool LineBreak(char c) { return c == '\n' || c == '\r'; }

// A cut between the CR and the LF of the last line leaves a whole file: its end is there.
bool OnlyTheLastLineFeed(const std::string& text, std::size_t cut) {
  return cut > 0 && text[cut - 1] == '\r' && text.compare(cut, std::string::npos, "\n") == 0;
}

// One window that downloads a kind, opened on the good copy: its step, how it asks again,
// what it shows and where it says since when.
struct Opened {
  qv::TServerDownload* step = nullptr;
  std::function<void()> refresh;
  std::function<std::string()> shown;
  std::function<std::string()> status;  // none: the step's own text
};

class ServerCuts;

struct Kind {
  const char* name;
  std::string file;     // the demo file the window downloads, below the server's root
  std::string pattern;  // every demo file of this kind
  bool hasEnd;          // the format has an end: a cut at a line end is told
  bool emptyTaken;      // an empty answer is a whole file of the kind
  std::function<Opened(ServerCuts&)> open;
};

// What a verdict said; "" when it took the copy.
struct Outcome {
  std::size_t taken = 0, refused = 0;
};

class ServerCuts : public qvtest::ServerTest {
 public:
  void SetUp() override {
    ServerTest::SetUp();
    locale_ = std::make_unique<qvtest::DotDecimalLocale>();
    http_.ServeFolder(DemoFolder());
    // The lists as the program reads them from the demo server.
    const fs::path acc = DemoFolder() / "ita/AccCum";
    qv::AccumulateList = qv::ReadAccumulateList(qv::ReadListLines(acc / qv::AccumulateListFile, "T"));
    qv::ReadProductFile(qv::ReadListLines(acc / qv::ProductListFile, "T"), qv::AccKindList, qv::AccProductList, "T");
    qv::TbTFutureList = qv::ReadFutureList(qv::ReadListLines(acc / qv::FutureListFile, "T"), "T");
  }
  void TearDown() override {
    windows_.clear();
    locale_.reset();
    ServerTest::TearDown();
  }

  static std::uint32_t Seed() {
    if (const char* s = std::getenv("QV_CUTS_SEED")) return static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10));
    return static_cast<std::uint32_t>(std::random_device{}());
  }

  // Runs start and waits for the step's run and the reads it set off.
  static void Await(qv::TServerDownload& step, const std::function<void()>& start,
                    const std::function<bool()>& settled = {}) {
    qvtest::AwaitRun(step, start);
    if (settled) { EXPECT_TRUE(qvtest::WaitFor(settled, 15000)); }
  }

  template <class T>
  T* Frame(qv::GStyle style, const std::string& code = "", std::int32_t kind = 0) {
    T* f = qvtest::NewServerFrame<T>(host_, style, code, kind);
    windows_.emplace_back(f);
    return f;
  }

  // A bar chart of the server's bars ("Barre A/B + Livelli") on FDAX: its product FDAXZ6.
  qv::TfraGHLOC* BarChart(qv::GStyle style) {
    std::unique_ptr<qv::TfraGHLOC> f(qv::CreateFrame<qv::TfraGHLOC>(nullptr, style, qvtest::TestContext()));
    qv::TSelectedGraph request;
    request.Style = style;
    request.SymbolIndex = -1;
    request.Symbol = qvtest::Instrument("FDAX");
    request.Info.Acc1 = request.Info.Acc2 = -1;
    f->SetSelectedGraph(request);
    f->SetSymbolCode("FDAX");
    f->resize(1000, 520);
    f->show();
    f->LoadHistory(qvtest::Instrument("FDAX"));
    EXPECT_TRUE(qvtest::WaitFor([&] { return !f->ServerFiles().FirstLoad(); }, 15000));
    qv::TfraGHLOC* raw = f.get();
    windows_.emplace_back(std::move(f));
    return raw;
  }

  static std::string BarsShown(qv::TfraGHLOC& f) {
    const qv::TCalcClass& e = *f.Engine();
    if (e.BarCount <= 0) return "0";
    const auto last = static_cast<std::size_t>(e.BarCount - 1);
    return std::to_string(e.BarCount) + " " + qv::FloatToText(e.BarClose[last]) + " " + qv::FloatToText(e.BarVSI[last]) +
           " " + std::to_string(f.DrawnCount());
  }
  static std::string MarksShown(const std::vector<qv::TMark>& marks) {
    std::string t = std::to_string(marks.size());
    for (const qv::TMark& m : marks) t += " " + qv::FloatToText(m.Key) + "=" + qv::FloatToText(m.Value);
    return t;
  }

  qvtest::HostWindow host_;
  std::vector<std::shared_ptr<QObject>> windows_;
  std::unique_ptr<qvtest::DotDecimalLocale> locale_;
};

// The steps of the bar chart: each downloads one kind.
Opened BarStep(ServerCuts& t, qv::GStyle style, int slot) {
  qv::TfraGHLOC* f = t.BarChart(style);
  Opened o;
  o.step = f->ServerStep(slot);
  auto settled = [f] { return !f->ReadsBusy(); };
  o.status = [f] { return f->StatusBar()->Text(1); };
  if (slot == qv::TfraGHLOC::LiteReadSlot) {
    o.refresh = [f, settled] { ServerCuts::Await(*f->ServerStep(qv::TfraGHLOC::LiteReadSlot), [f] { f->ServerFiles().BitBtn1Click(); }, settled); };
    o.shown = [f] { return ServerCuts::BarsShown(*f); };
    return o;
  }
  if (slot < qv::TfraGHLOC::FirstSpezzataSlot) {
    const int n = slot + 1;
    ServerCuts::Await(*o.step, [f, n] { f->Overlays().ImgAcClick(n); }, settled);
    o.refresh = [f, n, settled] { ServerCuts::Await(*f->ServerStep(n - 1), [f, n] { f->Overlays().TmrAccTimer(n); }, settled); };
    o.shown = [f, n] { return ServerCuts::MarksShown(f->Overlays().AccPoints(n)->Marks()); };
    return o;
  }
  if (slot < qv::TfraGHLOC::BarColoursSlot) {
    ServerCuts::Await(*o.step, [f] { f->Overlays().SPRedONClick(f->Overlays().BrokenLineImage("", false)); }, settled);
    o.refresh = [f, settled] {
      ServerCuts::Await(*f->ServerStep(qv::TfraGHLOC::FirstSpezzataSlot), [f] { f->Overlays().DownloadSpezzataFromServer(""); }, settled);
    };
    o.shown = [f] {
      QCPGraph* g = f->RedBrokenLine();
      std::string t = std::to_string(g->data()->size()) + (g->visible() ? " visibile" : " nascosta");
      for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it)
        t += " " + qv::FloatToText(it->key) + "=" + qv::FloatToText(it->value);
      return t;
    };
    return o;
  }
  ServerCuts::Await(*o.step, [f] { f->Overlays().Image6Click(); }, settled);
  o.refresh = [f, settled] {
    ServerCuts::Await(*f->ServerStep(qv::TfraGHLOC::BarColoursSlot), [f] { f->Overlays().DownloadBarColorsFromServer(); }, settled);
  };
  o.shown = [f] {
    std::string t;
    for (int i = 0; i < f->Engine()->BarCount; ++i)
      if (f->Candles()->HasCandleColour(i)) t += std::to_string(i) + " ";
    return t;
  };
  return o;
}

// A list the program fetches at start: the step the lists' own download makes of it.
Opened ListStep(ServerCuts& t, const std::string& folder, const char* name) {
  auto owner = std::make_shared<QObject>();
  t.windows_.push_back(owner);
  auto* step = new qv::TServerDownload(owner.get(), "T.Lists", qv::DownloadDir);
  step->StatusText.clear();
  step->Files = [url = qv::CurProfile.BaseUrl + folder + name, name] {
    return std::vector<qv::TServerFile>{{url, name, qv::ListFileVerdict(name)}};
  };
  Opened o;
  o.step = step;
  o.refresh = [step] { ServerCuts::Await(*step, [step] { step->Refresh(); }); };
  o.refresh();
  return o;
}

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"barre A lite", "ita/AccCum/barreA_lite/FDAXZ6.txt", R"(ita/AccCum/barreA_lite/[A-Z]+(Z6\.)?txt)", false, false,
       [](ServerCuts& t) { return BarStep(t, qv::BARRE_A_PIU_LIVELLI, qv::TfraGHLOC::LiteReadSlot); }},
      {"barre B lite", "ita/AccCum/barreB_lite/FDAXZ6.txt", R"(ita/AccCum/barreB_lite/[A-Z]+(Z6\.)?txt)", false, false,
       [](ServerCuts& t) { return BarStep(t, qv::BARRE_B_PIU_LIVELLI, qv::TfraGHLOC::LiteReadSlot); }},
      {"accelerazioni", "ita/AccCum/FDAXZ6_AccBarre1.txt", R"(ita/AccCum/[A-Z]+(Z6)?_AccBarre[123]\.txt)", false, false,
       [](ServerCuts& t) { return BarStep(t, qv::BARRE_A_PIU_LIVELLI, 0); }},
      {"spezzate", "ita/AccCum/FDAXZ6_AccBarre1_Spezzata.txt", R"(ita/AccCum/[A-Z]+(Z6)?_AccBarre1_Spezzata[23]?\.txt)",
       false, false, [](ServerCuts& t) { return BarStep(t, qv::BARRE_A_PIU_LIVELLI, qv::TfraGHLOC::FirstSpezzataSlot); }},
      {"barre colorate", "ita/AccCum/FDAXZ6_Acc30barrecolorate.txt", R"(ita/AccCum/[A-Z]+(Z6)?_Acc30barrecolorate\.txt)",
       false, false, [](ServerCuts& t) { return BarStep(t, qv::BARRE_A_PIU_LIVELLI, qv::TfraGHLOC::BarColoursSlot); }},
      {"profilo 10 sessioni", "ita/AccCum/barreA_lite/FDAXZ6_isto.txt", R"(ita/AccCum/barreA_lite/[A-Z]+(Z6)?_isto\.txt)",
       true, false,
       [](ServerCuts& t) {
         auto* f = t.Frame<qv::TfraGIst10>(qv::VOLUME_PROFILE_10_SESSIONS, "FDAX");
         f->SetDecimals(2);
         f->resize(1200, 500);
         f->ApplyViewSettings();
         ServerCuts::Await(*f->Download(), [f] { f->LoadHistory(f->SelectedGraph().Symbol); });
         Opened o;
         o.step = f->Download();
         o.refresh = [f] { ServerCuts::Await(*f->Download(), [f] { f->BitBtn1Click(); }); };
         o.shown = [f] {
           std::string s;
           for (int c = 0; c < 10; ++c) {
             const qv::TArrIstOggiIeri& slot = f->Slot(c);
             s += std::to_string(slot.LevelCount()) + "/" + qv::FloatToText(slot.High) + "/" + qv::FloatToText(slot.CL2) + " ";
           }
           return s;
         };
         o.status = [f] { return f->StatusBar()->Text(1); };
         return o;
       }},
      {"rapporto", "ita/images/AccCumulateClimax.txt", R"(ita/images/\w+\.txt)", false, false,
       [](ServerCuts& t) {
         auto w = std::make_shared<qv::TfrmCliMax>();
         t.windows_.push_back(w);
         qv::TfrmCliMax* p = w.get();
         ServerCuts::Await(*p->Download(), [p] { p->DownloadAndUpdateImage("AccCumulateClimax.txt", "Climax", 0, false); });
         Opened o;
         o.step = p->Download();
         o.refresh = [p] { ServerCuts::Await(*p->Download(), [p] { p->BitBtn1Click(); }); };
         o.shown = [p] { return p->memoCliMax()->toPlainText().toStdString(); };
         o.status = [p] { return p->lblStato()->text().toStdString(); };
         return o;
       }},
      {"radar", "Analisi1minuto/FDAX_radar.txt", R"(Analisi1minuto/[A-Z]+_radar\.txt)", true, false,
       [](ServerCuts& t) {
         auto* f = t.Frame<qv::TfraGRadar>(qv::CINQUE_DIM_RADAR);
         qv::TRecSymbol s;
         s.CodDB = "FDAX";
         ServerCuts::Await(*f->Download(), [f, s] { f->LoadHistory(s); });
         Opened o;
         o.step = f->Download();
         o.refresh = [f] { ServerCuts::Await(*f->Download(), [f] { f->BitBtn1Click(); }); };
         o.shown = [f] {
           std::string t;
           for (auto* s : f->Series) t += std::to_string(s->Points().size()) + " ";
           for (auto* p : f->ValuePanels) t += p->text().toStdString() + " ";
           return t;
         };
         o.status = [f] { return f->stStale->text().toStdString(); };
         return o;
       }},
      {"percentili", "Analisi1minuto/FDAX_acc30.txt", R"(Analisi1minuto/[A-Z]+_acc30\.txt)", false, false,
       [](ServerCuts& t) {
         auto* f = t.Frame<qv::TfraGPercentili>(qv::PERCENTILI);
         qv::TRecSymbol s;
         s.CodDB = "FDAX";
         ServerCuts::Await(*f->Download(), [f, s] { f->LoadHistory(s); });
         Opened o;
         o.step = f->Download();
         o.refresh = [f] { ServerCuts::Await(*f->Download(), [f] { f->BitBtn1Click(); }); };
         o.shown = [f] {
           std::string t = std::to_string(f->Series1->Count());
           for (auto* p : f->ValuePanels) t += " " + p->text().toStdString();
           return t;
         };
         o.status = [f] { return f->stStale->text().toStdString(); };
         return o;
       }},
      {"ultimi prezzi", "ita/AccCum/LastServerUpdate.txt", R"(ita/AccCum/LastServerUpdate\.txt)", false, false,
       [](ServerCuts& t) {
         auto* f = t.Frame<qv::TfraGAccCumulate8gg>(qv::ACCCUM_8GG);
         ServerCuts::Await(*f->ProfileDownload(), [f] { f->LoadHistory({}); });
         f->ProfileDownload()->Stop();
         qv::TServerDownload* step = f->LastPriceDownload();
         ServerCuts::Await(*step, [f] { f->ReadLastServerUpdate(); });
         Opened o;
         o.step = step;
         o.refresh = [f] { ServerCuts::Await(*f->LastPriceDownload(), [f] { f->ReadLastServerUpdate(); }); };
         return o;
       }},
      {"profili cumulati", "ita/AccCum/1_acc9.txt", R"(ita/AccCum/\d+_\w+\.txt)", true, false,
       [](ServerCuts& t) {
         auto* f = t.Frame<qv::TfraGAccCumulate8gg>(qv::ACCCUM_8GG);
         ServerCuts::Await(*f->ProfileDownload(), [f] { f->LoadHistory({}); });
         f->LastPriceDownload()->Stop();
         Opened o;
         o.step = f->ProfileDownload();
         // A profile run sets the last prices off ten seconds later: not during this test.
         o.refresh = [f] {
           ServerCuts::Await(*f->ProfileDownload(), [f] { f->BitBtn1Click(); });
           f->LastPriceDownload()->Stop();
         };
         o.shown = [f] {
           std::string s = f->ProfileRect(0)->axis(QCPAxis::atBottom)->label().toStdString();
           for (const qv::TAccLevel& l : f->Levels(0)) s += " " + qv::FloatToText(l.Price) + "=" + qv::FloatToText(l.Value);
           return s;
         };
         o.status = [f] { return f->StatusBar()->Text(1); };
         return o;
       }},
      {"segnali", "Analisi1minuto/test_filtri_vol1minuto.txt", R"(Analisi1minuto/test_filtri_vol1minuto\.txt)", false,
       false,
       [](ServerCuts& t) {
         auto* f = t.Frame<qv::TfraGFiltri1Minuto>(qv::FILTRI_VOL_1_MINUTO);
         f->LoadHistory({});
         f->TmrTuning->stop();
         ServerCuts::Await(*f->Download(), [f] { f->btnRefreshClick(); });
         Opened o;
         o.step = f->Download();
         o.refresh = [f] { ServerCuts::Await(*f->Download(), [f] { f->btnRefreshClick(); }); };
         o.shown = [f] { return f->RC->toPlainText().toStdString(); };
         o.status = [f] { return f->StatusBar()->Text(1); };
         return o;
       }},
      {"statistiche", "ita/AccCum/FDAX_acc30statistiche.txt", R"(ita/AccCum/[A-Z]+_acc30statistiche\.txt)", false, false,
       [](ServerCuts& t) {
         auto* f = t.Frame<qv::TfraG30Statistiche>(qv::STATISTICHE_ACC30, "FDAX");
         ServerCuts::Await(*f->Download(), [f] { f->LoadHistory({}); });
         Opened o;
         o.step = f->Download();
         o.refresh = [f] { ServerCuts::Await(*f->Download(), [f] { f->DownloadAndReadFromHTTP(); }); };
         o.shown = [f] { return f->memoStatistiche->toPlainText().toStdString(); };
         o.status = [f] { return f->StatusBar()->Text(1); };
         return o;
       }},
      {"immagini", "ita/AccCum/heatmap.gif", R"((ita/AccCum/|ita/tuvpabrim&/).*\.gif)", true, false,
       [](ServerCuts& t) {
         auto* f = t.Frame<qv::TfraGHeatMapGIF>(qv::HEATMAP);
         ServerCuts::Await(*f->Download(), [f] { f->LoadHistory({}); });
         Opened o;
         o.step = f->Download();
         o.refresh = [f] { ServerCuts::Await(*f->Download(), [f] { f->BitBtn1Click(); }); };
         o.shown = [f] {
           const QImage image = f->ImgHeatMap->pixmap().toImage();
           return std::to_string(image.width()) + "x" + std::to_string(image.height()) + " " +
                  std::to_string(qHashBits(image.constBits(), static_cast<std::size_t>(image.sizeInBytes())));
         };
         o.status = [f] { return f->StatusBar()->Text(1); };
         return o;
       }},
      {"cartella immagini", "ita/AccCum/PathAccelerazioniTickTick.txt", R"(ita/AccCum/PathAccelerazioniTickTick\.txt)",
       false, true, [](ServerCuts& t) { return ListStep(t, "ita/AccCum/", qv::ImagesPathFile); }},
      {"elenco cumulate", "ita/AccCum/NomiGraficiAccCumulate9Prodotti.txt",
       R"(ita/AccCum/NomiGraficiAccCumulate9Prodotti\.txt)", false, false,
       [](ServerCuts& t) { return ListStep(t, "ita/AccCum/", qv::AccumulateListFile); }},
      {"elenco prodotti", "ita/AccCum/NomiGraficiAccCumulate1prodotto.txt",
       R"(ita/AccCum/NomiGraficiAccCumulate1prodotto\.txt)", false, false,
       [](ServerCuts& t) { return ListStep(t, "ita/AccCum/", qv::ProductListFile); }},
      {"elenco future", "ita/AccCum/Nomi_future_acc_tickbytick.txt", R"(ita/AccCum/Nomi_future_acc_tickbytick\.txt)",
       false, false, [](ServerCuts& t) { return ListStep(t, "ita/AccCum/", qv::FutureListFile); }},
      {"intervalli", "ita/AccCum/Acc30Tendenziale_intervalli.txt", R"(ita/AccCum/Acc30\w+_intervalli\.txt)", false, false,
       [](ServerCuts& t) { return ListStep(t, "ita/AccCum/", qv::Acc30TrendIntervalsFile); }},
      {"elenco titoli", "Analisi1minuto/settings/Analisi1minuto.ini", R"(Analisi1minuto/settings/Analisi1minuto\.ini)",
       false, false, [](ServerCuts& t) { return ListStep(t, "Analisi1minuto/settings/", qv::AnalysisListFile); }},
  };
  return kinds;
}

// Demo files that no download asks for: the marks another program writes into the
// download folder, and the fourth overlay, read from there.
bool NotDownloaded(const std::string& file) {
  return file.rfind("marks/", 0) == 0 || file.find("_AccBarre4.txt") != std::string::npos;
}

// The file of a window's step that is this kind's, with its verdict.
qv::TServerFile FileOfKind(const Opened& o, const Kind& k) {
  const std::string url = qv::CurProfile.BaseUrl + k.file;
  for (const qv::TServerFile& f : o.step->Files())
    if (f.Url == url) return f;
  ADD_FAILURE() << k.name << ": the window asks for no " << url;
  return {};
}

// The cuts of a picture its verdict can tell apart, and more: every byte of its head and of
// its tail, every cut that ends as a whole picture does (the last block's terminator and the
// trailer, which the verdict looks for before it decodes), and every 251st byte between.
std::vector<bool> PictureCuts(const std::string& gif) {
  std::vector<bool> cut(gif.size(), false);
  for (std::size_t c = 0; c < gif.size(); ++c)
    cut[c] = c < 2048 || c + 2048 > gif.size() || c % 251 == 0 ||
             (c >= 2 && gif.compare(c - 2, 2, std::string("\0;", 2)) == 0);
  return cut;
}

// The beginning of text up to a line end in its second half (a random one, or the middle
// one): a copy the server has grown since. Empty for a text of one line.
std::string ShorterCopy(const std::string& text, std::mt19937* random = nullptr) {
  std::vector<std::size_t> ends;
  for (std::size_t i = text.size() / 2; i + 1 < text.size(); ++i)
    if (LineBreak(text[i]) && !LineBreak(text[i + 1])) ends.push_back(i + 1);
  if (ends.empty()) return {};
  return text.substr(0, ends[random ? (*random)() % ends.size() : ends.size() / 2]);
}

TEST_F(ServerCuts, EveryKindRefusesCutsAndTakesWholeFiles) {
  const std::vector<std::string> demo = DemoFiles();
  std::map<std::string, std::string> claimed;
  const fs::path copy = fs::path(qv::DownloadDir) / "copia.tmp", good = fs::path(qv::DownloadDir) / "buona.tmp";
  const std::atomic<bool> cancelled{false};
  auto keepGood = [&](const std::string* lastGood) {
    std::error_code ec;
    fs::remove(good, ec);
    if (lastGood) qvtest::TempAppPath::WriteFile(good, *lastGood);
  };
  auto judge = [&](const qv::TServerVerdict& verdict, const std::string& body, const std::string* lastGood) {
    qvtest::TempAppPath::WriteFile(copy, body);
    keepGood(lastGood);
    return qv::JudgeServerCopy(verdict, copy, good, cancelled);
  };
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.name);
    const auto started = std::chrono::steady_clock::now();
    const Opened o = k.open(*this);
    const qv::TServerFile file = FileOfKind(o, k);
    if (!file.Accept) {
      ADD_FAILURE() << "the window's download of this kind has no reader's verdict";
      windows_.clear();
      continue;
    }

    // Every demo file of the kind is taken whole.
    const std::regex pattern(k.pattern);
    for (const std::string& f : demo) {
      if (!std::regex_match(f, pattern)) continue;
      EXPECT_EQ(claimed.emplace(f, k.name).first->second, k.name) << f << " matches two kinds";
      EXPECT_EQ(judge(file.Accept, Demo(f), nullptr), "") << f;
    }

    const std::string whole = Demo(k.file);
    ASSERT_FALSE(whole.empty());
    const std::string shorter = ShorterCopy(whole);
    for (const std::string* last : {static_cast<const std::string*>(nullptr), &shorter, &whole})
      EXPECT_EQ(judge(file.Accept, whole, last), "") << "the whole file, against a good copy of " << (last ? last->size() : 0);

    // The file cut at every byte (a picture where its verdict can tell), judged without a
    // good copy; then, against a shorter good copy and the same one, every cut where the
    // good copy decides (the start and each line end), with the reader's verdict on those
    // bytes read once.
    const bool picture = k.file.ends_with(".gif");
    const std::vector<bool> cuts = picture ? PictureCuts(whole) : std::vector<bool>(whole.size(), true);
    std::vector<std::optional<std::string>> read(whole.size());
    const std::string* last = nullptr;
    std::size_t cut = 0, wrong = 0;
    Outcome inLine, atEnd;
    auto check = [&](const std::string& said) {
      bool right = true;
      const char* rule = "";
      if (cut == 0) {
        right = said.empty() == k.emptyTaken;
        rule = k.emptyTaken ? "an empty answer is taken" : "an empty answer is refused";
      } else if (!LineBreak(whole[cut - 1])) {
        right = !said.empty();
        rule = "a cut inside a line is refused";
        (said.empty() ? inLine.taken : inLine.refused)++;
      } else {
        (said.empty() ? atEnd.taken : atEnd.refused)++;
        if ((k.hasEnd && !OnlyTheLastLineFeed(whole, cut)) || (last && cut < last->size())) {
          right = !said.empty();
          rule = k.hasEnd ? "a cut at a line end without the format's end is refused"
                          : "a cut at a line end that begins the good copy is refused";
        } else {
          right = said.empty() || said == qv::NoValidLine;
          rule = "a whole shorter file is taken";
        }
      }
      // The first few wrong verdicts, then how many.
      if (!right && ++wrong <= 5)
        ADD_FAILURE() << rule << ": cut at " << cut << " of " << whole.size() << ", good copy of "
                      << (last ? last->size() : 0) << ", said \"" << said << "\"";
    };
    const qv::TServerVerdict reader = [&](const fs::path& at, const std::atomic<bool>& c) {
      if (!read[cut]) read[cut] = file.Accept(at, c);
      return *read[cut];
    };
    keepGood(nullptr);
    qvtest::ForEachCut(copy, whole, [&](std::size_t at) { return cuts[at]; }, [&](std::size_t at) {
      cut = at;
      check(qv::JudgeServerCopy(reader, copy, good, cancelled));
    });
    for (const std::string* g : {&shorter, &whole}) {
      if (g->empty()) continue;
      last = g;
      keepGood(last);
      auto decides = [&](std::size_t at) { return cuts[at] && (at == 0 || LineBreak(whole[at - 1])); };
      qvtest::ForEachCut(copy, whole, decides, [&](std::size_t at) {
        cut = at;
        check(qv::JudgeServerCopy(reader, copy, good, cancelled));
      });
    }
    EXPECT_EQ(wrong, 0u) << "wrong verdicts";
    std::cout << "  " << k.name << ": " << whole.size() << " bytes; cuts inside a line refused " << inLine.refused
              << " of " << inLine.refused + inLine.taken << ", at a line end refused " << atEnd.refused << " of "
              << atEnd.refused + atEnd.taken << " ("
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()
              << " ms)\n";
    windows_.clear();
  }
  for (const std::string& f : demo)
    if (!NotDownloaded(f)) { EXPECT_TRUE(claimed.count(f)) << f << ": a demo file of no kind of the table"; }
}

// Each window against the HTTP server: the good copy first (for a format without an end,
// a shorter one, which the next whole file grows), then seeded cuts it must refuse, then
// the whole file.
TEST_F(ServerCuts, EveryWindowKeepsItsGoodCopyThroughCutsOnTheServer) {
  const std::uint32_t seed = Seed();
  SCOPED_TRACE(testing::Message() << "QV_CUTS_SEED=" << seed);
  std::cout << "EveryWindowKeepsItsGoodCopyThroughCutsOnTheServer QV_CUTS_SEED=" << seed << "\n";
  std::mt19937 random(seed);
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.name);
    const std::string whole = Demo(k.file);
    const std::string shorter = k.hasEnd ? std::string() : ShorterCopy(whole, &random);
    const std::string& first = shorter.empty() ? whole : shorter;
    const std::string path = "/" + k.file;
    http_.Serve(path, {.body = first});
    const Opened o = k.open(*this);
    const qv::TServerFile file = FileOfKind(o, k);
    const fs::path local = fs::path(qv::DownloadDir) / file.LocalName;
    ASSERT_FALSE(o.step->Stale()) << o.step->LastError();
    // The radar reads its copy once and lets it go.
    const std::optional<std::string> copy =
        fs::exists(local) ? std::optional<std::string>(qvtest::ReadFile(local.string())) : std::nullopt;
    if (copy) { ASSERT_EQ(*copy, first); }
    const std::string shown = o.shown ? o.shown() : "";
    const std::size_t files = DownloadFileCount();
    // The cuts the window must refuse: at a line end of what it has (or anywhere, for a
    // format with an end), inside a line; one of each, then any.
    std::vector<std::size_t> atEnd, inLine, refused;
    for (std::size_t c = 1; c < whole.size(); ++c) {
      if (!LineBreak(whole[c - 1]))
        inLine.push_back(c);
      else if (!OnlyTheLastLineFeed(whole, c) && (k.hasEnd || c < first.size()))
        atEnd.push_back(c);
    }
    refused = atEnd;
    refused.insert(refused.end(), inLine.begin(), inLine.end());
    std::size_t before = 0;
    for (int round = 0; round < 3 && !refused.empty(); ++round) {
      const std::vector<std::size_t>& from = round == 0 && !atEnd.empty() ? atEnd : round == 1 && !inLine.empty() ? inLine : refused;
      std::size_t cut = from[random() % from.size()];
      // The same shorter list twice in a row would be the server's (a list, the signals).
      if (cut == before && from.size() > 1) cut = from[(std::find(from.begin(), from.end(), cut) - from.begin() + 1) % from.size()];
      before = cut;
      SCOPED_TRACE(testing::Message() << "cut at " << cut << " of " << whole.size());
      http_.Serve(path, {.body = whole.substr(0, cut)});
      o.refresh();
      EXPECT_TRUE(o.step->Stale());
      EXPECT_EQ(o.step->LastError(), "file non leggibile");
      if (copy) {
        EXPECT_EQ(qvtest::ReadFile(local.string()), *copy) << "the last good copy, byte for byte";
      } else {
        EXPECT_FALSE(fs::exists(local));
      }
      EXPECT_EQ(DownloadFileCount(), files) << "no copy of the answer left beside it";
      if (o.shown) { EXPECT_EQ(o.shown(), shown) << "the window keeps what it showed"; }
      const std::string text = o.status ? o.status() : o.step->StaleText();
      EXPECT_EQ(text.rfind("Dati non aggiornati dalle ", 0), 0u) << text;
      EXPECT_NE(text.find("file non leggibile)"), std::string::npos) << text;
    }
    http_.Serve(path, {.body = whole});
    o.refresh();
    EXPECT_FALSE(o.step->Stale()) << o.step->LastError();
    if (copy) { EXPECT_EQ(qvtest::ReadFile(local.string()), whole); }
    if (o.status) { EXPECT_EQ(o.status().find("Dati non aggiornati"), std::string::npos) << o.status(); }
    windows_.clear();
  }
}

}  // namespace server_cuts_test
