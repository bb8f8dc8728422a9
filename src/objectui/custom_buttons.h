#pragma once
// Saved custom buttons: "cumbut.dat" lists the three image names (Up, Down,
// Over) of each saved button; the images themselves are copies kept in the
// "images" folder next to it, so the list survives the originals moving.
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct CustomButtonEntry {
  std::string up, down, over;  // file names in the images folder
  QImage preview;              // the Up image; null when it does not load
};

namespace custom_buttons {

// Where the list is read from: the user's copy first, then the program's.
std::filesystem::path ListFile();
// Where the list and the copied pictures are written.
std::filesystem::path WritableListFile();
std::filesystem::path ImagesFolder();

// The file's bytes for a list: a u32 count, then up, down and over as
// archive strings.
std::vector<uint8_t> Encode(const std::vector<CustomButtonEntry>& entries);
// Reads what it can; a damaged file keeps the entries read before the
// damage and returns false with the reason in *error.
bool Decode(const std::vector<uint8_t>& bytes, std::vector<CustomButtonEntry>* entries, std::string* error);

// Reads a picture file for a preview; null when it does not load. The
// user interface passes the program's own loaders; without one entries get
// no preview.
using PictureLoader = std::function<QImage(const std::filesystem::path&)>;

// A missing file is an empty list (true).
bool Load(const std::filesystem::path& file, std::vector<CustomButtonEntry>* entries, std::string* error,
          const PictureLoader& load = {});
// Written so that a failure leaves the previous file whole.
bool Save(const std::filesystem::path& file, const std::vector<CustomButtonEntry>& entries, std::string* error);

// The Up picture of an entry (tga, jpg, bmp or png by its last three
// letters) through the loader, null otherwise.
QImage Preview(const std::filesystem::path& images, const std::string& up, const PictureLoader& load);

// Copies the picture as chosen into the images folder: the same file already
// there is reused; a different file under a taken name gets the first free
// name ("name_2.png", "name_3.png", ...). *stored is the name used and
// *created tells whether a new file was made. False with the reason when the
// copy fails.
bool CopyPicture(const std::filesystem::path& source, const std::filesystem::path& images, std::string* stored,
                 bool* created, std::string* error);

// Copies Up, Over and Down and appends the entry; on a failed copy nothing
// is appended, the copies just made are removed and *error says why.
bool Add(const std::filesystem::path& up, const std::filesystem::path& over, const std::filesystem::path& down,
         const std::filesystem::path& images, std::vector<CustomButtonEntry>* entries, std::string* error,
         const PictureLoader& load = {});

}  // namespace custom_buttons
