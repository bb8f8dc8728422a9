#pragma once
// The encoding worker: the capture thread leaves each new frame record, still
// holding raw pixels, on the recording movie's pending list; this thread moves
// the records one by one to the frame list (holding the frame lists) and
// compresses their rectangles with the frame codec outside the lock.
#include <cstddef>
#include <memory>

class vistrel;
class rect_item;
struct captured_pixels;
struct EncodeScratch;

// The movie the worker and the capture engine fill: the program's recording
// movie unless a test names another (set before a capture starts).
vistrel& capture_movie();
void set_capture_movie(vistrel* movie);  // null: the recording movie again

// Records on the pending list, counted holding the frame lists. Thread-safe.
int has_pending_frames();

// Starts the worker thread (capture_state.worker_thread); false, with
// "CreateThread error!" in the message log, when it cannot be made.
bool start_encode_worker();
// Sets worker_stop and waits for the thread (no-op when none runs).
void stop_encode_worker();

// The worker's body: while worker_stop is 0, takes the head of the pending
// list onto the frame list and encodes it; waits only when the list is
// empty, until notify_encode_worker (or at most a second), so it wakes about
// once a second while recording and an idle worker does not poll.
void encode_worker_proc();
// Wakes the waiting worker at once (the capture's end).
void notify_encode_worker();
// Adds a record holding raw pixels to the pending list; rings the worker only
// when the raw pixels waiting reach a few megabytes, so a burst of large
// changes does not pile up memory while small ones wait for the worker's
// next round. Thread-safe.
void queue_captured_frame(std::unique_ptr<rect_item> record);

// Compresses every entry of the record (method 10) and releases its raw
// pixels; entries whose pixels were never made are dropped from the record
// so that no empty image is ever stored. A null record does nothing.
// `scratch` (may be null) is room for the compressor, kept between calls.
void encode_rect_item(rect_item* record, EncodeScratch* scratch = nullptr);

// Pixel buffers go round between the capture and the worker: the capture
// takes one for each changed rectangle (sized for `bytes`, contents
// undefined), the worker gives it back once encoded, so a recording does
// not fault in fresh memory for every grab. A few are kept; thread-safe.
std::unique_ptr<captured_pixels> take_captured_pixels(size_t bytes);
void give_back_captured_pixels(std::unique_ptr<captured_pixels> pixels);
// Frees the kept buffers (the capture's end).
void free_captured_pixels();

// Called by the worker with each record it is about to encode, after the
// record was moved to the frame list and the frame lists let go (tests
// observe the order of things and slow the encoder down). Null: none.
void set_encode_hook(void (*hook)(rect_item* record));
// Times the worker has waited since it started (it waits only on an empty list).
unsigned encode_worker_sleeps();
