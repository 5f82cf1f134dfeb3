/*
 * Defines the analysis server's lists, each starting empty, and finds a product by name with a
 * linear scan that ignores letter case.
 */
#include "app/ServerLists.h"

#include "util/Text.h"

namespace qv {

std::string AccImagesUrl;
std::vector<TAccumulateDynamic> AccumulateList;
std::vector<std::string> AccKindList;
std::vector<TNamedId> AccProductList;
std::vector<TNamedId> TbTFutureList;
TAcc30UpdateInfo Acc30Info;
TAcc30UpdateInfo Acc30Info2;

// With duplicate names the first match, the lowest index, is returned.
int FindAccProduct(const std::vector<TNamedId>& products, const std::string& name) {
  for (std::size_t i = 0; i < products.size(); ++i)
    if (SameText(products[i].Name, name)) return static_cast<int>(i);
  return -1;
}

}  // namespace qv
