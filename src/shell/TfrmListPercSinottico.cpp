/*
 * Extends the shared picker for the daily percentage chart, with a list of several instruments and
 * an optional benchmark. The instruments frame keeps add, add-all and remove within MaxTitles and
 * re-evaluates OK after each move. Remove-all keeps the frame's own handler, and OK is refreshed
 * afterwards. Entries move between the lists rather than being copied, so each one sits in only
 * one list.
 */
#include "TfrmListPercSinottico.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "FrameServices.h"
#include "TApplication.h"
#include "TfraListaQorv.h"
#include "util/DateTimeSerial.h"

namespace qv {

TfrmListPercSinottico::TfrmListPercSinottico(QWidget* parent)
    : TfrmListDailyBase("frmListPercSinottico", "Selezione Titoli per grafico Daily % Sinottico...",
                        "Daily % Sinottico ", parent) {
  fraListaTitoli->Label1->setText("Titoli selezionati (Max 20)");
  TfraListaQorv* left = fraListaTitoli;
  // "<<" keeps the frame's own handler.
  for (QPushButton* b : {left->btnAdd, left->btnAddAll, left->btnRemove}) {
    QObject::disconnect(b, &QPushButton::clicked, nullptr, nullptr);
    connect(b, &QPushButton::clicked, this, [this, b] { GlobalGuard(this, [&] { fraListaTitolibtnAddClick(b); }); });
  }
  connect(left->lstTitDisp, &QListWidget::itemDoubleClicked, this, [this] { fraListaTitolilstTitDispDblClick(); });
  connect(left->lstTitSel, &QListWidget::itemDoubleClicked, this, [this] { fraListaTitolilstTitSelDblClick(); });
  // "<<" moves with the frame's own handler, connected first; OK follows it afterwards.
  connect(left->btnRemoveAll, &QPushButton::clicked, this, [this] { UpdateOkButton(); });
  CreateSteps();
  btnOk->setEnabled(false);  // nothing chosen yet
  const DateTime today = DateOf(FrameNow());
  // A DateTime counts days, so this sets the start 30 days before today.
  SetDay(dtFrom, today - 30);
  SetDay(dtTo, today);
}

TfrmListPercSinottico* TfrmListPercSinottico::Execute(TDailyPercInfo& Info, int ALeft, int ATop, QObject* Caller,
                                                      std::function<void(bool)> Done) {
  auto* picker = new TfrmListPercSinottico();
  Run(picker, Info, ALeft, ATop, Caller, std::move(Done));
  return picker;
}

void TfrmListPercSinottico::fraListaTitolibtnAddClick(QPushButton* Sender) {
  QListWidget* available = fraListaTitoli->lstTitDisp;
  QListWidget* selected = fraListaTitoli->lstTitSel;
  if (Sender == fraListaTitoli->btnAdd) {
    fraListaTitolilstTitDispDblClick();
  } else if (Sender == fraListaTitoli->btnAddAll) {
    // Moves from the top of the available list until the limit is reached or nothing is left. With
    // room for two more, the first two available entries move and the rest stay.
    while (selected->count() < MaxTitles && available->count() > 0) {
      selected->addItem(available->item(0)->text());
      delete available->takeItem(0);
    }
  } else if (Sender == fraListaTitoli->btnRemove) {
    fraListaTitolilstTitSelDblClick();
  }
  UpdateOkButton();
}

void TfrmListPercSinottico::fraListaTitolilstTitDispDblClick() {
  // At the limit the double click does nothing.
  if (fraListaTitoli->lstTitSel->count() < MaxTitles)
    TfraListaQorv::MoveCurrent(fraListaTitoli->lstTitDisp, fraListaTitoli->lstTitSel);
  UpdateOkButton();
}

void TfrmListPercSinottico::fraListaTitolilstTitSelDblClick() {
  QListWidget* selected = fraListaTitoli->lstTitSel;
  if (!selected->currentItem()) return;
  // The entry goes back to the end of the available list. The first remaining selection, if any,
  // is highlighted afterwards.
  fraListaTitoli->lstTitDisp->addItem(selected->currentItem()->text());
  delete selected->takeItem(selected->currentRow());
  selected->setCurrentRow(selected->count() > 0 ? 0 : -1);
  UpdateOkButton();
}

bool TfrmListPercSinottico::ValidateSelection() const {
  // At least one instrument, and a title with text besides spaces.
  return fraListaTitoli->lstTitSel->count() > 0 && !edtTitoloFinestra->text().trimmed().isEmpty();
}

void TfrmListPercSinottico::StoreSelection() {
  info_ = TDailyPercInfo{};
  info_.Titles = std::make_shared<std::vector<std::string>>();
  info_.Analyses = std::make_shared<std::vector<std::string>>();
  // Kept in list order. Analyses keeps the suffixed text, and Titles the bare code.
  for (const QString& entry : TfraListaQorv::Texts(fraListaTitoli->lstTitSel)) {
    info_.Analyses->push_back(entry.toStdString());
    info_.Titles->push_back(WithoutSuffix(entry.toStdString()));
  }
  // This chart uses no operator, so 0 is stored.
  StoreCommon(0);
}

void TfrmListPercSinottico::PresetFromInfo(const TDailyPercInfo& Info) {
  // Presets are moved, not copied, so none also stays available. Entries no longer in the
  // available list are skipped.
  if (Info.Analyses)
    for (const std::string& entry : *Info.Analyses)
      PresetEntry(fraListaTitoli->lstTitDisp, fraListaTitoli->lstTitSel, QString::fromStdString(entry), false);
  if (!Info.DP_BenA.empty())
    PresetEntry(fraBenchMark->lstTitDisp, fraBenchMark->lstTitSel, QString::fromStdString(Info.DP_BenA), false);
  SetDay(dtFrom, Info.DP_DTFrom);
  SetDay(dtTo, Info.DP_DateTo);
}

}  // namespace qv
