/*
 * Keeps the program's menu ids, texts and dialog factories where they can be listed without
 * opening a window. The menu ids and strings are constant tables handed out as spans, and a single
 * string is found by binary search. Dialogs are added at run time to one list shared by the whole
 * process, in which a name occurs once. That list has no lock, so callers have to keep
 * registration and reading apart.
 */
#include "res/resources.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// These repeat the menu constants of commands.h as plain numbers. A new menu has to be added here
// as well as in MenuResource, or a walk over the resources will miss it.
constexpr std::array kMenuIds{128, 143, 191, 239, 295, 445};

// clang-format off
constexpr StringResource kStrings[] = {
    {128, "Orvanto2"},
    {129, "Press %s"},
    {130, "Time line"},
    {134, "Transparency"},
    {135, "Custom "},
    {136, "Open file error!"},
    {138, "Sto&p"},
    {139, "&Play"},
    {140, "System (Windows)"},
    {141, "System (Mac OS)"},
    {150, "Play"},
    {170, "Data compressing, please wait..."},
    {173, "Waiting for crop..."},
    {175, "Waiting for split..."},
    {176, "Waiting for merge..."},
    {177, "Waiting for test capture speed..."},
    {179, "Can't find string in list"},
    {180, "Are you sure to do this?"},
    {185, "Choose capture mode"},
    {186, "Create new project"},
    {187, "Button"},
    {188, "Flash movie (*.swf)|*.swf|All (*.*)|*.*||"},
    {189, "Executable file (*.exe)|*.exe|All (*.*)|*.*||"},
    {190, "Custom Button"},
    {191, "Event"},
    {192, "Orvanto files (*.mvq)|*.mvq|All Files (*.*)|*.*||"},
    {195, "Run this executable file? (Yes/No)"},
    {196, "Windows bmp file (*.bmp)|*.bmp|All (*.*)|*.*||"},
    {198, "Head"},
    {199, "Scaling frame %d/%d"},
    {200, "Scaling movie"},
    {201, "Compressing frame %d/%d"},
    {202, "Compressing movie"},
    {203, "Movie size before compress: %.2fKB\nCurrent movie size: %.2fKB"},
    {204, "Movie cannot be further compressed.\nCurrent movie size: %.2fKB"},
    {205, "Are you sure to delete this part of movie?"},
    {217, "(%d,%d) - (%d,%d) (width = %d,height = %d)"},
    {233, "Name can't empty"},
    {239, "Mute"},
    {240, "Note\tCtrl+1"},
    {241, "Colorful note\tCtrl+0"},
    {414, "End"},
    {1299, "The name already exist, please enter a new name."},
    {4188, "Simple Button"},
    {4189, "Special button"},
    {9210, "Please reset Orvanto to activate your setting."},
    {61205, "Choose project root directory"},
    {61206, "Project name can't empty"},
    {61207, "This file name already exists. Do you want to overwrite it?"},
    {61208, "Drag the selection tool at the right onto the window you wish to \nrecord. When you click Finish, Orvanto's window will minimize\nand you will be able to begin recording."},
    {61209, "Click the selection tool at the right, then drag a rectangle over the \narea you wish to record. When you click Finish, Orvanto's\nwindow will minimize and you will be able to begin recording."},
    {61210, "When you click Finish, Orvanto's window will minimize and you\nwill be able to begin recording."},
    {61211, "Choose error,please click 'Back' button."},
    {61213, "Rectangle:[%d,%d] - [%d,%d]"},
    {61214, "Handle:   %X"},
    {61215, "Rectangle:[%d,%d] - [%d,%d]"},
    {61216, "%s\nIt may be already reserved by another application."},
    {61217, "[%s] - Orvanto2"},
    {61219, "Capture windows is close"},
    {61220, "init_shot_dx %d error"},
    {61221, "Standard"},
    {61222, "Orvanto"},
    {61223, "Press the key combination that will start and stop video capture"},
    {61224, "Press the key combination that will pause and resume video capture"},
    {61225, "Capture from window"},
    {61226, "Capture from rectangle"},
    {61227, "Capture full screen"},
    {61228, "Start/Stop capture"},
    {61230, "Capture ERROR!"},
    {61231, "Pause/Resume capture"},
    {61233, "%s file already exist,overwrite it(Yes/No)?"},
    {61234, "Bad file name :%s"},
    {61235, "Generating frame (%d/%d)"},
    {61236, "Please select a window"},
    {61237, "Please select rectangle"},
    {61238, "Save changes to Orvanto document \"%s\" before closing?"},
    {61239, "Edit"},
    {61240, "No found sound in device"},
};
// clang-format on

std::vector<DialogResource>& Dialogs() {
  // Made at the first call, so a registration that runs while another file's statics are
  // initialised still finds a constructed list.
  static std::vector<DialogResource> dialogs;
  return dialogs;
}

}  // namespace

std::span<const int> MenuResourceIds() { return kMenuIds; }

// The span views constant data and stays valid for the whole run.
std::span<const StringResource> StringResources() { return kStrings; }

const char* StringResourceText(int id) {
  // The search rests on rising ids in kStrings, so a new row must go in at its place. It stops at
  // the first id not below the one wanted: 131 stops at row 134 and gives null, while 134 stops at
  // the same row and gives its text.
  auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                             [](const StringResource& s, int key) { return s.id < key; });
  // The end test has to come first, since an id above the last row, 61240, leaves nothing to read.
  return it != std::end(kStrings) && it->id == id ? it->text : nullptr;
}

void RegisterDialogResource(const DialogResource& dialog) {
  auto& dialogs = Dialogs();
  // Names are compared by their characters, not by address, so a null name must not be passed. The
  // list keeps only the pointer, and the name's text has to live as long as the list is used.
  auto it = std::find_if(dialogs.begin(), dialogs.end(), [&](const DialogResource& d) { return std::string_view(d.name) == dialog.name; });
  // A replaced dialog keeps its place, so the order is that of first registration.
  if (it != dialogs.end())
    *it = dialog;
  else
    dialogs.push_back(dialog);
}

// This is the live list, not a copy. A later registration may move its elements, so pointers and
// iterators into it must not be kept across one.
const std::vector<DialogResource>& DialogResources() { return Dialogs(); }
