#pragma once
// The program's own title and the titles of the boxes it opens about itself (its profile,
// what failed): one form, "Qorv Client [profile]", whichever window asked.

#include <QString>
#include <string>

namespace qv {

inline constexpr const char* ProgramTitle = "Qorv Client";

// The main window's title once a profile is in use.
std::string ProfileCaption(const std::string& name);

// The title of a question or note about the program: the main window's own title, without
// the caption a chart maximised in its area adds to it (the desktop would cut it to fit the
// box), or the program's title before there is a main window.
QString ProgramQuestionTitle();

}  // namespace qv
