#include "items/property_dialogs.h"

#include <atomic>

namespace {

std::atomic<PropertyDialogs*> g_dialogs{nullptr};

int missing(std::string_view dialog) {
  platform::log_line(std::string("The property dialog ") + std::string(dialog) + " is not available yet");
  return PropertyDialogs::NO_DIALOG;
}

// What stands in while the user interface has installed no dialogs.
class NoDialogs final : public PropertyDialogs {
 public:
  int run(std::string_view dialog, DialogFields&, platform::WindowHandle) override { return missing(dialog); }
};

}  // namespace

int PropertyDialogs::RunButtonSheet(ButtonDlgData&, platform::WindowHandle) { return missing("CButtonSheet"); }
int PropertyDialogs::RunTextFieldDlg(TextFieldDlgData&, platform::WindowHandle) { return missing("CEditDlg"); }
int PropertyDialogs::RunNoteDlg(NoteDlgData&, platform::WindowHandle) { return missing("CDimPropDlg"); }

PropertyDialogs& property_dialogs() {
  static NoDialogs none;
  PropertyDialogs* service = g_dialogs.load();
  return service ? *service : none;
}

int64_t dialog_int(const DialogFields& fields, std::string_view name, int64_t def) {
  auto it = fields.find(name);
  if (it == fields.end()) return def;
  if (auto* v = std::get_if<int64_t>(&it->second)) return *v;
  return def;
}

std::string dialog_text(const DialogFields& fields, std::string_view name) {
  auto it = fields.find(name);
  if (it == fields.end()) return {};
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return {};
}

PropertyDialogs* set_property_dialogs(PropertyDialogs* dialogs) { return g_dialogs.exchange(dialogs); }

int run_property_dialog(std::string_view dialog, DialogFields& fields, platform::WindowHandle parent) {
  PropertyDialogs* service = g_dialogs.load();
  const int result = service ? service->run(dialog, fields, parent) : PropertyDialogs::NO_DIALOG;
  if (result == PropertyDialogs::NO_DIALOG)
    platform::log_line(std::string("The property dialog ") + std::string(dialog) + " is not available yet");
  return result;
}
