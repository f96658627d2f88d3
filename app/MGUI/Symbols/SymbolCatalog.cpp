#include "SymbolCatalog.hpp"

#include "SymbolMap.hpp"

namespace mgui {

QStringList SymbolCatalog::names() const { return symbolNames(); }

} // namespace mgui
