#pragma once
// Statement texts are written with named placeholders (":COD"); the client library binds
// by position ("?"). Placeholders are numbered in the order they appear.

#include <string>
#include <string_view>

namespace qv::db {

// Replaces every ":NAME" outside quotes by "?".
std::string PositionalSql(std::string_view text);

}  // namespace qv::db
