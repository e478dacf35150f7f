#pragma once
// CSplashWindow: the start-up picture (bitmap 62) over the main window, for 3 seconds or
// until the first key or mouse press anywhere in the program, which it consumes. When it
// closes, the user-name dialog asks who is working and the live change journal is opened
// for that user.
//
// At most one splash window exists; it is owned by the main window and deletes itself when
// it is destroyed.

#include <QImage>
#include <QPointer>
#include <QWidget>

class QEvent;

class CSplashWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr uint32_t kBitmapId = 62;
  static constexpr int kShowMs = 3000;

  ~CSplashWindow() override;

  // Whether the command line asked for the splash.
  static void EnableSplashScreen(bool enable);
  static bool IsEnabled();
  // Shows the splash over the parent frame: nothing when disabled or one exists already.
  static void ShowSplashScreen(QWidget* parentFrame);
  // The splash window shown, or nullptr.
  static CSplashWindow* Current();

  // Offered every event of the program while a splash window exists: a key or mouse press
  // hides the splash and answers true (the event is consumed).
  static bool PreTranslateAppMessage(QEvent* event);
  // Destroys the splash, updates the main window, runs the user-name dialog (OK takes its
  // name) and opens the live journal for the application's user name, whatever the
  // dialog's result. Nothing when no splash window exists.
  static void HideSplashScreen();
  // The 3-second timer ran out.
  static void OnTimer();

  const QImage& Bitmap() const { return bitmap_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  explicit CSplashWindow(QWidget* parentFrame);
  // Loads the bitmap and makes the window; false when the bitmap is missing.
  bool Create(QWidget* parentFrame);

  QImage bitmap_;
};
