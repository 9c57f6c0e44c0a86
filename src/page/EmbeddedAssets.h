// Files built into vantrix-report, so that its page needs nothing beside itself: the vendored
// uPlot build (third_party/uplot) and the page's own script and style (src/page/page.*).
#pragma once

#include <string_view>

namespace vantrix::page {

std::string_view uplotScript();   // uPlot.iife.min.js
std::string_view uplotStyle();    // uPlot.min.css
std::string_view uplotLicense();  // uPlot's MIT licence text
std::string_view pageScript();    // page.js: builds the panels from the page's data
std::string_view pageStyle();     // page.css

}  // namespace vantrix::page
