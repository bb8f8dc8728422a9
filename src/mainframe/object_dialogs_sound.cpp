/*
 * Runs the sound dialog over the movie of the active view, and repaints the object tree whenever
 * the dialog asks for it and once more after OK.
 */
#include "editor/ui/editor_pointers.h"
#include "mainframe/object_dialogs.h"
#include "recorder/ui/sound_dlg.h"

int ObjectDialogs::RunSoundDlg(SoundDlgData& data, platform::WindowHandle parent) {
  CSoundDlg dlg(DialogParent(parent));
  dlg.data = data;
  dlg.movie = g_active_view ? g_active_view->GetMovie() : nullptr;
  dlg.redraw_timeline = [] {
    if (g_object_tree) g_object_tree->Repaint();
  };
  const int result = dlg.DoModal();
  if (result != platform::IDOK) return result;
  data = dlg.data;
  if (g_object_tree) g_object_tree->Repaint();  // the sound's row shows the new file and flag
  return result;
}
