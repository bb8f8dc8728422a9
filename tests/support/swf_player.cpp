/*
 * Plays an SWF movie in a headless chromium and returns pictures of its frames. A loopback server
 * gives the browser the page, the player's files and the current movie, while the calls on the
 * player become scripts for the page's `orv` object or DevTools commands. A movie has to be loaded
 * first: frame_ counts the played frames from 1, and 0 means that none is ready. Commands run one
 * after another on the caller's thread; the server has its own thread and shares just the movie
 * with it, under a lock. A failure leaves its reason in error_, followed by the last console
 * lines.
 */
#include "swf_player.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

#include "test_support.h"

namespace testsupport {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Inside single quotes the shell expands nothing. A quote in the text closes the string, adds an
// escaped quote and opens it again, so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The chromium binary: ORV_CHROMIUM, else `chromium` on the PATH.
std::string ChromiumPath() {
  // When the variable is set it decides alone: a path that cannot be executed gives an empty
  // result, with no fallback to the PATH.
  if (const char* env = std::getenv("ORV_CHROMIUM"); env && *env) return access(env, X_OK) == 0 ? env : "";
  std::string out;
  if (run("command -v chromium 2>/dev/null", &out) != 0) return "";
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Stage size, frame rate and count from an SWF header (plain or zlib).
bool ReadSwfHeader(const std::vector<uint8_t>& file, SwfPlayerMovie* out) {
  // Three signature letters, the version byte and a four-byte length make eight bytes that are
  // never compressed; at least one byte must follow them.
  if (file.size() < 9 || file[1] != 'W' || file[2] != 'S') return false;
  std::vector<uint8_t> head;
  if (file[0] == 'F') {
    head.assign(file.begin() + 8, file.begin() + std::min<size_t>(file.size(), 8 + 32));
  } else if (file[0] == 'C') {
    // 32 bytes are enough: the stage rectangle takes at most 5 + 4 * 31 = 129 bits, which is 17
    // bytes, and the rate and the frame count take four more.
    head.resize(32);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(file.data() + 8);
    z.avail_in = static_cast<uInt>(file.size() - 8);
    z.next_out = head.data();
    z.avail_out = static_cast<uInt>(head.size());
    // The output fills up long before a usual movie ends, so the return code tells little. The
    // number of bytes that came out counts instead, and too few of them fail the size check
    // further down.
    inflate(&z, Z_SYNC_FLUSH);
    head.resize(head.size() - z.avail_out);
    inflateEnd(&z);
  } else {
    return false;
  }
  size_t bit = 0;
  // Reads n bits, the highest bit of each byte first. At the end of the head it gives 0 and stops
  // moving, so that `at` then equals the head's size and the check below refuses the file.
  auto bits = [&](int n) -> int64_t {
    int64_t v = 0;
    for (int i = 0; i < n; ++i, ++bit) {
      if (bit / 8 >= head.size()) return 0;
      v = (v << 1) | ((head[bit / 8] >> (7 - bit % 8)) & 1);
    }
    return v;
  };
  const int n = static_cast<int>(bits(5));
  int64_t v[4];
  for (auto& x : v) {
    x = bits(n);
    // The fields are signed, so a set top bit means a negative number: five bits 11111 read as 31,
    // and 31 - 32 gives -1.
    if (n > 0 && (x >> (n - 1)) & 1) x -= int64_t(1) << n;
  }
  // The fields after the rectangle start on a whole byte. With 15-bit sides the rectangle takes 5
  // + 60 = 65 bits, so they start at byte 9.
  const size_t at = (bit + 7) / 8;
  if (at + 4 > head.size()) return false;
  out->version = file[3];
  // The rectangle is stored as x min, x max, y min, y max in twentieths of a pixel: 0 to 11000 is
  // a width of 550.
  out->width = static_cast<int>((v[1] - v[0]) / 20);
  out->height = static_cast<int>((v[3] - v[2]) / 20);
  // The rate is 8.8 fixed point with the fraction byte first: the bytes 0x80 0x0C mean 12 + 128 /
  // 256 = 12.5 frames a second.
  out->frame_rate = head[at + 1] + head[at] / 256.0;
  out->frame_count = head[at + 2] | (head[at + 3] << 8);
  return out->width > 0 && out->height > 0;
}

// Serves the page, the player's files and the one movie on 127.0.0.1 at a
// port the system picks, from a thread of its own.
class LoopbackServer {
 public:
  LoopbackServer(std::string page, fs::path bundle) : page_(std::move(page)), bundle_(std::move(bundle)) {}
  ~LoopbackServer() { Stop(); }

  // Port 0 lets the system choose, and getsockname() then tells which port it chose. The thread
  // starts last, when the socket and the wake pipe both exist. After a failure, the descriptors
  // opened so far are left for Stop().
  bool Start(std::string* error) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
      *error = std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno);
      return false;
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Loop(); });
    return true;
  }

  // The byte in the pipe ends the poll in Loop(). The thread is joined before the descriptors are
  // closed, since it could otherwise poll a number that is closed or already reused. A second call
  // finds no thread and only -1 descriptors, so it does nothing.
  void Stop() {
    if (thread_.joinable()) {
      const char c = 0;
      (void)!::write(wake_[1], &c, 1);
      thread_.join();
    }
    for (int* fd : {&fd_, &wake_[0], &wake_[1]})
      if (*fd >= 0) ::close(*fd), *fd = -1;
  }

  int port() const { return port_; }

  // Makes the movie available as the returned path; the previous one goes.
  std::string SetMovie(std::vector<uint8_t> bytes) {
    std::lock_guard g(lock_);
    movie_ = std::move(bytes);
    // The serial makes each path new: after /movie/1.swf comes /movie/2.swf, and a late request
    // for the first one gets a 404 instead of the wrong movie.
    movie_path_ = "/movie/" + std::to_string(++movie_serial_) + ".swf";
    return movie_path_;
  }

 private:
  // Serves one connection at a time until the wake pipe has something to read. A connection in
  // progress is finished first, so Stop() may wait for it.
  void Loop() {
    for (;;) {
      pollfd p[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (::poll(p, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (p[1].revents) return;
      if (!(p[0].revents & POLLIN)) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      Serve(c);
      ::close(c);
    }
  }

  // One send may take only part of the data, so it goes on from where the last one ended.
  // MSG_NOSIGNAL turns a closed connection into an error; without it SIGPIPE would end the test
  // program. A client that takes nothing for ten seconds is given up.
  static bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 10000) <= 0) return false;
      const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  // Reads up to the blank line that ends the request's head, or until 16384 bytes have come. A
  // client that closes early or stays silent for ten seconds gets no answer.
  void Serve(int c) {
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 10000) <= 0) return;
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return;
      request.append(buf, static_cast<size_t>(n));
    }
    std::string path;
    if (request.rfind("GET ", 0) == 0) path = request.substr(4, request.find(' ', 4) - 4);
    if (const auto q = path.find('?'); q != std::string::npos) path.resize(q);

    std::string body, type = "application/octet-stream";
    bool found = false;
    if (path == "/" || path == "/index.html") {
      body = page_, type = "text/html; charset=utf-8", found = true;
    } else if (path.rfind("/ruffle/", 0) == 0) {
      // Only plain file names of the bundle folder.
      const std::string name = path.substr(8);
      // A slash is not among the allowed characters and a leading dot is refused, so /ruffle/../a
      // leads to a 404 and not to a file outside the folder.
      const bool plain = !name.empty() && name[0] != '.' &&
                         name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") ==
                             std::string::npos;
      if (plain && fs::is_regular_file(bundle_ / name)) {
        body = ReadText(bundle_ / name), found = true;
        if (name.ends_with(".js")) type = "text/javascript";
        if (name.ends_with(".wasm")) type = "application/wasm";
      }
    } else {
      // The lock is held while the bytes are copied, so that SetMovie() cannot replace them
      // halfway. It is released before the slow sending starts.
      std::lock_guard g(lock_);
      if (path == movie_path_) {
        body.assign(movie_.begin(), movie_.end()), type = "application/x-shockwave-flash", found = true;
      }
    }
    // The length and `Connection: close` match Loop(), which closes the socket after one answer.
    // The no-store line keeps the browser from reusing an earlier copy.
    const std::string head = std::string(found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                             "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    if (SendAll(c, head.data(), head.size())) SendAll(c, body.data(), body.size());
  }

  const std::string page_;
  const fs::path bundle_;
  int fd_ = -1, port_ = 0;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::mutex lock_;
  std::vector<uint8_t> movie_;
  std::string movie_path_;
  int movie_serial_ = 0;
};

}  // namespace

// The browser, spoken to with the DevTools protocol over a pair of sockets
// that chromium takes as its descriptors 3 (in) and 4 (out); messages are
// JSON texts ended by a NUL byte.
class SwfPlayer::Impl {
 public:
  ~Impl() { Close(); }

  // Each step needs the one before: the page's address contains the server's port, and the session
  // belongs to a page of the running browser. After a failure the destructor takes down whatever
  // had been started.
  bool Start(const std::string& chromium, const fs::path& bundle, std::string* error) {
    const std::string page = ReadText(source_dir() / "tests/support/swf_player.html");
    if (page.empty()) return Err("cannot read tests/support/swf_player.html", error);
    server_ = std::make_unique<LoopbackServer>(page, bundle);
    if (!server_->Start(error)) return false;

    std::string pattern = (fs::temp_directory_path() / "orvplayer.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return Err("cannot make a profile folder", error);
    profile_ = pattern;
    log_ = profile_ / "chromium.log";
    if (!Spawn(chromium, error)) return false;

    // A page of our own, attached in the flat mode (its messages carry its
    // session id).
    QJsonObject r;
    // This command and the next go to the browser itself, as there is no session yet; the false
    // leaves the session id out of the message.
    if (!Call("Target.createTarget", {{"url", "about:blank"}}, &r, false)) return Err(error_, error);
    const QString target = r["targetId"].toString();
    if (!Call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, &r, false))
      return Err(error_, error);
    session_ = r["sessionId"].toString();
    // Runtime.enable comes before the navigation, so that console lines and exceptions of the
    // loading page arrive as events too.
    if (!Call("Runtime.enable", {}, &r) || !SetViewport(800, 600) ||
        !Call("Page.navigate", {{"url", QString("http://127.0.0.1:%1/index.html").arg(server_->port())}}, &r))
      return Err(error_, error);
    // A page that cannot be reached still gets a normal answer to the command; the reason is in
    // this field.
    if (r.contains("errorText")) return Err("the page did not open: " + r["errorText"].toString().toStdString(), error);
    // Wait until the page and the player's script are there.
    const auto until = Clock::now() + std::chrono::milliseconds(kWaitLimitMs);
    for (;;) {
      QJsonValue v;
      // Exceptions are not recorded here, because the script may run before the page is ready and
      // is simply tried again.
      if (Evaluate("window.orvReady === true && typeof window.RufflePlayer === 'object'", &v, false) && v.toBool())
        return true;
      if (!Alive()) return Err(error_, error);
      if (Clock::now() > until) return Err("the player page did not come up", error);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  LoopbackServer& server() { return *server_; }

  bool SetViewport(int w, int h) {
    QJsonObject r;
    return Call("Emulation.setDeviceMetricsOverride",
                {{"width", w}, {"height", h}, {"deviceScaleFactor", 1}, {"mobile", false}}, &r);
  }

  // Runs a script in the page; awaits it when it gives a promise. *value
  // takes its result. Exceptions become the error.
  bool Evaluate(const std::string& script, QJsonValue* value, bool report = true) {
    QJsonObject r;
    if (!Call("Runtime.evaluate",
              {{"expression", QString::fromStdString(script)}, {"awaitPromise", true}, {"returnByValue", true}}, &r))
      return false;
    // A script that throws does not fail the command: the answer arrives as a result with this
    // extra field. The short text serves when the thrown value has no description.
    if (r.contains("exceptionDetails")) {
      const QJsonObject d = r["exceptionDetails"].toObject();
      std::string text = d["exception"].toObject()["description"].toString().toStdString();
      if (text.empty()) text = d["text"].toString().toStdString();
      if (report) error_ = "the page says: " + text;
      return false;
    }
    if (value) *value = r["result"].toObject()["value"];
    return true;
  }

  // Sends one command and waits for its answer.
  bool Call(const char* method, const QJsonObject& params, QJsonObject* result, bool in_session = true) {
    // Answers are matched to commands by this rising number. Whatever else arrives during the wait
    // goes to Note(), so the page's events are handled only while some command is waiting.
    const int id = ++last_id_;
    QJsonObject m{{"id", id}, {"method", method}, {"params", params}};
    if (in_session) m["sessionId"] = session_;
    QByteArray text = QJsonDocument(m).toJson(QJsonDocument::Compact);
    text.append('\0');
    if (!Write(text)) return false;
    // One deadline covers the whole wait, so a steady flow of events cannot prolong it.
    const auto until = Clock::now() + std::chrono::milliseconds(kWaitLimitMs);
    for (;;) {
      QJsonObject msg;
      if (!Read(until, &msg)) {
        error_ = std::string(method) + ": " + error_;
        return false;
      }
      if (msg.contains("id") && msg["id"].toInt() == id) {
        if (msg.contains("error")) {
          error_ = std::string(method) + " failed: " + msg["error"].toObject()["message"].toString().toStdString();
          return false;
        }
        *result = msg["result"].toObject();
        return true;
      }
      Note(msg);
    }
  }

  std::string ConsoleTail() const {
    std::string s;
    for (const auto& line : console_) s += "\n  console: " + line;
    return s;
  }
  const std::string& renderer() const { return renderer_; }
  const std::string& error() const { return error_; }

 private:
  bool Err(const std::string& what, std::string* error) {
    *error = what + ConsoleTail() + LogTail();
    return false;
  }

  std::string LogTail() const {
    std::string log = ReadText(log_);
    if (log.size() > 1500) log = "..." + log.substr(log.size() - 1500);
    return log.empty() ? "" : "\n  chromium said: " + log;
  }

  // Starts chromium with one socket pair for each direction. The parent keeps end 0 of both and
  // the child takes end 1. They are sockets and not pipes, so Write() can use send() with
  // MSG_NOSIGNAL.
  bool Spawn(const std::string& chromium, std::string* error) {
    int in[2], out[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, out) != 0)
      return Err("cannot make the browser's pipes", error);
    const std::vector<std::string> args = {
        chromium,
        "--headless",
        "--remote-debugging-pipe",
        "--user-data-dir=" + profile_.string(),
        // The page and movie are the test's own, served from this machine;
        // containers seldom give chromium the namespaces its sandbox needs.
        "--no-sandbox",
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-default-apps",
        "--disable-extensions",
        "--disable-sync",
        "--disable-dev-shm-usage",
        "--no-pings",
        "--metrics-recording-only",
        "--password-store=basic",
        "--use-mock-keychain",
        // Nothing but the loopback server is ever reached.
        "--no-proxy-server",
        "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
        // The player's WebGL renderer on the software GPU, colours as stored.
        "--use-angle=swiftshader",
        "--enable-unsafe-swiftshader",
        "--force-color-profile=srgb",
        "--hide-scrollbars",
        "--mute-audio",
        // Real-time waits of the page must not be slowed down.
        "--disable-background-timer-throttling",
        "--disable-renderer-backgrounding",
        "--disable-backgrounding-occluded-windows",
        "--window-size=800,600",
        "about:blank",
    };
    // The argument list and the log's name are made before the fork, as the child must not
    // allocate memory: the server's thread may hold the allocator's lock at that moment. The
    // pointers lead into `args`, which must stay unchanged until the exec.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string log = log_.string();
    const pid_t parent = ::getpid();

    pid_ = ::fork();
    if (pid_ < 0) return Err("cannot start chromium", error);
    if (pid_ == 0) {
      // Only async-signal-safe calls from here on.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      // If the parent died before the prctl() above, its signal will never come; a changed parent
      // id shows that case.
      if (::getppid() != parent) ::_exit(127);
      ::setpgid(0, 0);
      // Copies numbered 10 or higher cannot be overwritten when descriptors 0 to 4 are filled
      // below. Unlike the originals, which close at the exec, the new descriptors 3 and 4 stay
      // open in chromium.
      const int r = ::fcntl(in[1], F_DUPFD, 10), w = ::fcntl(out[1], F_DUPFD, 10);
      const int null = ::open("/dev/null", O_RDONLY);
      const int logfd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (r < 0 || w < 0 || null < 0 || logfd < 0) ::_exit(127);
      ::dup2(null, 0);
      ::dup2(logfd, 1);
      ::dup2(logfd, 2);
      ::dup2(r, 3);
      ::dup2(w, 4);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(in[1]);
    ::close(out[1]);
    // With the child's ends closed on this side, reading from_ reports an end once no process of
    // the browser holds the other end.
    to_ = in[0];
    from_ = out[0];
    return true;
  }

  bool Broken(const std::string& what) {
    error_ = what;
    return false;
  }

  // Looks without waiting whether chromium has ended, and collects its status if so. pid_ then
  // becomes -1, so that Close() does not signal or wait for a process number that may belong to
  // another program by then.
  bool Alive() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = "chromium ended (status " + std::to_string(status) + ")" + LogTail();
      return false;
    }
    return true;
  }

  bool Write(const QByteArray& text) {
    const char* p = text.constData();
    size_t left = static_cast<size_t>(text.size());
    while (left > 0) {
      pollfd pf{to_, POLLOUT, 0};
      if (::poll(&pf, 1, kWaitLimitMs) <= 0) return Broken("the browser takes no more commands");
      const ssize_t n = ::send(to_, p, left, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      // When chromium has ended, Alive() has already put its status and log into error_, which
      // tells more than a closed pipe does.
      if (n <= 0) return Alive() ? Broken("the browser's pipe closed") : false;
      p += n;
      left -= static_cast<size_t>(n);
    }
    return true;
  }

  // The next message from the browser, before `until`.
  bool Read(Clock::time_point until, QJsonObject* msg) {
    // Bytes do not arrive message by message: one read may bring two messages or half of one.
    // buffer_ keeps the rest between calls, and a complete message in it is handed out before the
    // socket is read again.
    for (;;) {
      if (const qsizetype end = buffer_.indexOf('\0'); end >= 0) {
        const QJsonDocument doc = QJsonDocument::fromJson(buffer_.left(end));
        buffer_.remove(0, end + 1);
        *msg = doc.object();
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return Broken("no answer from the browser in time");
      pollfd pf{from_, POLLIN, 0};
      // Waits in slices of at most a second, so that the end of chromium is noticed soon and not
      // only at the deadline.
      const int ready = ::poll(&pf, 1, static_cast<int>(std::min<int64_t>(left, 1000)));
      if (ready < 0 && errno != EINTR) return Broken("cannot read from the browser");
      if (ready <= 0) {
        if (!Alive()) return false;
        continue;
      }
      char buf[65536];
      const ssize_t n = ::recv(from_, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Alive() ? Broken("the browser closed its pipe") : false;
      buffer_.append(buf, n);
    }
  }

  // Keeps what the page says (for messages) and notices a crashed page.
  void Note(const QJsonObject& msg) {
    const QString method = msg["method"].toString();
    const QJsonObject p = msg["params"].toObject();
    std::string line;
    if (method == "Runtime.consoleAPICalled") {
      for (const auto& a : p["args"].toArray()) {
        const QJsonObject o = a.toObject();
        const QJsonValue v = o.contains("value") ? o["value"] : o["description"];
        // Strings are taken as they are. Other values are wrapped in an array to make a JSON
        // document, so the number 5 appears as [5].
        const QString text = v.isString() ? v.toString() : QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        line += (line.empty() ? "" : " ") + text.toStdString();
      }
    } else if (method == "Runtime.exceptionThrown") {
      const QJsonObject d = p["exceptionDetails"].toObject();
      line = "uncaught: " + d["exception"].toObject()["description"].toString().toStdString();
      if (line == "uncaught: ") line += d["text"].toString().toStdString();
    } else if (method == "Inspector.targetCrashed") {
      line = "the page crashed";
    } else {
      return;
    }
    // Ruffle styles its lines with %c markers.
    for (size_t at; (at = line.find("%c")) != std::string::npos;) line.erase(at, 2);
    const std::string key = "Used renderer: ";
    if (const auto at = line.find(key); at != std::string::npos) {
      // The name runs up to the next space or closing bracket. If neither follows, the count
      // passed to substr() is larger than what is left, and it takes the rest of the line.
      const auto start = at + key.size();
      renderer_ = line.substr(start, line.find_first_of(" )", start) - start);
    }
    if (line.size() > 400) line = line.substr(0, 400) + "...";
    // Keeps the last 20 lines, so a chatty page cannot swell the error messages.
    console_.push_back(line);
    if (console_.size() > 20) console_.pop_front();
  }

  // The browser goes first, since it uses the sockets, the server and the profile folder that are
  // removed after it. When Start() failed early, the steps for things that were never made are
  // skipped.
  void Close() {
    if (pid_ > 0) {
      // Ask politely, then make sure: the whole process group goes.
      const QJsonObject close{{"id", ++last_id_}, {"method", "Browser.close"}};
      QByteArray bye = QJsonDocument(close).toJson(QJsonDocument::Compact);
      bye.append('\0');
      (void)!::send(to_, bye.constData(), static_cast<size_t>(bye.size()), MSG_NOSIGNAL);
      const auto until = Clock::now() + std::chrono::seconds(5);
      bool ended = false;
      while (!ended && Clock::now() < until) {
        ended = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      // Its helpers (renderer, GPU) share its process group.
      ::kill(-pid_, SIGKILL);
      // After the kill this wait is short; it collects the process so that no zombie remains.
      if (!ended) ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    for (int* fd : {&to_, &from_})
      if (*fd >= 0) ::close(*fd), *fd = -1;
    if (server_) server_->Stop();
    if (!profile_.empty()) {
      // With an error code the removal does not throw, which matters because this runs in a
      // destructor.
      std::error_code ec;
      fs::remove_all(profile_, ec);
    }
  }

  std::unique_ptr<LoopbackServer> server_;
  fs::path profile_, log_;
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  int last_id_ = 0;
  QString session_;
  QByteArray buffer_;
  std::deque<std::string> console_;
  std::string renderer_;
  std::string error_;
};

// Returns the folder with the player's files, or an empty path if they cannot be had. The search
// and the possible fetch run once per program, and later calls repeat that result. The script's
// exit code is not used: what counts is whether ruffle.js is there afterwards.
fs::path SwfPlayerBundleDir() {
  static std::once_flag once;
  static fs::path dir;
  std::call_once(once, [] {
    const fs::path d = ORV_PLAYER_DIR;
    if (!fs::exists(d / "ruffle.js")) {
      // Test programs run in parallel, and the SWF tests install into the
      // same npm folder: one at a time.
      const fs::path npm = ORV_NPM_DIR;
      const fs::path script = source_dir() / "tools/fetch_player";
      // The lock file lies beside the npm folder, and flock can create it only if the parent
      // folder exists.
      fs::create_directories(npm.parent_path());
      run("flock " + ShellQuote(npm.string() + ".lock") + " sh " + ShellQuote(script.string()) + " " +
          ShellQuote(npm.string()) + " " + ShellQuote(d.string()) + " >/dev/null 2>&1");
    }
    if (fs::exists(d / "ruffle.js")) dir = d;
  });
  return dir;
}

// An empty text means that nothing is missing. The second test may fetch the player, so the first
// call can take a while.
std::string SwfPlayer::Missing() {
  if (ChromiumPath().empty()) return "chromium not installed (scripts/install-deps installs it)";
  if (SwfPlayerBundleDir().empty())
    return "the player bundle (npm @ruffle-rs/ruffle) is not in the program folder and cannot be fetched";
  return "";
}

// All callers in a program share one browser, as starting it is slow. A failed start is remembered
// too: later calls get null and the same reason without another try. The static pointer owns the
// player, so callers must not delete it.
SwfPlayer* SwfPlayer::Shared(std::string* why) {
  static std::once_flag once;
  static std::unique_ptr<SwfPlayer> shared;
  static std::string failure;
  std::call_once(once, [] {
    failure = Missing();
    if (!failure.empty()) return;
    auto impl = std::make_unique<Impl>();
    if (impl->Start(ChromiumPath(), SwfPlayerBundleDir(), &failure)) shared.reset(new SwfPlayer(std::move(impl)));
  });
  if (!shared && why) *why = failure;
  return shared.get();
}

SwfPlayer::SwfPlayer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SwfPlayer::~SwfPlayer() = default;

// Always returns false, so that callers can record the reason and return in one statement.
bool SwfPlayer::Fail(const std::string& what) {
  error_ = what + impl_->ConsoleTail();
  return false;
}

bool SwfPlayer::Load(const fs::path& swf) {
  std::error_code ec;
  if (!fs::is_regular_file(swf, ec)) return Fail("no movie at " + swf.string());
  return LoadBytes(read_file(swf));
}

// The old state is cleared first and frame_ becomes 1 only at the very end. After a failed load,
// playing, pictures and mouse events therefore report that no movie is loaded.
bool SwfPlayer::LoadBytes(const std::vector<uint8_t>& swf) {
  error_.clear();
  movie_ = {};
  frame_ = 0;
  pressed_ = false;
  SwfPlayerMovie header;
  if (!ReadSwfHeader(swf, &header)) return Fail("not an SWF movie the player can size");
  // The viewport gets the stage's size at scale 1, so a stage pixel is a picture pixel and mouse
  // positions are stage positions.
  if (!impl_->SetViewport(header.width, header.height)) return Fail(impl_->error());
  const std::string url = impl_->server().SetMovie(swf);
  QJsonValue meta;
  if (!impl_->Evaluate("orv.load('" + url + "', " + std::to_string(header.width) + ", " +
                           std::to_string(header.height) + ", " + std::to_string(kWaitLimitMs) + ")",
                       &meta))
    return Fail(impl_->error());
  const QJsonObject m = meta.toObject();
  movie_ = header;
  // The player's own values win; the header's are used where the answer has none. The size has no
  // such fallback: a missing width reads as 0 and fails the comparison below.
  movie_.frame_rate = m["frameRate"].toDouble(header.frame_rate);
  movie_.frame_count = m["numFrames"].toInt(header.frame_count);
  movie_.version = m["swfVersion"].toInt(header.version);
  if (m["width"].toInt() != header.width || m["height"].toInt() != header.height)
    return Fail("the player sizes the stage " + std::to_string(m["width"].toInt()) + " x " +
                std::to_string(m["height"].toInt()) + ", the header " + std::to_string(header.width) + " x " +
                std::to_string(header.height));
  frame_ = 1;
  return true;
}

bool SwfPlayer::Advance(int frames) {
  error_.clear();
  if (frame_ < 1) return Fail("no movie loaded");
  if (frames < 0) return Fail("cannot play backwards");
  if (frames == 0) return true;
  QJsonValue v;
  if (!impl_->Evaluate("orv.advance(" + std::to_string(frames) + ", " + std::to_string(kWaitLimitMs) + ")", &v))
    return Fail(impl_->error());
  // Counted only after the script has succeeded. The number is not wrapped at the movie's frame
  // count, so it goes on rising past the last frame.
  frame_ += frames;
  return true;
}

bool SwfPlayer::PlayTo(int n) {
  if (n < frame_)
    return Fail("cannot play back to frame " + std::to_string(n) + " (" + std::to_string(frame_) + " played)");
  return Advance(n - frame_);
}

// Frame 1 shows from time 0, hence the 1 added: 200 ms at 12 fps is 2.4 frames, rounded down to 2,
// which gives frame 3. A lead of 1 plays on to frame 4.
bool SwfPlayer::PlayToTime(uint32_t time_ms, int lead) {
  if (frame_ < 1) return Fail("no movie loaded");
  // A hair over the exact product, so 300 ms at 10 fps is frame 4 whatever
  // the rounding of the rate.
  return PlayTo(1 + static_cast<int>(std::floor(time_ms * movie_.frame_rate / 1000.0 + 1e-9)) + lead);
}

QImage SwfPlayer::Picture() {
  error_.clear();
  // The comma drops the false that Fail() returns and gives a null picture in its place.
  if (frame_ < 1) return Fail("no movie loaded"), QImage();
  // Two of the browser's own drawing frames, so that the last tick's
  // picture reached the screen.
  QJsonValue v;
  if (!impl_->Evaluate("orv.settle(" + std::to_string(kWaitLimitMs) + ")", &v)) return Fail(impl_->error()), QImage();
  QJsonObject r;
  const QJsonObject clip{{"x", 0}, {"y", 0}, {"width", movie_.width}, {"height", movie_.height}, {"scale", 1}};
  if (!impl_->Call("Page.captureScreenshot", {{"format", "png"}, {"clip", clip}, {"fromSurface", true}}, &r))
    return Fail(impl_->error()), QImage();
  QImage shot = QImage::fromData(QByteArray::fromBase64(r["data"].toString().toLatin1()), "PNG");
  if (shot.isNull()) return Fail("the browser's picture is not a PNG"), QImage();
  // A picture of another size would put its pixels at other places than the stage's, so it counts
  // as a failure and is not scaled.
  if (shot.width() != movie_.width || shot.height() != movie_.height)
    return Fail("the browser's picture is " + std::to_string(shot.width()) + " x " + std::to_string(shot.height())),
           QImage();
  return shot.convertToFormat(QImage::Format_RGB32);
}

bool SwfPlayer::MouseEvent(const char* type, int x, int y) {
  error_.clear();
  if (frame_ < 1) return Fail("no movie loaded");
  const std::string t = type;
  // The button's state changes before the event is built: a press reports the left button as held,
  // a release reports none. A move in between still names the left button, which makes it a drag.
  if (t == "mousePressed") pressed_ = true;
  if (t == "mouseReleased") pressed_ = false;
  const QJsonObject params{{"type", type},
                           {"x", x},
                           {"y", y},
                           {"button", t == "mouseMoved" && !pressed_ ? "none" : "left"},
                           {"buttons", pressed_ ? 1 : 0},
                           {"clickCount", t == "mouseMoved" ? 0 : 1}};
  QJsonObject r;
  QJsonValue v;
  // The script runs after the event has been answered. frame_ stays as it is, since this is not
  // counted as playing.
  if (!impl_->Call("Input.dispatchMouseEvent", params, &r) ||
      !impl_->Evaluate("orv.redraw(" + std::to_string(kWaitLimitMs) + ")", &v))
    return Fail(impl_->error());
  return true;
}

bool SwfPlayer::MoveMouse(int x, int y) { return MouseEvent("mouseMoved", x, y); }
// The pointer is moved to the spot first, so that the movie sees it arrive there before the button
// goes down.
bool SwfPlayer::Press(int x, int y) { return MouseEvent("mouseMoved", x, y) && MouseEvent("mousePressed", x, y); }
bool SwfPlayer::Release(int x, int y) { return MouseEvent("mouseMoved", x, y) && MouseEvent("mouseReleased", x, y); }
bool SwfPlayer::Click(int x, int y) { return Press(x, y) && Release(x, y); }

// Empty until a console line that names the renderer has been read.
std::string SwfPlayer::renderer() const { return impl_->renderer(); }

}  // namespace testsupport
