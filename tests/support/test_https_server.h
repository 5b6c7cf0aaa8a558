// A test certificate authority made with the openssl program, and an HTTPS server on 127.0.0.1
// that answers from its own thread, for the tests of the update check.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QMutex>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>

namespace tracknook::test {

// ---- Test certificates ------------------------------------------------------------------------

// A CA and certificates it signed:
//   server             CN and subjectAltName 127.0.0.1
//   san_only           subjectAltName 127.0.0.1, no common name
//   other              CN and subjectAltName elsewhere.test
//   cn_only            CN 127.0.0.1, no subjectAltName
//   cn_host_san_other  CN 127.0.0.1, subjectAltName elsewhere.test
//   names              no CN; subjectAltName entries of several kinds for host-name checks
// and rogue, a self-signed certificate for 127.0.0.1 that the CA never saw.
class TestCertificates {
 public:
  // Any failure leaves a message in error_ instead of throwing, so tests must check error() before
  // they use the files.
  TestCertificates() {
    const QString openssl = QStandardPaths::findExecutable("openssl");
    if (openssl.isEmpty() || !dir_.isValid()) {
      error_ = "the openssl program is needed to make the test certificates";
      return;
    }
    // Each openssl req call gets these options: a new unencrypted P-256 EC key.
    const QStringList new_key = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                 "-nodes"};
    // Every extension file ends with these lines, so each issued certificate is a server
    // certificate that is not a CA.
    const QByteArray leaf = "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
    write("server.ext", "subjectAltName=IP:127.0.0.1\n" + leaf);
    write("san_only.ext", "subjectAltName=IP:127.0.0.1\n" + leaf);
    write("other.ext", "subjectAltName=DNS:elsewhere.test\n" + leaf);
    write("cn_only.ext", leaf);
    write("cn_host_san_other.ext", "subjectAltName=DNS:elsewhere.test\n" + leaf);
    write("names.ext",
          "subjectAltName=DNS:Updates.TrackNook.Test,DNS:*.downloads.tracknook.test,DNS:*.test,"
          "DNS:xn--bcher-kva.example,DNS:10.0.0.3,IP:10.0.0.1,IP:::1\n" +
              leaf);
    // The && chain stops at the first failing openssl call, and run has already recorded that
    // call's message.
    const bool ok = run(openssl, QStringList{"req", "-x509"} + new_key +
                                     QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days",
                                                 "3", "-subj", "/CN=TrackNook Test CA"}) &&
                    issue(openssl, new_key, "server", "/CN=127.0.0.1") &&
                    issue(openssl, new_key, "san_only", "/O=TrackNook Test") &&
                    issue(openssl, new_key, "other", "/CN=elsewhere.test") &&
                    issue(openssl, new_key, "cn_only", "/CN=127.0.0.1") &&
                    issue(openssl, new_key, "cn_host_san_other", "/CN=127.0.0.1") &&
                    issue(openssl, new_key, "names", "/O=TrackNook Test") &&
                    run(openssl, QStringList{"req", "-x509"} + new_key +
                                     QStringList{"-keyout", "rogue.key", "-out", "rogue.pem",
                                                 "-days", "3", "-subj", "/CN=127.0.0.1", "-addext",
                                                 "subjectAltName=IP:127.0.0.1"});
    // The generic message is set only when run left none.
    if (!ok && error_.isEmpty()) error_ = "openssl failed";
  }

  const QString& error() const { return error_; }
  QString ca_bundle() const { return dir_.filePath("ca.pem"); }

  QSslCertificate certificate(const QString& name) const {
    // value(0) gives a null certificate when the file is missing or holds no certificate.
    return QSslCertificate::fromPath(dir_.filePath(name + ".pem")).value(0);
  }

  QSslConfiguration server_config(const QString& name) const {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // The server never asks the client for a certificate.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    config.setLocalCertificate(certificate(name));
    QFile key_file(dir_.filePath(name + ".key"));
    // The key is read as EC to match the keys made above; if the file will not open, the
    // configuration has no private key.
    if (key_file.open(QIODevice::ReadOnly)) config.setPrivateKey(QSslKey(&key_file, QSsl::Ec));
    return config;
  }

 private:
  void write(const QString& name, const QByteArray& text) {
    QFile file(dir_.filePath(name));
    if (file.open(QIODevice::WriteOnly)) file.write(text);
  }

  bool issue(const QString& openssl, const QStringList& new_key, const QString& name,
             const QString& subject) {
    // A key and a signing request are made first, then the CA signs the request using the matching
    // extension file.
    return run(openssl, QStringList{"req", "-new"} + new_key +
                            QStringList{"-keyout", name + ".key", "-out", name + ".csr", "-subj",
                                        subject}) &&
           run(openssl, {"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                         "-set_serial", QString::number(++serial_), "-days", "2", "-out",
                         name + ".pem", "-extfile", name + ".ext"});
  }

  bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(dir_.path());
    process.start(program, arguments);
    // A hang longer than 30 seconds, a crash or a nonzero exit each count as failure.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
      // The message names the arguments and carries openssl's standard error output.
      error_ = "openssl " + arguments.join(' ') + ": " +
               QString::fromLocal8Bit(process.readAllStandardError());
      return false;
    }
    return true;
  }

  QTemporaryDir dir_;
  QString error_;
  int serial_ = 1;
};

// ---- Test server -------------------------------------------------------------------------------

struct ReceivedRequest {
  QByteArray method;
  QByteArray target;
  QList<std::pair<QByteArray, QByteArray>> headers;

  // Header names are compared without regard to case, and every matching value is returned in
  // arrival order, so repeated headers are all kept.
  QList<QByteArray> header(const QByteArray& name) const {
    QList<QByteArray> values;
    for (const auto& [key, value] : headers) {
      if (key.compare(name, Qt::CaseInsensitive) == 0) values.append(value);
    }
    return values;
  }
};

// The whole raw HTTP answer; an empty one means "never answer".
using Handler = std::function<QByteArray(const ReceivedRequest&)>;
// Takes over the connection after the request, for answers that arrive over time. Runs on the
// server's thread; the socket lives until the client goes away.
using Responder = std::function<void(QTcpSocket*, const ReceivedRequest&)>;

// For example, http_answer(200, "text/plain", "hi") gives a status line, "Connection: close", the
// content type, "Content-Length: 2", a blank line and "hi". Each extra header line must end in
// CRLF. A 204 answer gets no Content-Length and no body.
inline QByteArray http_answer(int status, const std::optional<QByteArray>& content_type,
                              const QByteArray& body, const QByteArray& extra_headers = {}) {
  QByteArray answer =
      "HTTP/1.1 " + QByteArray::number(status) + " Test\r\nConnection: close\r\n" + extra_headers;
  if (content_type) answer += "Content-Type: " + *content_type + "\r\n";
  if (status != 204) answer += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  return answer + "\r\n" + (status == 204 ? QByteArray() : body);
}

// An HTTPS server on 127.0.0.1 running on its own thread, so the client's blocking call can be
// served. Reads one request per connection, records it and answers with the handler's bytes.
class TestHttpsServer {
 public:
  // The handler becomes a responder that writes its bytes and then disconnects; an empty answer
  // returns early and leaves the socket open with no reply.
  TestHttpsServer(const QSslConfiguration& tls, Handler handler)
      : TestHttpsServer(tls, Responder([handler](QTcpSocket* socket, const ReceivedRequest& r) {
                          const QByteArray answer = handler(r);
                          if (answer.isEmpty()) return;  // keep the connection open and silent
                          socket->write(answer);
                          socket->disconnectFromHost();
                        })) {}

  TestHttpsServer(const QSslConfiguration& tls, Responder responder)
      : responder_(std::move(responder)) {
    // host_ is moved before the thread starts, so the server created as its child lives on that
    // thread.
    host_->moveToThread(&thread_);
    thread_.start();
    // The blocking call returns only after the code on the server thread has run, so port_ is set
    // before the constructor ends. Port 0 lets the system pick a free port, and port_ stays 0 if
    // listen fails.
    QMetaObject::invokeMethod(
        host_.get(),
        [this, tls] {
          auto* server = new QSslServer(host_.get());
          server->setSslConfiguration(tls);
          // Every connection already waiting is drained each time the signal fires.
          QObject::connect(server, &QTcpServer::pendingConnectionAvailable, server, [this, server] {
            while (QTcpSocket* socket = server->nextPendingConnection())
              serve(socket);
          });
          if (server->listen(QHostAddress::LocalHost, 0)) port_ = server->serverPort();
        },
        Qt::BlockingQueuedConnection);
  }

  ~TestHttpsServer() {
    // The server and any remaining sockets are deleted on their own thread before that thread is
    // stopped.
    QMetaObject::invokeMethod(
        host_.get(), [this] { qDeleteAll(host_->children()); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }

  quint16 port() const { return port_; }
  QString url(const QString& path = {}) const {
    return QStringLiteral("https://127.0.0.1:%1").arg(port_) + path;
  }

  // A copy is returned under the mutex because serve appends to the list from the server thread.
  QList<ReceivedRequest> requests() const {
    QMutexLocker lock(&mutex_);
    return requests_;
  }

 private:
  void serve(QTcpSocket* socket) {
    // The buffer is shared across readyRead calls because a request head may arrive in several
    // pieces.
    auto buffer = std::make_shared<QByteArray>();
    const auto read = [this, socket, buffer] {
      buffer->append(socket->readAll());
      // Nothing is parsed until the blank line that ends the head arrives; any body after it is
      // not read.
      const qsizetype end = buffer->indexOf("\r\n\r\n");
      if (end < 0) return;
      // The lines are split on "\n", and the trimming below removes each "\r".
      const QList<QByteArray> lines = buffer->left(end).split('\n');
      buffer->clear();
      ReceivedRequest request;
      const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
      request.method = start.value(0);
      request.target = start.value(1);
      for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Lines without a name before the colon are skipped.
        if (colon > 0)
          request.headers.append(
              {lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
      }
      {
        // The request is recorded before the responder runs, so a test sees it even when no answer
        // is ever sent.
        QMutexLocker lock(&mutex_);
        requests_.append(request);
      }
      responder_(socket, request);
    };
    QObject::connect(socket, &QIODevice::readyRead, socket, read);
    // The socket deletes itself once the client disconnects.
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    // Bytes that arrived before the signal was connected are read now instead of waiting for more
    // data.
    if (socket->bytesAvailable() > 0) read();
  }

  Responder responder_;
  QThread thread_;
  std::unique_ptr<QObject> host_ = std::make_unique<QObject>();
  // Stays 0 unless listen succeeds.
  quint16 port_ = 0;
  mutable QMutex mutex_;
  QList<ReceivedRequest> requests_;
};

}  // namespace tracknook::test
