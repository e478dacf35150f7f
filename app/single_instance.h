#pragma once
// One running program per settings root: the first start holds an exclusive lock on a
// lock file and listens on a local socket; a later start finds the lock taken, asks the
// running program through the socket to come to the front, and ends. Both names derive
// from the settings root, so programs (and tests) with different roots never meet.
//
// The files live in $XDG_RUNTIME_DIR when it is a folder, else in the temporary folder
// with the user id in the name, so that two users never block each other.

#include <QObject>
#include <QString>

class QLocalServer;

class CSingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit CSingleInstance(const QString& settingsRoot, QObject* parent = nullptr);
  ~CSingleInstance() override;

  // True when this process is now the one running program (it holds the lock and
  // listens); false when another program with the same root holds the lock.
  bool Acquire();
  // Asks the running program to come to the front; false when it could not be reached
  // within the time-out (real milliseconds).
  bool AskRunningToFront(int timeoutMs = 2000);
  // Stops listening and frees the lock.
  void Release();

  bool IsHeld() const { return lockFd_ >= 0; }
  const QString& LockPath() const { return lockPath_; }
  const QString& ServerName() const { return serverName_; }

 signals:
  // Another start asked this program to come to the front.
  void activationRequested();

 private:
  void OnNewConnection();

  QString lockPath_;
  QString serverName_;
  int lockFd_ = -1;
  QLocalServer* server_ = nullptr;
};
