// The program started for real in a folder of its own, its alarm sounds played through the
// player the charts use, then closed as a trader closes it. Arguments: the program folder,
// then the sound files; a file named "unchecked:FILE" goes to Qt's sample loader as it is
// (TSoundWorker::PassUnchecked). It prints "closing" when the main window is told to
// close, so that the caller can time the exit from there.

#include <algorithm>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "FrameServices.h"
#include "StartUp.h"
#include "TQtSoundPlayer.h"
#include "TSoundWorker.h"
#include "TfrmMain.h"
#include "TfrmSelectProfile.h"

// GStreamer's plug-ins and the pulse device provider keep what they allocate at start for
// the life of the process (as in sound_player_test). A sample left loading is freed by Qt
// at the process's end through deleteLater on its loader thread, which has ended by then:
// what it holds (allocated inside Qt Core and Multimedia) stays to the end.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:pa_xmalloc\nleak:g_malloc\nleak:__vasprintf_internal\nleak:libsrt-gnutls\n"
         "leak:libQt6Multimedia.so\nleak:libQt6Core.so\n";
}

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FOLDER SOUND...\n", argv[0]);
    return 2;
  }
  std::vector<std::string> sounds, unchecked;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    constexpr std::string_view mark = "unchecked:";
    sounds.push_back(a.rfind(mark, 0) == 0 ? a.substr(mark.size()) : a);
    if (a.rfind(mark, 0) == 0) unchecked.push_back(sounds.back());
  }
  std::map<QString, std::string> outcome;  // what the sounds' thread said of each file
  bool chosen = false;
  QElapsedTimer sinceChosen;

  qv::StartUpOptions options;
  options.appPath = argv[1];
  options.onLoopStarted = [&] {
    auto* driver = new QTimer(qv::frmMain);
    driver->setInterval(10);
    QObject::connect(driver, &QTimer::timeout, [&, driver] {
      if (!chosen) {
        auto* chooser = qv::frmMain->findChild<qv::TfrmSelectProfile*>();
        if (!chooser || !chooser->isVisible()) return;
        chooser->findChild<QPushButton*>("cmdOk")->click();
        chosen = true;
        sinceChosen.start();
        auto* player = dynamic_cast<qv::TQtSoundPlayer*>(qv::InstalledEngineServices().Sound);
        if (!player) {
          std::fprintf(stderr, "no sound player installed\n");
          return;
        }
        QObject::connect(player->Worker(), &qv::TSoundWorker::Started, qv::frmMain,
                         [&](const QString& p) { outcome[p] = "suona"; });
        QObject::connect(player->Worker(), &qv::TSoundWorker::Failed, qv::frmMain,
                         [&](const QString& p, const QString& cause) {
                           if (cause != "nessun dispositivo audio") outcome[p] = cause.toStdString();
                         });
        for (const std::string& u : unchecked)
          QMetaObject::invokeMethod(player->Worker(), [w = player->Worker(), u] { w->PassUnchecked(qv::TQtSoundPlayer::SoundPath(u)); });
        for (const std::string& s : sounds) player->PlayAsync(s);
        return;
      }
      // Every checked file sounded or failed (a loaded machine can take over a second), the
      // unchecked one never ends loading; 5 s at most, well before a loading sound's trace.
      bool told = true;
      for (const std::string& s : sounds)
        if (std::find(unchecked.begin(), unchecked.end(), s) == unchecked.end())
          told = told && outcome.count(QString::fromStdString(s)) > 0;
      if (!told && sinceChosen.elapsed() < 5000) return;
      driver->stop();
      for (const std::string& s : sounds) {
        const auto it = outcome.find(QString::fromStdString(s));
        std::printf("%s : %s\n", s.c_str(), it == outcome.end() ? "in caricamento" : it->second.c_str());
      }
      std::printf("closing\n");
      std::fflush(stdout);
      qv::CloseWithoutAsking = true;
      qv::frmMain->close();
    });
    driver->start();
  };
  const int rc = qv::RunProgram(1, argv, options);
  std::printf("returned %d\n", rc);
  std::fflush(stdout);
  return rc;
}
