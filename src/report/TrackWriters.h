// The flight path for map tools, written point by point as the coordinates lines come:
//   track.kml  one gx:Track per stretch between GPS time gaps (a gx:MultiTrack), absolute
//              altitude, heading, pitch (as tilt) and roll as gx:angles, a `when` per point;
//   track.gpx  one trk with a trkseg per stretch, ele and time per point.
// Without the run's date the points carry no time: the KML then holds plain LineStrings (a
// gx:Track needs a time per point) and the GPX points have no <time>; both files say so.
// Values are copied as the run's files print them. With a least step between points, a stretch
// keeps its first point and then each point at least that long after the last one kept.
// With the navigation quality, track.kml is one Placemark per stretch of one mode of the unit, in
// a style per mode (its colour as on the page); a stretch ends on the first point of the next, so
// the path has no holes.
#pragma once

#include <optional>
#include <string>

#include "files/StagedFile.h"
#include "report/TimeStamps.h"
#include "runfiles/RunFileReader.h"

namespace vantrix::report {

using files::StagedFile;

// How the points are stamped and thinned.
struct TrackTiming {
  std::optional<runfiles::CivilDate> firstDay;  // no time stamps without it
  long long utcShiftMs = 0;                     // taken off the GPS time: the leap seconds for UTC
  double minStepS = 0;                          // least time between two points of a stretch
};

// Cache-line aligned: written on every line by one thread while its neighbours belong to others.
class alignas(128) TrackWriter {
 public:
  virtual ~TrackWriter() = default;
  // Ends the current stretch; the next point starts a new one.
  void breakSegment() { breakPending_ = true; }
  // The unit's mode at the next point (its console text; "none" without a sample): a track that
  // shows modes starts a stretch where it changes.
  virtual void setMode(const char* /*mode*/) {}
  // A coordinates line; left out when its latitude, longitude or height is missing.
  void add(const runfiles::RunLine& coo);
  virtual void finish() = 0;

  std::size_t points() const { return points_; }
  std::size_t segments() const { return segments_; }

 protected:
  TrackWriter(StagedFile& out, const TrackTiming& timing);
  virtual void openSegment() = 0;
  virtual void closeSegment() = 0;
  virtual void writePoint(const runfiles::RunLine& coo, const char* stamp, std::size_t stampLength) = 0;

  // A new stretch at the next point that starts where the one before ends.
  void breakForMode() {
    if (segmentOpen_ && !breakPending_) breakPending_ = joinPending_ = true;
  }
  // The mode went back before a point was kept: no new stretch after all.
  void cancelModeBreak() {
    if (joinPending_) breakPending_ = joinPending_ = false;
  }

  StagedFile& out_;
  std::optional<TimeStamper> stamper_;
  bool segmentOpen_ = false;

 private:
  bool breakPending_ = false;
  bool joinPending_ = false;
  double minStepH_ = 0;
  double lastPointH_ = 0;
  std::size_t points_ = 0;
  std::size_t segments_ = 0;
};

class KmlWriter : public TrackWriter {
 public:
  // With `modeStyles`, a style per mode and a Placemark per stretch of one mode.
  KmlWriter(StagedFile& out, const std::string& title, const std::string& description,
            const TrackTiming& timing, bool modeStyles = false);
  void finish() override;
  void setMode(const char* mode) override;

 private:
  void openSegment() override;
  void closeSegment() override;
  void writePoint(const runfiles::RunLine& coo, const char* stamp, std::size_t stampLength) override;

  bool modeStyles_;
  std::string mode_, nextMode_;
};

class GpxWriter : public TrackWriter {
 public:
  GpxWriter(StagedFile& out, const std::string& title, const std::string& description,
            const TrackTiming& timing);
  void finish() override;

 private:
  void openSegment() override;
  void closeSegment() override;
  void writePoint(const runfiles::RunLine& coo, const char* stamp, std::size_t stampLength) override;
};

std::string escapeXml(std::string_view text);

}  // namespace vantrix::report
