#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

constexpr char kFrontRequest[] = "front\n";
// A Unix socket path must fit in sun_path (108 bytes with its terminator).
constexpr int kMaxSocketPath = 100;

QString BaseFolder(const QString& name) {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty()) {
    const QString folder = QString::fromLocal8Bit(runtime);
    if (QFileInfo(folder).isDir() && QDir(folder).filePath(name).size() + 5 <= kMaxSocketPath) {
      return folder;
    }
  }
  return QDir::tempPath();
}

}  // namespace

CSingleInstance::CSingleInstance(const QString& settingsRoot, QObject* parent) : QObject(parent) {
  const QString root = QDir::cleanPath(QFileInfo(settingsRoot).absoluteFilePath());
  const QByteArray digest =
      QCryptographicHash::hash(root.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
  const QString name = QStringLiteral("kiv-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
  const QDir folder(BaseFolder(name));
  lockPath_ = folder.filePath(name + QStringLiteral(".lock"));
  serverName_ = folder.filePath(name + QStringLiteral(".sock"));
}

CSingleInstance::~CSingleInstance() { Release(); }

bool CSingleInstance::Acquire() {
  if (lockFd_ >= 0) return true;
  const QByteArray path = QFile::encodeName(lockPath_);
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    // No lock can be had at all (folder not writable): run rather than refuse to start.
    return true;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  lockFd_ = fd;

  // Holding the lock, any socket file left at the name is a leftover of a program that
  // ended without cleaning up.
  QLocalServer::removeServer(serverName_);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &CSingleInstance::OnNewConnection);
  server_->listen(serverName_);  // without the socket the program still runs alone
  return true;
}

bool CSingleInstance::AskRunningToFront(int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(serverName_);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(kFrontRequest, sizeof kFrontRequest - 1);
  const bool written = socket.waitForBytesWritten(timeoutMs);
  socket.disconnectFromServer();
  return written;
}

void CSingleInstance::Release() {
  if (server_) {
    server_->close();
    delete server_;
    server_ = nullptr;
  }
  if (lockFd_ >= 0) {
    ::flock(lockFd_, LOCK_UN);
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

void CSingleInstance::OnNewConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto handle = [this, socket] {
      while (socket->canReadLine()) {
        if (socket->readLine(64) == kFrontRequest) emit activationRequested();
      }
      // A peer that sends something else, or far too much, is dropped.
      if (socket->bytesAvailable() > 64) socket->abort();
    };
    connect(socket, &QLocalSocket::readyRead, this, handle);
    handle();
  }
}
