#include "export/avi_export.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/translation.h"
#include "export/export_cancel.h"
#include "imaging/bitmap.h"
#include "imaging/frame_codec.h"
#include "imaging/image_loaders.h"
#include "imaging/image_surface.h"
#include "imaging/vector_canvas.h"
#include "items/sound_object.h"
#include "movie/pointer_drawing.h"
#include "movie/shown_frames.h"
#include "movie/vistrel.h"
#include "platform/message_service.h"
#include "platform/progress_sink.h"

using platform::MB_ICONWARNING;
using platform::MB_OK;
namespace video = platform::video;

namespace {

constexpr uint32_t kSlotMs = 100;  // ten frames a second
constexpr uint32_t kCinepak = 0x64697663;  // "cvid"

}  // namespace

// ---------------------------------------------------------------- writer

AviWriter::AviWriter() : frame_limit_(kAviLongestMovieHours * 3600 * (1000 / kSlotMs)) {}
AviWriter::~AviWriter() { Abandon(); }

bool AviWriter::Fail(const std::string& why) {
  if (error_.empty()) error_ = why;
  return false;
}

bool AviWriter::Open(const std::filesystem::path& path, const video::FrameFormat& input, uint32_t type,
                     uint32_t handler, int quality) {
  Abandon();
  error_.clear();
  frame_count_ = 0;
  type_ = type;
  handler_ = handler;
  quality_ = quality;
  input_ = input;
  if (!file_.create(path)) return Fail(file_.error());
  if (!CreateVideoStream(input)) {
    Abandon();
    return false;
  }
  return true;
}

bool AviWriter::CreateVideoStream(const video::FrameFormat& input) {
  video::AviStreamInfo info;
  info.type = video::fourcc("vids");
  info.handler = 0;
  info.scale = 1;
  info.rate = 1000 / kSlotMs;
  info.frame_right = int16_t(input.width);
  info.frame_bottom = int16_t(input.height);
  video::FrameFormat output = input;
  if (!(type_ == video::kNoCompressor && handler_ == video::kNoCompressor)) {
    compressor_ = video::open_compressor(type_, handler_);
    if (!compressor_) return Fail("The video compressor is not available.");
    const auto format = compressor_->output_format(input);
    if (!format) return Fail("The video compressor cannot take frames of this size.");
    if (compressor_->max_compressed_size(input) < 1) return Fail("The video compressor cannot take frames of this size.");
    if (!compressor_->begin(input, int(info.rate), quality_)) return Fail("The video compressor refused to start.");
    output = *format;
    info.handler = handler_;
  }
  video_stream_ = file_.add_stream(info, output.bytes());
  if (video_stream_ < 0) return Fail("The video stream could not be made.");
  return true;
}

bool AviWriter::AddAudio(const std::filesystem::path& wav, int64_t lead_ms) {
  if (!file_.is_open() || frame_count_ > 0 || audio_stream_ >= 0) return Fail("The sound comes too late.");
  auto reader = std::make_unique<video::WavReader>();
  if (!reader->open(wav)) return Fail(reader->error());
  const video::WaveFormatEx& f = reader->format();
  const uint64_t shift = uint64_t(lead_ms < 0 ? -lead_ms : lead_ms) * f.samples_per_sec / 1000;
  if (lead_ms < 0)
    reader->skip(shift);
  else
    silence_frames_ = shift;
  audio_total_ = silence_frames_ + reader->frames() - std::min(reader->frames(), lead_ms < 0 ? shift : 0);
  if (audio_total_ > 0xFFFFFFFFull) return Fail("The sound is too long for an AVI file.");
  video::AviStreamInfo info;
  info.type = video::fourcc("auds");
  info.handler = 0;
  info.scale = f.block_align;
  info.rate = f.samples_per_sec * f.block_align;
  info.sample_size = f.block_align;
  audio_stream_ = file_.add_stream(info, video::wave_format_bytes(f));
  if (audio_stream_ < 0) return Fail("The sound stream could not be made.");
  wav_ = std::move(reader);
  return true;
}

bool AviWriter::WriteAudioUpTo(uint64_t ms) {
  if (!wav_) return true;
  const video::WaveFormatEx& f = wav_->format();
  const uint64_t target = ms == UINT64_MAX ? audio_total_ : std::min(audio_total_, ms * f.samples_per_sec / 1000);
  while (audio_frames_ < target) {
    // A second a chunk, so that sound and pictures stay close in the file.
    const uint64_t count = std::min<uint64_t>(f.samples_per_sec, audio_total_ - audio_frames_);
    buffer_.clear();
    uint64_t silent = std::min(count, silence_frames_);
    if (silent) {
      buffer_.assign(size_t(silent) * f.block_align, f.bits_per_sample == 8 ? 0x80 : 0);
      silence_frames_ -= silent;
    }
    if (count > silent && wav_->read(count - silent, &buffer_) != count - silent)
      return Fail(wav_->error().empty() ? "The sound file could not be read." : wav_->error());
    if (!file_.write(audio_stream_, buffer_, true, uint32_t(count))) return Fail(file_.error());
    audio_frames_ += count;
  }
  return true;
}

bool AviWriter::WriteFrame(const video::FrameView& frame) {
  if (!file_.is_open() || video_stream_ < 0) return Fail("The file is not open.");
  if (frame.width != input_.width || frame.height != input_.height) return Fail("A frame of the wrong size.");
  if (frame_count_ >= frame_limit_)
    return Fail(FormatTranslated("The movie would run longer than %u hours.", kAviLongestMovieHours));
  // The sound up to this frame's end goes first, a second at a time.
  if (!WriteAudioUpTo((uint64_t(frame_count_) + 1) * kSlotMs)) return false;
  bool ok;
  if (compressor_) {
    bool key = false;
    if (!compressor_->compress(frame, frame_count_ == 0, frame_count_, &buffer_, &key))
      return Fail("A frame could not be compressed.");
    ok = file_.write(video_stream_, buffer_, key, 1);
  } else {
    // DIB rows: bottom row first, each padded to four bytes.
    const size_t row = (size_t(frame.width) * 3 + 3) & ~size_t(3);
    std::vector<std::span<const uint8_t>> rows;
    rows.reserve(size_t(frame.height));
    const uint8_t pad[4] = {0, 0, 0, 0};
    const size_t visible = size_t(frame.width) * 3;
    const bool padded_rows = size_t(frame.stride) >= row;
    for (int y = frame.height - 1; y >= 0; --y) {
      const uint8_t* p = frame.top_row + size_t(y) * frame.stride;
      if (padded_rows) {
        rows.emplace_back(p, row);
      } else {
        rows.emplace_back(p, visible);
        rows.emplace_back(pad, row - visible);
      }
    }
    // Every uncompressed frame stands on its own: each is a key frame.
    ok = file_.write(video_stream_, rows, true, 1);
  }
  if (!ok) return Fail(file_.error());
  ++frame_count_;
  return true;
}

bool AviWriter::Close() {
  if (!file_.is_open()) return Fail("The file is not open.");
  bool ok = WriteAudioUpTo(UINT64_MAX);
  if (compressor_) compressor_->end();
  compressor_.reset();
  wav_.reset();
  if (!ok) {
    file_.abandon();
    return false;
  }
  if (!file_.finish()) return Fail(file_.error());
  return true;
}

void AviWriter::Abandon() {
  if (compressor_) compressor_->end();
  compressor_.reset();
  wav_.reset();
  file_.abandon();
  video_stream_ = audio_stream_ = -1;
  silence_frames_ = audio_frames_ = audio_total_ = 0;
}

// ---------------------------------------------------------------- export

AviFrameSize AviOutputSize(int capture_width, int capture_height, const AviExportSettings& s) {
  AviFrameSize out{capture_width, capture_height, false};
  if (capture_width <= 0 || capture_height <= 0) return AviFrameSize{};
  if (s.largest_width < capture_width || s.largest_height < capture_height) {
    // Fitted into the largest size with the capture's aspect.
    const double ratio = double(capture_width) / capture_height;
    if (s.largest_width < ratio * s.largest_height) {
      out.width = s.largest_width;
      out.height = int(s.largest_width / ratio);
    } else {
      out.height = s.largest_height;
      out.width = int(ratio * s.largest_height);
    }
    out.scaled = true;
  }
  const bool cinepak = s.compressor_type == video::kCompressorType && s.compressor_handler == kCinepak;
  if (s.width_multiple_of_4 || cinepak) out.width &= ~3;
  if (s.height_multiple_of_4 || cinepak) out.height &= ~3;
  if (out.width <= 0 || out.height <= 0) return AviFrameSize{};
  return out;
}

namespace {

class AviExporter {
 public:
  AviExporter(const AviExportSettings& settings, const vistrel& project)
      : s_(settings), project_(project), cap_(project.capture_rect) {}

  void Run();

 private:
  void PaintRecordedFrame(const rect_item& record);
  void WriteSlot(uint64_t time);
  void DrawObjects(uint32_t time);
  void DrawPointer(uint32_t time);
  // Names the user's file with the writer's reason (a full disk among them);
  // the writer has removed what it had written.
  [[noreturn]] void WriteFailed() const {
    throw ExportFailed(FormatTranslated("The AVI file \"%s\" could not be written: %s", s_.path.string().c_str(),
                                        writer_.error().c_str()));
  }
  void Progress(int32_t position) {
    SinkCall(s_.sink, [&](ProgressSink& sink) { sink.SetPos(position); });
  }

  const AviExportSettings& s_;
  const vistrel& project_;
  const platform::Rect cap_;
  int cap_w_ = 0, cap_h_ = 0;
  AviFrameSize size_;
  AviWriter writer_;
  Owned<ImageSurface> base_, frame_;
  object_store objects_;  // the export's own copy: drawing may change objects
  std::vector<track_point> points_;
};

void AviExporter::Run() {
  cap_w_ = cap_.right - cap_.left;
  cap_h_ = cap_.bottom - cap_.top;
  size_ = AviOutputSize(cap_w_, cap_h_, s_);
  // Pointer, objects and sound go on after the last recorded frame to the
  // project's end, the still picture after the last thing the project
  // holds for at most kAviLongestStillEndMs: an end time from a damaged
  // file must not fill the disk with copies of it.
  // (Found before the frame lists are held: it reads them too.)
  const uint64_t end = std::min<uint64_t>(project_.end_ms, uint64_t(project_.latest_time()) + kAviLongestStillEndMs);
  ConstFrameLock lists(&project_.frame_lists);
  SinkCall(s_.sink, [&](ProgressSink& sink) { sink.SetRange(int32_t(lists->frames.size())); });
  if (size_.width <= 0) throw ExportFailed("The movie has no picture to export.");
  const video::FrameFormat format = video::FrameFormat::rgb24(size_.width, size_.height);
  const int quality = std::clamp(s_.quality, 0, 100) * 100;
  if (!writer_.Open(s_.path, format, s_.compressor_type, s_.compressor_handler, quality))
    WriteFailed();
  if (s_.riff_limit_for_tests) writer_.set_riff_limit_for_tests(s_.riff_limit_for_tests);
  if (s_.frame_limit_for_tests) writer_.set_frame_limit_for_tests(s_.frame_limit_for_tests);

  if (s_.sound) {
    // The synchronised sound: the first one shown.
    for (const auto& object : project_.objects.objects()) {
      const auto* shown = dynamic_cast<const sound_object*>(object.get());
      if (!shown || shown->locked != 1 || !shown->visible) continue;
      const sound_object& sound = *shown;
      // Only a file of the project folder.
      if (!is_plain_file_name(sound.wav_name)) {
        platform::log_line("Sound left out of the AVI file: " + sound.wav_name);
        break;
      }
      const int64_t lead = int64_t(sound.start_ms) - int64_t(project_.start_ms);
      if (!writer_.AddAudio(std::filesystem::path(project_.folder) / sound.wav_name, lead))
        platform::log_line("Sound left out of the AVI file: " + writer_.error());
      break;
    }
  }

  base_.reset(surface_create(cap_w_, cap_h_, 24, surface_masks::kDibRed, surface_masks::kDibGreen,
                             surface_masks::kDibBlue));
  frame_.reset(surface_create(cap_w_, cap_h_, 24, surface_masks::kDibRed, surface_masks::kDibGreen,
                              surface_masks::kDibBlue));
  if (!base_ || !frame_) throw ExportFailed("The movie's picture is too large for an AVI file.");
  objects_.copy_from(project_.objects);
  // The export's own pointer box decides, whether or not the editor shows
  // the pointer now.
  if (s_.pointer) {
    ConstTrackLock track(&project_.track.record);
    points_.assign(track->points.begin(), track->points.end());
  }

  // Slot k covers start + 100 k ms to 100 ms later: it shows the recorded
  // frames as they stand at its end (the rule of movie/shown_frames.h,
  // which the view and the other exports follow), with the objects and the
  // pointer of its start.
  // No slot lies past the end either: a recorded frame from after it (a
  // damaged time) is not part of the movie, and walking up to it would write
  // copies of the still picture for as long as its time says.
  uint64_t slot = 0;
  auto slot_time = [&](uint64_t k) { return uint64_t(project_.start_ms) + k * kSlotMs; };
  const uint64_t last_slot = end > project_.start_ms ? (end - project_.start_ms) / kSlotMs : 0;
  bool first = true;
  int32_t done = 0;
  for (const auto& record : lists->frames) {
    ThrowIfCancelled(s_.sink);
    const int64_t from = record_shown_from_frame(*record, first, project_.start_ms);
    if (from >= 0 && uint64_t(from) <= last_slot) {
      while (slot < uint64_t(from)) WriteSlot(slot_time(slot++));
      PaintRecordedFrame(*record);
    }
    if (!first) Progress(done++);
    first = false;
  }
  // The last recorded frame's slot; pointer, objects and sound go on to the
  // project's end.
  if (!lists->frames.empty()) {
    do {
      WriteSlot(slot_time(slot++));
    } while (slot_time(slot) <= end);
  }
  ThrowIfCancelled(s_.sink);
  if (!writer_.Close()) WriteFailed();
}

void AviExporter::PaintRecordedFrame(const rect_item& record) {
  const int entries = record.is_switched_off() ? 0 : std::min<int>(record.count, kFrameSlots);
  for (int slot = 0; slot < entries; ++slot) {
    const uint8_t* data = record.images[slot];
    if (!data || !record.sizes[slot]) continue;
    Owned<ImageSurface> image;
    if (record.entry_kind[slot] == ENTRY_JPEG)
      image.reset(jpeg_decode_surface(data, record.sizes[slot]));
    else
      image.reset(lossless_decode(data, record.sizes[slot]));
    if (!image) continue;  // the decoder has said why
    const platform::Rect& r = record.rects[slot];
    surface_blit(base_.get(), r.left - cap_.left, r.top - cap_.top, image.get(), 0, 0, image->width, image->height);
  }
}

void AviExporter::WriteSlot(uint64_t time64) {
  ThrowIfCancelled(s_.sink);
  const uint32_t time = uint32_t(std::min<uint64_t>(time64, UINT32_MAX));
  std::memcpy(frame_->pixels(), base_->pixels(), base_->pixel_bytes());
  DrawObjects(time);
  if (!points_.empty()) DrawPointer(time);
  video::FrameView view;
  Owned<ImageSurface> scaled;
  if (size_.scaled) {
    scaled.reset(surface_resize_smooth(frame_.get(), size_.width, size_.height));
    if (!scaled) throw std::bad_alloc();
    view = {scaled->row(0), scaled->pitch, size_.width, size_.height};
  } else {
    view = {frame_->row(0), frame_->pitch, size_.width, size_.height};
  }
  if (!writer_.WriteFrame(view)) WriteFailed();
}

void AviExporter::DrawObjects(uint32_t time) {
  // As the editor shows them: shown objects of the movie's own scene, the
  // last of the list first, so that the first ends on top.
  std::vector<timeline_object*> due;
  auto& list = objects_.objects();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    timeline_object* o = it->get();
    if (dynamic_cast<const sound_object*>(o) || !o->visible || o->scene != 0) continue;
    if (o->start_ms <= time && time <= o->end_ms) due.push_back(o);
  }
  if (due.empty()) return;
  VectorCanvas canvas;
  // The frame is top-down: the canvas takes its last row and a negative stride.
  canvas.Attach(frame_->row(cap_h_ - 1), cap_w_, cap_h_, -int(frame_->pitch));
  CurrentCanvasScope scope(&canvas);
  QImage image(frame_->pixels(), cap_w_, cap_h_, frame_->pitch, QImage::Format_BGR888);
  QPainter painter(&image);
  for (timeline_object* o : due) o->draw(&painter, -cap_.left, -cap_.top, 100.0, 1, time);
  painter.end();
  canvas.Detach();
}

void AviExporter::DrawPointer(uint32_t time) {
  // A: the last point at or before the time (the first when all are later);
  // B: the first point after it, towards which the pointer moves.
  auto after = std::upper_bound(points_.begin(), points_.end(), time,
                                [](uint32_t t, const track_point& p) { return t < p.time_ms; });
  const track_point& a = after == points_.begin() ? points_.front() : *std::prev(after);
  if (a.kind == TRACK_HIDDEN) return;
  double x = a.x, y = a.y;
  if (after != points_.end() && after->time_ms != a.time_ms && time >= a.time_ms) {
    const double f = double(time - a.time_ms) / double(after->time_ms - a.time_ms);
    x = std::trunc(a.x + (after->x - a.x) * f);
    y = std::trunc(a.y + (after->y - a.y) * f);
  }
  // The view's own pointer drawing, at the frame's scale.
  ConstTrackLock track(&project_.track.record);
  const PointerTarget target{frame_->row(0), int(frame_->pitch), cap_w_, cap_h_, 3};
  draw_recorded_pointer(target, project_, *track, a, int(x), int(y), -cap_.left, -cap_.top, 100.0);
}

}  // namespace

bool ExportAviFile(const AviExportSettings& settings) {
  if (!settings.project || settings.largest_width <= 0 || settings.largest_height <= 0) return false;
  bool cancelled = false;
  const bool written = RunExportJob([&] {
    try {
      AviExporter exporter(settings, *settings.project);
      exporter.Run();
    } catch (const ExportCancelled&) {
      cancelled = true;  // the user knows; the dialog reports nothing more
      throw;
    }
  });
  if (cancelled) return false;
  try {
    SinkCall(settings.sink, [](ProgressSink& sink) { sink.Complete(); });
  } catch (const ExportCancelled&) {
  }
  return written;
}
