/*
 * Shows one product's server profiles side by side, one per analysis kind, in the layout inherited
 * from TfraGAccCumulate8gg. LoadHistory resets the symbol's state and then calls NameFiles, which
 * looks the symbol's code up in the shared product list and sets ProductId, before scheduling
 * downloads. ProfileFiles, ProfileFileName and ProfileTitle derive each profile's file and caption
 * from ProductId and the kinds ShownKinds keeps. While no product matches, ProductId stays empty
 * and no file is asked for. Each live block moves a dotted line to the last trade over the first
 * profile.
 */
#include "TfraGAccCumulate1Prod.h"

#include <QPushButton>
#include <qcustomplot.h>

#include "ServerViewParts.h"
#include "TChart.h"
#include "TCalcClass.h"
#include "TServerDownload.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Product id 42 and kind "Vol" give "42_Vol.txt".
std::string KindFile(const std::string& productId, const std::string& kind) { return productId + "_" + kind + ".txt"; }

}  // namespace

TfraGAccCumulate1Prod::TfraGAccCumulate1Prod(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGAccCumulate8gg(owner, style, context) {
  BitBtn2->hide();  // the last prices restart with the next profile run
  QCPAxisRect* first = ProfileRect(0);
  // The line is clipped to the first profile's rectangle, so it never crosses the other profiles.
  lastTrade_ = new QCPItemStraightLine(G);
  lastTrade_->setClipAxisRect(first);
  for (QCPItemPosition* end : {lastTrade_->point1, lastTrade_->point2}) {
    end->setAxes(first->axis(QCPAxis::atBottom), first->axis(QCPAxis::atLeft));
    end->setAxisRect(first);
    end->setTypeX(QCPItemPosition::ptAxisRectRatio);  // across the whole column
  }
  lastTrade_->setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DotLine));
  // It stays hidden until DispatchData brings the first trade.
  lastTrade_->setVisible(false);
}

int TfraGAccCumulate1Prod::FindProductOf(const std::string& code) const {
  // The server names a product by its code and two more characters (a contract month).
  const std::vector<TNamedId>& products = *Context().ServerLists.AccProducts;
  for (std::size_t i = 0; i < products.size(); ++i) {
    const std::string& name = products[i].Name;
    // The name must be the code plus exactly two characters: code "AB" matches "ABZ4" but neither
    // "ABC" nor "ABCZ4". The first match wins, and the size check keeps name.size() - 2 from
    // wrapping.
    if (name.size() >= 2 && name.compare(0, name.size() - 2, code) == 0 && name.size() - 2 == code.size())
      return static_cast<int>(i);
  }
  return -1;
}

std::vector<std::string> TfraGAccCumulate1Prod::ShownKinds() const {
  const std::vector<std::string>& kinds = *Context().ServerLists.AccKinds;
  // Kinds past ProfileCount are dropped; a shorter list gives fewer profiles.
  const std::size_t n = std::min<std::size_t>(kinds.size(), ProfileCount);
  return {kinds.begin(), kinds.begin() + static_cast<std::ptrdiff_t>(n)};
}

void TfraGAccCumulate1Prod::LoadHistory(const TRecSymbol& Symbol) {
  PrepareLoad(Symbol);
  SymbolCode = Symbol.CodDB;
  KindIndex = 0;
  ProfileTitles.clear();
  ProductId.clear();
  NameFiles();
  const std::vector<std::string>& kinds = *Context().ServerLists.AccKinds;
  // The dropped kinds are traced once per load.
  if (kinds.size() > ProfileCount) {
    std::string rest;
    for (std::size_t k = ProfileCount; k < kinds.size(); ++k) rest += " " + kinds[k];
    WriteTrace("TfraGAccCumulate1Prod.LoadHistory : tipi oltre il nono non mostrati -->" + rest);
  }
  // Without a product (none in the lists, or the lists not read yet) the chart stays
  // empty under the window's own caption until the lists name one.
  ScheduleDownloads();
}

void TfraGAccCumulate1Prod::NameFiles() {
  const int entry = FindProductOf(SymbolCode);
  // Clearing ProductId makes NamesFiles false.
  if (entry < 0) {
    ProductId.clear();
    return;
  }
  const TNamedId& product = (*Context().ServerLists.AccProducts)[static_cast<std::size_t>(entry)];
  const std::string id = std::to_string(product.Id);
  // The caption is set only when the product changes, so a repeated call does not rewrite it.
  if (id == ProductId) return;
  SetWindowCaption(*this, product.Name + CaptionSuffix);
  ProductId = id;
}

std::vector<TServerFile> TfraGAccCumulate1Prod::ProfileFiles() const {
  std::vector<TServerFile> files;
  // Nothing is fetched before scheduling or while no product matches.
  if (!Scheduled() || ProductId.empty()) return files;
  for (const std::string& kind : ShownKinds()) {
    const std::string name = KindFile(ProductId, kind);
    files.push_back({ServerFileUrl(Profile().BaseUrl + "ita/AccCum/", name), name, AccProfileVerdict});
  }
  return files;
}

std::string TfraGAccCumulate1Prod::ProfileFileName(int p) const {
  const std::vector<std::string> kinds = ShownKinds();
  // A profile index past the kinds, or no product, gives an empty name.
  if (ProductId.empty() || static_cast<std::size_t>(p) >= kinds.size()) return {};
  return KindFile(ProductId, kinds[static_cast<std::size_t>(p)]);
}

std::string TfraGAccCumulate1Prod::ProfileTitle(int p, const TAccProfile&) const {
  const std::vector<std::string> kinds = ShownKinds();
  return static_cast<std::size_t>(p) < kinds.size() ? kinds[static_cast<std::size_t>(p)] : std::string();
}

// Every profile gets the same match, built from the symbol's code whatever p is.
TfraGAccCumulate8gg::TPriceMatch TfraGAccCumulate1Prod::PriceMatch(int) const { return {SymbolCode, true}; }

void TfraGAccCumulate1Prod::DispatchData(TBlockRT& PBlockRT) {
  TfraGAccCumulate8gg::DispatchData(PBlockRT);
  // X 0 and 1 are the edges of the column as ratios, and Y is the last price on the price axis, so
  // the line spans the first profile at that level.
  lastTrade_->point1->setCoords(0, PBlockRT.Last);
  lastTrade_->point2->setCoords(1, PBlockRT.Last);
  lastTrade_->setVisible(true);
  ThrottledRepaint();
}

}  // namespace qv
