#pragma once
// The QApplication a widget test program needs, made once before its tests
// on Qt's offscreen platform (unless QT_QPA_PLATFORM names another) and
// removed after them. A program registers it with
//   const auto* const g_qt = testsupport::AddQtEnvironment("name");
#include <gtest/gtest.h>

#include <QApplication>

#include <string>

namespace testsupport {

class QtAppEnvironment : public ::testing::Environment {
 public:
  explicit QtAppEnvironment(std::string name) : name_(std::move(name)) {}
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    argv_[0] = name_.data();
    if (!QApplication::instance()) app_ = new QApplication(argc_, argv_);
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  std::string name_;
  int argc_ = 1;
  char* argv_[2] = {nullptr, nullptr};
  QApplication* app_ = nullptr;
};

inline ::testing::Environment* AddQtEnvironment(const char* name) {
  return ::testing::AddGlobalTestEnvironment(new QtAppEnvironment(name));
}

}  // namespace testsupport
