#pragma once
// Prepares a cloned movie for the SWF writers: every recorded rectangle
// becomes data an SWF bitmap tag takes as it is (zlib lossless in the SWF
// layout, or JPEG for blocks that compress to almost nothing), and every
// cached image of the inserted objects gets its best SWF form.
class vistrel;
class ProgressSink;

// Quality 1 (high: 32-bit pictures, JPEG 100), 2 (JPEG 60) or 3 (low: 8-bit
// pictures with the current palette, JPEG 40). With skip_frames the recorded
// frames are left alone. Always 1; a cancel through the sink throws
// ExportCancelled.
int EncodeImagesForSwf(vistrel* movie, int quality, ProgressSink* sink, bool skip_frames);

// Lossless blocks of this many compressed bytes or fewer are stored as JPEG.
inline constexpr unsigned kSwfJpegBlockLimit = 128;
