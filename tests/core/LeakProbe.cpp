// A small Qt program for the leak check's own test. "timer" and "slot" leak 400 bytes
// from a QTimer::singleShot lambda or a queued slot, where every allocation has Qt's event
// dispatch on its stack; "none" runs a window and the same calls without leaking.

#include <QApplication>
#include <QLabel>
#include <QObject>
#include <QTimer>

#include <cstring>

namespace {

char* volatile sink = nullptr;

[[gnu::noinline]] void LeakFromTimer() {
  sink = new char[400];
  sink = nullptr;
}

[[gnu::noinline]] void LeakFromSlot() {
  sink = new char[400];
  sink = nullptr;
}

class Receiver : public QObject {
 public:
  explicit Receiver(bool leak) : leak_(leak) {}
  void Slot() {
    if (leak_) LeakFromSlot();
    QCoreApplication::quit();
  }

 private:
  bool leak_;
};

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "none";
  QApplication app(argc, argv);
  QLabel window("prova");
  window.show();
  Receiver receiver(std::strcmp(mode, "slot") == 0);
  QTimer::singleShot(0, &app, [&] {
    if (std::strcmp(mode, "timer") == 0) LeakFromTimer();
    QMetaObject::invokeMethod(&receiver, &Receiver::Slot, Qt::QueuedConnection);
  });
  return app.exec();
}
