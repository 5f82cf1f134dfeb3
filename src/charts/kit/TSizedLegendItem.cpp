/*
 * Caches the minimum size of a plottable's legend entry, keyed by its name, font, icon size,
 * padding and margins. It measures again through the base class only when that key changes.
 * Replace puts a sized entry in the cell of each plain entry and copies its look.
 */
#include "TSizedLegendItem.h"

namespace qv {

TSizedLegendItem::TSizedLegendItem(QCPLegend* parent, QCPAbstractPlottable* plottable)
    : QCPPlottableLegendItem(parent, plottable) {}

TSizedLegendItem::TKey TSizedLegendItem::KeyNow() const {
  return {mPlottable->name(), getFont(), mParentLegend->iconSize(), mParentLegend->iconTextPadding(), mMargins};
}

QSize TSizedLegendItem::minimumOuterSizeHint() const {
  if (!mPlottable) return QSize();
  TKey key = KeyNow();
  // The first call or any change of key triggers a new measurement, which measures_ counts.
  if (!sized_ || !(key == key_)) {
    size_ = QCPPlottableLegendItem::minimumOuterSizeHint();
    key_ = std::move(key);
    sized_ = true;
    ++measures_;
  }
  return size_;
}

void TSizedLegendItem::Replace(QCPLegend& legend) {
  for (int i = 0; i < legend.elementCount(); ++i) {
    auto* plain = qobject_cast<QCPPlottableLegendItem*>(legend.elementAt(i));
    // Skips non-plottable elements, entries already sized and entries without a plottable, so a
    // second call changes nothing.
    if (!plain || dynamic_cast<TSizedLegendItem*>(plain) || !plain->plottable()) continue;
    int row = -1, column = -1;
    legend.indexToRowCol(i, row, column);
    if (row < 0 || column < 0) continue;
    auto* sized = new TSizedLegendItem(&legend, plain->plottable());
    sized->setFont(plain->font());
    sized->setTextColor(plain->textColor());
    sized->setSelectedFont(plain->selectedFont());
    sized->setSelectedTextColor(plain->selectedTextColor());
    sized->setSelectable(plain->selectable());
    sized->setSelected(plain->selected());
    sized->setVisible(plain->visible());
    sized->setLayer(plain->layer());
    sized->setAntialiased(plain->antialiased());
    sized->setMargins(plain->margins());
    sized->setAutoMargins(plain->autoMargins());
    sized->setMinimumMargins(plain->minimumMargins());
    sized->setMinimumSize(plain->minimumSize());
    sized->setMaximumSize(plain->maximumSize());
    sized->setSizeConstraintRect(plain->sizeConstraintRect());
    // take frees the cell before the plain entry is deleted, so addElement can put the sized entry
    // at the same row and column.
    legend.take(plain);
    delete plain;
    legend.addElement(row, column, sized);
  }
}

}  // namespace qv
