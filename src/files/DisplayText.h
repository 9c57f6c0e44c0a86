// How the companion programs show a name or a line that came from outside (a file name, a
// title, a console line): file names are bytes, and not every byte sequence is text.
//
// The rule, in every program: where a format holds bytes (CSV, the run's own text files, the
// dialog) a name is stored exactly as it is; where a format or a terminal needs text (JSON,
// HTML, XML, messages, compare's text report) it is shown with every byte that is not part of
// well-formed UTF-8, and every control character (C0, DEL, C1), written as \xNN. Printable
// text, including any well-formed non-ASCII character, is shown unchanged.
#pragma once

#include <string>
#include <string_view>

namespace vantrix::files {

std::string displayText(std::string_view bytes);

// Whether displayText() would change `bytes`.
bool needsEscaping(std::string_view bytes);

}  // namespace vantrix::files
