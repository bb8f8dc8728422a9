/*
 * Exports a project as SWF from a private clone, so the stop flags and converted pictures never
 * reach the project. The writer is chosen first, since the picture preparation depends on it, and
 * the clone must be prepared before either writer runs.
 */
#include "export/swf_export.h"

#include <memory>
#include <new>

#include "app/translation.h"
#include "export/auto_stop_flags.h"
#include "export/export_cancel.h"
#include "export/swf_bitmap_writer.h"
#include "export/swf_image_prep.h"
#include "export/swf_video_writer.h"
#include "movie/vistrel.h"
#include "platform/message_service.h"
#include "platform/progress_sink.h"

using platform::MB_ICONWARNING;
using platform::MB_OK;

int ExportProjectAsSwf(const vistrel& project, const std::filesystem::path& output, int quality,
                       ProgressSink* sink, int compressor, bool auto_stop_flags) {
  try {
    ThrowIfCancelled(sink);
    const bool video = UseSwfVideoWriter(project, compressor);
    std::unique_ptr<vistrel> clone = project.clone();
    // A missing clone is treated as lack of memory and ends in the message below.
    if (!clone) throw std::bad_alloc();
    clone->swf_compress = project.swf_compress;  // an export setting the clone does not carry
    if (auto_stop_flags) AddAutomaticStopFlags(*clone);
    // The video writer decodes the recorded blocks itself, so only the
    // inserted pictures are prepared for it.
    EncodeImagesForSwf(clone.get(), quality, sink, video);
    return video ? SwfVideoWriter(output, clone.get(), sink) : SwfBitmapWriter(output, clone.get(), sink);
  } catch (const ExportCancelled&) {
    // A cancel raised in this block ends quietly, with the same result as a failure.
    return 0;
  } catch (const std::bad_alloc&) {
    platform::show_notice(TranslateText("There is not enough memory to build the movie."), MB_OK | MB_ICONWARNING);
    return 0;
  }
}
