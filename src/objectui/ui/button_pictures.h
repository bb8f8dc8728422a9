#pragma once
// Button pictures read through the program's own image loaders, for the
// saved custom buttons' previews and the wizard's style rows.
#include <QImage>

#include <filesystem>

namespace custom_buttons {

// A picture file through the program's own loaders (by extension); null
// when it does not load.
QImage LoadPicture(const std::filesystem::path& file);

}  // namespace custom_buttons
