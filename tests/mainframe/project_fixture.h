#pragma once
// Real projects for the file-command tests, made and saved by the movie
// code itself: a recorded screen of one colour, sound objects whose files
// lie beside the project.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class vistrel;

namespace projectfix {

// Adds a recorded frame `at` ms into the movie over a width x height
// capture, each pixel the colour `rgb_at(x, y)` gives (0xRRGGBB).
void AddPaintedFrame(vistrel& movie, uint32_t at, int width, int height,
                     const std::function<uint32_t(int x, int y)>& rgb_at);

// Saves folder/name.mvq (the folder is made): a width x height capture
// whose one frame is `rgb` (0xRRGGBB) all over, on a canvas of `canvas_rgb`,
// with a sound object for each file named in `sounds` (the files are
// written too, each with its own bytes). Returns the project's path.
std::filesystem::path MakeProject(const std::filesystem::path& folder, const std::string& name, uint32_t rgb,
                                  const std::vector<std::string>& sounds = {}, int width = 64, int height = 48,
                                  uint32_t canvas_rgb = 0xFFFFFF);

// Saves folder/name.mvq whose one frame is w x h, `left` (0xRRGGBB) left of
// the middle and `right` from it, with the description given.
std::filesystem::path MakeSplitProject(const std::filesystem::path& folder, const std::string& name, uint32_t left,
                                       uint32_t right, int width, int height, const std::string& description = "");

// The bytes a fixture sound file of that name holds.
std::vector<uint8_t> SoundBytes(const std::string& name);

// The project file's bytes, and a copy cut to `keep` bytes or with garbage.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

}  // namespace projectfix
