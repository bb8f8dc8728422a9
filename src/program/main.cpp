#include <malloc.h>

#include "program/editor_app.h"
#include "platform/profile.h"

int main(int argc, char** argv) {
  // Recorded frames are blocks of several MB, allocated and freed at the
  // capture rate; glibc would hand each back to the kernel and fault it in
  // again on the next frame.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // Names the profile, the user's data folder and the captions.
  platform::set_product_name(ORV_PRODUCT_NAME);
  EditorApp app(argc, argv);
  return app.Run();
}
