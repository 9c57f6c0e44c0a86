// One self-contained HTML page of plots: uPlot and the page's script and style are inlined, the
// data travels as JSON inside the page, nothing is fetched. The pieces are independent of what
// the page shows, so that other tools (a comparison of two runs) can build their pages with them.
//
// The page is: a header (title and lines of facts), free HTML sections (tables, notes), then the
// panels in the order added. Series panels share one time axis, with a synced cursor and zoom.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "page/MinMaxDecimator.h"

namespace vantrix::page {

struct PlotSeries {
  std::string label;
  std::string unit;
  std::vector<double> values;  // NaN where missing
  bool rightAxis = false;      // on a second axis at the right
};

// A time-series panel: x in hours, any number of series.
struct SeriesPanel {
  std::string id;
  std::string title;
  std::string yLabel;
  std::string rightLabel;
  std::string note;
  std::vector<double> x;
  std::vector<PlotSeries> series;
  std::size_t rows = 0;      // rows the panel was made from (0: as many as x)
  std::size_t thinning = 1;  // the panel shows about 1 of this many rows
  // Every row, in the page's detail files (ReportPage::setDetailIndex): the file's name there and
  // per series the column it shows, or two columns {a, b} for a minus b. Empty: none.
  std::string detailFile;
  std::vector<std::vector<int>> detailColumns;
};

// Builds a series panel from decimated columns; `labels` and `units` give one entry per column.
SeriesPanel seriesPanel(std::string id, std::string title, std::string yLabel, DecimatedSeries data,
                        const std::vector<std::string>& labels, const std::vector<std::string>& units);

// The ground track: east and north in km from its first point, with the time of each point.
struct TrackPanel {
  std::string title = "Ground track";
  std::string note;
  std::vector<double> time, east, north;
};

// Marks on a strip sharing the time axis; each lane is one kind of event.
struct EventPanel {
  std::string title = "Events";
  std::string note;
  std::vector<std::string> lanes;
  struct Mark {
    double timeH;
    std::size_t lane;
    std::size_t count = 1;  // events of the lane at this one instant
  };
  std::vector<Mark> marks;
  double fromH = 0, toH = 0;  // the time span of the other panels, so the strip lines up
};

// The navigation unit's quality over time: its mode as coloured bands, the figure-of-merit
// digits as step lines. Each entry holds until the next; `mode` indexes `modes` (and `colours`,
// "#rrggbb"). Without entries the panel shows its note (why there is no quality). The ground
// track takes the colour of the mode at each point when the page has such a panel.
struct QualityPanel {
  std::string title = "Navigation quality";
  std::string note;
  std::vector<std::string> modes, colours;
  std::vector<double> x;
  std::vector<int> mode;
  std::vector<std::array<int, 3>> fom;
};

std::string escapeHtml(std::string_view text);

// A table of (label, value, unit) rows, class "summary", with the given id.
std::string htmlTable(std::string_view id, const std::vector<std::vector<std::string>>& rows);

class ReportPage {
 public:
  explicit ReportPage(std::string title) : title_(std::move(title)) {}

  void addFact(std::string html) { facts_.push_back(std::move(html)); }  // a header line
  void addSection(std::string html) { sections_.push_back(std::move(html)); }
  // Beside the lead panels (a compact summary); at the end of the page (long lists).
  void addAside(std::string html) { asides_.push_back(std::move(html)); }
  void addFooter(std::string html) { footers_.push_back(std::move(html)); }
  // The first `count` panels lead the page, beside the asides.
  void setLeadPanels(std::size_t count) { leadPanels_ = count; }
  // Time bands shaded on every time panel (GPS time gaps, dropouts); `kind` names the band's
  // class: "gps-gap" or "dropout".
  void addBand(double fromH, double toH, const std::string& kind);
  // The detail files beside the page, as a JSON object {"dir": ..., "files": {name: index}}.
  void setDetailIndex(std::string json) { detailJson_ = std::move(json); }
  void addPanel(SeriesPanel panel);
  void addPanel(TrackPanel panel);
  void addPanel(EventPanel panel);
  void addPanel(const QualityPanel& panel);
  // The time range the panels open with (hours); without it each panel shows all its data.
  void setTimeSpan(double fromH, double toH) {
    spanFrom_ = fromH;
    spanTo_ = toH;
  }

  // The complete page.
  std::string render() const;

 private:
  std::string title_;
  std::vector<std::string> facts_;
  std::vector<std::string> sections_, asides_, footers_;
  std::size_t leadPanels_ = 0;
  std::vector<std::string> bandsJson_;
  std::string detailJson_ = "null";
  std::vector<std::string> panelsJson_;  // each panel as a JSON object, in order
  double spanFrom_ = 0, spanTo_ = 0;
};

}  // namespace vantrix::page
