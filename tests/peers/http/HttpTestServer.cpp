/*
 * Runs a small HTTP server on a Qt thread of its own, and the test's thread reaches it only
 * through HttpShared under one mutex. The constructor starts the thread, which listens on a free
 * localhost port and publishes it, and a 20 ms timer on that thread then polls the shared flags to
 * quit or to stop or resume listening, while Stop and Restart wait on a condition variable until
 * it has done so. Each connection buffers bytes up to the blank line and records the request line
 * and head. It then takes a scripted route, a file of the served folder or a 404, and writes the
 * head and body with the route's fault applied.
 */
#include "peers/http/HttpTestServer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>

namespace qvtest {

// What the server thread and the test's thread share, always under the mutex.
struct HttpShared {
  std::mutex mutex;
  // Notified once port is set, to the real port or to 0.
  std::condition_variable listening;
  std::condition_variable listenChanged;
  std::map<std::string, HttpRoute> routes;
  std::filesystem::path folder;
  std::map<std::string, int> hits;
  std::vector<std::string> requests;
  std::vector<std::string> heads;  // each request's header lines
  int open = 0;
  // Stays -1 until the thread has tried to listen; the constructor waits for any value of 0 or
  // more.
  int port = -1;  // 0: could not listen
  bool stopping = false;
  // Stop and Restart set listen; the thread's timer brings listens into line with it and notifies
  // listenChanged.
  bool listen = true;  // what the test asks for (Stop, Restart)
  bool listens = true;  // what the server thread did last
};

// Lives on the server thread only.
class HttpEngine : public QObject {
 public:
  explicit HttpEngine(HttpShared& shared) : shared_(shared) {}

  int Listen() {
    server_ = new QTcpServer(this);
    // Port 0 lets the system choose; on failure 0 is returned and published as the port.
    if (!server_->listen(QHostAddress::LocalHost, 0)) return 0;
    connect(server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_->nextPendingConnection()) Accept(s);
    });
    return server_->serverPort();
  }

  // Stops or resumes listening on the same port; false when the port cannot be had again.
  bool SetListening(bool on, int port) {
    if (on == server_->isListening()) return true;
    if (!on) {
      server_->close();
      return true;
    }
    // The same port again, so that Url keeps naming the server after a Restart.
    return server_->listen(QHostAddress::LocalHost, static_cast<quint16>(port));
  }

 private:
  void Accept(QTcpSocket* s) {
    // As children of the engine, sockets still open when the loop ends are found by findChildren
    // and aborted.
    s->setParent(this);
    {
      std::lock_guard lock(shared_.mutex);
      ++shared_.open;
    }
    auto buffer = std::make_shared<QByteArray>();
    connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
      // Once the head is complete, later bytes, such as a body, are read and dropped, so Answer
      // runs only once per connection.
      if (buffer->contains("\r\n\r\n")) {
        s->readAll();  // a body after the request is not ours to read
        return;
      }
      buffer->append(s->readAll());
      if (buffer->contains("\r\n\r\n")) Answer(s, *buffer);
    });
    connect(s, &QTcpSocket::disconnected, this, [this, s] {
      {
        std::lock_guard lock(shared_.mutex);
        --shared_.open;
      }
      s->deleteLater();
    });
  }

  HttpRoute Route(const std::string& path) {
    std::lock_guard lock(shared_.mutex);
    // Every request path counts, including 404s and paths whose route is a fault.
    ++shared_.hits[path];
    auto it = shared_.routes.find(path);
    if (it != shared_.routes.end()) return it->second;
    HttpRoute r;
    r.status = 404;
    // A path containing ".." is always a 404; substr(1) drops the leading slash, so "/txt/a.txt"
    // reads folder/txt/a.txt.
    if (!shared_.folder.empty() && path.find("..") == std::string::npos) {
      QFile f(QString::fromStdString((shared_.folder / path.substr(1)).string()));
      if (f.open(QIODevice::ReadOnly)) {
        r.status = 200;
        r.body = f.readAll().toStdString();
      }
    }
    return r;
  }

  void Answer(QTcpSocket* s, const QByteArray& request) {
    // "GET /a?x=1 HTTP/1.1" gives method GET and path "/a?x=1", which the query cut below turns
    // into "/a".
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    const std::string method = words.value(0).toStdString();
    std::string path = words.value(1).toStdString();
    path = path.substr(0, path.find('?'));
    {
      std::lock_guard lock(shared_.mutex);
      shared_.requests.push_back(method + " " + path);
      shared_.heads.push_back(request.left(request.indexOf("\r\n\r\n")).toStdString());
    }
    const HttpRoute r = Route(path);
    using F = HttpRoute::Fault;
    // StallBefore sends nothing and leaves the connection open.
    if (r.fault == F::StallBefore) return;
    if (r.fault == F::Drop) {
      s->close();
      return;
    }
    // A positive generatedBytes takes the place of the body's size, so a route with an empty body
    // and generatedBytes 1000000 announces 1000000.
    const std::int64_t length = r.generatedBytes > 0 ? r.generatedBytes : static_cast<std::int64_t>(r.body.size());
    // Any status below 400 gets the reason "OK", so 304 is sent as "304 OK"; 400 and above get
    // "Error".
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + (r.status < 400 ? " OK" : " Error") + "\r\n";
    if (r.announceLength) head += "Content-Length: " + std::to_string(length) + "\r\n";
    head += "Connection: close\r\n";
    head += "Content-Type: application/octet-stream\r\n";
    if (!r.location.empty()) head += "Location: " + r.location + "\r\n";
    if (!r.lastModified.empty()) head += "Last-Modified: " + r.lastModified + "\r\n";
    if (!r.setCookie.empty()) head += "Set-Cookie: " + r.setCookie + "\r\n";
    head += "\r\n";
    s->write(head.data(), static_cast<qint64>(head.size()));
    // HEAD gets the full head, with the length of the body it would have had, and no body.
    if (method == "HEAD") return Finish(s);

    // For a 10-byte body, half is its first 5 bytes.
    const std::string half = r.body.substr(0, r.body.size() / 2);
    switch (r.fault) {
      // StallInBody sends half and keeps the connection open; ShortBody sends half and closes,
      // short of any announced length.
      case F::StallInBody:
        s->write(half.data(), static_cast<qint64>(half.size()));
        return;
      case F::ShortBody:
        s->write(half.data(), static_cast<qint64>(half.size()));
        return Finish(s);
      case F::Trickle:
        return Trickle(s, r.body, r.trickleBytes, r.tricklePauseMs);
      default:
        break;
    }
    // Generated bodies are reached only when no fault case has returned.
    if (r.generatedBytes > 0) return Generate(s, r.generatedBytes);
    s->write(r.body.data(), static_cast<qint64>(r.body.size()));
    Finish(s);
  }

  static void Finish(QTcpSocket* s) { s->disconnectFromHost(); }

  // Sends the body in pieces of the given size, one per tick: a 10-byte body in pieces of 4 goes
  // as 4, 4 and 2 bytes, then the connection closes; the timer is the socket's child and goes with
  // it.
  void Trickle(QTcpSocket* s, const std::string& body, int bytes, int pauseMs) {
    auto* timer = new QTimer(s);
    auto sent = std::make_shared<std::size_t>(0);
    connect(timer, &QTimer::timeout, s, [s, timer, body, bytes, sent] {
      const std::string piece = body.substr(*sent, static_cast<std::size_t>(bytes));
      s->write(piece.data(), static_cast<qint64>(piece.size()));
      *sent += piece.size();
      if (*sent >= body.size()) {
        timer->stop();
        Finish(s);
      }
    });
    timer->start(pauseMs);
  }

  // Writes the body as the client takes it, so a huge body never sits in memory.
  void Generate(QTcpSocket* s, std::int64_t total) {
    auto left = std::make_shared<std::int64_t>(total);
    // Keeps under 256 KiB queued and refills on each bytesWritten, stopping if the socket has left
    // the connected state.
    auto feed = [s, left] {
      static const QByteArray chunk(64 * 1024, 'x');
      while (*left > 0 && s->bytesToWrite() < 256 * 1024 && s->state() == QAbstractSocket::ConnectedState) {
        const qint64 n = std::min<std::int64_t>(*left, chunk.size());
        s->write(chunk.constData(), n);
        *left -= n;
      }
      if (*left == 0) {
        *left = -1;
        Finish(s);
      }
    };
    connect(s, &QTcpSocket::bytesWritten, s, feed);
    feed();
  }

  HttpShared& shared_;
  QTcpServer* server_ = nullptr;
};

HttpTestServer::HttpTestServer() : shared_(std::make_unique<HttpShared>()) {
  if (!QCoreApplication::instance()) {
    // Static, because QCoreApplication keeps referring to argc and argv for as long as it exists.
    static int argc = 1;
    static char name[] = "qvtest";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
  }
  // Everything of Qt's is made, used and destroyed on the server thread; the test's thread
  // talks to it through HttpShared only (a hand-over ThreadSanitizer can see).
  HttpShared* shared = shared_.get();
  thread_.reset(QThread::create([shared] {
    HttpEngine engine(*shared);
    const int port = engine.Listen();
    {
      std::lock_guard lock(shared->mutex);
      shared->port = port;
      shared->listening.notify_all();  // under the lock: the destructor's lock orders it
    }
    // The loop ends itself when asked through HttpShared: no wake-up crosses threads
    // inside Qt, where ThreadSanitizer cannot see it.
    QEventLoop loop;
    QTimer stop;
    QObject::connect(&stop, &QTimer::timeout, &loop, [&] {
      std::lock_guard lock(shared->mutex);
      if (shared->stopping) loop.quit();
      // A failed SetListening leaves the flags apart, so the timer's next tick tries again.
      if (shared->listen != shared->listens && engine.SetListening(shared->listen, port)) {
        shared->listens = shared->listen;
        shared->listenChanged.notify_all();
      }
    });
    stop.start(20);
    loop.exec();
    // Connections still open are aborted before the engine and its sockets are destroyed with the
    // thread function.
    for (QTcpSocket* s : engine.findChildren<QTcpSocket*>()) s->abort();
  }));
  thread_->start();
  std::unique_lock lock(shared_->mutex);
  // The constructor returns only once the port is known; 0 means listening failed and Url then
  // names port 0.
  shared_->listening.wait(lock, [&] { return shared_->port >= 0; });
  port_ = shared_->port;
}

HttpTestServer::~HttpTestServer() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  // The thread sees stopping on its timer's next tick, at most about 20 ms later, then quits its
  // loop.
  thread_->wait();
  std::lock_guard lock(shared_->mutex);  // the thread's last words happen before the end
}

void HttpTestServer::Stop() {
  std::unique_lock lock(shared_->mutex);
  shared_->listen = false;
  // Blocks until the thread has closed the listener; connections already accepted go on being
  // served.
  shared_->listenChanged.wait(lock, [&] { return !shared_->listens; });
}

void HttpTestServer::Restart() {
  std::unique_lock lock(shared_->mutex);
  shared_->listen = true;
  // The port was free a moment ago; should another program take it, the test fails by time-out.
  shared_->listenChanged.wait_for(lock, std::chrono::seconds(10), [&] { return shared_->listens; });
}

std::string HttpTestServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void HttpTestServer::Serve(const std::string& path, HttpRoute route) {
  std::lock_guard lock(shared_->mutex);
  shared_->routes[path] = std::move(route);
}

// The folder is consulted only for paths that have no scripted route.
void HttpTestServer::ServeFolder(const std::filesystem::path& folder) {
  std::lock_guard lock(shared_->mutex);
  shared_->folder = folder;
}

int HttpTestServer::Hits(const std::string& path) const {
  std::lock_guard lock(shared_->mutex);
  auto it = shared_->hits.find(path);
  return it == shared_->hits.end() ? 0 : it->second;
}

std::vector<std::string> HttpTestServer::RequestHeads() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->heads;
}

std::vector<std::string> HttpTestServer::Requests() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->requests;
}

int HttpTestServer::OpenConnections() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->open;
}

std::string HttpTestServer::HttpDate(std::time_t t) {
  // By hand: strftime would follow the locale that QCoreApplication sets.
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  // The fixed form of an HTTP date: English weekday and month abbreviations, the time in GMT.
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  gmtime_r(&t, &tm);
  char out[64];
  std::snprintf(out, sizeof out, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[tm.tm_wday], tm.tm_mday,
                months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return out;
}

}  // namespace qvtest
