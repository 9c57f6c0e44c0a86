// The flight path for map tools, written point by point as the coordinates lines come:
//   track.kml  one gx:Track per stretch between GPS time gaps (a gx:MultiTrack), absolute
//              altitude, heading, pitch (as tilt) and roll as gx:angles, a `when` per point;
//   track.gpx  one trk with a trkseg per stretch, ele and time per point.
// Without the run's date the points carry no time: the KML then holds plain LineStrings (a
// gx:Track needs a time per point) and the GPX points have no <time>; both files say so.
// Values are copied as the run's files print them. With a least step between points, a stretch
// keeps its first point and then each point at least that long after the last one kept.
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

class TrackWriter {
 public:
  virtual ~TrackWriter() = default;
  // Ends the current stretch; the next point starts a new one.
  void breakSegment() { breakPending_ = true; }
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

  StagedFile& out_;
  std::optional<TimeStamper> stamper_;
  bool segmentOpen_ = false;

 private:
  bool breakPending_ = false;
  double minStepH_ = 0;
  double lastPointH_ = 0;
  std::size_t points_ = 0;
  std::size_t segments_ = 0;
};

class KmlWriter : public TrackWriter {
 public:
  KmlWriter(StagedFile& out, const std::string& title, const std::string& description,
            const TrackTiming& timing);
  void finish() override;

 private:
  void openSegment() override;
  void closeSegment() override;
  void writePoint(const runfiles::RunLine& coo, const char* stamp, std::size_t stampLength) override;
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
