/*
 * Builds one self-contained HTML page whose plots are described by JSON embedded in it. Each
 * addPanel turns its panel into JSON text at once and appends it to a shared list, so panels keep
 * the order of the calls and later changes to the caller's data have no effect. Bands are
 * collected the same way. At the end render joins these texts with the stored HTML pieces, the
 * styles and the scripts, changing nothing, so it can be called again after more has been added.
 */
#include "page/ReportPage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "page/EmbeddedAssets.h"

namespace vantrix::page {
namespace {

using nlohmann::json;

// NaN becomes null (a gap in the plot).
json numbers(const std::vector<double>& values) {
  // Starting from an explicit array makes an empty input come out as [], where a default json
  // value would be null. Infinities become null as well as NaN.
  json array = json::array();
  for (double v : values) {
    if (std::isfinite(v)) {
      array.push_back(v);
    } else {
      array.push_back(nullptr);
    }
  }
  return array;
}

// Inside a <script> element only "</" can end it early; in JSON it can only stand in a string,
// where "<\/" means the same.
std::string scriptSafe(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '<' && i + 1 < text.size() && text[i + 1] == '/') out += '\\';
  }
  return out;
}

}  // namespace

// Works in a single pass, so the ampersands it adds are not escaped again, but a second call on
// the same text would escape them. Single quotes are left alone: an attribute holding the result
// must be in double quotes, as in htmlTable.
std::string escapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string htmlTable(std::string_view id, const std::vector<std::vector<std::string>>& rows) {
  std::string html = "<table class=\"summary\" id=\"" + escapeHtml(id) + "\">\n";
  for (const auto& row : rows) {
    html += "<tr>";
    for (std::size_t c = 0; c < row.size(); ++c) {
      html += c == 1 ? "<td class=\"value\">" : "<td>";
      html += escapeHtml(row[c]);
      html += "</td>";
    }
    html += "</tr>\n";
  }
  return html + "</table>\n";
}

// Takes over the thinned data and pairs each column with the label and unit at the same index.
// Fewer labels or units than columns makes at() throw std::out_of_range; extra ones are ignored.
// Every series starts on the left axis.
SeriesPanel seriesPanel(std::string id, std::string title, std::string yLabel, DecimatedSeries data,
                        const std::vector<std::string>& labels, const std::vector<std::string>& units) {
  SeriesPanel panel;
  panel.id = std::move(id);
  panel.title = std::move(title);
  panel.yLabel = std::move(yLabel);
  panel.x = std::move(data.x);
  panel.rows = data.rows;
  panel.thinning = data.rowsPerBucket;
  for (std::size_t c = 0; c < data.columns.size(); ++c) {
    panel.series.push_back({labels.at(c), units.at(c), std::move(data.columns[c]), false});
  }
  return panel;
}

void ReportPage::addPanel(SeriesPanel panel) {
  json series = json::array();
  for (const PlotSeries& s : panel.series) {
    series.push_back({{"label", s.label},
                      {"unit", s.unit},
                      {"values", numbers(s.values)},
                      {"axis", s.rightAxis ? "right" : "left"}});
  }
  json object = {{"kind", "series"},
                 {"id", panel.id},
                 {"title", panel.title},
                 {"yLabel", panel.yLabel},
                 {"rightLabel", panel.rightLabel},
                 {"note", panel.note},
                 {"x", numbers(panel.x)},
                 {"rows", panel.rows},
                 {"thinning", panel.thinning},
                 {"series", series}};
  if (!panel.detailFile.empty()) {
    object["detail"] = {{"file", panel.detailFile}, {"columns", panel.detailColumns}};
  }
  // The default dump throws when a string is not valid UTF-8, so titles, labels and notes must be
  // UTF-8 by this point.
  panelsJson_.push_back(object.dump());
}

void ReportPage::addPanel(TrackPanel panel) {
  json object = {{"kind", "track"},
                 {"id", "track"},
                 {"title", panel.title},
                 {"note", panel.note},
                 {"time", numbers(panel.time)},
                 {"east", numbers(panel.east)},
                 {"north", numbers(panel.north)}};
  // The start and end marks are indices into the arrays, 0 and 2 for three points. The test for an
  // empty track also keeps the unsigned size() - 1 from wrapping round.
  if (!panel.time.empty()) {
    object["start"] = 0;
    object["end"] = panel.time.size() - 1;
  } else {
    object["start"] = nullptr;
    object["end"] = nullptr;
  }
  panelsJson_.push_back(object.dump());
}

void ReportPage::addPanel(EventPanel panel) {
  // One x array for all lanes: the marks in time order, framed by the span of the run so that
  // the strip's axis matches the other panels.
  std::sort(panel.marks.begin(), panel.marks.end(), [](const EventPanel::Mark& a, const EventPanel::Mark& b) {
    // Ordering equal times by lane puts marks of the same lane and instant next to each other,
    // which the merging below relies on: it compares a mark with the last one kept and no other.
    return a.timeH < b.timeH || (a.timeH == b.timeH && a.lane < b.lane);
  });
  // Marks of one lane at one instant become one mark with their count.
  std::vector<EventPanel::Mark> marks;
  for (const auto& mark : panel.marks) {
    if (!marks.empty() && marks.back().timeH == mark.timeH && marks.back().lane == mark.lane) {
      marks.back().count += mark.count;
    } else {
      marks.push_back(mark);
    }
  }
  panel.marks = std::move(marks);
  std::vector<double> x;
  std::vector<double> counts;
  std::vector<std::vector<double>> values(panel.lanes.size());
  // Adds one instant to every array, so that all stay the same length. Only the mark's own lane
  // gets a value, its number counted from 1: with three lanes, a mark in lane 1 with count 4 adds
  // NaN, 2, NaN and a count of 4.
  auto push = [&](double t, std::size_t lane, std::size_t count) {
    x.push_back(t);
    counts.push_back(static_cast<double>(count));
    for (std::size_t l = 0; l < values.size(); ++l) {
      values[l].push_back(l == lane ? static_cast<double>(lane + 1)
                                    : std::numeric_limits<double>::quiet_NaN());
    }
  };
  if (!panel.marks.empty()) {
    // A lane equal to values.size() matches none, so the two framing rows hold NaN in every lane.
    // The frame widens to take in marks outside the run: for a run from 8.0 to 10.0 with its first
    // mark at 7.9, x starts at 7.9. Without marks all arrays stay empty.
    push(std::min(panel.fromH, panel.marks.front().timeH), values.size(), 0);
    for (const auto& mark : panel.marks) push(mark.timeH, mark.lane, mark.count);
    push(std::max(panel.toH, panel.marks.back().timeH), values.size(), 0);
  }
  json lanes = json::array();
  for (const auto& lane : panel.lanes) lanes.push_back(lane);
  json laneValues = json::array();
  for (const auto& v : values) laneValues.push_back(numbers(v));
  json object = {{"kind", "events"}, {"id", "events"},  {"title", panel.title}, {"note", panel.note},
                 {"lanes", lanes},   {"x", numbers(x)}, {"values", laneValues}, {"counts", numbers(counts)}};
  panelsJson_.push_back(object.dump());
}

void ReportPage::addPanel(const QualityPanel& panel) {
  // Turns the digits round from one triple per sample to one array per digit: {1, 2, 3} and {4, 5,
  // 6} become [1, 4], [2, 5] and [3, 6].
  json fom = json::array({json::array(), json::array(), json::array()});
  for (const auto& digits : panel.fom)
    for (std::size_t d = 0; d < 3; ++d) fom[d].push_back(digits[d]);
  json object = {{"kind", "quality"},     {"id", "quality"},      {"title", panel.title},
                 {"note", panel.note},    {"modes", panel.modes}, {"colours", panel.colours},
                 {"x", numbers(panel.x)}, {"mode", panel.mode},   {"fom", fom}};
  panelsJson_.push_back(object.dump());
}

void ReportPage::addBand(double fromH, double toH, const std::string& kind) {
  // A band needs two real ends, as JSON has no number for NaN or infinity; one without them is
  // dropped silently.
  if (!(std::isfinite(fromH) && std::isfinite(toH))) return;
  bandsJson_.push_back(json::array({fromH, toH, kind}).dump());
}

std::string ReportPage::render() const {
  std::string page;
  page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  page += "<title>" + escapeHtml(title_) + "</title>\n";
  page += "<style>\n";
  page += uplotStyle();
  page += "\n</style>\n<style>\n";
  page += pageStyle();
  page += "</style>\n</head>\n<body>\n<header>\n<h1>" + escapeHtml(title_) + "</h1>\n";
  // Facts go in as they are stored, with no escaping here, unlike the title. The same holds for
  // sections, asides and footers.
  for (const std::string& fact : facts_) page += "<p>" + fact + "</p>\n";
  page += "</header>\n";
  for (const std::string& section : sections_) page += section;
  // The lead block exists only when some panels are to lead, and the asides then stand within it;
  // otherwise they follow the sections directly.
  if (leadPanels_ > 0) {
    page += "<div id=\"lead\"><div id=\"lead-panels\"></div><aside id=\"lead-aside\">\n";
    for (const std::string& aside : asides_) page += aside;
    page += "</aside></div>\n";
  } else {
    for (const std::string& aside : asides_) page += aside;
  }
  page += "<div id=\"panels\"></div>\n";
  for (const std::string& footer : footers_) page += footer;
  // The data and the elements for the panels come before the scripts because an inline script runs
  // as soon as the browser reaches it and can find only what stands above it.
  page += "<script type=\"application/json\" id=\"vantrix-data\">{\"panels\":[";
  for (std::size_t n = 0; n < panelsJson_.size(); ++n) {
    if (n > 0) page += ",\n";
    page += scriptSafe(panelsJson_[n]);
  }
  page += "],\"lead\":" + std::to_string(leadPanels_) + ",\"bands\":[";
  for (std::size_t n = 0; n < bandsJson_.size(); ++n) {
    if (n > 0) page += ",";
    page += scriptSafe(bandsJson_[n]);
  }
  // The stored detail text is placed as a bare JSON value, so it must be a complete one: an empty
  // text would make the whole data block unparsable.
  page += "],\"detail\":" + scriptSafe(detailJson_) + ",\"span\":";
  // A span that is unset, empty or reversed is written as null.
  if (std::isfinite(spanFrom_) && std::isfinite(spanTo_) && spanFrom_ < spanTo_) {
    page += json::array({spanFrom_, spanTo_}).dump();
  } else {
    page += "null";
  }
  page += "}</script>\n";
  page += "<!-- uPlot (MIT licence, see third_party/uplot/LICENSE) -->\n<script>\n";
  // The plot library goes in ahead of the page's own script, since inline scripts run in document
  // order.
  page += uplotScript();
  page += "\n</script>\n<script>\n";
  page += pageScript();
  page += "</script>\n</body>\n</html>\n";
  return page;
}

}  // namespace vantrix::page
