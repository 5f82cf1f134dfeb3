#pragma once
// Lines and fields of the analysis server's text files.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The fields of a line, cut at `delimiter` and also at blanks and control characters
// (codes 1 to 32), which are dropped around fields; a field in double quotes keeps such
// characters ("" inside it stands for one quote). Two delimiters in a row give an empty
// field between them; a delimiter that ends the line gives an empty last field, one
// followed by a blank does not. A blank inside an unquoted value starts the next field.
std::vector<std::string> SplitDelimited(std::string_view line, char delimiter);

// The fields of a "|"-separated line of a server text file, taken by position afterwards.
std::vector<std::string> SplitServerLine(std::string_view line);

// The lines of a text; CR LF, LF and CR each end a line, and a final line break adds no
// empty line.
std::vector<std::string> SplitTextLines(std::string_view text);
// The lines of a file; empty when it is missing or cannot be read.
std::vector<std::string> ReadTextLines(const std::filesystem::path& file);

}  // namespace qv
