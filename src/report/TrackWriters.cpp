/*
 * Writes track points as KML or GPX text. add() checks each line, thins it and stamps it, then
 * settles any pending break by closing and opening stretches through the subclass's hooks before
 * the point itself goes out through writePoint(). The constructors write the head of the document
 * and leave elements open that only finish() closes, so finish() has to be called once, after the
 * last point.
 */
#include "report/TrackWriters.h"

#include <cstring>
#include <string_view>

#include "page/ReportPage.h"
#include "report/NavQuality.h"
#include "runfiles/RunFileLayouts.h"

namespace vantrix::report {
using page::escapeHtml;

namespace {

namespace coo = runfiles::coo;

// The field's text, or "0" for a missing angle (gx:angles needs all three).
std::string_view angle(const runfiles::RunLine& line, std::size_t field) {
  const runfiles::FieldText& f = line.fields[field];
  return f.state == runfiles::FieldState::Number ? f.trimmed() : std::string_view("0");
}

// A point's text, put together in the file's buffer: a point is written at every line, and a
// call of StagedFile::write per piece was most of its cost.
class PointText {
 public:
  // Room for a point: its fields are cut from one coordinates line, its stamp at most 32 bytes.
  static constexpr std::size_t kMostBytes = 512;
  // The text is built directly in the space the file hands out; the destructor reports how much of
  // it was used. Nothing else should be written to the file while a PointText is alive.
  explicit PointText(StagedFile& out) : out_(out), start_(out.room(kMostBytes)), at_(start_) {}
  ~PointText() { out_.wrote(static_cast<std::size_t>(at_ - start_)); }
  PointText(const PointText&) = delete;
  PointText& operator=(const PointText&) = delete;
  // The copy doesn't count against the room taken: the pieces of one point together must stay
  // within kMostBytes, so a longer point format needs that constant raised.
  PointText& operator<<(std::string_view text) {
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
    return *this;
  }

 private:
  StagedFile& out_;
  char* start_;
  char* at_;
};

}  // namespace

// XML text and attribute values reserve the same characters as HTML ones.
std::string escapeXml(std::string_view text) { return escapeHtml(text); }

TrackWriter::TrackWriter(StagedFile& out, const TrackTiming& timing)
    : out_(out), minStepH_(timing.minStepS / 3600.0) {
  // Without a first day stamper_ stays empty, and this one fact also selects the KML geometry:
  // every tag choice below that tests stamper_ must agree from head to tail.
  if (timing.firstDay) stamper_.emplace(*timing.firstDay, timing.utcShiftMs);
}

void TrackWriter::add(const runfiles::RunLine& line) {
  const auto& f = line.fields;
  if (f[coo::lat].state != runfiles::FieldState::Number ||
      f[coo::lon].state != runfiles::FieldState::Number ||
      f[coo::height].state != runfiles::FieldState::Number) {
    return;
  }
  // Breaks are only read here and cleared further down, once the point is sure to be kept. A line
  // dropped by the thinning or for lack of a stamp therefore leaves its break waiting for the next
  // one.
  double t = f[coo::time].finite();
  // A change of mode alone starts no stretch for the thinning: it waits for the next point kept.
  bool newStretch = !segmentOpen_ || (breakPending_ && !joinPending_);
  // Half a millisecond of slack: the files print times to 0.36 ms.
  if (minStepH_ > 0 && !newStretch && !(t - lastPointH_ >= minStepH_ - 0.5e-3 / 3600.0)) return;
  char stamp[32];
  std::size_t stampLength = 0;
  if (stamper_) {
    stampLength = stamper_->write(t, stamp);
    if (stampLength == 0) return;  // a track point with a date needs its time
  }
  if (segmentOpen_ && breakPending_) {
    // At a change of mode the point is written twice, as the end of the old stretch and the start
    // of the new, but points_ counts it once.
    if (joinPending_) writePoint(line, stamp, stampLength);
    closeSegment();
    segmentOpen_ = false;
  }
  breakPending_ = joinPending_ = false;
  if (!segmentOpen_) {
    openSegment();
    segmentOpen_ = true;
    ++segments_;
  }
  writePoint(line, stamp, stampLength);
  lastPointH_ = t;
  ++points_;
}

KmlWriter::KmlWriter(StagedFile& out, const std::string& title, const std::string& description,
                     const TrackTiming& timing, bool modeStyles)
    : TrackWriter(out, timing), modeStyles_(modeStyles) {
  out_.write(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n"
      "<Document>\n<name>");
  out_.write(escapeXml(title));
  out_.write("</name>\n<description>");
  out_.write(escapeXml(description));
  if (modeStyles_) {
    out_.write("</description>\n");
    // The style ids must match the mode texts given to setMode(), since openSegment() builds each
    // styleUrl from them.
    for (const ModeStyle& style : kModeStyles) {
      // KML colours are alpha, blue, green, red.
      const std::string_view rgb(style.colour + 1, 6);
      out_.write("<Style id=\"mode-");
      out_.write(style.text);
      out_.write("\"><LineStyle><color>ff");
      // Skips the colour's first character and swaps the pairs: "#1f77b4" becomes ffb4771f with
      // the opaque alpha in front.
      out_.write(std::string(rgb.substr(4, 2)) + std::string(rgb.substr(2, 2)) +
                 std::string(rgb.substr(0, 2)));
      out_.write("</color><width>3</width></LineStyle></Style>\n");
    }
    out_.write("<Folder>\n<name>");
    out_.write(escapeXml(title));
    out_.write(
        "</name>\n<description>The colour of each stretch is the navigation unit's mode.</description>\n");
    return;
  }
  out_.write(
      "</description>\n<Style id=\"flight\"><LineStyle><color>ffb4771f</color><width>3</width>"
      "</LineStyle></Style>\n<Placemark>\n<name>");
  out_.write(escapeXml(title));
  out_.write("</name>\n<styleUrl>#flight</styleUrl>\n");
  out_.write(stamper_ ? "<gx:MultiTrack>\n<altitudeMode>absolute</altitudeMode>\n"
                        "<gx:interpolate>0</gx:interpolate>\n"
                      : "<MultiGeometry>\n");
}

// mode_ is the mode of the open stretch, nextMode_ that of the coming point. Going from A to B and
// back to A before a point is kept cancels the break; going on to C keeps the one already pending.
void KmlWriter::setMode(const char* mode) {
  if (!modeStyles_ || mode == nextMode_) return;
  nextMode_ = mode;
  if (nextMode_ != mode_)
    breakForMode();
  else
    cancelModeBreak();
}

void KmlWriter::openSegment() {
  if (modeStyles_) {
    // Taken over only here, so a stretch being closed still carries its own mode while add()
    // writes the joining point.
    mode_ = nextMode_;
    out_.write("<Placemark>\n<name>");
    out_.write(mode_);
    out_.write("</name>\n<styleUrl>#mode-");
    out_.write(mode_);
    out_.write("</styleUrl>\n");
  }
  out_.write(stamper_ ? "<gx:Track>\n<altitudeMode>absolute</altitudeMode>\n"
                      : "<LineString>\n<altitudeMode>absolute</altitudeMode>\n<coordinates>\n");
}

void KmlWriter::closeSegment() {
  out_.write(stamper_ ? "</gx:Track>\n" : "</coordinates>\n</LineString>\n");
  if (modeStyles_) out_.write("</Placemark>\n");
}

// KML puts longitude before latitude. The separators differ too: spaces in gx:coord, commas in the
// coordinates of a LineString.
void KmlWriter::writePoint(const runfiles::RunLine& line, const char* stamp, std::size_t stampLength) {
  const auto& f = line.fields;
  PointText text(out_);
  if (stamper_) {
    text << "<when>" << std::string_view(stamp, stampLength) << "</when><gx:coord>" << f[coo::lon].trimmed()
         << " " << f[coo::lat].trimmed() << " " << f[coo::height].trimmed() << "</gx:coord><gx:angles>"
         << angle(line, coo::heading) << " " << angle(line, coo::pitch) << " " << angle(line, coo::roll)
         << "</gx:angles>\n";
  } else {
    text << f[coo::lon].trimmed() << "," << f[coo::lat].trimmed() << "," << f[coo::height].trimmed() << "\n";
  }
}

void KmlWriter::finish() {
  // A run that kept no point has no open stretch; the elements opened by the constructor are still
  // closed below.
  if (segmentOpen_) closeSegment();
  segmentOpen_ = false;
  if (modeStyles_) {
    out_.write("</Folder>\n</Document>\n</kml>\n");
    return;
  }
  out_.write(stamper_ ? "</gx:MultiTrack>\n" : "</MultiGeometry>\n");
  out_.write("</Placemark>\n</Document>\n</kml>\n");
}

GpxWriter::GpxWriter(StagedFile& out, const std::string& title, const std::string& description,
                     const TrackTiming& timing)
    : TrackWriter(out, timing) {
  out_.write(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"vantrix-report\" "
      "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<metadata><name>");
  out_.write(escapeXml(title));
  out_.write("</name><desc>");
  out_.write(escapeXml(description));
  out_.write("</desc></metadata>\n<trk>\n<name>");
  out_.write(escapeXml(title));
  out_.write("</name>\n");
}

void GpxWriter::openSegment() { out_.write("<trkseg>\n"); }
void GpxWriter::closeSegment() { out_.write("</trkseg>\n"); }

void GpxWriter::writePoint(const runfiles::RunLine& line, const char* stamp, std::size_t stampLength) {
  const auto& f = line.fields;
  PointText text(out_);
  text << "<trkpt lat=\"" << f[coo::lat].trimmed() << "\" lon=\"" << f[coo::lon].trimmed() << "\"><ele>"
       << f[coo::height].trimmed() << "</ele>";
  // The length is 0 only when there is no stamper, as add() drops a point whose stamp fails.
  if (stampLength > 0) text << "<time>" << std::string_view(stamp, stampLength) << "</time>";
  text << "</trkpt>\n";
}

void GpxWriter::finish() {
  if (segmentOpen_) closeSegment();
  segmentOpen_ = false;
  out_.write("</trk>\n</gpx>\n");
}

}  // namespace vantrix::report
