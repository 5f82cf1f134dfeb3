#pragma once
// One IW T3 Open connection of the adapter: an item's, or the connection test. Lives on
// the GUI thread; its reader thread posts the connection events and the parsed lines
// here, in order, and the adapter applies them.

#include <QObject>
#include <cstdint>
#include <memory>
#include <string>

#include "sources/TCsReadThread.h"
#include "util/TimeSlice.h"

namespace qv {

class TIWClass;

class TIWSocket : public QObject {
  Q_OBJECT

 public:
  TIWSocket(std::string host, int port, std::string item, TIWClass* owner, bool isTest);
  ~TIWSocket() override;  // closes the connection and joins its reader

  // Starts the reader (which connects) unless it already runs.
  void Connect();
  // Stops the reader and closes the connection; posted lines not yet applied are dropped.
  void Disconnect();

  const std::string& Item() const { return item_; }
  bool IsTest() const { return isTest_; }
  bool Active() const { return active_; }
  // The reader runs (connected, connecting or waiting to connect again).
  bool Reading() const { return reader_ && reader_->Running() && !reader_->Finished(); }
  // The reader has posted the news of a connection (delivered or not yet).
  bool ConnectedNewsPosted() const { return reader_ && reader_->ConnectedNews() > 0; }

  enum class TSliceEnd : std::uint8_t {
    Drained,  // the reader had no more lines (or is gone): it announces the next ones
    More,     // the slice or the turn ended with lines left
    Pause,    // every line taken is applied; look again after a short pause, the reader
              // keeps quiet meanwhile
  };
  // Applies up to maxLines of the reader's lines, in order, while the slice lasts.
  TSliceEnd ApplySlice(const TTimeSlice& slice, std::size_t maxLines);

 private:
  void ClientConnected();
  void ClientDisconnected(const std::string& why, bool wasConnected);
  // The reader has lines: the adapter applies them in its next slice.
  void ApplyLines();

  const std::string host_;
  const int port_;
  const std::string item_;
  TIWClass* const owner_;
  const bool isTest_;
  bool active_ = false;
  std::unique_ptr<TCsReadThread> reader_;
  TCsReadThread::Batch taken_;  // taken from the reader with Id takenFrom_, applied up to next_
  std::uint64_t takenFrom_ = 0;
  std::size_t next_ = 0;
};

}  // namespace qv
