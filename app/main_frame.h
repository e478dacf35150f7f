#pragma once
// CMainFrame: the program's multiple-document main window. This is its start-up shell: a
// QMainWindow whose central widget is the MDI area, titled and given its icon from the
// Language library. The toolbar, status bar, splash window and the 165 ms timer are built
// on it by their own code (see the hooks below).

#include <QMainWindow>

class QMdiArea;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit CMainFrame(QWidget* parent = nullptr);
  ~CMainFrame() override;

  // Builds the window (title, icon, MDI area). False fails the program's start.
  virtual bool Create(bool showSplash);

  QMdiArea* MdiArea() const { return mdiArea_; }

 signals:
  // The window accepted a close: the program is ending.
  void closing();

 protected:
  // Hook for the splash window, called at the end of Create when the command line
  // asked for it.
  virtual void ShowSplashScreen() {}

  void closeEvent(QCloseEvent* event) override;

 private:
  QMdiArea* mdiArea_ = nullptr;
};
