#pragma once
// One product's profiles side by side, one per analysis kind of the server's product
// file (at most nine), in the layout of TfraGAccCumulate8gg. The product is the window's
// symbol, found in the product list as a name that is the symbol's code and two more
// characters; without one the chart stays empty. Last prices of every product whose name
// begins with the symbol's code are marked on each profile that has a level there, and
// live trades move a dotted line over the first profile.

#include "TfraGAccCumulate8gg.h"

class QCPItemStraightLine;

namespace qv {

class TfraGAccCumulate1Prod : public TfraGAccCumulate8gg {
  Q_OBJECT

 public:
  static constexpr const char* CaptionSuffix = " Acc 1Prod";

  explicit TfraGAccCumulate1Prod(QWidget* owner, GStyle style, const TFrameContext& context);

  // ================= fields =================
  std::string SymbolCode;
  std::string ProductId;  // the product's server id as text; the first part of every file name

  void LoadHistory(const TRecSymbol& Symbol) override;
  void DispatchData(TBlockRT& PBlockRT) override;

  // The index of the product entry of a symbol code; -1 when there is none.
  int FindProductOf(const std::string& code) const;
  // The kinds shown: the first nine of the server's list.
  std::vector<std::string> ShownKinds() const;
  // The silver dotted line at the last trade price.
  QCPItemStraightLine* LastTradeLine() const { return lastTrade_; }

 protected:
  bool NamesFiles() const override { return !ProductId.empty(); }
  void NameFiles() override;
  std::vector<TServerFile> ProfileFiles() const override;
  std::string ProfileFileName(int p) const override;
  std::string ProfileTitle(int p, const TAccProfile& profile) const override;
  TPriceMatch PriceMatch(int p) const override;

 private:
  QCPItemStraightLine* lastTrade_;
};

}  // namespace qv
